// Three ways to a tree over the valid query corpus: the grammar's rule tree
// alone; reading into a syntax tree as parse() does, where the direct reader
// takes most texts and the grammar and the builder run only for the rest;
// and the builder alone, from rule trees the grammar made beforehand.
//
//   bench_build [seconds-per-measure]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "grammar/cypher_parser.h"
#include "parser/builder/builder.h"
#include "parser/parse.h"
#include "reading_path.h"

using namespace tovrel;
using bench::Figures;
using bench::measure;

namespace {

volatile std::size_t g_sink = 0;

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  std::vector<std::string> all = corpus::read_entries("valid.cypher");
  std::vector<std::string> queries;
  for (auto& q : all) {
    if (parser::CypherParser::parse(parser::Rule::cypher, q).ok()) queries.push_back(std::move(q));
  }
  if (queries.empty()) {
    std::fprintf(stderr, "no corpus queries found\n");
    return 1;
  }
  std::size_t failed_builds = 0;
  for (const auto& q : queries) failed_builds += parser::parse(q).ok() ? 0 : 1;

  // A band of typical LLM-style queries (100 to 400 bytes) beside the whole corpus.
  std::vector<std::string> typical;
  for (const auto& q : queries) {
    if (q.size() >= 100 && q.size() <= 400) typical.push_back(q);
  }
  std::size_t total_bytes = 0;
  for (const auto& q : queries) total_bytes += q.size();

  auto parse_only = [](const std::string& q) {
    auto r = parser::CypherParser::parse(parser::Rule::cypher, q);
    g_sink = g_sink + (r.ok() ? r->nodes().size() : 0);
  };
  auto parse_and_build = [](const std::string& q) {
    auto r = parser::parse(q);
    g_sink = g_sink + (r.ok() ? 1 : 0);
  };

  std::printf("corpus: %zu queries, %zu bytes (mean %.0f); %zu typical (100-400 bytes)\n",
              queries.size(), total_bytes, double(total_bytes) / double(queries.size()),
              typical.size());
  if (failed_builds) std::printf("WARNING: %zu parsed queries failed to build\n", failed_builds);
  struct Set {
    const char* name;
    const std::vector<std::string>* qs;
  };
  for (const Set& s : {Set{"all", &queries}, Set{"typical", &typical}}) {
    if (s.qs->empty()) continue;
    // Building alone, from trees parsed beforehand (in the order `measure`
    // walks the queries).
    std::vector<parser::RuleTree> trees;
    for (const auto& q : *s.qs)
      trees.push_back(std::move(parser::CypherParser::parse(parser::Rule::cypher, q)).value());
    std::size_t next = 0;
    auto build_only = [&](const std::string&) {
#ifdef TOVREL_BENCH_TREE_ARENA
      // Each tree in an arena of its own, made and dropped as a parse does.
      ast::ScopedArena arena;
#endif
      auto r = builder::build_query(trees[next].root());
      next = next + 1 == trees.size() ? 0 : next + 1;
      g_sink = g_sink + (r.ok() ? 1 : 0);
    };
    const Figures p = measure(*s.qs, seconds, parse_only);
    const Figures pb = measure(*s.qs, seconds, parse_and_build);
    const Figures b = measure(*s.qs, seconds, build_only);
    std::printf("%-8s rule tree only    %7.3f us/query  %7.1f MB/s\n", s.name, p.us_per_query,
                p.mb_per_s);
    std::printf(
        "%-8s parse()           %7.3f us/query  %7.1f MB/s  (direct reader, else grammar and "
        "builder)\n",
        s.name, pb.us_per_query, pb.mb_per_s);
    std::printf("%-8s builder alone     %7.3f us/query  %7.1f MB/s  (%.0f%% of the rule tree)\n",
                s.name, b.us_per_query, b.mb_per_s, 100.0 * b.us_per_query / p.us_per_query);
  }
  return 0;
}

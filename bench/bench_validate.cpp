// End-to-end validation speed: reading the text into a syntax tree, semantic
// walk and result for typical generated queries against a 20-label schema,
// on one core.
//
//   bench_validate [iterations]
//       per query: validate, reading alone (the direct reader, else the
//       grammar and the builder) and the semantic walk alone
//   bench_validate --schema FILE --corpus FILE [--schema FILE --corpus FILE ...] [--seconds S]
//       over corpora (test corpus format), each against the JSON schema
//       named before it, as "key value" lines, in microseconds per query:
//       the token count alone (a floor: what a lexer spends on the same
//       texts), the grammar's rule tree alone, reading into a syntax tree,
//       and validate; for every query, for the 150-250 byte ones, and by
//       the way validate reads the text (direct reader, grammar, syntax
//       error), each with its mean size and its cost per byte; and
//       direct_matched: for each text of the grammar path, the direct
//       reader's text nearest in length, so the two paths can be compared
//       over the same lengths

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "corpus_sets.h"
#include "grammar/cypher_parser.h"
#include "parser/parse.h"
#include "reading_path.h"
#include "schema/schema.h"
#include "schema/schema_forms.h"
#include "validator/semantic/semantic_validator.h"
#include "validator/tovrel.h"

using tovrel::Schema;
using tovrel::validator::Tovrel;

namespace {

Schema twenty_label_schema() {
  Schema s;
  const char* labels[] = {"Person",  "Movie",   "Genre",   "Studio", "Award", "Company",  "City",
                          "Country", "Product", "Order",   "Review", "Tag",   "Category", "Account",
                          "Device",  "Event",   "Project", "Team",   "Skill", "Document"};
  for (const char* l : labels) {
    s.nodes[l] = {"id", "name", "title", "created", "updated", "score", "status"};
  }
  s.nodes["Person"].insert({"age", "email", "born"});
  s.nodes["Movie"].insert({"released", "tagline"});
  s.relationships["ACTED_IN"] = {"Person", "Movie", {"role", "since"}};
  s.relationships["DIRECTED"] = {"Person", "Movie", {}};
  s.relationships["IN_GENRE"] = {"Movie", "Genre", {}};
  s.relationships["PRODUCED_BY"] = {"Movie", "Studio", {"year"}};
  s.relationships["WON"] = {"Person", "Award", {"year"}};
  s.relationships["WORKS_AT"] = {"Person", "Company", {"since", "title"}};
  s.relationships["LIVES_IN"] = {"Person", "City", {}};
  s.relationships["IN_COUNTRY"] = {"City", "Country", {}};
  s.relationships["KNOWS"] = {"Person", "Person", {"since"}};
  s.relationships["REVIEWED"] = {"Person", "Movie", {"rating", "summary"}};
  return s;
}

// Typical queries of about 200 bytes: valid, with warnings, with errors.
const char* const kQueries[] = {
    "MATCH (p:Person)-[r:ACTED_IN]->(m:Movie)-[:IN_GENRE]->(g:Genre) WHERE m.released > 2000 "
    "AND g.name = 'Drama' RETURN p.name AS actor, collect(DISTINCT m.title) AS titles, "
    "count(r) AS roles ORDER BY roles DESC LIMIT 10",
    "MATCH (p:Person)-[:WORKS_AT]->(c:Company), (p)-[:LIVES_IN]->(city:City)-[:IN_COUNTRY]->"
    "(k:Country) WITH p, c, k WHERE p.age > 30 RETURN p.name, c.name, k.name, p.email "
    "ORDER BY p.name SKIP 20 LIMIT 20",
    "MATCH (a:Persn)-[:KNOWS]->(b:Person)-[:REVIEWED {ratng: 5}]->(m:Movie) WHERE b.nme = "
    "'Alice' AND m.released > 1999 RETURN a.name, b.name, m.title, size(m.tagline) AS n LIMIT 5",
};

double ns_per_op(int iterations, auto&& fn) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) fn(i);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / iterations;
}

using tovrel::bench::Item;

// Keeps the compiler from dropping a computation whose result is unused,
// without reading any of its fields.
template <class T>
void keep(T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

int corpus_report(const std::vector<std::pair<std::string, std::string>>& sets, double seconds) {
  // The token counter over a text with each kind of token it knows.
  if (tovrel::bench::count_tokens(
          "MATCH (n:`a b`) // note\n/* c */ WHERE n.x <= 1.5e3 RETURN 'it\\'s', n") != 16) {
    std::fprintf(stderr, "the token counter miscounts\n");
    return 1;
  }
  tovrel::bench::CorpusSets corpora;
  if (!tovrel::bench::load_corpus_sets(sets, corpora)) return 1;
  std::vector<Item>& all = corpora.items;
  std::vector<Item> typical, by_path[3];
  for (const auto& it : all) {
    if (it.text.size() >= 150 && it.text.size() <= 250) typical.push_back(it);
    by_path[static_cast<int>(tovrel::bench::path_of(it.text))].push_back(it);
  }
  // For each text of the grammar path, the direct reader's text closest to
  // it in length (each used once while any is left): the two paths compared
  // over the same lengths.
  std::vector<Item> direct_matched;
  {
    std::vector<const Item*> pool;
    for (const auto& it : by_path[0]) pool.push_back(&it);
    std::vector<bool> used(pool.size());
    std::size_t left = pool.size();
    for (const auto& g : by_path[1]) {
      if (pool.empty()) break;
      if (left == 0) used.assign(pool.size(), false), left = pool.size();
      std::size_t best = pool.size();
      for (std::size_t i = 0; i < pool.size(); ++i) {
        if (used[i]) continue;
        const auto gap = [&](std::size_t k) {
          const std::size_t a = pool[k]->text.size(), b = g.text.size();
          return a > b ? a - b : b - a;
        };
        if (best == pool.size() || gap(i) < gap(best)) best = i;
      }
      used[best] = true, --left;
      direct_matched.push_back(*pool[best]);
    }
  }
  volatile std::size_t sink = 0;
  auto text_of = [](const Item& it) -> const std::string& { return it.text; };
  auto tokens = [&](const Item& it) { sink = sink + tovrel::bench::count_tokens(it.text); };
  auto parse_only = [&](const Item& it) {
    auto r = tovrel::parser::CypherParser::parse(tovrel::parser::Rule::cypher, it.text);
    keep(r);
  };
  auto parse_and_build = [&](const Item& it) {
    auto r = tovrel::parser::parse_with_detail(it.text);
    keep(r);
  };
  auto validate = [&](const Item& it) {
    auto r = it.validator->validate(it.text);
    keep(r);
  };
  struct Set {
    const char* name;
    const std::vector<Item>* items;
    bool readers;  // also time the reading alone
  };
  for (const Set& s :
       {Set{"all", &all, true}, Set{"typical", &typical, true}, Set{"direct", &by_path[0], false},
        Set{"grammar", &by_path[1], false}, Set{"syntax", &by_path[2], false},
        Set{"direct_matched", &direct_matched, false}}) {
    std::printf("%s.queries %zu\n", s.name, s.items->size());
    if (s.items->empty()) continue;
    std::size_t bytes = 0, token_count = 0;
    for (const auto& it : *s.items)
      bytes += it.text.size(), token_count += tovrel::bench::count_tokens(it.text);
    const double mean_bytes = double(bytes) / double(s.items->size());
    std::printf("%s.mean_bytes %.1f\n%s.mean_tokens %.1f\n", s.name, mean_bytes, s.name,
                double(token_count) / double(s.items->size()));
    std::printf("%s.token_us %.4f\n", s.name,
                tovrel::bench::measure_items(*s.items, seconds, text_of, tokens).us_per_query);
    if (s.readers) {
      std::printf(
          "%s.parse_us %.3f\n", s.name,
          tovrel::bench::measure_items(*s.items, seconds, text_of, parse_only).us_per_query);
      std::printf(
          "%s.build_us %.3f\n", s.name,
          tovrel::bench::measure_items(*s.items, seconds, text_of, parse_and_build).us_per_query);
    }
    const double us =
        tovrel::bench::measure_items(*s.items, seconds, text_of, validate).us_per_query;
    std::printf("%s.validate_us %.3f\n%s.validate_ns_per_byte %.3f\n", s.name, us, s.name,
                us * 1e3 / mean_bytes);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]).substr(0, 2) == "--") {
    std::vector<std::pair<std::string, std::string>> sets;
    double seconds = 1.0;
    if (!tovrel::bench::read_corpus_args(argc, argv, "bench_validate", sets, seconds)) {
      return 2;
    }
    return corpus_report(sets, seconds);
  }
  const int iterations = argc > 1 ? std::atoi(argv[1]) : 200000;
  const Tovrel validator(twenty_label_schema());
  std::size_t sink = 0;
  for (const char* q : kQueries) {
    // Warm up.
    for (int i = 0; i < 1000; ++i) sink += validator.validate(q).diagnostics.size();
    double parse_ns = ns_per_op(iterations, [&](int) {
      auto r = tovrel::parser::parse_with_detail(q);
      sink += r.ok();
    });
    double total_ns =
        ns_per_op(iterations, [&](int) { sink += validator.validate(q).diagnostics.size(); });
    // The semantic walk alone, over one parsed tree.
    auto tree = tovrel::parser::parse_with_detail(q);
    if (!tree) return 1;
    const tovrel::ast::CypherQuery& parsed = *tree;  // the tree itself, or the parse that holds it
    const auto& query = std::get<tovrel::ast::CypherQuery::Regular>(parsed.node).query;
    double walk_ns = ns_per_op(iterations, [&](int) {
      tovrel::validator::SemanticValidator checker(validator.index());
      checker.validate_regular_query(query);
      sink += checker.diagnostics.size();
    });
    auto r = validator.validate(q);
    std::printf("%3zu bytes, %zu findings: validate %7.0f ns (read %7.0f ns, walk %6.0f ns)\n",
                std::string_view(q).size(), r.diagnostics.size(), total_ns, parse_ns, walk_ns);
    for (const auto& d : r.diagnostics) std::printf("    %s\n", d.message.c_str());
  }
  return sink == 0 ? 1 : 0;
}

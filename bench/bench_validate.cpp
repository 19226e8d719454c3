// End-to-end validation speed: parse, build, semantic walk and result for
// typical generated queries against a 20-label schema, on one core.
//
//   bench_validate [iterations]
//   bench_validate --schema FILE --corpus FILE [--seconds S]
//       parse only, parse and build, and validate, in microseconds per query
//       over a corpus (test corpus format) against a JSON schema, for the
//       whole corpus and for its 150-250 byte queries, as "key value" lines

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_common.h"
#include "parser/cypher_parser.h"
#include "parser/parse.h"
#include "schema_forms.h"
#include "schema.h"
#include "validator/semantic/semantic_validator.h"
#include "validator/tovrel.h"

using tovrel::Schema;
using tovrel::validator::Tovrel;

namespace {

Schema twenty_label_schema() {
  Schema s;
  const char* labels[] = {"Person",  "Movie",   "Genre",    "Studio",  "Award",
                          "Company", "City",    "Country",  "Product", "Order",
                          "Review",  "Tag",     "Category", "Account", "Device",
                          "Event",   "Project", "Team",     "Skill",   "Document"};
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

int corpus_report(const std::string& schema_path, const std::string& corpus_path, double seconds) {
  Schema schema;
  std::string error;
  if (!tovrel::schema_from_json(tovrel::bench::read_file(schema_path), schema, error)) {
    std::fprintf(stderr, "%s: %s\n", schema_path.c_str(), error.c_str());
    return 1;
  }
  const Tovrel validator(std::move(schema));
  const std::vector<std::string> all = tovrel::bench::read_corpus(corpus_path);
  std::vector<std::string> typical;
  for (const auto& q : all)
    if (q.size() >= 150 && q.size() <= 250) typical.push_back(q);
  if (all.empty()) {
    std::fprintf(stderr, "no queries in %s\n", corpus_path.c_str());
    return 1;
  }
  volatile std::size_t sink = 0;
  auto parse_only = [&](const std::string& q) {
    auto r = tovrel::parser::CypherParser::parse(tovrel::parser::Rule::cypher, q);
    sink = sink + (r.ok() ? r->nodes().size() : 0);
  };
  auto parse_and_build = [&](const std::string& q) { sink = sink + tovrel::parser::parse_with_detail(q).ok(); };
  auto validate = [&](const std::string& q) { sink = sink + validator.validate(q).diagnostics.size(); };
  struct Set {
    const char* name;
    const std::vector<std::string>* qs;
  };
  for (const Set& s : {Set{"all", &all}, Set{"typical", &typical}}) {
    if (s.qs->empty()) continue;
    std::size_t bytes = 0;
    for (const auto& q : *s.qs) bytes += q.size();
    std::printf("%s.queries %zu\n%s.mean_bytes %.1f\n", s.name, s.qs->size(), s.name,
                double(bytes) / double(s.qs->size()));
    std::printf("%s.parse_us %.3f\n", s.name, tovrel::bench::measure(*s.qs, seconds, parse_only).us_per_query);
    std::printf("%s.build_us %.3f\n", s.name,
                tovrel::bench::measure(*s.qs, seconds, parse_and_build).us_per_query);
    std::printf("%s.validate_us %.3f\n", s.name, tovrel::bench::measure(*s.qs, seconds, validate).us_per_query);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]).substr(0, 2) == "--") {
    std::string schema_path, corpus_path;
    double seconds = 1.0;
    for (int i = 1; i + 1 < argc; i += 2) {
      const std::string_view opt = argv[i];
      if (opt == "--schema") schema_path = argv[i + 1];
      else if (opt == "--corpus") corpus_path = argv[i + 1];
      else if (opt == "--seconds") seconds = std::atof(argv[i + 1]);
    }
    if (schema_path.empty() || corpus_path.empty()) {
      std::fprintf(stderr, "usage: bench_validate --schema FILE --corpus FILE [--seconds S]\n");
      return 2;
    }
    return corpus_report(schema_path, corpus_path, seconds);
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
    double total_ns = ns_per_op(iterations, [&](int) {
      sink += validator.validate(q).diagnostics.size();
    });
    // The semantic walk alone, over one parsed tree.
    auto tree = tovrel::parser::parse_with_detail(q);
    if (!tree) return 1;
    const auto& query = std::get<tovrel::ast::CypherQuery::Regular>(tree->tree().node).query;
    double walk_ns = ns_per_op(iterations, [&](int) {
      tovrel::validator::SemanticValidator checker(validator.index());
      checker.validate_regular_query(query);
      sink += checker.diagnostics.size();
    });
    auto r = validator.validate(q);
    std::printf("%3zu bytes, %zu findings: validate %7.0f ns (parse+build %7.0f ns, walk %6.0f ns)\n",
                std::string_view(q).size(), r.diagnostics.size(), total_ns, parse_ns, walk_ns);
    for (const auto& d : r.diagnostics) std::printf("    %s\n", d.message.c_str());
  }
  return sink == 0 ? 1 : 0;
}

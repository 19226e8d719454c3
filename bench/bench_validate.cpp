// End-to-end validation speed: parse, build, semantic walk and result for
// typical generated queries against a 20-label schema, on one core.
//
//   bench_validate [iterations]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "parser/parse.h"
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

}  // namespace

int main(int argc, char** argv) {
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
    const auto& query = std::get<tovrel::ast::CypherQuery::Regular>(tree->node).query;
    double walk_ns = ns_per_op(iterations, [&](int) {
      tovrel::validator::SemanticValidator checker(validator.schema());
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

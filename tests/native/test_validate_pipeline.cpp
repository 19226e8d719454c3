// Tovrel::validate: syntax errors, result assembly and the corrected query.

#include <string>
#include <thread>

#include "support/semantic_fixture.h"

using namespace semantic_test;
using tovrel::DiagnosticCode;
using tovrel::Severity;

TEST(ValidatePipeline, SyntaxErrorsBecomeOneLocatedDiagnostic) {
  Tovrel v(movie_schema());
  struct Case { std::string query; std::uint32_t line, column; };
  const Case cases[] = {
      {"", 1, 1},
      {"MATCH (n:Person)\nRETRUN n", 2, 1},
      {"MATCH (n:Person) RETURN n,", 1, 27},
      {"MATCH (n:Person) RETURN n;\n\n  MATCH (m) RETURN m", 3, 3},
  };
  for (const Case& c : cases) {
    ValidationResult r = v.validate(c.query);
    ASSERT_EQ(r.diagnostics.size(), 1u) << c.query;
    const auto& d = r.diagnostics[0];
    EXPECT_EQ(d.code, DiagnosticCode::ParseError);
    EXPECT_EQ(d.severity, Severity::Error);
    EXPECT_FALSE(d.suggestion);
    ASSERT_TRUE(d.position) << c.query;
    EXPECT_EQ(d.position->line, c.line) << c.query;
    EXPECT_EQ(d.position->column, c.column) << c.query;
    // The grammar's rendering names the location it points at.
    EXPECT_NE(d.message.find("--> " + std::to_string(c.line) + ":" + std::to_string(c.column)),
              std::string::npos)
        << d.message;
    EXPECT_EQ(r.errors(), std::vector<std::string>{d.message});
    EXPECT_EQ(r.syntax_errors(), std::vector<std::string>{d.message});
    EXPECT_TRUE(r.semantic_errors().empty());
    EXPECT_TRUE(r.warnings().empty());
    EXPECT_FALSE(r.fixed_query);
    EXPECT_FALSE(r.is_valid());
  }
}

TEST(ValidatePipeline, TreeBuildingFailuresHaveNoPosition) {
  // A left-folded chain deeper than the builders accept.
  std::string q = "RETURN 1";
  for (int i = 0; i < 3000; ++i) q += " + 1";
  ValidationResult r = Tovrel(movie_schema()).validate(q);
  ASSERT_EQ(r.diagnostics.size(), 1u);
  EXPECT_EQ(r.diagnostics[0].code, DiagnosticCode::ParseError);
  EXPECT_FALSE(r.diagnostics[0].position);
  EXPECT_EQ(r.diagnostics[0].message.rfind("Parse error: ", 0), 0u) << r.diagnostics[0].message;
  EXPECT_EQ(r.syntax_errors(), r.errors());
  EXPECT_FALSE(r.is_valid());
}

TEST(ValidatePipeline, ResultAssemblyAndCorrectedQuery) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // A procedure call alone is not checked at all.
      {"CALL db.labels() YIELD label", {}},
      {"CALL foo.bar(x, y.z, count(*)) YIELD a AS b", {}},
      // Warnings only: valid, no corrected query.
      {"MATCH (n) RETURN n",
       {"W201 MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in "
        "the graph"}},
      // One finding per occurrence; one replacement pair; every occurrence replaced.
      {"MATCH (a:Persn)-[:KNOWS]->(b:Persn) RETURN a",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (a:Person)-[:KNOWS]->(b:Person) RETURN a"},
      // An error without a suggestion: no corrected query at all.
      {"MATCH (a:Persn) RETURN b",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E501 Variable 'b' is not bound in this scope"}},
      // The name where it stands, not the same text in a string literal.
      {"MATCH (n:Person) WHERE n.nme = 'nme' RETURN n",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (n:Person) WHERE n.name = 'nme' RETURN n"},
      // Longest original first; warnings interleave in the diagnostics.
      {"MATCH (a:Persn), (b:Person) WHERE b.nme = 1 RETURN a",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E303 Unknown property 'nme' on variable 'b' with label :Person, did you mean .name? => "
        "name",
        "W101 MATCH pattern contains disconnected parts that will produce a Cartesian product; add "
        "a relationship or shared variable to connect them"},
       "MATCH (a:Person), (b:Person) WHERE b.name = 1 RETURN a"},
      // The corrected text starts from the query exactly as passed in, and
      // comments stay as written.
      {"  match (a:Persn)  // :Persn\n  return a  ",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "  match (a:Person)  // :Persn\n  return a  "},
      // Only the misspelt name, not a correct one that holds it.
      {"MATCH (p:Person) WHERE p.nam = 'Tom' RETURN p.name",
       {"E303 Unknown property 'nam' on variable 'p' with label :Person, did you mean .name? => name"},
       "MATCH (p:Person) WHERE p.name = 'Tom' RETURN p.name"},
      {"MATCH (a:Movi)<-[:ACTED_IN]-(p:Person)-[:ACTED_IN]->(b:Movie) RETURN a, b",
       {"E201 Unknown node label: :Movi, did you mean :Movie? => :Movie"},
       "MATCH (a:Movie)<-[:ACTED_IN]-(p:Person)-[:ACTED_IN]->(b:Movie) RETURN a, b"},
      // Names written apart from their colon, or after a bar.
      {"MATCH (n: Persn) RETURN n",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (n: Person) RETURN n"},
      {"MATCH (a)-[:ACTED_IN|KNOWZ]->(b) RETURN a",
       {"E211 Unknown relationship type: :KNOWZ, did you mean :KNOWS? => :KNOWS",
        "W201 MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in "
        "the graph"},
       "MATCH (a)-[:ACTED_IN|KNOWS]->(b) RETURN a"},
      // Data that holds the misspelt name is left alone.
      {"MATCH (p:Persn) WHERE p.name = 'Persn' RETURN p",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (p:Person) WHERE p.name = 'Persn' RETURN p"},
  });
}

TEST(ValidatePipeline, CorrectedNamesKeepOrGainBackticks) {
  Schema s = movie_schema();
  s.nodes["Movie Star"] = {"stage name"};
  Tovrel v(s);
  struct Case { const char* query; std::optional<std::string> fixed; };
  const Case cases[] = {
      {"MATCH (n:`Movie Sta`) RETURN n", "MATCH (n:`Movie Star`) RETURN n"},
      {"MATCH (n:Movie_Sta) RETURN n", "MATCH (n:`Movie Star`) RETURN n"},
      {"MATCH (n:`Persn`)-[:KNOWS]->(m:Person) RETURN n", "MATCH (n:`Person`)-[:KNOWS]->(m:Person) RETURN n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v.validate(c.query).fixed_query, c.fixed) << c.query;
  }
  // One finding about a key written twice in a map cannot correct both
  // places.
  EXPECT_FALSE(v.validate("MATCH (n:Person {nme: 1, nme: 2}) RETURN n").fixed_query);
  EXPECT_EQ(v.validate("MATCH (n:Person {nme: 1, age: 2}) RETURN n").fixed_query,
            "MATCH (n:Person {name: 1, age: 2}) RETURN n");
  // A schema name that holds a backtick cannot be written into a query.
  Schema odd = movie_schema();
  odd.nodes["Per`son"] = {};
  odd.nodes.erase("Person");
  const ValidationResult r = Tovrel(odd).validate("MATCH (n:Perso) RETURN n");
  ASSERT_EQ(r.diagnostics.size(), 1u);
  ASSERT_TRUE(r.diagnostics[0].suggestion);
  EXPECT_EQ(r.diagnostics[0].suggestion->replacement, ":Per`son");
  EXPECT_FALSE(r.fixed_query);
}

TEST(ValidatePipeline, ThousandsOfMisspeltNamesAreAllCorrected) {
  std::string query = "MATCH (n:Person)", fixed = query;
  for (int i = 0; i < 3000; ++i) {
    query += " MATCH (n)-[:ACTD_IN]->(:Movi), (:Movie {titl: 1}) SET n.nme = 1 WITH n";
    fixed += " MATCH (n)-[:ACTED_IN]->(:Movie), (:Movie {title: 1}) SET n.name = 1 WITH n";
  }
  query += " RETURN n.nam";
  fixed += " RETURN n.name";
  const ValidationResult r = Tovrel(movie_schema()).validate(query);
  ASSERT_FALSE(r.errors().empty());
  EXPECT_EQ(r.fixed_query, fixed);
}

TEST(ValidatePipeline, ResultFieldsForAValidQuery) {
  ValidationResult r = Tovrel(movie_schema()).validate("MATCH (p:Person) RETURN p.name");
  EXPECT_TRUE(r.is_valid());
  EXPECT_TRUE(r.errors().empty());
  EXPECT_TRUE(r.syntax_errors().empty());
  EXPECT_TRUE(r.semantic_errors().empty());
  EXPECT_TRUE(r.warnings().empty());
  EXPECT_TRUE(r.diagnostics.empty());
  EXPECT_FALSE(r.fixed_query);
}

TEST(ValidatePipeline, ValidatorKeepsItsOwnSchemaCopy) {
  Schema s = movie_schema();
  Tovrel v(s);
  s.nodes.clear();
  EXPECT_TRUE(v.validate("MATCH (p:Person) RETURN p").is_valid());
  EXPECT_EQ(v.schema(), movie_schema());
}

TEST(ValidatePipeline, ConcurrentCallsOnOneValidatorAgree) {
  const Tovrel v(movie_schema());
  const std::vector<std::string> queries = {
      "MATCH (a:Persn)-[:KNOWS]->(b:Person) WHERE b.nme = 'x' RETURN a, count(*) AS c",
      "MATCH (m:Movie)-[:ACTED_IN]->(p:Person), (g) RETURN m.titel, [x IN [1] | x + y]",
      "MATCH (p:Person) CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN m, p",
      "RETURN substring('a'), myFunc(DISTINCT 1) SKIP 1.5",
      "MATCH (n",
  };
  std::vector<Findings> expected;
  for (const auto& q : queries) expected.push_back(findings(v.validate(q)));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < queries.size(); ++i) {
          const ValidationResult r = v.validate(queries[i]);
          std::vector<std::string> got;
          for (const auto& d : r.diagnostics) {
            std::string line = std::string(tovrel::code_text(d.code)) + " " + d.message;
            if (d.suggestion) line += " => " + d.suggestion->replacement;
            got.push_back(line);
          }
          if (got != expected[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << t;
}

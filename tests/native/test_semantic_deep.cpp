// Very deep and very long queries validate without exhausting a 2 MiB stack.

#include <pthread.h>

#include <functional>
#include <string>

#include "test_semantic_fixture.h"
#include "worker_stack.h"

using namespace semantic_test;

namespace {

using tovrel::testing::on_worker_stack;

std::string repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * n);
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool parsed(const ValidationResult& r) { return r.syntax_errors().empty(); }

// Shallow forms must parse; deeper ones may be refused by the parser's bounds.
bool ok(const ValidationResult& r, int depth) {
  if (depth <= 10) {
    EXPECT_TRUE(parsed(r)) << depth << ": " << (r.errors().empty() ? "" : r.errors()[0]);
  }
  return parsed(r);
}

}  // namespace

TEST(SemanticDeep, DeepNestingAtAndBeyondTheBounds) {
  Tovrel v(movie_schema());
  on_worker_stack([&] {
    for (int n : {10, 100, 400, 990, 1000, 1001, 5000}) {
      // Left-folded operator chains, stacked NOT, postfix chains.
      auto r = v.validate("UNWIND [1] AS x RETURN x" + repeat(" + x", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("UNWIND [1] AS x RETURN " + repeat("NOT ", n) + "y");
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }
      r = v.validate("MATCH (n:Person) RETURN n" + repeat(".a", n));
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }  // n.a on Person
      r = v.validate("WITH [1] AS l RETURN l" + repeat("[0]", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      // Bracket nesting: lists, parentheses, comprehensions, CASE, subqueries.
      r = v.validate("RETURN " + repeat("[", n) + "x" + repeat("]", n));
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }
      r = v.validate("RETURN " + repeat("(", n) + "1" + repeat(")", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("RETURN " + repeat("[x IN ", n) + "[1]" + repeat(" | x]", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("RETURN " + repeat("CASE WHEN true THEN ", n) + "1" + repeat(" END", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("RETURN " + repeat("size(", n) + "[]" + repeat(")", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("MATCH (n:Person) RETURN " + repeat("COUNT { MATCH (n)-[:KNOWS]->(m:Person) RETURN ", n) +
                     "m" + repeat(" }", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate(repeat("CALL { ", n) + "MATCH (m:Movie) RETURN m" + repeat(" }", n) +
                     " RETURN m.titl");
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }
      r = v.validate("MATCH (n:Person) " + repeat("FOREACH (x IN [1] | ", n) + "SET n.age = x" +
                     repeat(")", n));
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("MATCH (n:Person) RETURN " + repeat("[(n)-[:KNOWS]->(m:Person) | ", n) + "m.nme" +
                     repeat("]", n));
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }
      // FOREACH bodies that create what the next level sets.
      r = v.validate("MATCH (n:Person) " + repeat("FOREACH (x IN [1] | CREATE (m:Movie) ", n) +
                     "SET m.titl = x" + repeat(")", n) + " RETURN m");
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 2u) << n;  // m.titl inside, m after
      }
      // Sub-queries whose branches each return what the next level reads.
      r = v.validate(repeat("CALL { MATCH (m:Movie) RETURN m UNION ", n) + "MATCH (m:Movie) RETURN m" +
                     repeat(" } RETURN m", n) + ".titl");
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), 1u) << n;
      }
      // A grouped ORDER BY key written as its item, at the depth bound.
      const std::string sum = "x" + repeat(" + x", n);
      r = v.validate("UNWIND [1] AS x RETURN " + sum + " AS s, count(*) AS c ORDER BY " + sum);
      if (ok(r, n)) {
        EXPECT_TRUE(r.is_valid()) << n;
      }
      r = v.validate("UNWIND [1] AS x RETURN " + sum + " AS s, count(*) AS c ORDER BY " + sum + " + 1");
      if (ok(r, n)) {
        EXPECT_EQ(r.errors().size(), static_cast<std::size_t>(n) + 1) << n;  // x is not projected
      }
    }
  });
}

TEST(SemanticDeep, ThousandsOfClausesAndVariables) {
  Tovrel v(movie_schema());
  on_worker_stack([&] {
    const int n = 3000;
    // Many WITH parts, each projecting the variable onwards.
    auto r = v.validate("MATCH (p:Person) " + repeat("WITH p ", n) + "RETURN p.nme");
    EXPECT_EQ(findings(r),
              Findings{"E303 Unknown property 'nme' on variable 'p' with label :Person, did you "
                       "mean .name? => name"});

    // Many variables bound by one part, all projected.
    std::string q, ret;
    for (int i = 0; i < n; ++i) {
      q += "UNWIND [1] AS v" + std::to_string(i) + " ";
      ret += (i ? ", v" : "v") + std::to_string(i);
    }
    r = v.validate(q + "WITH " + ret + " RETURN " + ret + ", v0 AS v1, w");
    // Every item is checked before the names are compared.
    EXPECT_EQ(findings(r), (Findings{"E501 Variable 'w' is not bound in this scope",
                                     "E502 Duplicate projection name 'v1' in RETURN/WITH"}));

    // A projection of thousands of names seen by its WHERE and ORDER BY, over
    // the scope before it and alone after grouping.
    r = v.validate(q + "WITH " + ret + " ORDER BY v1 WHERE v0 = 1 RETURN " + ret + " ORDER BY v2, w");
    EXPECT_EQ(findings(r), Findings{"E501 Variable 'w' is not bound in this scope"});
    r = v.validate(q + "RETURN " + ret + ", count(*) AS c ORDER BY " + ret + ", c, w");
    EXPECT_EQ(findings(r), Findings{"E501 Variable 'w' is not bound in this scope"});
    std::string keys;
    for (int i = 0; i < n; ++i) keys += (i ? ", v" : "v") + std::to_string(i) + " + 1";
    r = v.validate(q + "RETURN " + keys + ", collect(1) ORDER BY " + keys);
    EXPECT_TRUE(r.is_valid()) << (r.errors().empty() ? "" : r.errors()[0]);

    // Thousands of UNION branches in a sub-query, each from the enclosing scope.
    r = v.validate("MATCH (p:Person) CALL { WITH p RETURN p.name AS x" +
                   repeat(" UNION WITH p RETURN p.name AS x", n) + " } RETURN x, p");
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.size();

    // Many sub-queries and pattern forms over a large scope: each is put
    // back with what it returns added, and nothing outer is lost.
    std::string subs = q + "WITH *";
    for (int i = 0; i < 300; ++i) {
      subs += " CALL { WITH v" + std::to_string(i) + " AS w" + std::to_string(i) + " RETURN 1 AS one }";
    }
    subs += " RETURN " + ret + ", [(a:Person)-[:KNOWS]->(b:Person) | b.nme] AS fs, " +
            "COUNT { MATCH (c:Person) RETURN c } AS k, w7, a, c";
    r = v.validate(subs);
    EXPECT_EQ(findings(r),
              (Findings{"E303 Unknown property 'nme' on variable 'b' with label :Person, did you "
                        "mean .name? => name",
                        "E501 Variable 'w7' is not bound in this scope",
                        "E501 Variable 'a' is not bound in this scope",
                        "E501 Variable 'c' is not bound in this scope"}));

    // One MATCH of many connected parts, then one that is disconnected.
    std::string parts = "(a0:Person)";
    for (int i = 1; i < n; ++i) {
      parts += ", (a" + std::to_string(i - 1) + ":Person)-[:KNOWS]->(a" + std::to_string(i) + ":Person)";
    }
    r = v.validate("MATCH " + parts + " RETURN a0");
    EXPECT_TRUE(r.diagnostics.empty()) << r.diagnostics.size();
    r = v.validate("MATCH " + parts + ", (z:Person) RETURN a0");
    EXPECT_EQ(r.warnings().size(), 1u);

    // Many UNION branches.
    r = v.validate("MATCH (n:Person) RETURN n" + repeat(" UNION MATCH (n:Person) RETURN n", n) +
                   " UNION RETURN n");
    EXPECT_EQ(findings(r), Findings{"E501 Variable 'n' is not bound in this scope"});

    // Many SET items and a long chain of list items.
    r = v.validate("MATCH (n:Person) SET n.age = 1" + repeat(", n.age = 1", n));
    EXPECT_TRUE(r.diagnostics.empty());
    r = v.validate("RETURN [1" + repeat(", x", n) + "]");
    EXPECT_EQ(r.errors().size(), static_cast<std::size_t>(n));
  });
}

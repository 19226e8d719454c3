// Very deep and very long queries validate without exhausting a 2 MiB stack,
// up to the parser's nesting bounds and not a level further.

#include <pthread.h>

#include <functional>
#include <string>
#include <string_view>

#include "parser/builder/expression_support.h"
#include "grammar/grammar.h"
#include "support/semantic_fixture.h"
#include "support/worker_stack.h"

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

// True when the query was refused with a syntax error holding `message`.
bool refused_with(const ValidationResult& r, std::string_view message) {
  return !r.syntax_errors().empty() && r.syntax_errors()[0].find(message) != std::string::npos;
}

// A query holding one form nested `n` levels deep, and the number of errors
// it gives when it parses.
struct DeepForm {
  const char* what;
  std::function<std::string(int)> make;
  std::function<std::size_t(int)> errors;
};

std::function<std::size_t(int)> always(std::size_t n) {
  return [n](int) { return n; };
}

}  // namespace

// Operator runs and postfix chains: `make(d)` holds an expression tree of
// depth d. At the builder's bound it parses and validates; one level more is
// refused with the builder's message.
TEST(SemanticDeep, ExpressionChainsValidateAtTheBoundAndStopOneLevelPast) {
  const int k = static_cast<int>(tovrel::builder::detail::kMaxExpressionDepth);
  const DeepForm forms[] = {
      {"a + run", [](int d) { return "UNWIND [1] AS x RETURN x" + repeat(" + x", d - 1); }, always(0)},
      {"stacked NOT", [](int d) { return "UNWIND [1] AS x RETURN " + repeat("NOT ", d - 1) + "y"; },
       always(1)},
      // n.a on Person
      {"property chain", [](int d) { return "MATCH (n:Person) RETURN n" + repeat(".a", d - 1); }, always(1)},
      {"subscript chain", [](int d) { return "WITH [1] AS l RETURN l" + repeat("[0]", d - 1); }, always(0)},
      // A grouped ORDER BY key written as its item.
      {"grouped key written as its item",
       [](int d) {
         const std::string sum = "x" + repeat(" + x", d - 1);
         return "UNWIND [1] AS x RETURN " + sum + " AS s, count(*) AS c ORDER BY " + sum;
       },
       always(0)},
      // x is not projected: one error for each x of the key.
      {"grouped key that is not an item",
       [](int d) {
         const std::string sum = "x" + repeat(" + x", d - 2);
         return "UNWIND [1] AS x RETURN " + sum + " AS s, count(*) AS c ORDER BY " + sum + " + 1";
       },
       [](int d) { return static_cast<std::size_t>(d - 1); }},
  };
  Tovrel v(movie_schema());
  on_worker_stack([&] {
    for (const DeepForm& f : forms) {
      auto r = v.validate(f.make(k));
      ASSERT_TRUE(parsed(r)) << f.what << ": " << r.syntax_errors()[0].substr(0, 300);
      EXPECT_EQ(r.errors().size(), f.errors(k)) << f.what;
      r = v.validate(f.make(k + 1));
      EXPECT_TRUE(refused_with(r, tovrel::builder::detail::kTooDeepMessage)) << f.what;
    }
  });
}

// Bracket forms nest in the grammar, whose bound counts open rules. Each
// form is validated at the deepest nesting the grammar takes; one level more
// is refused with the grammar's nesting message.
TEST(SemanticDeep, BracketNestingValidatesAtTheBoundAndStopsOneLevelPast) {
  const DeepForm forms[] = {
      {"lists", [](int n) { return "RETURN " + repeat("[", n) + "x" + repeat("]", n); }, always(1)},
      {"parentheses", [](int n) { return "RETURN " + repeat("(", n) + "1" + repeat(")", n); }, always(0)},
      {"list comprehensions",
       [](int n) { return "RETURN " + repeat("[x IN ", n) + "[1]" + repeat(" | x]", n); }, always(0)},
      {"CASE", [](int n) { return "RETURN " + repeat("CASE WHEN true THEN ", n) + "1" + repeat(" END", n); },
       always(0)},
      {"calls", [](int n) { return "RETURN " + repeat("size(", n) + "[]" + repeat(")", n); }, always(0)},
      {"COUNT subqueries",
       [](int n) {
         return "MATCH (n:Person) RETURN " + repeat("COUNT { MATCH (n)-[:KNOWS]->(m:Person) RETURN ", n) +
                "m" + repeat(" }", n);
       },
       always(0)},
      {"CALL subqueries",
       [](int n) {
         return repeat("CALL { ", n) + "MATCH (m:Movie) RETURN m" + repeat(" }", n) + " RETURN m.titl";
       },
       always(1)},
      {"FOREACH",
       [](int n) {
         return "MATCH (n:Person) " + repeat("FOREACH (x IN [1] | ", n) + "SET n.age = x" + repeat(")", n);
       },
       always(0)},
      {"pattern comprehensions",
       [](int n) {
         return "MATCH (n:Person) RETURN " + repeat("[(n)-[:KNOWS]->(m:Person) | ", n) + "m.nme" +
                repeat("]", n);
       },
       always(1)},
      // FOREACH bodies that create what the next level sets: m.titl inside, m after.
      {"FOREACH creating what it sets",
       [](int n) {
         return "MATCH (n:Person) " + repeat("FOREACH (x IN [1] | CREATE (m:Movie) ", n) + "SET m.titl = x" +
                repeat(")", n) + " RETURN m";
       },
       always(2)},
      // Sub-queries whose branches each return what the next level reads.
      {"CALL subqueries of unions",
       [](int n) {
         return repeat("CALL { MATCH (m:Movie) RETURN m UNION ", n) + "MATCH (m:Movie) RETURN m" +
                repeat(" } RETURN m", n) + ".titl";
       },
       always(1)},
  };
  // Every level of these forms opens at least one rule and at most this many
  // (the most, about 22, in COUNT subqueries), so the deepest nesting taken
  // shows that the grammar's own bound was met, not a shallower one.
  constexpr int kMostRulesPerLevel = 24;
  const int rule_bound = static_cast<int>(tovrel::parser::kMaxRuleDepth);
  Tovrel v(movie_schema());
  on_worker_stack([&] {
    for (const DeepForm& f : forms) {
      auto takes = [&](int n) { return parsed(v.validate(f.make(n))); };
      int lo = 1, hi = rule_bound;
      ASSERT_TRUE(takes(lo)) << f.what;
      ASSERT_FALSE(takes(hi)) << f.what;
      while (lo + 1 < hi) {
        const int mid = lo + (hi - lo) / 2;
        (takes(mid) ? lo : hi) = mid;
      }
      EXPECT_GE(lo * kMostRulesPerLevel, rule_bound) << f.what << " stops at " << lo << " levels";
      auto r = v.validate(f.make(lo));
      EXPECT_EQ(r.errors().size(), f.errors(lo)) << f.what;
      r = v.validate(f.make(lo + 1));
      EXPECT_TRUE(refused_with(r, tovrel::parser::kDepthLimitMessage)) << f.what << " at " << lo + 1;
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

// Whether two written expressions are the same syntax tree, as a grouped
// ORDER BY key is matched against its projection's items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/parse.h"
#include "support/parse_here.h"
#include "validator/semantic/expression_match.h"

using tovrel::validator::expression_hash;
using tovrel::validator::ProjectionMatcher;
using tovrel::validator::same_expression;

namespace {

// The items of "RETURN a, b".
tovrel::ast::List<tovrel::ast::ReturnItem> items_of(const std::string& list) {
  // The std::get calls below assume a regular, single-part query with an explicit item list. Any
  // other shape of tree throws std::bad_variant_access.
  auto q = tovrel::testing::parse_here("RETURN " + list);
  EXPECT_TRUE(q.has_value()) << list;
  // Returns an empty list on a parse failure, so the caller's size assertion fails instead of the
  // code reading a missing tree.
  if (!q) return {};
  auto& regular = std::get<tovrel::ast::CypherQuery::Regular>(q->node).query;
  auto& single = std::get<tovrel::ast::SingleQuery::SinglePart>(regular.first.node).query;
  return std::move(std::get<tovrel::ast::ReturnItems::Items>(single.return_clause->items.node).items);
}

}  // namespace

// Items match when their trees are equal, regardless of spelling. Backquoted names equal plain
// ones, and function names compare case-insensitively. Precedence shapes the tree, so "a + b * c"
// equals "a + (b * c)", but left-associative "a + b + c" differs from "a + (b + c)". Literal
// kinds, slice bounds, local variable names and argument lists must all agree.
TEST(ExpressionMatch, SameTreesAndTheirNearMisses) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"p.name", "p.name", true},
      {"`p`.`name`", "p.name", true},
      {"p.name", "p.nam", false},
      {"p.name", "q.name", false},
      {"count(*)", "COUNT(*)", true},
      {"toUpper(p.name)", "TOUPPER(p.name)", true},
      {"count(DISTINCT p)", "count(p)", false},
      {"f(1, 2)", "f(1)", false},
      {"a + b * c", "a + (b * c)", true},
      {"a + b + c", "a + (b + c)", false},
      {"a - b", "a + b", false},
      {"NOT a", "NOT b", false},
      {"l[0..2]", "l[0..2]", true},
      {"l[0..]", "l[..0]", false},
      {"l[1]", "l[2]", false},
      {"[1, 'x', 2.5, true, null]", "[1, 'x', 2.5, true, null]", true},
      {"[1, 2]", "[2, 1]", false},
      {"{a: 1, b: x}", "{a: 1, b: x}", true},
      {"{a: 1}", "{a: 2}", false},
      {"$p", "$p", true},
      {"$p", "$q", false},
      {"CASE x WHEN 1 THEN 'a' ELSE 'b' END", "CASE x WHEN 1 THEN 'a' ELSE 'b' END", true},
      {"CASE x WHEN 1 THEN 'a' END", "CASE x WHEN 1 THEN 'a' ELSE 'b' END", false},
      {"[x IN l WHERE x > 1 | x * 2]", "[`x` IN l WHERE x > 1 | x * 2]", true},
      {"[x IN l | x]", "[x IN l WHERE x | x]", false},
      {"any(x IN l WHERE x)", "all(x IN l WHERE x)", false},
      {"reduce(s = 0, x IN l | s + x)", "reduce(s = 0, x IN l | s + x)", true},
      {"reduce(s = 0, x IN l | s + x)", "reduce(t = 0, x IN l | t + x)", false},
      {"1", "1.0", false},
      {"'1'", "1", false},
      // Pattern forms and sub-queries are never taken as equal.
      {"[(a)-->(b) | b]", "[(a)-->(b) | b]", false},
      {"COUNT { MATCH (a) RETURN a }", "COUNT { MATCH (a) RETURN a }", false},
  };
  for (const Case& c : cases) {
    // Both expressions are parsed as items of one RETURN, so they come from the same parse.
    const auto items = items_of(std::string(c.a) + ", " + c.b);
    ASSERT_EQ(items.size(), 2u) << c.a;
    EXPECT_EQ(same_expression(items[0].expression, items[1].expression), c.same) << c.a << " / " << c.b;
    // Checking the reversed order confirms the comparison is symmetric.
    EXPECT_EQ(same_expression(items[1].expression, items[0].expression), c.same) << c.b << " / " << c.a;
    if (c.same) {
      // Equal expressions must hash equally. Unequal ones are not checked, since distinct trees
      // may share a hash.
      EXPECT_EQ(expression_hash(items[0].expression), expression_hash(items[1].expression)) << c.a;
    }
  }
}

// The item counts include 16 and 17, so both sides of that size are exercised, along with a very
// small and a large projection.
TEST(ExpressionMatch, MatcherFindsAnItemAmongFewOrMany) {
  for (int n : {3, 16, 17, 500}) {
    std::string list;
    for (int i = 0; i < n; ++i) list += (i ? ", p.k" : "p.k") + std::to_string(i);
    const auto items = items_of(list);
    const ProjectionMatcher matcher(items);
    // The keys are the first item, the last item, p.k<n> (one past the last, so not an item) and
    // q.k0 (a different variable with the first item's key).
    const auto keys = items_of("p.k0, p.k" + std::to_string(n - 1) + ", p.k" + std::to_string(n) + ", q.k0");
    EXPECT_TRUE(matcher.matches(keys[0].expression)) << n;
    EXPECT_TRUE(matcher.matches(keys[1].expression)) << n;
    EXPECT_FALSE(matcher.matches(keys[2].expression)) << n;
    EXPECT_FALSE(matcher.matches(keys[3].expression)) << n;
  }
}

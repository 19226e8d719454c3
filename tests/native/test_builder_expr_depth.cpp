// Deep expression trees: long operator runs, NOT chains and postfix chains
// build trees far deeper than the grammar's nesting. Up to the bound they
// build, copy, walk and release on a worker's 2 MiB stack; beyond it the
// build stops with a parse error. At the bound and one past it, each text
// goes through the builders alone and through parser::parse.

#include <gtest/gtest.h>

#include "support/worker_stack.h"
#include <pthread.h>

#include <functional>
#include <string>
#include <string_view>

#include "support/builder_path.h"
#include "parser/builder/expression_support.h"
#include "parser/parse.h"
#include "support/tree_dump.h"
#include "validator/tovrel.h"

namespace {

using tovrel::builder::detail::kMaxExpressionDepth;
using tovrel::builder::detail::kTooDeepMessage;


using tovrel::testing::on_worker_stack;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `n` operands joined by `op`: a left-deep tree of depth n.
std::string run_of(std::size_t n, std::string_view op) {
  return "1" + repeat(std::string(op) + "1", n - 1);
}

// The depth of an expression tree, by plain recursion as a reader would walk it.
std::size_t depth_of(const tovrel::ast::Expr& e) {
  using tovrel::ast::Expr;
  if (const auto* b = e.as_binary()) return 1 + std::max(depth_of(*b->left), depth_of(*b->right));
  if (const auto* u = e.as_unary()) return 1 + depth_of(*u->operand);
  if (const auto* p = e.get_if<Expr::Property>()) return 1 + depth_of(*p->object);
  if (const auto* s = e.get_if<Expr::Subscript>())
    return 1 + std::max(depth_of(*s->object), depth_of(*s->index));
  if (const auto* l = e.get_if<Expr::List>()) {
    std::size_t d = 0;
    for (const auto& item : l->items) d = std::max(d, depth_of(item));
    return 1 + d;
  }
  return 1;
}

const tovrel::ast::Expr& first_item(const tovrel::ast::CypherQuery& q) {
  using namespace tovrel::ast;
  const auto& part = std::get<SingleQuery::SinglePart>(std::get<CypherQuery::Regular>(q.node).query.first.node).query;
  return std::get<ReturnItems::Items>(part.return_clause->items.node).items.at(0).expression;
}

struct DeepCase {
  const char* what;
  std::string expr;          // at exactly the bound
  std::string one_more;      // one level deeper
};

std::vector<DeepCase> deep_cases() {
  const std::size_t k = kMaxExpressionDepth;
  return {
      {"a + run", run_of(k, "+"), run_of(k + 1, "+")},
      {"a - run with comments", run_of(k, " /* + */ -"), run_of(k + 1, " /* + */ -")},
      {"a power run", run_of(k, "^"), run_of(k + 1, "^")},
      {"an OR run", run_of(k, " OR "), run_of(k + 1, " OR ")},
      {"a comparison run", run_of(k, " < "), run_of(k + 1, " < ")},
      {"stacked NOT", repeat("NOT ", k - 1) + "x", repeat("NOT ", k) + "x"},
      {"property chain", "n" + repeat(".a", k - 1), "n" + repeat(".a", k)},
      {"subscript chain", "x" + repeat("[0]", k - 1), "x" + repeat("[0]", k)},
      {"IS NULL chain", "x" + repeat(" IS NULL", k - 1), "x" + repeat(" IS NULL", k)},
      {"negated power run", "-" + run_of(k - 1, "^-"), "-" + run_of(k, "^-")},
  };
}

TEST(ExpressionDepth, BuildsWalksAndReleasesAtTheBound) {
  on_worker_stack([] {
    for (const DeepCase& c : deep_cases()) {
      for (const auto& entry : tovrel::testing::kParseEntries) {
        auto q = entry.parse("RETURN " + c.expr);
        ASSERT_TRUE(q.ok()) << entry.name << ": " << c.what << ": " << q.error().display().substr(0, 200);
        EXPECT_EQ(depth_of(first_item(q.value())), kMaxExpressionDepth) << entry.name << ": " << c.what;
        EXPECT_FALSE(tovrel::testing::TreeDump::of(q.value()).empty());
      }
    }
  });
}

TEST(ExpressionDepth, TreesAtTheBoundValidateOnAWorkerStack) {
  on_worker_stack([] {
    tovrel::Schema schema;
    schema.nodes["Person"] = {"name"};
    tovrel::validator::Tovrel tovrel(schema);
    for (const DeepCase& c : deep_cases()) {
      auto result = tovrel.validate("MATCH (n:Person) WITH n, [1] AS x, [] AS list WHERE " + c.expr + " RETURN n");
      EXPECT_TRUE(result.syntax_errors().empty()) << c.what;
    }
  });
}

TEST(ExpressionDepth, OneLevelMoreIsAParseError) {
  on_worker_stack([] {
    for (const DeepCase& c : deep_cases()) {
      for (const auto& entry : tovrel::testing::kParseEntries) {
        auto q = entry.parse("RETURN " + c.one_more);
        ASSERT_FALSE(q.ok()) << entry.name << ": " << c.what;
        EXPECT_EQ(q.error().kind, tovrel::CypherError::Kind::Parse);
        EXPECT_EQ(q.error().message, kTooDeepMessage) << entry.name << ": " << c.what;
      }
      auto detail = tovrel::parser::parse_with_detail("RETURN " + c.one_more);
      ASSERT_FALSE(detail.ok());
      EXPECT_EQ(detail.error().message, "Parse error: " + std::string(kTooDeepMessage));
      EXPECT_FALSE(detail.error().position.has_value());
    }
  });
}

TEST(ExpressionDepth, HugeRunsFailCleanlyOnAWorkerStack) {
  on_worker_stack([] {
    for (const std::string& e : {run_of(100000, "+"), repeat("NOT ", 100000) + "x",
                                 "n" + repeat(".a", 100000), "x" + repeat("[0]", 100000)}) {
      auto q = tovrel::parser::parse("MATCH (n) WHERE " + e + " RETURN n");
      ASSERT_FALSE(q.ok());
      EXPECT_EQ(q.error().message, kTooDeepMessage);
    }
  });
}

TEST(ExpressionDepth, BreadthIsNotDepth) {
  on_worker_stack([] {
    // A long list or map is flat; a long run of calls side by side too.
    std::string list = "[" + run_of(50000, ", ") + "]";
    auto q = tovrel::parser::parse("RETURN " + list);
    ASSERT_TRUE(q.ok()) << q.error().message.substr(0, 200);
    EXPECT_EQ(depth_of(first_item(q.value())), 2u);
    std::string map = "{k0: 1";
    for (int i = 1; i < 20000; ++i) map += ", k" + std::to_string(i) + ": [1 + 2]";
    map += "}";
    auto m = tovrel::parser::parse("MATCH (n " + map + ") RETURN n");
    ASSERT_TRUE(m.ok()) << m.error().message.substr(0, 200);
    // Many short runs side by side: each run is under the bound.
    std::string runs = "[" + run_of(900, "+");
    for (int i = 0; i < 20; ++i) runs += ", " + run_of(900, "+");
    auto r = tovrel::parser::parse("RETURN " + runs + "]");
    ASSERT_TRUE(r.ok()) << r.error().message.substr(0, 200);
  });
}

TEST(ExpressionDepth, DepthAddsUpAcrossNesting) {
  on_worker_stack([] {
    const std::size_t half = kMaxExpressionDepth / 2 + 10;
    // A run inside a list inside a run: the inner run sits at the far end of
    // the outer one, so the depths add up.
    std::string nested_list = "[" + run_of(half, "+") + "]" + repeat(" + 1", half);
    auto a = tovrel::parser::parse("RETURN " + nested_list);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().message, kTooDeepMessage);
    // The same through a subquery, whose own expressions are each short enough.
    std::string nested_query = "COUNT { RETURN " + run_of(half, "+") + " }" + repeat(" + 1", half);
    auto b = tovrel::parser::parse("RETURN " + nested_query);
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().message, kTooDeepMessage);
    // And through a pattern's property map inside an expression.
    std::string in_pattern = "EXISTS { (n {k: " + run_of(half, "+") + "}) }" + repeat(" OR x", half);
    auto c = tovrel::parser::parse("MATCH (n) WHERE " + in_pattern + " RETURN n");
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().message, kTooDeepMessage);
    // Placed at the near end of the outer run, the inner run stays shallow.
    std::string shallow = "1 + " + run_of(half, "+") + " + [" + run_of(half, "+") + "]";
    auto d = tovrel::parser::parse("RETURN " + shallow);
    ASSERT_TRUE(d.ok()) << d.error().message;
  });
}

}  // namespace

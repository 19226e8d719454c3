// The syntax tree's own behaviour: deep copies, maps with unique keys, and
// copying and releasing very long operator chains on a small stack.

#include <gtest/gtest.h>

#include "support/worker_stack.h"
#include <pthread.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "syntax/ast.h"
#include "support/tree_dump.h"

namespace tovrel {
namespace {

using ast::Expr;
using ast::ExprKind;

// Builds a Variable expression with the given name.
Expr var(std::string name) { return Expr(Expr::Variable{std::move(name)}); }
// Builds an Integer literal expression.
Expr num(std::int64_t v) { return Expr(Expr::Integer{v}); }

using tovrel::testing::on_worker_stack;

// Walks every kind ordinal and checks three things: each kind has at most one operator shape,
// every name is distinct, and each shape's factory builds a node of that kind with a matching
// accessor.
TEST(SyntaxTree, OperatorFactoriesMakeTheNamedKind) {
  std::size_t binary = 0, unary = 0, quantifier = 0;
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < ast::kExprKindCount; ++i) {
    const auto k = static_cast<ExprKind>(i);
    binary += ast::is_binary_kind(k);
    unary += ast::is_unary_kind(k);
    quantifier += ast::is_quantifier_kind(k);
    // The three shape predicates never overlap. Kinds without any shape (22 of the 50, by the
    // counts below) are literals and other non-operator nodes.
    EXPECT_LE(ast::is_binary_kind(k) + ast::is_unary_kind(k) + ast::is_quantifier_kind(k), 1) << i;
    // insert returns false in .second for a repeated name, so this fails for the second kind that
    // shares a name.
    EXPECT_TRUE(names.insert(ast::expr_kind_name(k)).second) << i;
    if (ast::is_binary_kind(k)) {
      Expr e = Expr::binary(k, var("a"), var("b"));
      EXPECT_EQ(e.kind(), k);
      ASSERT_NE(e.as_binary(), nullptr);
      EXPECT_EQ(e.as_binary()->left->as<Expr::Variable>().name, "a");
      EXPECT_EQ(e.as_binary()->right->as<Expr::Variable>().name, "b");
      EXPECT_EQ(e.as_unary(), nullptr);
    } else if (ast::is_unary_kind(k)) {
      Expr e = Expr::unary(k, var("a"));
      EXPECT_EQ(e.kind(), k);
      ASSERT_NE(e.as_unary(), nullptr);
      EXPECT_EQ(e.as_binary(), nullptr);
    } else if (ast::is_quantifier_kind(k)) {
      // A quantifier over list xs with bound variable x and no predicate; the predicate must stay
      // empty.
      Expr e = Expr::quantifier(k, "x", var("xs"), std::nullopt);
      EXPECT_EQ(e.kind(), k);
      ASSERT_NE(e.as_quantifier(), nullptr);
      EXPECT_FALSE(e.as_quantifier()->predicate.has_value());
    }
  }
  // 20 binary, 4 unary and 4 quantifier kinds: 28 of the 50 kinds have an operator shape.
  EXPECT_EQ(ast::kExprKindCount, 50u);
  EXPECT_EQ(binary, 20u);
  EXPECT_EQ(unary, 4u);
  EXPECT_EQ(quantifier, 4u);
  EXPECT_TRUE(ast::is_binary_kind(ExprKind::Or) && ast::is_binary_kind(ExprKind::RegexMatch) &&
              ast::is_binary_kind(ExprKind::In) && ast::is_binary_kind(ExprKind::Pow));
  EXPECT_TRUE(ast::is_unary_kind(ExprKind::Not) && ast::is_unary_kind(ExprKind::IsNotNull) &&
              ast::is_unary_kind(ExprKind::Neg));
  EXPECT_TRUE(ast::is_quantifier_kind(ExprKind::AllOf) && ast::is_quantifier_kind(ExprKind::SingleOf));
  // A value past the last kind has no name and no operator shape.
  const auto past = static_cast<ExprKind>(ast::kExprKindCount);
  EXPECT_EQ(ast::expr_kind_name(past), "?");
  EXPECT_FALSE(ast::is_binary_kind(past) || ast::is_unary_kind(past) || ast::is_quantifier_kind(past));
  EXPECT_EQ(ast::expr_kind_name(ExprKind::Integer), "Integer");
  EXPECT_EQ(ast::expr_kind_name(ExprKind::RegexMatch), "RegexMatch");
  EXPECT_EQ(ast::expr_kind_name(ExprKind::CollectSubquery), "CollectSubquery");
  // Ordinals follow the declared order.
  EXPECT_EQ(Expr(Expr::Null{}).node.index(), 4u);
  EXPECT_EQ(Expr(Expr::Parameter{"p"}).node.index(), 11u);
  EXPECT_EQ(Expr::unary(ExprKind::Neg, num(1)).node.index(), 35u);
  EXPECT_EQ(Expr(Expr::CountStar{}).node.index(), 37u);
}

TEST(SyntaxTree, MapKeysAreUniqueAndTheLaterValueWins) {
  // Few keys and many keys take different paths; both keep one entry per key.
  for (std::size_t n : {3u, 40u}) {
    ast::List<ast::MapEntry> written;
    for (std::size_t i = 0; i < n; ++i) {
      // Entry i gets key "k" + (i % 3), range 10i..10i+2 and value i.
      const auto at = static_cast<std::uint32_t>(10 * i);
      written.push_back({{"k" + std::to_string(i % 3), {at, at + 2}}, num(int(i))});
    }
    // The backtick-quoted key is a fifth entry, but it counts as a key apart from k0, so the map
    // holds 4 keys for either n.
    written.push_back({{"`k0`", {1000, 1004}}, num(-1)});
    const ast::ExprMap m = ast::ExprMap::from_entries(std::move(written));
    ASSERT_EQ(m.size(), 4u) << n;
    // A key written more than once stands in no one place; the others keep
    // theirs.
    for (const ast::MapEntry& e : m) {
      // r is the key's last digit. For `k0` the last character is a backtick, but that entry takes
      // the 1000..1004 range instead.
      const auto r = static_cast<std::uint32_t>(e.key.text.back() - '0');
      const SourceRange once = e.key.text == "`k0`" ? SourceRange{1000, 1004} : SourceRange{10 * r, 10 * r + 2};
      // For n = 3 every key keeps its own range. For n = 40 the repeated keys end with an empty
      // SourceRange, while `k0`, written once, keeps its range.
      EXPECT_EQ(e.key.range, n == 3 || e.key.text == "`k0`" ? once : SourceRange{}) << e.key.text;
    }
    for (std::size_t r = 0; r < 3; ++r) {
      const Expr* v = m.find("k" + std::to_string(r));
      ASSERT_NE(v, nullptr);
      // The last i below n with i % 3 == r.
      const std::int64_t last = std::int64_t((n - 1) - ((n - 1 - r) % 3));
      EXPECT_EQ(v->as<Expr::Integer>().value, last) << n << " key " << r;
    }
    EXPECT_EQ(m.find("`k0`")->as<Expr::Integer>().value, -1);
    EXPECT_EQ(m.find("k9"), nullptr);
  }
  ast::ExprMap m;
  m.insert_or_assign({"a", {}}, num(1));
  // insert_or_assign on an existing key replaces the value and adds no second entry.
  m.insert_or_assign({"a", {}}, num(2));
  EXPECT_EQ(m.size(), 1u);
  EXPECT_EQ(m.find("a")->as<Expr::Integer>().value, 2);
}

// Each chain is 50000 levels deep and is built, walked and dropped inside on_worker_stack.
TEST(SyntaxTree, LongChainsBuildAndGoOnASmallStack) {
  static constexpr int kLength = 50000;
  on_worker_stack([] {
    ast::ScopedArena arena;
    // a + 1 + 2 + ... folded from the left, and a.k.k.k... and NOT NOT ... x.
    Expr sum = var("a");
    // Each new Add takes the previous sum as its left operand, so the depth grows down the left
    // side.
    for (int i = 0; i < kLength; ++i) sum = Expr::binary(ExprKind::Add, std::move(sum), num(i));
    Expr path = var("n");
    for (int i = 0; i < kLength; ++i) path = Expr(Expr::Property{std::move(path), {"k", {}}});
    Expr nots = var("x");
    for (int i = 0; i < kLength; ++i) nots = Expr::unary(ExprKind::Not, std::move(nots));
    // A right-leaning chain through subscripts and slices too.
    Expr mixed = var("m");
    for (int i = 0; i < kLength; ++i) {
      if (i % 2) {
        mixed = Expr(Expr::Subscript{var("i"), std::move(mixed)});
      } else {
        Expr::Slice s;
        s.object = var("o");
        s.start.emplace(std::move(mixed));
        mixed = Expr(std::move(s));
      }
    }
    int depth = 0;
    // The depth is counted with a loop, not recursion, by following left children while the kind
    // is Add.
    for (const Expr* e = &sum; e->kind() == ExprKind::Add; e = e->as_binary()->left.get()) ++depth;
    EXPECT_EQ(depth, kLength);
    depth = 0;
    // Follows each Property's object down to the variable n, expecting exactly one level per loop
    // step.
    for (const Expr* e = &path; e->is<Expr::Property>(); e = e->as<Expr::Property>().object.get()) ++depth;
    EXPECT_EQ(depth, kLength);
    // Boxing and dropping a long chain takes no walk over it.
    ast::Box<Expr> boxed(std::move(mixed));
    EXPECT_EQ(boxed->kind(), ExprKind::Subscript);
  });
}

}  // namespace
}  // namespace tovrel

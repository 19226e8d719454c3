// Structural equality and hashing of expressions, and the matcher that finds
// an expression among a projection's items.

#include "expression_match.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "syntax/quoted_name.h"
#include "text/ascii.h"

namespace tovrel::validator {

using ast::Box;
using ast::Expr;
using ast::ExprKind;

namespace {

using text::ascii_lower;

// Variable, property-key and map-key names are equal when they match after ast::bare_name, so a
// name and its backticked form compare alike; expression_hash adds the same bare form.
bool same_name(std::string_view a, std::string_view b) {
  return ast::bare_name(a) == ast::bare_name(b);
}

// Function names compare with ASCII case folding, matching the Hasher's add_folded, so COUNT and
// count are one name for both equality and hashing.
bool same_function_name(std::string_view a, std::string_view b) {
  return text::ascii_iequals(a, b);
}

// Absent on both sides is equal, present on only one side is not, and otherwise the boxed
// expressions decide.
bool same_optional(const std::optional<Box<Expr>>& a, const std::optional<Box<Expr>>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || same_expression(**a, **b);
}

// Lists are paired by position, so [1, 2] and [2, 1] differ, and lists of different lengths differ
// without any item being compared.
bool same_list(const ast::List<Expr>& a, const ast::List<Expr>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_expression(a[i], b[i])) return false;
  }
  return true;
}

// Hashing: every field that same_expression() compares goes in.
struct Hasher {
  // Running state of the hash. Each add() folds one value into h, so the result depends on the
  // order of the values added; expression_hash adds each kind's fields in a fixed order.
  std::uint64_t h = 0x84222325CBF29CE4ULL;

  void add(std::uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  }
  void add_text(std::string_view s) { add(std::hash<std::string_view>{}(s)); }
  // Lower-cases ASCII letters while folding the text, so names that differ only in ASCII case give
  // one value, as same_function_name requires.
  void add_folded(std::string_view s) {
    std::uint64_t f = 0xCBF29CE484222325ULL;
    for (char c : s) f = (f ^ static_cast<unsigned char>(ascii_lower(c))) * 0x100000001B3ULL;
    add(f);
  }
  // The presence flag goes in first, so an absent slice start and a present one contribute
  // different values before any child hash is added.
  void add_optional(const std::optional<Box<Expr>>& e) {
    add(e.has_value());
    if (e) add(expression_hash(**e));
  }
};

}  // namespace

bool same_expression(const Expr& left, const Expr& right) {
  // Chains (operators, postfix lookups) are followed in a loop along their
  // deep side; other children recurse, as deep as the tree is.
  const Expr* a = &left;
  const Expr* b = &right;
  while (true) {
    // Checking kinds first means every as<> cast below reads the same alternative on both sides.
    // It also lets the default case use b's binary or unary form whenever a has one.
    if (a->kind() != b->kind()) return false;
    const Expr* next_a = nullptr;
    const Expr* next_b = nullptr;
    switch (a->kind()) {
      case ExprKind::Integer: return a->as<Expr::Integer>().value == b->as<Expr::Integer>().value;
      // Float uses ==, so 0.0 and -0.0 are equal here; expression_hash adds 0.0 before taking the
      // bits so that both hash alike.
      case ExprKind::Float: return a->as<Expr::Float>().value == b->as<Expr::Float>().value;
      case ExprKind::String: return a->as<Expr::String>().value == b->as<Expr::String>().value;
      case ExprKind::Boolean: return a->as<Expr::Boolean>().value == b->as<Expr::Boolean>().value;
      case ExprKind::Null:
      // Null and count(*) carry no fields, so a matching kind alone makes them equal.
      case ExprKind::CountStar: return true;
      case ExprKind::List: return same_list(a->as<Expr::List>().items, b->as<Expr::List>().items);
      case ExprKind::Map: {
        const ast::ExprMap& x = a->as<Expr::Map>().entries;
        const ast::ExprMap& y = b->as<Expr::Map>().entries;
        if (x.size() != y.size()) return false;
        // Entries are paired by position: {a: 1, b: 2} and {b: 2, a: 1} are not the same, and the
        // hash also adds entries in their order.
        return std::equal(
            x.begin(), x.end(), y.begin(), [](const ast::MapEntry& p, const ast::MapEntry& q) {
              return same_name(p.key.text, q.key.text) && same_expression(p.value, q.value);
            });
      }
      case ExprKind::Variable:
        return same_name(a->as<Expr::Variable>().name, b->as<Expr::Variable>().name);
      case ExprKind::Parameter:
        // Parameter names are compared exactly as written, without bare_name, unlike variables.
        return a->as<Expr::Parameter>().name == b->as<Expr::Parameter>().name;
      case ExprKind::Property: {
        const auto& x = a->as<Expr::Property>();
        const auto& y = b->as<Expr::Property>();
        // Only the key is compared in this round; the object is compared in the next one, so n.a.b
        // checks b, then a, then n.
        if (!same_name(x.key.text, y.key.text)) return false;
        next_a = x.object.get();
        next_b = y.object.get();
        break;
      }
      case ExprKind::Subscript: {
        const auto& x = a->as<Expr::Subscript>();
        const auto& y = b->as<Expr::Subscript>();
        // The index is compared by a call; the indexed object continues in the loop.
        if (!same_expression(*x.index, *y.index)) return false;
        next_a = x.object.get();
        next_b = y.object.get();
        break;
      }
      case ExprKind::Slice: {
        const auto& x = a->as<Expr::Slice>();
        const auto& y = b->as<Expr::Slice>();
        if (!same_optional(x.start, y.start) || !same_optional(x.end, y.end)) return false;
        next_a = x.object.get();
        next_b = y.object.get();
        break;
      }
      case ExprKind::FunctionCall: {
        const auto& x = a->as<Expr::FunctionCall>();
        const auto& y = b->as<Expr::FunctionCall>();
        // The DISTINCT flag must match too, so count(DISTINCT x) and count(x) differ.
        return x.distinct == y.distinct && same_function_name(x.name, y.name) &&
               same_list(x.args, y.args);
      }
      case ExprKind::Case: {
        const auto& x = a->as<Expr::Case>();
        const auto& y = b->as<Expr::Case>();
        // A CASE with a subject never equals one without. The same holds for ELSE. The WHEN/THEN
        // pairs must agree in count and order.
        if (!same_optional(x.subject, y.subject) || !same_optional(x.else_expr, y.else_expr) ||
            x.whens.size() != y.whens.size())
          return false;
        for (std::size_t i = 0; i < x.whens.size(); ++i) {
          if (!same_expression(x.whens[i].when, y.whens[i].when) ||
              !same_expression(x.whens[i].then, y.whens[i].then))
            return false;
        }
        return true;
      }
      case ExprKind::ListComprehension: {
        const auto& x = a->as<Expr::ListComprehension>();
        const auto& y = b->as<Expr::ListComprehension>();
        // The bound variable's name counts, so the same comprehension written with x and with y is
        // not equal.
        return same_name(x.variable, y.variable) && same_expression(*x.list, *y.list) &&
               same_optional(x.predicate, y.predicate) && same_optional(x.projection, y.projection);
      }
      case ExprKind::AllOf:
      case ExprKind::AnyOf:
      case ExprKind::NoneOf:
      case ExprKind::SingleOf: {
        const auto& x = *a->as_quantifier();
        const auto& y = *b->as_quantifier();
        return same_name(x.variable, y.variable) && same_expression(*x.list, *y.list) &&
               same_optional(x.predicate, y.predicate);
      }
      case ExprKind::Reduce: {
        const auto& x = a->as<Expr::Reduce>();
        const auto& y = b->as<Expr::Reduce>();
        return same_name(x.accumulator, y.accumulator) && same_name(x.variable, y.variable) &&
               same_expression(*x.init, *y.init) && same_expression(*x.list, *y.list) &&
               same_expression(*x.expression, *y.expression);
      }
      case ExprKind::ShortestPath:
      case ExprKind::PatternComprehension:
      case ExprKind::Exists:
      case ExprKind::CountSubquery:
      // These kinds are never equal, not even to an identical copy. Any expression containing one
      // therefore never matches a projection item.
      case ExprKind::CollectSubquery: return false;
      default:
        if (const auto* x = a->as_binary()) {
          const auto* y = b->as_binary();
          // Right operands are compared by a call and left ones continue in the loop. A left child
          // that is itself an operator is handled in the next round instead of a deeper call.
          if (!same_expression(*x->right, *y->right)) return false;
          next_a = x->left.get();
          next_b = y->left.get();
        } else if (const auto* x = a->as_unary()) {
          next_a = x->operand.get();
          next_b = b->as_unary()->operand.get();
        } else {
          // A kind that reaches the default case with neither form is taken as unequal.
          return false;
        }
        break;
    }
    a = next_a;
    b = next_b;
  }
}

// Written case by case beside same_expression(), which it mirrors field for
// field, and like the walks of expression_checks.cpp of the same shape: each
// reads other fields of a node (names folded or bare, lists paired or mixed
// in, variables bound or not), so their cases stay apart.
std::uint64_t expression_hash(const Expr& expression) {
  Hasher h;
  const Expr* e = &expression;
  while (e) {
    const Expr* next = nullptr;
    // The kind is added at every step of the walk, so the Integer 1 and the List [1] hash
    // differently even though both add the value 1.
    h.add(static_cast<std::uint64_t>(e->kind()));
    switch (e->kind()) {
      case ExprKind::Integer:
        // Negative values convert modulo 2^64, so -1 goes in as all ones and distinct integers
        // stay distinct.
        h.add(static_cast<std::uint64_t>(e->as<Expr::Integer>().value));
        break;
      case ExprKind::Float:
        // Adding 0.0 turns -0.0 into +0.0 before the bits are read. This way the two values that
        // == calls equal hash alike.
        h.add(std::bit_cast<std::uint64_t>(e->as<Expr::Float>().value + 0.0));
        break;
      case ExprKind::String: h.add_text(e->as<Expr::String>().value); break;
      case ExprKind::Boolean: h.add(e->as<Expr::Boolean>().value); break;
      case ExprKind::List:
        // Each item is hashed by its own call and added in order, mirroring same_list's positional
        // comparison.
        for (const Expr& item : e->as<Expr::List>().items) h.add(expression_hash(item));
        break;
      case ExprKind::Map:
        for (const ast::MapEntry& entry : e->as<Expr::Map>().entries) {
          // Keys go in bare, as same_name compares them.
          h.add_text(ast::bare_name(entry.key.text));
          h.add(expression_hash(entry.value));
        }
        break;
      case ExprKind::Variable: h.add_text(ast::bare_name(e->as<Expr::Variable>().name)); break;
      // Parameter names go in as written, matching the exact comparison in same_expression.
      case ExprKind::Parameter: h.add_text(e->as<Expr::Parameter>().name); break;
      case ExprKind::Property:
        h.add_text(ast::bare_name(e->as<Expr::Property>().key.text));
        // Only the key is added here; the object is hashed in the next round of the loop.
        next = e->as<Expr::Property>().object.get();
        break;
      case ExprKind::Subscript:
        h.add(expression_hash(*e->as<Expr::Subscript>().index));
        next = e->as<Expr::Subscript>().object.get();
        break;
      case ExprKind::Slice:
        h.add_optional(e->as<Expr::Slice>().start);
        h.add_optional(e->as<Expr::Slice>().end);
        next = e->as<Expr::Slice>().object.get();
        break;
      case ExprKind::FunctionCall: {
        const auto& call = e->as<Expr::FunctionCall>();
        // The name goes in with ASCII case folded, so toLower and TOLOWER hash alike.
        h.add_folded(call.name);
        h.add(call.distinct);
        for (const Expr& arg : call.args) h.add(expression_hash(arg));
        break;
      }
      case ExprKind::Case: {
        const auto& c = e->as<Expr::Case>();
        h.add_optional(c.subject);
        for (const ast::CaseWhen& w : c.whens) {
          h.add(expression_hash(w.when));
          h.add(expression_hash(w.then));
        }
        h.add_optional(c.else_expr);
        break;
      }
      case ExprKind::ListComprehension: {
        const auto& c = e->as<Expr::ListComprehension>();
        h.add_text(ast::bare_name(c.variable));
        h.add(expression_hash(*c.list));
        h.add_optional(c.predicate);
        h.add_optional(c.projection);
        break;
      }
      case ExprKind::AllOf:
      case ExprKind::AnyOf:
      case ExprKind::NoneOf:
      case ExprKind::SingleOf: {
        const auto& q = *e->as_quantifier();
        h.add_text(ast::bare_name(q.variable));
        h.add(expression_hash(*q.list));
        h.add_optional(q.predicate);
        break;
      }
      case ExprKind::Reduce: {
        const auto& r = e->as<Expr::Reduce>();
        h.add_text(ast::bare_name(r.accumulator));
        h.add_text(ast::bare_name(r.variable));
        h.add(expression_hash(*r.init));
        h.add(expression_hash(*r.list));
        h.add(expression_hash(*r.expression));
        break;
      }
      default:
        // The right operand is hashed by a call; the left continues the loop, as in
        // same_expression.
        if (const auto* b = e->as_binary()) {
          h.add(expression_hash(*b->right));
          next = b->left.get();
        } else if (const auto* u = e->as_unary()) {
          next = u->operand.get();
        }
        // Pattern forms and sub-queries equal nothing: the kind will do.
        break;
    }
    // A null next ends the walk once a leaf or a non-chain node has been added.
    e = next;
  }
  return h.h;
}

// Every item is hashed once up front, so each matches() call costs one hash of the key plus
// comparisons. items_ is a span and does not own the items, so they must outlive the matcher. Up
// to kSmall items go into small_, and slots past items.size() are never read. Larger projections
// fill sorted_ and order it by hash, then item index.
ProjectionMatcher::ProjectionMatcher(std::span<const ast::ReturnItem> items) : items_(items) {
  if (items.size() <= kSmall) {
    for (std::size_t i = 0; i < items.size(); ++i)
      small_[i] = {expression_hash(items[i].expression), i};
    return;
  }
  sorted_.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    sorted_.emplace_back(expression_hash(items[i].expression), i);
  std::sort(sorted_.begin(), sorted_.end());
}

// A hash match only picks candidates. same_expression confirms each one, because different trees
// can share a hash. With 20 items, lower_bound on {h, 0} lands on the first pair with hash h,
// since an index is never below 0.
bool ProjectionMatcher::matches(const Expr& key) const {
  const std::uint64_t h = expression_hash(key);
  if (items_.size() <= kSmall) {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      // The stored hash is compared before the tree, so a tree walk runs only on a hash hit.
      if (small_[i].first == h && same_expression(key, items_[i].expression)) return true;
    }
    return false;
  }
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), Hashed{h, 0});
  for (; it != sorted_.end() && it->first == h; ++it) {
    if (same_expression(key, items_[it->second].expression)) return true;
  }
  return false;
}

}  // namespace tovrel::validator

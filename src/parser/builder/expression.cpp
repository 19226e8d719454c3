// The expression builder's operator levels: every level is folded from the
// left; operators without a node of their own are read from the query text
// between the operands.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "builder.h"
#include "expression_support.h"
#include "grammar/lexicon.h"
#include "text/unicode.h"

namespace tovrel::builder {

using ast::Box;
using ast::Expr;
using ast::ExprKind;
using parser::Rule;

namespace detail {

namespace {

// Stands for "no keyword to leave out" in the folds of the arithmetic levels.
constexpr Rule kNoRule = static_cast<Rule>(0xFF);

// The character of the operator written between two operand nodes.
char operator_between(Node left, Node right) {
  std::string_view upto = left.source().substr(0, right.start());
  std::size_t at = skip_blank(upto, left.end());
  return at < upto.size() ? upto[at] : '\0';
}

// A left fold over the operands of one binary level into `out`: `skip` names
// the keyword rule of the level (left out), `pick` joins the running value and
// the next operand by the operator written between two operands.
template <class Pick>
Failure fold_into(Node node, Rule skip, const char* empty_message, Pick pick, Expr& out) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  while (it != end && (*it).rule() == skip) ++it;
  if (it == end) return fail(empty_message);
  Node prev = *it;
  if (auto f = expression_into(prev, out)) return f;
  for (++it; it != end; ++it) {
    Node child = *it;
    if (child.rule() == skip) continue;
    Box<Expr> right;
    if (auto f = expression_into(child, right.emplace())) return f;
    pick(prev, child, out, std::move(right));
    prev = child;
  }
  return std::nullopt;
}

template <class T>
auto always() {
  return [](Node, Node, Expr& out, Box<Expr>&& r) { wrap_binary<T>(out, std::move(r)); };
}

// A level of two operators: `IfSign` where the sign between the operands is
// `sign`, else `Otherwise`.
template <char sign, class IfSign, class Otherwise>
auto by_sign() {
  return [](Node l, Node r, Expr& out, Box<Expr>&& b) {
    if (operator_between(l, r) == sign) wrap_binary<IfSign>(out, std::move(b));
    else wrap_binary<Otherwise>(out, std::move(b));
  };
}

// The operand of a level that has exactly one and no operator, so that the
// dispatcher can descend without a call of its own; an invalid node otherwise.
Node sole_operand(Node node, Rule skip) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end || (*it).rule() == skip) return Node();
  Node only = *it;
  return ++it == end ? only : Node();
}

Failure not_into(Node node, Expr& out) {
  Node comparison;
  std::size_t nots = 0;
  for (Node child : node.children()) {
    if (child.rule() == Rule::not_kw) ++nots;
    else if (child.rule() == Rule::comparison_expr && !comparison.valid()) comparison = child;
  }
  if (!comparison.valid()) return fail("NOT missing comparison_expr");
  if (auto f = comparison_into(comparison, out)) return f;
  for (std::size_t i = 0; i < nots; ++i) wrap_unary<Expr::Not>(out);
  return std::nullopt;
}

Node first_child_of(Node node, Rule rule) {
  for (Node child : node.children())
    if (child.rule() == rule) return child;
  return Node();
}

Failure add_sub_into(Node node, Expr& out) {
  return fold_into(node, kNoRule, "Empty add_sub_expr", by_sign<'-', Expr::Sub, Expr::Add>(), out);
}

}  // namespace

Failure comparison_into(Node node, Expr& out) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end) return fail("Empty comparison_expr");
  if (auto f = expression_into(*it, out)) return f;
  for (++it; it != end;) {
    Node op = *it;
    if (++it == end) break;  // an operator without an operand: nothing to join
    Box<Expr> right;
    if (auto f = expression_into(*it, right.emplace())) return f;
    ++it;
    const std::string_view t = op.text();
    if (t == "=") wrap_binary<Expr::Eq>(out, std::move(right));
    else if (t == "<>") wrap_binary<Expr::Neq>(out, std::move(right));
    else if (t == "<") wrap_binary<Expr::Lt>(out, std::move(right));
    else if (t == "<=") wrap_binary<Expr::Lte>(out, std::move(right));
    else if (t == ">") wrap_binary<Expr::Gt>(out, std::move(right));
    else if (t == ">=") wrap_binary<Expr::Gte>(out, std::move(right));
    else if (t == "=~") wrap_binary<Expr::RegexMatch>(out, std::move(right));
    else if (upper_equals(t, "IN")) wrap_binary<Expr::In>(out, std::move(right));
    else if (upper_starts_with(t, "STARTS")) wrap_binary<Expr::StartsWith>(out, std::move(right));
    else if (upper_starts_with(t, "ENDS")) wrap_binary<Expr::EndsWith>(out, std::move(right));
    else if (upper_equals(t, "CONTAINS")) wrap_binary<Expr::Contains>(out, std::move(right));
    else return CypherError::parse("Unknown comparison op: " + text::to_upper(t));
  }
  return std::nullopt;
}

Failure postfix_into(Node node, Expr& out) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end) return fail("Postfix missing atom");
  // The commonest operands, variables and literals, are taken here; atom_into
  // does the rest.
  const Node atom = *it;
  const Node inner = atom.first_child();
  if (inner.valid() && inner.rule() == Rule::variable) {
    out.node.emplace<Expr::Variable>().name.assign(inner.text());
  } else if (inner.valid() && inner.rule() == Rule::literal) {
    if (auto f = literal_into(inner, out)) return f;
  } else if (auto f = atom_into(atom, out)) {
    return f;
  }
  for (++it; it != end; ++it) {
    Node child = *it;
    if (child.rule() != Rule::postfix_op) continue;
    Node op = child.first_child();
    if (!op.valid()) return fail("Empty postfix_op");
    switch (op.rule()) {
      case Rule::null_check_op:
        if (upper_contains(op.text(), "NOT")) wrap_unary<Expr::IsNotNull>(out);
        else wrap_unary<Expr::IsNull>(out);
        break;
      case Rule::property_lookup: {
        Node key = op.first_child();
        if (!key.valid()) return fail("Property lookup missing key");
        Box<Expr> object(std::move(out));
        Expr::Property& p = out.node.emplace<Expr::Property>();
        p.object = std::move(object);
        p.key = name_of(key);
        break;
      }
      case Rule::subscript_op: {
        Node index = op.first_child();
        if (!index.valid()) return fail("Subscript missing index");
        Box<Expr> built;
        if (auto f = expression_into(index, built.emplace())) return f;
        Box<Expr> object(std::move(out));
        Expr::Subscript& s = out.node.emplace<Expr::Subscript>();
        s.object = std::move(object);
        s.index = std::move(built);
        break;
      }
      case Rule::list_slice_op: {
        // Where the slice's own ".." stands: right after "[" when no lower
        // bound is written, else after the first bound.
        const std::string_view src = op.source().substr(0, op.end());
        std::size_t open = std::min<std::size_t>(op.start() + 1, op.end());
        std::size_t dots = skip_blank(src, open);
        Node first = first_child_of(op, Rule::expression);
        if (first.valid() && src.substr(dots, 2) != "..") dots = skip_blank(src, first.end());
        std::optional<Box<Expr>> lower;
        std::optional<Box<Expr>> upper;
        for (Node bound : op.children()) {
          if (bound.rule() != Rule::expression) continue;
          Box<Expr>& slot = (bound.start() < dots ? lower : upper).emplace();
          if (auto f = expression_into(bound, slot.emplace())) return f;
        }
        Box<Expr> object(std::move(out));
        Expr::Slice& s = out.node.emplace<Expr::Slice>();
        s.object = std::move(object);
        s.start = std::move(lower);
        s.end = std::move(upper);
        break;
      }
      default:
        // A postfix operator of no known kind changes nothing.
        break;
    }
  }
  return std::nullopt;
}

// The levels an operand goes down, from the top to the postfix level, and
// each rule's place among them (kNotALevel for other rules).
constexpr auto kLevels = [] {
  std::array<Rule, 1 + std::size(parser::kLevelRules)> levels{Rule::expression};
  std::copy(std::begin(parser::kLevelRules), std::end(parser::kLevelRules), levels.begin() + 1);
  return levels;
}();
static_assert(kLevels.back() == Rule::postfix_expr);
constexpr std::uint32_t kPostfixLevel = std::size(kLevels) - 1;
constexpr std::uint8_t kNotALevel = 0xFF;
constexpr std::array<std::uint8_t, parser::kRuleCount> make_level_table() {
  std::array<std::uint8_t, parser::kRuleCount> t{};
  for (std::uint8_t& l : t) l = kNotALevel;
  for (std::size_t k = 0; k < std::size(kLevels); ++k)
    t[static_cast<std::size_t>(kLevels[k])] = static_cast<std::uint8_t>(k);
  return t;
}
constexpr std::array<std::uint8_t, parser::kRuleCount> kLevelOf = make_level_table();

// Skips the run of levels that only pass their single operand through (most
// operands go down eleven of them), reading the node array directly. A level
// with exactly one child shares its `next` with that child, so the whole run
// shares the `next` of its top; and each level's child is the level below.
// The walk stops at the first node that breaks either, or at a unary level
// with a minus; expression_into goes on from there level by level.
[[gnu::always_inline]] inline Node skip_pass_through(Node node) {
  const parser::RuleNode* nodes = node.tree()->nodes().data();
  const std::uint32_t top = node.index();
  const std::uint32_t end = nodes[top].next;
  const std::uint32_t level = kLevelOf[static_cast<std::size_t>(nodes[top].rule)];
  if (level >= kPostfixLevel) return node;
  // Nodes top+1 ... top+steps would hold the levels below, down to postfix;
  // all of them lie inside the subtree when the run can be complete.
  const std::uint32_t steps = kPostfixLevel - level;
  if (end - top <= steps) return node;
  const Rule* below = &kLevels[level + 1];
  const parser::RuleNode* run = nodes + top + 1;
  std::uint32_t k = 0;
  while (k < steps && run[k].next == end && run[k].rule == below[k]) ++k;
  std::uint32_t i = top + k;
  // A unary level passes its operand only without a leading minus.
  if (nodes[i].rule == Rule::postfix_expr && i > top) {
    const parser::RuleNode& unary = nodes[i - 1];
    if (unary.end > unary.start && node.source()[unary.start] == '-') --i;
  }
  return Node(node.tree(), i);
}

Failure expression_into(Node node, Expr& out) {
  node = skip_pass_through(node);
  // Levels with a single operand pass it through; descend without recursion.
  for (;;) {
    switch (node.rule()) {
      case Rule::expression: {
        Node child = node.first_child();
        if (!child.valid()) return fail("Empty expression");
        node = child;
        continue;
      }
      case Rule::or_expr:
      case Rule::xor_expr:
      case Rule::and_expr: {
        const Rule kw = parser::level_keyword(node.rule());
        if (Node only = sole_operand(node, kw); only.valid()) {
          node = only;
          continue;
        }
        if (node.rule() == Rule::or_expr)
          return fold_into(node, kw, "Empty or_expr", always<Expr::Or>(), out);
        if (node.rule() == Rule::xor_expr)
          return fold_into(node, kw, "Empty xor_expr", always<Expr::Xor>(), out);
        return fold_into(node, kw, "Empty and_expr", always<Expr::And>(), out);
      }
      case Rule::not_expr: {
        Node only = sole_operand(node, Rule::not_kw);
        if (only.valid() && only.rule() == Rule::comparison_expr) {
          node = only;
          continue;
        }
        return not_into(node, out);
      }
      case Rule::comparison_expr:
      case Rule::add_sub_expr:
      case Rule::mul_div_expr:
      case Rule::mod_expr:
      case Rule::power_expr: {
        if (Node only = sole_operand(node, kNoRule); only.valid()) {
          node = only;
          continue;
        }
        switch (node.rule()) {
          case Rule::comparison_expr: return comparison_into(node, out);
          case Rule::add_sub_expr: return add_sub_into(node, out);
          case Rule::mul_div_expr:
            return fold_into(node, kNoRule, "Empty mul_div_expr",
                             by_sign<'/', Expr::Div, Expr::Mul>(), out);
          case Rule::mod_expr:
            return fold_into(node, kNoRule, "Empty mod_expr", always<Expr::Mod>(), out);
          default: return fold_into(node, kNoRule, "Empty power_expr", always<Expr::Pow>(), out);
        }
      }
      case Rule::unary_expr: {
        const std::string_view t = node.text();
        Node operand = first_child_of(node, Rule::postfix_expr);
        if (!operand.valid()) return fail("Unary missing postfix");
        if (t.empty() || t.front() != '-') {
          node = operand;
          continue;
        }
        if (auto f = postfix_into(operand, out)) return f;
        wrap_unary<Expr::Neg>(out);
        return std::nullopt;
      }
      case Rule::postfix_expr: return postfix_into(node, out);
      case Rule::atom: return atom_into(node, out);
      default: return rule_error("Unexpected rule in expression: ", node.rule());
    }
  }
}

Result<Expr> expression_unchecked(Node node) { return built<Expr>(node, expression_into); }
Result<Expr> comparison_unchecked(Node node) { return built<Expr>(node, comparison_into); }
Result<Expr> add_sub_unchecked(Node node) { return built<Expr>(node, add_sub_into); }
Result<Expr> postfix_unchecked(Node node) { return built<Expr>(node, postfix_into); }

}  // namespace detail

namespace {

template <class F>
auto checked(Node node, F build) -> decltype(build(node)) {
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return build(node);
}

}  // namespace

Result<Expr> build_expression(Node node) { return checked(node, detail::expression_unchecked); }
Result<Expr> build_comparison_expr(Node node) {
  return checked(node, detail::comparison_unchecked);
}
Result<Expr> build_add_sub_expr(Node node) { return checked(node, detail::add_sub_unchecked); }
Result<Expr> build_postfix_expr(Node node) { return checked(node, detail::postfix_unchecked); }

Failure fill_expression(Node node, Expr& out) {
  // A subtree of no more nodes than the bound cannot exceed it: only larger
  // ones are walked.
  const std::uint32_t i = node.index();
  if (node.tree()->at(i).next - i > detail::kMaxExpressionDepth) {
    if (auto too_deep = detail::check_expression_depth(node)) return too_deep;
  }
  return detail::expression_into(node, out);
}

}  // namespace tovrel::builder

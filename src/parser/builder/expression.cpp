// The expression builder's operator levels: every level is folded from the
// left; operators without a node of their own are read from the query text
// between the operands.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "parser/builder/builder.h"
#include "parser/builder/expression_support.h"
#include "text/unicode.h"

namespace tovrel::builder {

using ast::Box;
using ast::Expr;
using ast::ExprKind;
using parser::Rule;

namespace detail {

namespace {

CypherError fail(const char* message) { return CypherError::parse(message); }

// Stands for "no keyword to leave out" in the folds of the arithmetic levels.
constexpr Rule kNoRule = static_cast<Rule>(0xFF);

template <class T>
Expr make_binary(Expr&& left, Expr&& right) {
  T v;
  v.left = Box<Expr>(std::move(left));
  v.right = Box<Expr>(std::move(right));
  return Expr(std::move(v));
}

template <class T>
Expr make_unary(Expr&& operand) {
  T v;
  v.operand = Box<Expr>(std::move(operand));
  return Expr(std::move(v));
}

// The character of the operator written between two operand nodes.
char operator_between(Node left, Node right) {
  std::string_view upto = left.source().substr(0, right.start());
  std::size_t at = skip_blank(upto, left.end());
  return at < upto.size() ? upto[at] : '\0';
}

// A left fold over the operands of one binary level: `skip` names the
// keyword rule of the level (left out), `pick` chooses the variant for the
// operator between two operands.
template <class Pick>
Result<Expr> fold(Node node, Rule skip, const char* empty_message, Pick pick) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  while (it != end && (*it).rule() == skip) ++it;
  if (it == end) return fail(empty_message);
  Node prev = *it;
  TOVREL_TRY(running, expression_unchecked(prev));
  for (++it; it != end; ++it) {
    Node child = *it;
    if (child.rule() == skip) continue;
    TOVREL_TRY(right, expression_unchecked(child));
    running = pick(prev, child, std::move(running), std::move(right));
    prev = child;
  }
  return running;
}

template <class T>
auto always() {
  return [](Node, Node, Expr&& l, Expr&& r) { return make_binary<T>(std::move(l), std::move(r)); };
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

Result<Expr> build_not(Node node) {
  Node comparison;
  std::size_t nots = 0;
  for (Node child : node.children()) {
    if (child.rule() == Rule::not_kw) ++nots;
    else if (child.rule() == Rule::comparison_expr && !comparison.valid()) comparison = child;
  }
  if (!comparison.valid()) return fail("NOT missing comparison_expr");
  TOVREL_TRY(running, comparison_unchecked(comparison));
  for (std::size_t i = 0; i < nots; ++i) running = make_unary<Expr::Not>(std::move(running));
  return running;
}

Node first_child_of(Node node, Rule rule) {
  for (Node child : node.children())
    if (child.rule() == rule) return child;
  return Node();
}

}  // namespace

Result<Expr> comparison_unchecked(Node node) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end) return fail("Empty comparison_expr");
  TOVREL_TRY(running, expression_unchecked(*it));
  for (++it; it != end;) {
    Node op = *it;
    if (++it == end) break;  // an operator without an operand: nothing to join
    TOVREL_TRY(right, expression_unchecked(*it));
    ++it;
    const std::string_view t = op.text();
    Expr joined;
    if (t == "=") joined = make_binary<Expr::Eq>(std::move(running), std::move(right));
    else if (t == "<>") joined = make_binary<Expr::Neq>(std::move(running), std::move(right));
    else if (t == "<") joined = make_binary<Expr::Lt>(std::move(running), std::move(right));
    else if (t == "<=") joined = make_binary<Expr::Lte>(std::move(running), std::move(right));
    else if (t == ">") joined = make_binary<Expr::Gt>(std::move(running), std::move(right));
    else if (t == ">=") joined = make_binary<Expr::Gte>(std::move(running), std::move(right));
    else if (t == "=~") joined = make_binary<Expr::RegexMatch>(std::move(running), std::move(right));
    else if (upper_equals(t, "IN")) joined = make_binary<Expr::In>(std::move(running), std::move(right));
    else if (upper_starts_with(t, "STARTS"))
      joined = make_binary<Expr::StartsWith>(std::move(running), std::move(right));
    else if (upper_starts_with(t, "ENDS"))
      joined = make_binary<Expr::EndsWith>(std::move(running), std::move(right));
    else if (upper_equals(t, "CONTAINS"))
      joined = make_binary<Expr::Contains>(std::move(running), std::move(right));
    else
      return CypherError::parse("Unknown comparison op: " + text::to_upper(t));
    running = std::move(joined);
  }
  return running;
}

Result<Expr> add_sub_unchecked(Node node) {
  return fold(node, kNoRule, "Empty add_sub_expr", [](Node l, Node r, Expr&& a, Expr&& b) {
    return operator_between(l, r) == '-' ? make_binary<Expr::Sub>(std::move(a), std::move(b))
                                         : make_binary<Expr::Add>(std::move(a), std::move(b));
  });
}

Result<Expr> postfix_unchecked(Node node) {
  auto it = node.children().begin();
  const auto end = node.children().end();
  if (it == end) return fail("Postfix missing atom");
  TOVREL_TRY(running, atom_unchecked(*it));
  for (++it; it != end; ++it) {
    Node child = *it;
    if (child.rule() != Rule::postfix_op) continue;
    Node op = child.first_child();
    if (!op.valid()) return fail("Empty postfix_op");
    switch (op.rule()) {
      case Rule::null_check_op:
        running = upper_contains(op.text(), "NOT") ? make_unary<Expr::IsNotNull>(std::move(running))
                                                   : make_unary<Expr::IsNull>(std::move(running));
        break;
      case Rule::property_lookup: {
        Node key = op.first_child();
        if (!key.valid()) return fail("Property lookup missing key");
        Expr::Property p;
        p.object = Box<Expr>(std::move(running));
        p.key = std::string(key.text());
        running = Expr(std::move(p));
        break;
      }
      case Rule::subscript_op: {
        Node index = op.first_child();
        if (!index.valid()) return fail("Subscript missing index");
        TOVREL_TRY(built, expression_unchecked(index));
        Expr::Subscript s;
        s.object = Box<Expr>(std::move(running));
        s.index = Box<Expr>(std::move(built));
        running = Expr(std::move(s));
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
        Expr::Slice s;
        for (Node bound : op.children()) {
          if (bound.rule() != Rule::expression) continue;
          TOVREL_TRY(built, expression_unchecked(bound));
          (bound.start() < dots ? s.start : s.end).emplace(std::move(built));
        }
        s.object = Box<Expr>(std::move(running));
        running = Expr(std::move(s));
        break;
      }
      default:
        // A postfix operator of no known kind changes nothing.
        break;
    }
  }
  return running;
}

// How a level passes its single child through: never, always, when the child
// is not the level's keyword, or when it is the one operand rule of the level.
enum class Pass : std::uint8_t { Never, Always, UnlessChild, IfChild };
struct PassRule {
  Pass pass = Pass::Never;
  Rule child = kNoRule;
};

constexpr std::array<PassRule, parser::kRuleCount> make_pass_table() {
  std::array<PassRule, parser::kRuleCount> t{};
  for (Rule r : {Rule::expression, Rule::comparison_expr, Rule::add_sub_expr, Rule::mul_div_expr,
                 Rule::mod_expr, Rule::power_expr})
    t[static_cast<std::size_t>(r)] = {Pass::Always, kNoRule};
  t[static_cast<std::size_t>(Rule::or_expr)] = {Pass::UnlessChild, Rule::or_kw};
  t[static_cast<std::size_t>(Rule::xor_expr)] = {Pass::UnlessChild, Rule::xor_kw};
  t[static_cast<std::size_t>(Rule::and_expr)] = {Pass::UnlessChild, Rule::and_kw};
  t[static_cast<std::size_t>(Rule::not_expr)] = {Pass::IfChild, Rule::comparison_expr};
  // A unary level passes its operand only without a leading minus (tested below).
  t[static_cast<std::size_t>(Rule::unary_expr)] = {Pass::IfChild, Rule::postfix_expr};
  return t;
}
constexpr std::array<PassRule, parser::kRuleCount> kPassTable = make_pass_table();

// Skips the run of levels that only pass their single operand through (most
// operands go down eleven of them), reading the node array directly.
Node skip_pass_through(Node node) {
  const parser::RuleNode* nodes = node.tree()->nodes().data();
  const std::string_view src = node.source();
  std::uint32_t i = node.index();
  for (;;) {
    const parser::RuleNode& n = nodes[i];
    if (n.next <= i + 1 || nodes[i + 1].next != n.next) break;  // not exactly one child
    const PassRule p = kPassTable[static_cast<std::size_t>(n.rule)];
    const Rule child = nodes[i + 1].rule;
    if (p.pass == Pass::Never) break;
    if (p.pass == Pass::UnlessChild && child == p.child) break;
    if (p.pass == Pass::IfChild) {
      if (child != p.child) break;
      if (n.rule == Rule::unary_expr && n.end > n.start && src[n.start] == '-') break;
    }
    ++i;
  }
  return Node(node.tree(), i);
}

Result<Expr> expression_unchecked(Node node) {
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
        const Rule kw = node.rule() == Rule::or_expr    ? Rule::or_kw
                        : node.rule() == Rule::xor_expr ? Rule::xor_kw
                                                        : Rule::and_kw;
        if (Node only = sole_operand(node, kw); only.valid()) {
          node = only;
          continue;
        }
        if (node.rule() == Rule::or_expr) return fold(node, kw, "Empty or_expr", always<Expr::Or>());
        if (node.rule() == Rule::xor_expr) return fold(node, kw, "Empty xor_expr", always<Expr::Xor>());
        return fold(node, kw, "Empty and_expr", always<Expr::And>());
      }
      case Rule::not_expr: {
        Node only = sole_operand(node, Rule::not_kw);
        if (only.valid() && only.rule() == Rule::comparison_expr) {
          node = only;
          continue;
        }
        return build_not(node);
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
          case Rule::comparison_expr:
            return comparison_unchecked(node);
          case Rule::add_sub_expr:
            return add_sub_unchecked(node);
          case Rule::mul_div_expr:
            return fold(node, kNoRule, "Empty mul_div_expr", [](Node l, Node r, Expr&& a, Expr&& b) {
              return operator_between(l, r) == '/'
                         ? make_binary<Expr::Div>(std::move(a), std::move(b))
                         : make_binary<Expr::Mul>(std::move(a), std::move(b));
            });
          case Rule::mod_expr:
            return fold(node, kNoRule, "Empty mod_expr", always<Expr::Mod>());
          default:
            return fold(node, kNoRule, "Empty power_expr", always<Expr::Pow>());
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
        TOVREL_TRY(built, postfix_unchecked(operand));
        return make_unary<Expr::Neg>(std::move(built));
      }
      case Rule::postfix_expr:
        return postfix_unchecked(node);
      case Rule::atom:
        return atom_unchecked(node);
      default:
        return rule_error("Unexpected rule in expression: ", node.rule());
    }
  }
}

}  // namespace detail

namespace {

template <class F>
auto checked(Node node, F build) -> decltype(build(node)) {
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return build(node);
}

}  // namespace

Result<Expr> build_expression(Node node) { return checked(node, detail::expression_unchecked); }
Result<Expr> build_comparison_expr(Node node) { return checked(node, detail::comparison_unchecked); }
Result<Expr> build_add_sub_expr(Node node) { return checked(node, detail::add_sub_unchecked); }
Result<Expr> build_postfix_expr(Node node) { return checked(node, detail::postfix_unchecked); }

}  // namespace tovrel::builder

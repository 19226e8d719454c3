// Helpers shared by the expression builders: keyword tests on node text and
// the walk that bounds an expression's depth before it is built.

#include "expression_support.h"

#include <array>
#include <string>
#include <vector>

#include "grammar/lexicon.h"
#include "text/ascii.h"
#include "text/unicode.h"

namespace tovrel::builder::detail {

using parser::Node;
using parser::Rule;
using parser::RuleNode;

namespace {

using text::ascii_upper_equals;
using text::is_ascii;

}  // namespace

bool upper_equals(std::string_view text, std::string_view word) {
  if (is_ascii(text)) return ascii_upper_equals(text, word);
  return text::to_upper(text) == word;
}

bool upper_starts_with(std::string_view text, std::string_view word) {
  // ASCII maps to ASCII one for one, so an ASCII head decides by itself.
  std::string_view head = text.substr(0, word.size());
  if (is_ascii(head)) return head.size() == word.size() && ascii_upper_equals(head, word);
  return std::string_view(text::to_upper(text)).substr(0, word.size()) == word;
}

bool upper_contains(std::string_view text, std::string_view word) {
  if (is_ascii(text)) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
      if (ascii_upper_equals(text.substr(i, word.size()), word)) return true;
    return false;
  }
  return text::to_upper(text).find(word) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Depth bound.
//
// The walk visits the node's subtree in pre-order with an explicit stack of
// open ancestors and gives every node the depth, in the built tree, of the
// value it turns into. The increments mirror the builders: a left fold over m
// operands puts its k-th operand m-k+1 levels down (the first one m-1), each
// NOT keyword and each postfix operator adds a level above its operand, a
// unary minus adds one, and the levels that only pass an operand through add
// none. Everything else (calls, lists, CASE, patterns, whole subqueries) is
// counted as one level per rule node, which is never less than what is built.
// Every increment is paid for by a distinct node of the subtree, so a subtree
// with no more nodes than the bound cannot exceed it and is not walked.

namespace {

// The fold levels, and the keyword rules that stand between their operands,
// by rule.
constexpr auto kFoldLevel = [] {
  std::array<bool, parser::kRuleCount> t{};
  for (Rule r : parser::kLevelRules) t[static_cast<std::size_t>(r)] = parser::is_fold_level(r);
  return t;
}();
constexpr auto kLevelKeyword = [] {
  std::array<bool, parser::kRuleCount> t{};
  for (Rule r : parser::kLevelRules)
    if (parser::is_fold_level(r) && parser::level_keyword(r) != r)
      t[static_cast<std::size_t>(parser::level_keyword(r))] = true;
  return t;
}();

bool folds(Rule r) { return kFoldLevel[static_cast<std::size_t>(r)]; }
bool is_level_keyword(Rule r) { return kLevelKeyword[static_cast<std::size_t>(r)]; }

struct Frame {
  std::uint32_t end;    // one past the subtree
  std::uint32_t depth;  // depth of this node's value
  std::uint32_t count;  // operands (folds), NOT keywords, postfix operators, minus
  std::uint32_t seen;   // children met so far, as the rule counts them
  Rule rule;
};

Frame open_frame(const std::vector<RuleNode>& nodes, std::string_view src, std::uint32_t i,
                 std::uint32_t depth) {
  const RuleNode& n = nodes[i];
  Frame f{n.next, depth, 0, 0, n.rule};
  auto each_child = [&](auto&& fn) {
    for (std::uint32_t c = i + 1; c < n.next; c = nodes[c].next) fn(nodes[c].rule);
  };
  if (folds(n.rule)) {
    each_child([&](Rule r) { f.count += is_level_keyword(r) ? 0 : 1; });
  } else if (n.rule == Rule::comparison_expr) {
    std::uint32_t all = 0;
    each_child([&](Rule) { ++all; });
    f.count = (all + 1) / 2;
  } else if (n.rule == Rule::not_expr) {
    each_child([&](Rule r) { f.count += r == Rule::not_kw ? 1 : 0; });
  } else if (n.rule == Rule::postfix_expr) {
    each_child([&](Rule r) { f.count += r == Rule::postfix_op ? 1 : 0; });
  } else if (n.rule == Rule::unary_expr) {
    f.count = n.end > n.start && src[n.start] == '-' ? 1 : 0;
  }
  return f;
}

std::uint32_t child_depth(Frame& p, Rule child) {
  const std::uint32_t d = p.depth;
  if (folds(p.rule)) {
    if (is_level_keyword(child)) return d;
    std::uint32_t k = ++p.seen;  // 1-based operand number
    return d + (k == 1 ? p.count - 1 : p.count - k + 1);
  }
  switch (p.rule) {
    case Rule::comparison_expr: {
      std::uint32_t pos = p.seen++;
      if (pos % 2 == 1) return d;  // operator node
      std::uint32_t k = pos / 2 + 1;
      return d + (k == 1 ? p.count - 1 : p.count - k + 1);
    }
    case Rule::not_expr: return child == Rule::not_kw ? d : d + p.count;
    case Rule::unary_expr: return d + p.count;
    case Rule::postfix_expr:
      if (child == Rule::postfix_op) return d + (p.count - ++p.seen);
      return d + p.count;
    case Rule::expression:
    case Rule::atom:
    case Rule::parenthesized_expr:
    case Rule::literal:
    case Rule::postfix_op:
    case Rule::property_lookup:
    case Rule::quantifier_expression:
    case Rule::map_literal: return d;
    case Rule::list_comprehension: return child == Rule::filter_expression ? d : d + 1;
    case Rule::filter_expression: return child == Rule::id_in_coll ? d : d + 1;
    default: return d + 1;
  }
}

}  // namespace

std::optional<CypherError> check_expression_depth(Node node) {
  const auto& nodes = node.tree()->nodes();
  const std::uint32_t begin = node.index();
  const std::uint32_t end = nodes[begin].next;
  if (end - begin <= kMaxExpressionDepth) return std::nullopt;
  const std::string_view src = node.source();
  std::vector<Frame> open;
  open.reserve(64);
  open.push_back(open_frame(nodes, src, begin, 1));
  for (std::uint32_t i = begin + 1; i < end; ++i) {
    while (open.back().end <= i) open.pop_back();
    std::uint32_t d = child_depth(open.back(), nodes[i].rule);
    if (d > kMaxExpressionDepth) return CypherError::parse(std::string(kTooDeepMessage));
    open.push_back(open_frame(nodes, src, i, d));
  }
  return std::nullopt;
}

}  // namespace tovrel::builder::detail

#pragma once
// Helpers shared by the expression, literal and pattern builders: the bound on
// expression depth, case tests, number reading, and the builders behind the
// public entry points.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"
#include "grammar/rule_tree.h"
#include "syntax/ast.h"

namespace tovrel::builder::detail {

// The deepest expression tree the builders produce. Left-folded operator runs,
// stacked NOT keywords and postfix chains make trees far deeper than the
// grammar's nesting; readers of the tree (the validator's walk, the query
// information collectors) recurse along it, so deeper input is refused before
// anything is built.
inline constexpr std::uint32_t kMaxExpressionDepth = 1000;

inline constexpr std::string_view kTooDeepMessage = "Expression nests too deeply";

// Returns an error when the expression tree built from `node` (anything below
// it included, subqueries and patterns too) would be deeper than
// kMaxExpressionDepth. Iterative; cheap for nodes with few descendants.
std::optional<CypherError> check_expression_depth(parser::Node node);

// Upper-case comparisons against upper-case ASCII words. ASCII texts are
// compared in place; any other text is upper-cased in full first.
bool upper_equals(std::string_view text, std::string_view word);
bool upper_starts_with(std::string_view text, std::string_view word);
bool upper_contains(std::string_view text, std::string_view word);

// Literal values. Out-of-range integers give 0, out-of-range floats give
// infinity (or zero for values too small to represent).
std::int64_t read_integer_literal(std::string_view text) noexcept;
double read_float_literal(std::string_view text) noexcept;
// A plain decimal number that fits in a signed 64-bit integer, else nothing.
std::optional<std::int64_t> read_decimal(std::string_view text) noexcept;

// Wraps the expression in `out` as the left operand of the binary kind T
// whose right operand is `right`; the operand moves once, onto the heap.
template <class T>
void wrap_binary(ast::Expr& out, ast::Box<ast::Expr>&& right) {
  ast::Box<ast::Expr> left(std::move(out));
  T& v = out.node.template emplace<T>();
  v.left = std::move(left);
  v.right = std::move(right);
}

// Wraps the expression in `out` as the operand of the unary kind T.
template <class T>
void wrap_unary(ast::Expr& out) {
  ast::Box<ast::Expr> operand(std::move(out));
  out.node.template emplace<T>().operand = std::move(operand);
}

// The builders behind the public entry points, without the depth check; they
// are used once a check has covered the node they are given.
Result<ast::Expr> expression_unchecked(parser::Node node);
// The same builders filling `out` in place (its earlier value is replaced); a
// failure is returned and leaves `out` unspecified.
std::optional<CypherError> expression_into(parser::Node node, ast::Expr& out);
std::optional<CypherError> comparison_into(parser::Node node, ast::Expr& out);
std::optional<CypherError> postfix_into(parser::Node node, ast::Expr& out);
std::optional<CypherError> atom_into(parser::Node node, ast::Expr& out);
std::optional<CypherError> literal_into(parser::Node node, ast::Expr& out);
Result<ast::Expr> comparison_unchecked(parser::Node node);
Result<ast::Expr> add_sub_unchecked(parser::Node node);
Result<ast::Expr> postfix_unchecked(parser::Node node);
Result<ast::Expr> atom_unchecked(parser::Node node);
Result<ast::Expr> literal_unchecked(parser::Node node);
Result<ast::ExprMap> map_literal_unchecked(parser::Node node);

// The chain of a pattern element or shortestPath call: from `first` to the end
// of `parent`'s children, each `relationship_pattern` child and the
// `node_pattern` child after it make one step; other children are passed over.
Result<ast::List<ast::PatternElement::Step>> build_chain(parser::Node parent,
                                                         parser::Node::ChildIterator first);

}  // namespace tovrel::builder::detail

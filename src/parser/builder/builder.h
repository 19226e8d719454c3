#pragma once
// The tree builder: one function per grammar rule it converts, named build_
// plus the rule's name. Each takes one node of the rule tree and returns the
// built value or a CypherError of the parse kind; the first failure ends the
// whole build and is passed up unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"
#include "grammar/rule_tree.h"
#include "syntax/ast.h"

namespace tovrel::builder {

using parser::Node;

// What a builder step that fills its value in place returns: nothing when it
// succeeded, else the error that ends the build. Each level fills the place
// its result will occupy (a clause in its list, an operand in its box), so
// that the large query and clause records are not moved level by level on
// their way up; only the public build_ functions wrap the value in a Result
// (built<T> below). `if (auto f = step(...)) return f;` passes a failure up.
using Failure = std::optional<CypherError>;

// A label, relationship type or property key node as a name: its text and
// the bytes it covers.
inline ast::Name name_of(Node n) {
  return ast::Name{ast::Text(n.text()), SourceRange{n.start(), n.end()}};
}

// The builders, by file: one declaration for each rule that becomes a tree
// node (the list is alike by design, a rule and its node a line).

// ------------------------------------------------------- queries (query.cpp)

// `cypher` -> CypherQuery.
Result<ast::CypherQuery> build_query(Node node);
// `regular_query` -> RegularQuery; also used for nested queries.
Result<ast::RegularQuery> build_regular_query(Node node);
// `single_query` -> SingleQuery (WITH clauses included).
Result<ast::SingleQuery> build_single_query(Node node);
// `with_clause` -> WithClause.
Result<ast::WithClause> build_with_clause(Node node);
// `return_clause` -> ReturnClause.
Result<ast::ReturnClause> build_return_clause(Node node);

// What a `return_body` holds; shared by RETURN and WITH.
struct ReturnBody {
  ast::ReturnItems items;
  std::optional<ast::List<ast::SortItem>> order_by;
  std::optional<ast::Expr> skip;
  std::optional<ast::Expr> limit;
};
// `return_body` -> ReturnBody.
Result<ReturnBody> build_return_body(Node node);
// `sort_item` -> SortItem.
Result<ast::SortItem> build_sort_item(Node node);

// ----------------------------------------------------- clauses (clause.cpp)

// `reading_clause` -> ReadingClause.
Result<ast::ReadingClause> build_reading_clause(Node node);

// A procedure call: name as written, arguments and YIELD items.
struct CallClause {
  ast::Text procedure;
  ast::List<ast::Expr> arguments;
  ast::List<ast::YieldItem> yield_items;
};
// `in_query_call` or `standalone_call` -> CallClause.
Result<CallClause> build_call_clause(Node node);
// `updating_clause` -> UpdatingClause.
Result<ast::UpdatingClause> build_updating_clause(Node node);
// The same two, filling a clause in its final place; a failure is returned
// and leaves `out` unspecified.
Failure fill_reading_clause(Node node, ast::ReadingClause& out);
Failure fill_updating_clause(Node node, ast::UpdatingClause& out);
// `set_clause` -> its items (SET and each MERGE action).
Result<ast::List<ast::SetItem>> build_set_clause(Node node);
// `merge_clause` -> the MERGE clause.
Result<ast::UpdatingClause::Merge> build_merge_clause(Node node);
// `remove_item` -> RemoveItem.
Result<ast::RemoveItem> build_remove_item(Node node);
// `property_expression` -> PropertyExpr.
Result<ast::PropertyExpr> build_property_expression(Node node);

// --------------------------------------------------- patterns (pattern.cpp)

// `pattern` -> Pattern.
Result<ast::Pattern> build_pattern(Node node);
// The same, filling `out` in its final place; a failure is
// returned and leaves `out` unspecified.
Failure fill_pattern(Node node, ast::Pattern& out);
// `pattern_part` -> PatternPart.
Result<ast::PatternPart> build_pattern_part(Node node);
// `pattern_element` -> PatternElement.
Result<ast::PatternElement> build_pattern_element(Node node);
// `node_pattern` -> NodePattern.
Result<ast::NodePattern> build_node_pattern(Node node);
// `relationship_pattern` -> RelationshipPattern.
Result<ast::RelationshipPattern> build_relationship_pattern(Node node);
// `properties` -> MapOrParam.
Result<ast::MapOrParam> build_properties(Node node);

// --------------------------------------------- expressions (expression*.cpp)

// Any expression level from `expression` down to `atom` -> Expr.
Result<ast::Expr> build_expression(Node node);
// The same, filling `out` in its final place; a failure is returned and
// leaves `out` unspecified.
Failure fill_expression(Node node, ast::Expr& out);
// `comparison_expr` -> Expr.
Result<ast::Expr> build_comparison_expr(Node node);
// `add_sub_expr` -> Expr.
Result<ast::Expr> build_add_sub_expr(Node node);
// `postfix_expr` -> Expr.
Result<ast::Expr> build_postfix_expr(Node node);
// `atom` -> Expr.
Result<ast::Expr> build_atom(Node node);
// `map_literal` -> its entries.
Result<ast::ExprMap> build_map_literal(Node node);

// The `v IN list WHERE p` part of comprehensions and quantifiers.
struct FilterExpression {
  ast::Text variable;
  ast::Expr list;
  std::optional<ast::Expr> predicate;
};
// `filter_expression` -> FilterExpression.
Result<FilterExpression> parse_filter_expression(Node node);

// ------------------------------------------------ keyword tests (keyword.cpp)
//
// The grammar leaves no node for keywords and most operators; a builder sees
// them in the query text at their place. These read the text from a given
// byte offset, pass over whitespace and comments exactly as the grammar skips
// them, and compare ASCII-case-insensitively. Nothing before the offset or
// after the node's end is read.

// The offset just past the whitespace and comments at `pos` in `text`.
std::size_t skip_blank(std::string_view text, std::size_t pos) noexcept;

// Whether `text` from `pos`, past whitespace and comments, begins with `word`
// in any letter case.
bool keyword_at(std::string_view text, std::size_t pos, std::string_view word) noexcept;

// keyword_at(), where the word must also end there: no letter, digit or "_"
// follows it (DISTINCT is a keyword only as a whole word).
bool whole_keyword_at(std::string_view text, std::size_t pos, std::string_view word) noexcept;

// Whether the node's text from the source offset `from`, past whitespace and
// comments, begins with `word` in any letter case.
bool keyword_follows(Node node, std::uint32_t from, std::string_view word) noexcept;

// Whether the node's text just after its leading keyword `lead` (the first
// lead.size() bytes of the text) begins with `word`, past whitespace and comments.
bool keyword_after_lead(Node node, std::string_view lead, std::string_view word) noexcept;
// The same for a keyword that counts only as a whole word (whole_keyword_at).
bool whole_keyword_after_lead(Node node, std::string_view lead, std::string_view word) noexcept;

// Whether the node's text just after its child `child` begins with `word`,
// past whitespace and comments.
bool keyword_after_child(Node node, Node child, std::string_view word) noexcept;

// Whether the node's text itself begins with `word` in any letter case (a
// clause's text begins with its first keyword; nothing is skipped).
bool begins_with_keyword(Node node, std::string_view word) noexcept;

// ----------------------------------------------------------- small helpers

// A parse error whose message is `prefix` followed by the rule's name.
CypherError rule_error(std::string_view prefix, parser::Rule rule);

// A parse error with the message `message`.
inline CypherError fail(const char* message) { return CypherError::parse(message); }

// The value that `fill` (a Failure step) builds in place, as a Result.
template <class T, class Fill>
Result<T> built(Node node, Fill fill) {
  T value{};
  if (auto f = fill(node, value)) return std::move(*f);
  return value;
}

}  // namespace tovrel::builder

// Evaluates `expr` (a Result); on failure returns its error from the enclosing
// builder, otherwise declares `name` holding the value.
#define TOVREL_TRY(name, expr)                                        \
  auto name##_result_ = (expr);                                       \
  if (!name##_result_.ok()) return std::move(name##_result_).error(); \
  auto name = std::move(name##_result_).value()

// Evaluates `expr` (a Result); on failure returns its error, otherwise moves
// the value straight into `target` (assigned) or onto the end of `list`.
#define TOVREL_ASSIGN(target, expr)                                     \
  do {                                                                  \
    auto tovrel_result_ = (expr);                                       \
    if (!tovrel_result_.ok()) return std::move(tovrel_result_).error(); \
    (target) = std::move(tovrel_result_).value();                       \
  } while (0)
#define TOVREL_APPEND(list, expr)                                       \
  do {                                                                  \
    auto tovrel_result_ = (expr);                                       \
    if (!tovrel_result_.ok()) return std::move(tovrel_result_).error(); \
    (list).push_back(std::move(tovrel_result_).value());                \
  } while (0)

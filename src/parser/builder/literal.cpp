// Literal values: numbers, strings, booleans, null, lists and maps. Texts are
// kept as written; numbers that cannot be represented give 0 or infinity.

#include <string>
#include <utility>
#include <vector>

#include "parser/builder/builder.h"
#include "parser/builder/expression_support.h"

namespace tovrel::builder {

using ast::Expr;
using parser::Rule;

namespace detail {

Result<Expr> literal_unchecked(Node node) {
  Node child = node.first_child();
  if (!child.valid()) return CypherError::parse("Empty literal");
  const std::string_view t = child.text();
  switch (child.rule()) {
    case Rule::integer_literal:
      return Expr(Expr::Integer{read_integer_literal(t)});
    case Rule::float_literal:
      return Expr(Expr::Float{read_float_literal(t)});
    case Rule::string_literal:
      // The characters between the quotes, nothing decoded.
      return Expr(Expr::String{std::string(t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string_view())});
    case Rule::boolean_literal:
      return Expr(Expr::Boolean{upper_equals(t, "TRUE")});
    case Rule::null_literal:
      return Expr(Expr::Null{});
    case Rule::list_literal: {
      Expr::List list;
      for (Node item : child.children()) {
        if (item.rule() != Rule::expression) continue;
        TOVREL_TRY(built, expression_unchecked(item));
        list.items.push_back(std::move(built));
      }
      return Expr(std::move(list));
    }
    case Rule::map_literal: {
      TOVREL_TRY(entries, map_literal_unchecked(child));
      return Expr(Expr::Map{std::move(entries)});
    }
    default:
      return rule_error("Unknown literal: ", child.rule());
  }
}

Result<ast::ExprMap> map_literal_unchecked(Node node) {
  std::vector<ast::MapEntry> entries;
  for (Node pair : node.children()) {
    if (pair.rule() != Rule::property_key_value_pair) continue;
    auto it = pair.children().begin();
    if (it == pair.children().end()) return CypherError::parse("Map missing key");
    std::string key((*it).text());
    if (++it == pair.children().end()) return CypherError::parse("Map missing value");
    TOVREL_TRY(value, expression_unchecked(*it));
    entries.push_back(ast::MapEntry{std::move(key), std::move(value)});
  }
  return ast::ExprMap::from_entries(std::move(entries));
}

}  // namespace detail

Result<ast::ExprMap> build_map_literal(Node node) {
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return detail::map_literal_unchecked(node);
}

}  // namespace tovrel::builder

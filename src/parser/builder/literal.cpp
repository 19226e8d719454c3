// Literal values: numbers, strings, booleans, null, lists and maps. Texts are
// kept as written; numbers that cannot be represented give 0 or infinity.

#include <string>
#include <utility>
#include <vector>

#include "builder.h"
#include "expression_support.h"

namespace tovrel::builder {

using ast::Expr;
using parser::Rule;

namespace detail {

// Each kind is emplaced into out, replacing whatever it held before.
Failure literal_into(Node node, Expr& out) {
  Node child = node.first_child();
  if (!child.valid()) return CypherError::parse("Empty literal");
  const std::string_view t = child.text();
  switch (child.rule()) {
    case Rule::integer_literal:
      // A value that does not fit a signed 64-bit integer, or text that is not a number, gives 0.
      out.node.emplace<Expr::Integer>().value = read_integer_literal(t);
      return std::nullopt;
    case Rule::float_literal:
      out.node.emplace<Expr::Float>().value = read_float_literal(t);
      return std::nullopt;
    case Rule::string_literal:
      // The characters between the quotes, nothing decoded.
      out.node.emplace<Expr::String>().value.assign(t.size() >= 2 ? t.substr(1, t.size() - 2)
                                                                  : std::string_view());
      return std::nullopt;
    case Rule::boolean_literal:
      // Any text other than TRUE, in any case, gives false.
      out.node.emplace<Expr::Boolean>().value = upper_equals(t, "TRUE");
      return std::nullopt;
    case Rule::null_literal: out.node.emplace<Expr::Null>(); return std::nullopt;
    case Rule::list_literal: {
      ast::List<Expr>& items = out.node.emplace<Expr::List>().items;
      // Children that are not expressions are skipped below, so this reservation can exceed the
      // number of items.
      items.reserve(child.child_count());
      for (Node item : child.children()) {
        if (item.rule() != Rule::expression) continue;
        // The item is filled in place; on failure it stays in the list partly built and out is
        // unspecified.
        if (auto f = expression_into(item, items.emplace_back())) return f;
      }
      return std::nullopt;
    }
    case Rule::map_literal: {
      // No depth check here; it relies on one already made on a node covering this literal.
      TOVREL_TRY(entries, map_literal_unchecked(child));
      out.node.emplace<Expr::Map>().entries = std::move(entries);
      return std::nullopt;
    }
    default: return rule_error("Unknown literal: ", child.rule());
  }
}

Result<Expr> literal_unchecked(Node node) { return built<Expr>(node, literal_into); }

// Each key-value pair takes its first child as the key and its second as the value; further
// children and children of other rules are passed over.
Result<ast::ExprMap> map_literal_unchecked(Node node) {
  ast::List<ast::MapEntry> entries;
  entries.reserve(node.child_count());
  for (Node pair : node.children()) {
    if (pair.rule() != Rule::property_key_value_pair) continue;
    auto it = pair.children().begin();
    if (it == pair.children().end()) return CypherError::parse("Map missing key");
    const Node key = *it;
    if (++it == pair.children().end()) return CypherError::parse("Map missing value");
    ast::MapEntry& entry = entries.emplace_back();
    entry.key = name_of(key);
    // A failing value leaves its entry partly built; the error is moved out.
    if (auto f = expression_into(*it, entry.value)) return std::move(*f);
  }
  return ast::ExprMap::from_entries(std::move(entries));
}

}  // namespace detail

Result<ast::ExprMap> build_map_literal(Node node) {
  // The depth check covers the whole map first, which is what lets the unchecked builders below it
  // recurse; small maps skip the walk.
  if (auto too_deep = detail::check_expression_depth(node)) return std::move(*too_deep);
  return detail::map_literal_unchecked(node);
}

}  // namespace tovrel::builder

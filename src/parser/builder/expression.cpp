// Placeholder definitions until the expression builder lands.
#include "parser/builder/builder.h"

namespace tovrel::builder {

namespace {
CypherError not_built() { return CypherError::parse("not built"); }
}  // namespace

Result<ast::Expr> build_expression(Node) { return not_built(); }
Result<ast::Expr> build_comparison_expr(Node) { return not_built(); }
Result<ast::Expr> build_add_sub_expr(Node) { return not_built(); }
Result<ast::Expr> build_postfix_expr(Node) { return not_built(); }
Result<ast::Expr> build_atom(Node) { return not_built(); }
Result<ast::ExprMap> build_map_literal(Node) { return not_built(); }
Result<FilterExpression> parse_filter_expression(Node) { return not_built(); }

}  // namespace tovrel::builder

// Placeholder definitions until the pattern builder lands.
#include "parser/builder/builder.h"

namespace tovrel::builder {

namespace {
CypherError not_built() { return CypherError::parse("not built"); }
}  // namespace

Result<ast::Pattern> build_pattern(Node) { return not_built(); }
Result<ast::PatternPart> build_pattern_part(Node) { return not_built(); }
Result<ast::PatternElement> build_pattern_element(Node) { return not_built(); }
Result<ast::NodePattern> build_node_pattern(Node) { return not_built(); }
Result<ast::RelationshipPattern> build_relationship_pattern(Node) { return not_built(); }
Result<ast::MapOrParam> build_properties(Node) { return not_built(); }

}  // namespace tovrel::builder

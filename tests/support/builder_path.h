#pragma once
// The grammar and the builders alone, for the builder tests: parser::parse
// tries the direct reader first, and a text the direct reader reads never
// reaches a build_* function. This entry always runs the builders.

#include <string>
#include <string_view>

#include "error.h"
#include "grammar/cypher_parser.h"
#include "parser/builder/builder.h"
#include "parser/direct.h"
#include "syntax/arena.h"
#include "syntax/ast.h"

namespace tovrel::testing {

// The tree the builders make from `text`, or the grammar's or the builders'
// error as a CypherError of the parse kind. The text is copied into the
// current arena first, so the tree outlives the caller's text.
inline Result<ast::CypherQuery> parse_by_builders(std::string_view text) {
  text = ast::current_arena().copy(text);
  auto tree = parser::CypherParser::parse(parser::Rule::cypher, text);
  if (!tree.ok()) return CypherError::parse(tree.error().display());
  if (tree->empty()) return CypherError::parse("the grammar left an empty rule tree");
  return builder::build_query(tree->root());
}

// What parser::parse does, into the current arena: the direct reader, and
// the grammar and the builders where it declines.
inline Result<ast::CypherQuery> parse_by_entry(std::string_view text) {
  text = ast::current_arena().copy(text);
  if (auto direct = parser::parse_direct(text)) return std::move(*direct);
  return parse_by_builders(text);
}

// The entries a builder table runs each row through: the builders alone,
// and the direct reader first as parser::parse tries it, so the direct
// reader, where it reads a row, is held to the same expected tree.
struct ParseEntry {
  const char* name;
  Result<ast::CypherQuery> (*parse)(std::string_view);
};
inline constexpr ParseEntry kParseEntries[] = {
    {"builders", parse_by_builders},
    {"parse", parse_by_entry},
};

}  // namespace tovrel::testing

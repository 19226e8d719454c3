#pragma once
// Parsing into the current arena, for tests that keep parts of a tree after
// the helper that parsed it returns: the text is copied into the arena and
// the tree is built there, both living as long as the arena.

#include <optional>
#include <string_view>

#include "direct_compare.h"
#include "parser/direct.h"
#include "syntax/arena.h"

namespace tovrel::testing {

// The tree parse() would build, or nothing when the text is no query.
inline std::optional<ast::CypherQuery> parse_here(std::string_view text) {
  text = ast::current_arena().copy(text);
  if (auto direct = parser::parse_direct(text)) return direct;
  return parse_by_grammar(text);
}

}  // namespace tovrel::testing

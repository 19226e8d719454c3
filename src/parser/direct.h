#pragma once
// A direct reader for the commonest query forms: it builds the syntax tree
// straight from the text, without a rule tree, for queries made of MATCH,
// OPTIONAL MATCH, UNWIND, CALL (of a procedure or a subquery), WITH, RETURN
// (with ORDER BY, SKIP and LIMIT), CREATE, MERGE, SET, REMOVE, DELETE,
// FOREACH and UNION, over patterns (shortestPath included) and expressions
// made of operators, property lookups, subscripts, slices, literals,
// parameters, variables, function calls, CASE, list and pattern
// comprehensions, quantifiers, REDUCE, and the EXISTS, COUNT and COLLECT
// subqueries; names may stand between backticks, and comments wherever
// blanks may.
//
// It declines (returns nothing) as soon as the text holds anything else or
// anything it is not sure to read exactly as the grammar does: the caller
// then runs the grammar and the builder, which give the answer for every
// text. When it does return a tree, that tree equals the one the grammar and
// the builder make from the same text.

#include <cstddef>
#include <optional>
#include <string_view>

#include "syntax/ast.h"

namespace tovrel::parser {

// Longer texts are left to the grammar.
inline constexpr std::size_t kMaxDirectText = std::size_t{1} << 16;

std::optional<ast::CypherQuery> parse_direct(std::string_view text);

}  // namespace tovrel::parser

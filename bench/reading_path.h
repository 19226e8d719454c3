#pragma once
// The way validate reads a text, for benchmarks that report by it: the
// direct reader takes it, or it falls to the grammar and the builder, or the
// grammar finds a syntax error.

#include <string_view>

#include "grammar/cypher_parser.h"
#include "parser/direct.h"
#include "syntax/arena.h"

namespace tovrel::bench {

enum class Path { direct, grammar, syntax };

inline Path path_of(std::string_view q) {
  {
    ast::ScopedArena arena;  // the direct reader builds into the current arena
    if (parser::parse_direct(q)) return Path::direct;
  }
  return parser::CypherParser::parse(parser::Rule::cypher, q).ok() ? Path::grammar : Path::syntax;
}

}  // namespace tovrel::bench

#pragma once
// The way validate reads a text, for benchmarks that report by it: the
// direct reader takes it, or it falls to the grammar and the builder, or the
// grammar finds a syntax error.

#include <string_view>

#include "grammar/cypher_parser.h"
#include "parser/direct.h"
// Where the syntax tree lives in an arena, the direct reader builds into the
// current one.
#if __has_include("parser/arena.h")
#include "syntax/arena.h"
#define TOVREL_BENCH_TREE_ARENA 1
#endif

namespace tovrel::bench {

enum class Path { direct, grammar, syntax };

inline Path path_of(std::string_view q) {
  {
#ifdef TOVREL_BENCH_TREE_ARENA
    ast::ScopedArena arena;
#endif
    if (parser::parse_direct(q)) return Path::direct;
  }
  return parser::CypherParser::parse(parser::Rule::cypher, q).ok() ? Path::grammar : Path::syntax;
}

}  // namespace tovrel::bench

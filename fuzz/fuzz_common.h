#pragma once
// Shared pieces of the fuzz harnesses.

#include <cstddef>

#include "schema/schema.h"

namespace tovrel::fuzz {

// Longer inputs only slow the search down without reaching new code.
inline constexpr std::size_t kMaxInput = 4096;

// A small but realistic schema: movies, people and their relationships.
inline Schema movie_schema() {
  Schema s;
  s.nodes["Person"] = {"name", "born", "email"};
  s.nodes["Movie"] = {"title", "released", "tagline"};
  s.nodes["Genre"] = {"name"};
  s.nodes["Company"] = {"name", "founded"};
  s.relationships["ACTED_IN"] = {"Person", "Movie", {"roles"}};
  s.relationships["DIRECTED"] = {"Person", "Movie", {}};
  s.relationships["IN_GENRE"] = {"Movie", "Genre", {}};
  s.relationships["KNOWS"] = {"Person", "Person", {"since"}};
  s.relationships["PRODUCED"] = {"Company", "Movie", {"budget"}};
  return s;
}

}  // namespace tovrel::fuzz

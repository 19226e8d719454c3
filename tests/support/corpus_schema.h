#pragma once
// The schema the pool and batch tests validate the query corpora against.

#include "schema/schema.h"

namespace tovrel::corpus {

inline Schema movies_and_users_schema() {
  Schema s;
  s.nodes["Person"] = {"name", "age", "born", "email"};
  s.nodes["Movie"] = {"title", "released", "tagline"};
  s.nodes["Genre"] = {"name"};
  s.nodes["User"] = {"id", "name"};
  s.relationships["ACTED_IN"] = {"Person", "Movie", {"roles"}};
  s.relationships["DIRECTED"] = {"Person", "Movie", {}};
  s.relationships["IN_GENRE"] = {"Movie", "Genre", {}};
  s.relationships["FOLLOWS"] = {"User", "User", {"since"}};
  return s;
}

}  // namespace tovrel::corpus

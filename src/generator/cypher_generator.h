#pragma once
// CypherGenerator: random, schema-conforming Cypher queries of named kinds
// (the table in generator/query_kinds.def).
//
// A generator owns a copy of its schema, the schema's names in sorted order
// and its random state. The same schema content and the same seed give the
// same sequence of queries in every process.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "random.h"
#include "schema/schema.h"

namespace tovrel::generator {

// The query kinds, in the order supported_types lists them.
enum class QueryKind {
#define TOVREL_QUERY_KIND(name, text) name,
#include "query_kinds.def"
#undef TOVREL_QUERY_KIND
};

// The kinds' names, indexed by QueryKind.
inline constexpr auto kQueryKinds = std::to_array<std::string_view>({
#define TOVREL_QUERY_KIND(name, text) text,
#include "query_kinds.def"
#undef TOVREL_QUERY_KIND
});

class CypherGenerator {
 public:
  // Seeded from `seed`, or from operating-system entropy when it is absent;
  // only the latter can fail.
  static Result<CypherGenerator, SeedError> create(Schema schema,
                                                   std::optional<std::uint64_t> seed);
  CypherGenerator(Schema schema, Random rng);

  // One query of the named kind (exact, case-sensitive). An unknown kind is a
  // generator error and draws nothing.
  Result<std::string> generate(std::string_view query_type);

  static std::span<const std::string_view> supported_types() { return kQueryKinds; }

  const Schema& schema() const { return schema_; }
  const Random& rng() const { return rng_; }

 private:
  struct Label {
    std::string written;                  // the label as written in a query
    std::vector<std::string> properties;  // written forms, in sorted name order
  };
  struct RelType {
    std::string written, source, target;  // written forms
  };

  const Label* pick_label();
  const std::string* pick_node_prop(const Label* label);
  // Draws a label and one of its properties, writes "MATCH (n:<label>" and
  // returns the property (none when the label has none).
  const std::string* open_match_with_prop(std::string& out);
  void maybe_limit(std::string& out);
  void write_node_clause(std::string& out, std::string_view keyword);
  void gen_scalar_value(std::string& out);
  void gen_string_value(std::string& out);
  void gen_property_map(std::string& out, const Label* label);
  // "<keyword> (n:<label>", the label falling back to a fixed one.
  static void open_node(std::string& out, std::string_view keyword, const Label* label);
  // "n.<prop>", or "n" when there is no property.
  static void append_node_or_prop(std::string& out, const std::string* prop);
  // "<keyword> (n:<label>) RETURN n" for a label drawn at random.
  void write_lone_node(std::string& out, std::string_view keyword);

  // One query of each kind, appended to `out`.
#define TOVREL_QUERY_KIND(name, text) void write_##name(std::string& out);
#include "query_kinds.def"
#undef TOVREL_QUERY_KIND

  std::vector<Label> labels_;  // sorted by name
  std::vector<RelType> rels_;  // sorted by type
  Schema schema_;
  Random rng_;
};

}  // namespace tovrel::generator

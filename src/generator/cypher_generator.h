#pragma once
// CypherGenerator: random, schema-conforming Cypher queries of 13 named kinds.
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
#include "generator/random.h"
#include "schema.h"

namespace tovrel::generator {

// The query kinds, in the order supported_types lists them.
inline constexpr std::array<std::string_view, 13> kQueryKinds = {
    "match_return",        "match_where_return", "create",    "merge",        "aggregation",
    "match_relationship",  "create_relationship", "match_set", "match_delete", "with_chain",
    "distinct_return",     "order_by",            "unwind"};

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
  void maybe_limit(std::string& out);
  void gen_scalar_value(std::string& out);
  void gen_string_value(std::string& out);
  void gen_property_map(std::string& out, const Label* label);
  static void append_label(std::string& out, const Label* label);

  std::vector<Label> labels_;   // sorted by name
  std::vector<RelType> rels_;   // sorted by type
  Schema schema_;
  Random rng_;
};

}  // namespace tovrel::generator

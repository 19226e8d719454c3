#pragma once
// What a query names without a schema: its labels, relationship types and
// property keys, or its syntax error.

#include <string>
#include <string_view>
#include <vector>

namespace tovrel::analysis {

struct QueryInfo {
  // The syntax error's display text when the query does not parse; then the
  // name lists are empty.
  std::vector<std::string> errors;
  // Each list sorted in byte order, without repeats.
  std::vector<std::string> labels_used;
  std::vector<std::string> rel_types_used;
  std::vector<std::string> properties_used;
  bool is_valid = false;
};

// Parses `query` and collects the names used by the patterns of MATCH,
// CREATE and MERGE, by MATCH's WHERE and the RETURN items, and by the
// patterns and subqueries inside them. Labels and types inside the value of
// an inline node property map do not count (its property keys do); the keys
// of map literals and relationship property maps, the WITH, ORDER BY, SKIP
// and LIMIT expressions, SET, REMOVE, DELETE, FOREACH, UNWIND and procedure
// calls contribute nothing.
QueryInfo query_info(std::string_view query);

// "QueryInfo(is_valid=..., labels=[...], rel_types=[...], properties=[...],
// errors=[...])".
std::string query_info_repr(const QueryInfo& info);

}  // namespace tovrel::analysis

#pragma once
// The table of known Cypher functions with their argument counts.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovrel::validator {

struct KnownFunction {
  std::string_view name;  // lower case
  std::uint8_t min_args;
  std::optional<std::uint8_t> max_args;  // absent: no upper limit
  bool aggregate;
  // Aggregates that expect a numeric argument: a string literal passed to
  // them is reported.
  bool numeric_aggregate;
};

std::span<const KnownFunction> known_functions();

// The entry for a function name as written, compared after lower-casing.
const KnownFunction* find_function(std::string_view name);

}  // namespace tovrel::validator

// The whole validation path on arbitrary text against a fixed schema.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "validator/tovrel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > tovrel::fuzz::kMaxInput) return -1;
  static const tovrel::validator::Tovrel validator(tovrel::fuzz::movie_schema());
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = validator.validate(text);
  // A text that does not parse gets its syntax error and nothing else.
  if (result.parse_failed() && result.diagnostics.size() != 1) __builtin_trap();
  // A corrected query changes the text, and parses.
  if (result.fixed_query) {
    if (*result.fixed_query == text) __builtin_trap();
    if (!validator.validate(*result.fixed_query).syntax_errors().empty()) __builtin_trap();
  }
  return 0;
}

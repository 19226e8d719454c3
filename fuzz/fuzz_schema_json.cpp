// The schema's JSON reader on arbitrary text. What it accepts must survive a
// round trip through the writer unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "schema/schema_forms.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > tovrel::fuzz::kMaxInput) return -1;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto schema = tovrel::schema_from_json(text);
  if (!schema) {
    if (schema.error().empty()) __builtin_trap();  // every failure carries its message
    return 0;
  }
  std::string written = tovrel::schema_to_json(*schema);
  auto again = tovrel::schema_from_json(written);
  if (!again || !(*again == *schema)) __builtin_trap();
  return 0;
}

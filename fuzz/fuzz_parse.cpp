// The parse entry points (the direct reader first, else the grammar and the
// builders) on arbitrary text: every input either builds a tree or fails with
// an error; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_common.h"
#include "parser/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > tovrel::fuzz::kMaxInput) return -1;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto detailed = tovrel::parser::parse_with_detail(text);
  auto plain = tovrel::parser::parse(text);
  // Both entry points must agree on whether the text is a query.
  if (detailed.ok() != plain.ok()) __builtin_trap();
  // Both hold a copy of the text that their trees view.
  if (plain.ok() && plain->text() != text) __builtin_trap();
  return 0;
}

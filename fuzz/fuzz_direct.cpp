// The direct reader against the grammar and the builder on arbitrary text:
// whenever the direct reader returns a tree, the grammar must accept the text
// and the builder must make an equal tree. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "support/direct_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > tovrel::fuzz::kMaxInput) return -1;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const tovrel::testing::DirectComparison c =
      tovrel::testing::compare_direct(text, tovrel::testing::Direct::Either);
  if (!c.holds()) {
    const std::string report = c.describe(text);
    std::fwrite(report.data(), 1, report.size(), stderr);
    __builtin_trap();
  }
  return 0;
}

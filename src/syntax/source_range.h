#pragma once
// Where a piece of the query text stands: byte offsets into the text as the
// parser was given it. Texts are below 4 GiB (the rule tree's offsets are
// 32-bit as well), so two 32-bit offsets cover every place.

#include <cstdint>

namespace tovrel {

struct SourceRange {
  std::uint32_t begin = 0;  // the first byte
  std::uint32_t end = 0;    // one past the last byte; begin <= end
  bool operator==(const SourceRange&) const = default;
};

}  // namespace tovrel

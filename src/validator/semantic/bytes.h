#pragma once
// Byte-level helpers for the short names the checks compare and hash:
// unaligned word loads and an equality test that needs no library call.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tovrel::validator::bytes {

inline std::uint64_t load64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline std::uint32_t load32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Whether the `n` bytes at `a` and at `b` are equal. Up to sixteen bytes are
// compared as two overlapping word loads (or byte by byte below four).
inline bool same(const char* a, const char* b, std::size_t n) {
  if (n > 16) return std::memcmp(a, b, n) == 0;
  if (n >= 8) return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Whether `a` and `b` hold the same bytes.
inline bool equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && same(a.data(), b.data(), a.size());
}

}  // namespace tovrel::validator::bytes

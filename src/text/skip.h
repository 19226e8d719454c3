#pragma once
// The blanks and comments between the tokens of a query, skipped the one way
// every reader of query text skips them. Blanks are space, tab, carriage
// return and line feed (the JSON reader's whitespace too). A line comment runs
// from "//" to and including the next line feed, or to the end of the text; a
// block comment from "/*" to the next "*/". A "/*" that is never closed is no
// comment: the skip stops in front of it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "ascii.h"

namespace tovrel::text {

// The bytes a blank (text/ascii.h) or a comment may begin with.
inline constexpr std::uint64_t kSkipStartBits = kBlankBits | std::uint64_t{1} << '/';
constexpr bool may_start_skip(char c) noexcept { return in_bits(kSkipStartBits, c); }

// The offset of the first byte at or after `i` (at most `n`) that is not a blank.
[[gnu::always_inline]] inline std::size_t skip_blanks(const char* s, std::size_t n,
                                                      std::size_t i) noexcept {
  while (i < n && is_blank(s[i])) ++i;
  return i;
}

// The offset of the first byte at or after `i` (at most `n`) that is neither
// a blank nor inside a comment.
inline std::size_t skip_blanks_and_comments(const char* s, std::size_t n, std::size_t i) noexcept {
  for (;;) {
    i = skip_blanks(s, n, i);
    if (n - i < 2 || s[i] != '/') return i;
    if (s[i + 1] == '/') {
      const void* lf = std::memchr(s + i + 2, '\n', n - i - 2);
      i = lf == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(lf) - s) + 1;
    } else if (s[i + 1] == '*') {
      const std::size_t close = std::string_view(s + i + 2, n - i - 2).find("*/");
      if (close == std::string_view::npos) return i;
      i += 2 + close + 2;
    } else {
      return i;
    }
  }
}

inline std::size_t skip_blanks_and_comments(std::string_view text, std::size_t i) noexcept {
  return skip_blanks_and_comments(text.data(), text.size(), i);
}

// True when a block comment that is never closed begins at `i`: where
// skip_blanks_and_comments() stops in front of "/*", there is one.
constexpr bool opens_comment(const char* s, std::size_t n, std::size_t i) noexcept {
  return n - i >= 2 && s[i] == '/' && s[i + 1] == '*';
}

}  // namespace tovrel::text

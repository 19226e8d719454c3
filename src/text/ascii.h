#pragma once
// ASCII helpers: character classes, letter case, comparison without regard
// to case, trimming of blanks and decimal integer text. Bytes outside ASCII
// are never letters, digits or blanks and keep their value under a case map.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tovrel::text {

// '0' to '9'.
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
// 'a' to 'z' and 'A' to 'Z'.
constexpr bool is_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// A letter, a digit or '_': the bytes of a word.
constexpr bool is_word_byte(char c) noexcept { return is_alpha(c) || is_digit(c) || c == '_'; }
// Whether byte `c` is one of the bytes below 64 whose bits `bits` holds.
constexpr bool in_bits(std::uint64_t bits, char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  return b < 64 && ((bits >> b) & 1) != 0;
}
// Space, tab, carriage return and line feed: the blanks of a query text (and
// the JSON reader's whitespace), as bits of one word.
inline constexpr std::uint64_t kBlankBits = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                            std::uint64_t{1} << '\r' | std::uint64_t{1} << '\n';
constexpr bool is_blank(char c) noexcept { return in_bits(kBlankBits, c); }

constexpr char ascii_upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether every byte of `s` is ASCII (below 0x80).
constexpr bool is_ascii(std::string_view s) noexcept {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether `text` begins with `upper_word` (written in upper case, as
// keywords are) when its bytes are upper-cased.
constexpr bool ascii_upper_starts_with(std::string_view text,
                                       std::string_view upper_word) noexcept {
  if (text.size() < upper_word.size()) return false;
  for (std::size_t i = 0; i < upper_word.size(); ++i)
    if (ascii_upper(text[i]) != upper_word[i]) return false;
  return true;
}

// Whether `text`, upper-cased byte by byte, equals `upper_word`.
constexpr bool ascii_upper_equals(std::string_view text, std::string_view upper_word) noexcept {
  return text.size() == upper_word.size() && ascii_upper_starts_with(text, upper_word);
}

// Whether `a` and `b` are equal when ASCII letters are compared without
// regard to case.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// `s` without its leading and trailing blanks (is_blank).
constexpr std::string_view trim_blanks(std::string_view s) noexcept {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Appends the decimal text of the integer `v` ("-" for a negative value).
template <class Int>
void append_decimal(std::string& out, Int v) {
  static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
  char buf[24];  // the 20 digits of 2^64 and a sign
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The decimal text of the integer `v`.
template <class Int>
std::string decimal(Int v) {
  static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace tovrel::text

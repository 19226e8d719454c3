// Reading the values of number literals and hop bounds.

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "expression_support.h"
#include "text/ascii.h"

namespace tovrel::builder::detail {

namespace {

using text::is_digit;

// The whole text as an unsigned number in `base`; nothing when the text is
// empty, holds anything else or does not fit.
std::optional<std::uint64_t> read_unsigned(std::string_view text, int base) noexcept {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

std::int64_t read_integer_literal(std::string_view text) noexcept {
  // Up to 18 decimal digits always fit; most literals are such.
  if (!text.empty() && text.size() <= 18 && (text[0] != '0' || text.size() == 1)) {
    std::uint64_t v = 0;
    bool digits = true;
    for (char c : text) {
      digits = digits && is_digit(c);
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits) return static_cast<std::int64_t>(v);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o')) {
    base = text[1] == 'x' ? 16 : 8;
    text.remove_prefix(2);
  }
  auto v = read_unsigned(text, base);
  if (!v || *v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
  return static_cast<std::int64_t>(*v);
}

std::optional<std::int64_t> read_decimal(std::string_view text) noexcept {
  for (char c : text)
    if (!is_digit(c)) return std::nullopt;
  auto v = read_unsigned(text, 10);
  if (!v || *v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return static_cast<std::int64_t>(*v);
}

double read_float_literal(std::string_view text) noexcept {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc()) return v;
  if (ec != std::errc::result_out_of_range) return 0.0;
  // Out of range: decide between overflow and underflow from the decimal
  // order of magnitude, the place of the first significant digit plus the
  // exponent (the value is far from 1 either way).
  std::size_t i = 0;
  std::int64_t magnitude = 0;
  bool significant = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (text[i] != '0') significant = true;
    if (significant) ++magnitude;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      if (significant) continue;
      if (text[i] != '0') significant = true;
      else --magnitude;
    }
  }
  if (!significant) return 0.0;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace tovrel::builder::detail

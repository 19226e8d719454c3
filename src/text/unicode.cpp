// UTF-8 coding and the character properties read from the generated tables.
#include "unicode.h"

#include <algorithm>

#include "unicode_tables.h"

namespace tovrel::text {

namespace {

// A continuation byte has the form 10xxxxxx; decode_utf8 falls back to a single byte when a later
// byte of a sequence lacks it.
bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// The ranges are sorted and disjoint, so only the first range whose hi is at least c can hold c.
// For ranges [5,9] and [20,30] with c = 12, that range is [20,30], and 20 > 12 gives false.
bool in_ranges(const tables::CodeRange* ranges, std::size_t n, char32_t c) noexcept {
  const tables::CodeRange* end = ranges + n;
  // First range whose upper bound is not below c.
  const tables::CodeRange* it = std::lower_bound(
      ranges, end, c, [](const tables::CodeRange& r, char32_t v) { return r.hi < v; });
  return it != end && it->lo <= c;
}

// Returns null when c has no entry. Identity mappings are left out of the tables, so null means c
// stays as it is.
const tables::CaseMapping* find_mapping(const tables::CaseMapping* table, std::size_t n,
                                        char32_t c) noexcept {
  const tables::CaseMapping* end = table + n;
  const tables::CaseMapping* it = std::lower_bound(
      table, end, c, [](const tables::CaseMapping& m, char32_t v) { return m.from < v; });
  return it != end && it->from == c ? it : nullptr;
}

// ASCII bytes are shifted inside [lo, hi] with no table lookup. Other characters are decoded and
// looked up.
template <char lo, char hi, int shift>
std::string map_case(std::string_view s, const tables::CaseMapping* table, std::size_t n) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      char ch = static_cast<char>(b);
      out += (ch >= lo && ch <= hi) ? static_cast<char>(ch + shift) : ch;
      ++i;
      continue;
    }
    std::size_t start = i;
    char32_t c = decode_utf8(s, i);
    const tables::CaseMapping* m = find_mapping(table, n, c);
    if (!m) {
      // Unmapped characters keep their original bytes rather than being encoded again.
      out.append(s.substr(start, i - start));  // keep the bytes as they were
      continue;
    }
    // A mapping holds up to three characters, and the first zero ends the used part.
    for (char32_t t : m->to) {
      if (t == 0) break;
      append_utf8(out, t);
    }
  }
  return out;
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& i) noexcept {
  auto b = static_cast<unsigned char>(s[i]);
  // The length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3, and
  // 11110xxx gives 4. A continuation byte or other lead gives 0 and is taken as one byte.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len <= 1 || i + len > s.size()) {
    ++i;
    return b;
  }
  // 0x7F >> len keeps the payload bits of the lead byte. For C3 A9, len is 2, the mask is 0x1F and
  // c is 3, then (3 << 6) | 0x29 gives 0xE9.
  char32_t c = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if (!is_continuation(cb)) {
      ++i;
      return b;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  i += len;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  char buf[4];
  std::size_t n;
  // The thresholds choose 1 to 4 bytes. For example, 0xE9 is below 0x800 and encodes as C3 A9.
  if (c < 0x80) {
    buf[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (c >> 6));
    buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (c >> 12));
    buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = static_cast<char>(0xF0 | (c >> 18));
    buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.append(buf, n);
}

std::string to_lower(std::string_view s) {
  return map_case<'A', 'Z', 'a' - 'A'>(s, tables::lower_mappings, tables::lower_mappings_size);
}

std::string to_upper(std::string_view s) {
  return map_case<'a', 'z', 'A' - 'a'>(s, tables::upper_mappings, tables::upper_mappings_size);
}

bool is_printable(char32_t c) noexcept {
  // Printable ASCII is 0x20 through 0x7E, answered without the table.
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  return !in_ranges(tables::not_printable_ranges, tables::not_printable_ranges_size, c);
}

bool is_grapheme_extend(char32_t c) noexcept {
  if (c < 0x300) return false;
  return in_ranges(tables::grapheme_extend_ranges, tables::grapheme_extend_ranges_size, c);
}

std::string_view unicode_version() noexcept { return tables::unicode_version; }

}  // namespace tovrel::text

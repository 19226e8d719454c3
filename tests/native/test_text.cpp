// The ASCII and Unicode helpers and the escaped renderings.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "text/escape.h"
#include "text/unicode.h"

using namespace tovrel::text;

namespace {
std::string debug(std::string_view s) {
  std::string out;
  append_debug_quoted(out, s);
  return out;
}
std::string json(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}
}  // namespace

TEST(Unicode, DecodeAndEncodeRoundTrip) {
  for (char32_t c : {U'\0', U'A', U'\u00E9', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, c);
    std::size_t i = 0;
    EXPECT_EQ(decode_utf8(s, i), c);
    EXPECT_EQ(i, s.size());
  }
}

TEST(Unicode, MalformedBytesDecodeOneByteAtATime) {
  struct Case { std::string_view in; char32_t first; std::size_t advance; };
  const Case cases[] = {
      {"\xC3", 0xC3, 1},           // truncated two-byte sequence
      {"\xE2\x82", 0xE2, 1},       // truncated three-byte sequence
      {"\xC3" "A", 0xC3, 1},       // lead byte followed by a non-continuation
      {"\x80", 0x80, 1},           // stray continuation byte
      {"\xFF", 0xFF, 1},
  };
  for (const auto& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(decode_utf8(c.in, i), c.first) << c.in;
    EXPECT_EQ(i, c.advance);
  }
}

TEST(Unicode, FullCaseMappings) {
  struct Case { std::string_view in, lower, upper; };
  const Case cases[] = {
      {"Person_42", "person_42", "PERSON_42"},
      {"Straße", "straße", "STRASSE"},                 // sharp s upper-cases to two letters
      {"\u0130", "i\u0307", "\u0130"},                 // dotted capital I lower-cases to two
      {"\u0390", "\u0390", "\u0399\u0308\u0301"},      // one letter upper-cases to three
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ", "ΣΊΣΥΦΟΣ"},               // no final-sigma context rule
      {"Ǆ", "ǆ", "Ǆ"},
      {"ﬁ", "ﬁ", "FI"},
      {"\U00010400", "\U00010428", "\U00010400"},      // Deseret, outside the BMP
      {"日本", "日本", "日本"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
  }
}

TEST(Unicode, CaseMappingKeepsMalformedBytes) {
  EXPECT_EQ(to_lower("A\xFF" "B"), "a\xFF" "b");
  EXPECT_EQ(to_upper("\xC3"), "\xC3");
}

TEST(Unicode, CharacterProperties) {
  struct Case { char32_t c; bool printable, extend; };
  const Case cases[] = {
      {U' ', true, false},        {U'~', true, false},       {0x7F, false, false},
      {0x1F, false, false},       {0x85, false, false},      {0xA0, false, false},  // Zs
      {0xAD, false, false},       // soft hyphen, Cf
      {0xE9, true, false},        {0x300, true, true},       {0x345, true, true},
      {0x200B, false, false},     {0x200C, false, true},     // Cf with Grapheme_Extend
      {0x2028, false, false},     {0x3000, false, false},    {0xE000, false, false},
      {0xD800, false, false},     {0xFE0F, true, true},      {0x1F600, true, false},
      {0x378, false, false},      // unassigned
      {0x10FFFF, false, false},   {0xE0100, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_printable(c.c), c.printable) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(is_grapheme_extend(c.c), c.extend) << std::hex << static_cast<unsigned>(c.c);
  }
  EXPECT_FALSE(unicode_version().empty());
}

TEST(Escape, DebugQuoted) {
  struct Case { std::string_view in, out; };
  const Case cases[] = {
      {"", R"("")"},
      {"Person", R"("Person")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"it's", R"("it's")"},
      {"\t\r\n", R"("\t\r\n")"},
      {std::string_view("\0", 1), R"("\0")"},
      {"\x01\x1F\x7F", R"("\u{1}\u{1f}\u{7f}")"},
      {"Café 日本", R"("Café 日本")"},
      {"e\u0301", R"("e\u{301}")"},                  // a combining mark is escaped
      {"\u00A0\u200B\u2028", R"("\u{a0}\u{200b}\u{2028}")"},
      {"\U0001F600", "\"\U0001F600\""},
      {"\U000E0001", R"("\u{e0001}")"},
      {"\xC3", "\"\u00C3\""},                         // a stray byte shows as its code point
  };
  for (const auto& c : cases) EXPECT_EQ(debug(c.in), c.out) << c.in;
}

TEST(Escape, DebugList) {
  std::string out;
  append_debug_list(out, std::vector<std::string_view>{});
  EXPECT_EQ(out, "[]");
  out.clear();
  append_debug_list(out, std::vector<std::string>{"Movie", "Per\"son"});
  EXPECT_EQ(out, R"(["Movie", "Per\"son"])");
}

TEST(Escape, JsonString) {
  struct Case { std::string_view in, out; };
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\0\x01\x1F", 3), R"("\u0000\u0001\u001f")"},
      {"\x7F" "é/", "\"\x7F" "é/\""},               // DEL, non-ASCII and slash stay raw
      {"ab\ncd", R"("ab\ncd")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json(c.in), c.out) << c.in;
}

TEST(Ascii, ClassesAndCaseLeaveOtherBytesAlone) {
  // Every byte value: only the ASCII letters change case, and only ASCII
  // bytes fall in a class.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    EXPECT_EQ(ascii_upper(c), lower ? static_cast<char>(b - 32) : c) << b;
    EXPECT_EQ(ascii_lower(c), upper ? static_cast<char>(b + 32) : c) << b;
    EXPECT_EQ(is_alpha(c), upper || lower) << b;
    EXPECT_EQ(is_digit(c), b >= '0' && b <= '9') << b;
    EXPECT_EQ(is_blank(c), b == ' ' || b == '\t' || b == '\r' || b == '\n') << b;
  }
  EXPECT_TRUE(is_ascii("MATCH (n) \x7f"));
  EXPECT_FALSE(is_ascii("caf\xc3\xa9"));
  EXPECT_TRUE(is_ascii(""));
}

TEST(Ascii, ComparisonsWithoutRegardToCase) {
  struct Row {
    std::string_view text, word;
    bool upper_equals, starts_with, iequals;
  };
  const Row rows[] = {
      {"match", "MATCH", true, true, true},
      {"MaTcH", "MATCH", true, true, true},
      {"matches", "MATCH", false, true, false},
      {"matc", "MATCH", false, false, false},
      {"", "", true, true, true},
      {"x", "", false, true, false},
      {"m@tch", "M`TCH", false, false, false},  // '@' and '`' are one bit apart
      {"caf\xc3\xa9", "CAF\xc3\xa9", true, true, true},
      {"caf\xc3\xa9", "CAF\xc3\x89", false, false, false},  // no Unicode folding
      {"Count", "count", false, false, true},  // the word must be upper case
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ascii_upper_equals(r.text, r.word), r.upper_equals) << r.text << " " << r.word;
    EXPECT_EQ(ascii_upper_starts_with(r.text, r.word), r.starts_with) << r.text << " " << r.word;
    EXPECT_EQ(ascii_iequals(r.text, r.word), r.iequals) << r.text << " " << r.word;
  }
}

TEST(Ascii, TrimRemovesOnlyBlanks) {
  EXPECT_EQ(trim_blanks(" \t\r\n 12 34\n"), "12 34");
  EXPECT_EQ(trim_blanks("\v12\f"), "\v12\f");
  EXPECT_EQ(trim_blanks(" \n "), "");
  EXPECT_EQ(trim_blanks("x"), "x");
}

TEST(Ascii, DecimalTextAtTheBoundsOfEachWidth) {
  EXPECT_EQ(decimal(0), "0");
  EXPECT_EQ(decimal(-7), "-7");
  EXPECT_EQ(decimal(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(decimal(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(decimal(std::numeric_limits<std::uint32_t>::max()), "4294967295");
  std::string out = "n=";
  append_decimal(out, std::size_t{42});
  EXPECT_EQ(out, "n=42");
}

// The builders' helpers: number literals, their bounds and the keyword scan.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "parser/builder/expression_support.h"

namespace {

using namespace tovrel::builder::detail;

// Integers past the int64 maximum read as 0 in every base rather than wrapping or clamping. For
// example, 9223372036854775807 is the maximum and one more gives 0. In octal, twenty-one sevens
// are 63 set bits, the maximum, while 1 followed by twenty-one zeros is 2^63 and gives 0.
TEST(BuilderNumbers, IntegerLiterals) {
  struct Case { const char* text; std::int64_t value; };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"0x1F", 31},
      {"0x1f", 31},
      {"0xFFFFFFFF", 4294967295},
      {"0o17", 15},
      {"999999999999999999", 999999999999999999},
      {"1000000000000000000", 1000000000000000000},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", 0},
      {"18446744073709551616", 0},
      {"99999999999999999999", 0},
      {"0x7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
      {"0x8000000000000000", 0},
      {"0o777777777777777777777", std::numeric_limits<std::int64_t>::max()},
      {"0o1000000000000000000000", 0},
      // Shapes the grammar never gives still come out as a number, not a crash.
      {"", 0},
      {"0x", 0},
      {"0o", 0},
      {"12ab", 0},
      {"-5", 0},
  };
  // Each case goes through read_integer_literal and prints its text on a mismatch.
  for (const Case& c : cases) EXPECT_EQ(read_integer_literal(c.text), c.value) << c.text;
}

// Exponents out of range saturate: too large gives infinity and too small gives 0.0. The
// mantissa's scale counts too, so 0.001e309 is 1.0e306 rather than infinity, and a zero mantissa
// stays 0.0 even with e999.
TEST(BuilderNumbers, FloatLiterals) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { const char* text; double value; };
  const Case cases[] = {
      {"1.5", 1.5},
      {"1.5e3", 1500.0},
      {"1.5E-3", 0.0015},
      {"1.5e+2", 150.0},
      {"0.1", 0.1},
      {"1.0e308", 1.0e308},
      {"1.0e999", inf},
      {"123.0e400", inf},
      {"0.001e309", 1.0e306},
      {"1.0e-999", 0.0},
      {"0.00123e-400", 0.0},
      {"1.0e99999999999999999999", inf},
      {"0.0e999", 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(read_float_literal(c.text), c.value) << c.text;
  // A value with a long integer part and a negative exponent can still overflow.
  std::string big = "1" + std::string(400, '0') + ".0e-10";
  // 1 followed by 400 zeros is 1e400; times 1e-10 that is 1e390, still past the double maximum of
  // about 1.8e308.
  EXPECT_EQ(read_float_literal(big), inf);
  std::string tiny = "0." + std::string(400, '0') + "1e10";
  // 0. followed by 400 zeros and then 1 is 1e-401; times 1e10 that is 1e-391, below the smallest
  // subnormal double of about 4.9e-324.
  EXPECT_EQ(read_float_literal(tiny), 0.0);
}

// read_decimal takes only plain decimal digits inside int64, and leading zeros are allowed. Empty
// text, one past the maximum, a prefix, inner space, a sign or a trailing comment all give an
// empty optional.
TEST(BuilderNumbers, DecimalBounds) {
  EXPECT_EQ(read_decimal("3"), 3);
  EXPECT_EQ(read_decimal("0012"), 12);
  EXPECT_EQ(read_decimal("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  for (const char* bad : {"", "9223372036854775808", "0x2", "1 2", "+1", "-1", "1/*c*/"})
    EXPECT_FALSE(read_decimal(bad).has_value()) << bad;
}

// Matching is case-insensitive because the text is upper-cased before comparison. upper_equals
// needs the whole text to match, upper_starts_with only a prefix, and upper_contains a match
// anywhere.
TEST(BuilderScan, CaseTests) {
  EXPECT_TRUE(upper_equals("tRuE", "TRUE"));
  EXPECT_FALSE(upper_equals("truex", "TRUE"));
  EXPECT_TRUE(upper_starts_with("starts  with", "STARTS"));
  EXPECT_FALSE(upper_starts_with("star", "STARTS"));
  EXPECT_TRUE(upper_contains("is not null", "NOT"));
  EXPECT_FALSE(upper_contains("is null", "NOT"));
  // Non-ASCII text is upper-cased in full: the dotless i upper-cases to I.
  EXPECT_TRUE(upper_equals("\xC4\xB1n", "IN"));
  EXPECT_TRUE(upper_starts_with("\xC4\xB1n", "IN"));
  EXPECT_FALSE(upper_equals("\xC3\xA9", "E"));
}

}  // namespace

// The JSON reader: messages, the nesting bound, long inputs and round trips.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "schema/schema_forms.h"
#include "text/json.h"

using tovrel::Schema;
using tovrel::text::JsonReader;

namespace {
// The message for a value of the wrong type where a map is expected.
std::string shown_as_map(std::string_view value) {
  // Wraps the value as the value of "nodes", where the schema reader expects a map, so it is
  // refused and the message names the value's type; the 9-byte prefix shifts every reported column
  // by 9.
  std::string text = "{\"nodes\":" + std::string(value) + "}";
  auto read = tovrel::schema_from_json(text);
  EXPECT_FALSE(read.ok());
  // An unexpected success yields an empty string, so the caller's comparison fails instead of
  // reading the error of a successful result.
  return read.ok() ? std::string() : read.error();
}
}  // namespace

TEST(JsonReader, NumbersInMessages) {
  struct Case { std::string_view in, shown; };
  const Case cases[] = {
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"-9223372036854775809", "floating point `-9.223372036854776e18`"},
      {"18446744073709551616", "floating point `1.8446744073709552e19`"},
      {"-0", "floating point `-0.0`"},
      {"1.0", "floating point `1.0`"},
      {"1e2", "floating point `100.0`"},
      {"1e16", "floating point `1e16`"},
      {"1e15", "floating point `1000000000000000.0`"},
      {"0.1", "floating point `0.1`"},
      {"0.0001", "floating point `0.0001`"},
      {"0.00001", "floating point `0.00001`"},
      {"0.000001", "floating point `1e-6`"},
      {"1.5e-7", "floating point `1.5e-7`"},
      {"123.456", "floating point `123.456`"},
      {"1e-400", "floating point `0.0`"},
      {"-1e-400", "floating point `-0.0`"},
      {"0e99999999999", "floating point `0.0`"},
      {"1e-99999999999", "floating point `0.0`"},
  };
  for (const auto& c : cases) {
    std::string err = shown_as_map(c.in);
    std::string expected = "invalid type: " + std::string(c.shown) + ", expected a map";
    // Only the prefix is compared, because the message goes on past "expected a map".
    EXPECT_EQ(err.substr(0, expected.size()), expected) << c.in;
  }
  // Exponents too large for a double stop with a positioned range error, while underflow such as
  // 1e-400 is read as zero and reported by type; 1e309 ends at column 9 + 5 = 14.
  EXPECT_EQ(shown_as_map("1e99999999999"), "number out of range at line 1 column 21");
  EXPECT_EQ(shown_as_map("1e309"), "number out of range at line 1 column 14");
}

TEST(JsonReader, NestingBoundIsExact) {
  // The schema object itself is one level; a skipped member may nest up to
  // the bound.
  auto with_member = [](int depth) {
    // Opening then closing `depth` brackets inside an object member, so the deepest point is depth
    // + 1 levels counting the object.
    return "{\"x\":" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') +
           ",\"nodes\":{},\"relationships\":{}}";
  };
  auto within = tovrel::schema_from_json(with_member(JsonReader::kMaxDepth - 2));
  EXPECT_TRUE(within.ok()) << within.error();
  // One level more is refused at the last opening bracket: "{\"x\":" takes 5 columns, so the k-th
  // '[' sits at column 5 + k, here k = kMaxDepth - 1.
  auto beyond = tovrel::schema_from_json(with_member(JsonReader::kMaxDepth - 1));
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.error(), "recursion limit exceeded at line 1 column " +
                                std::to_string(5 + JsonReader::kMaxDepth - 1));
}

TEST(JsonReader, SkipsHugeInputsWithoutRecursion) {
  // Two million unclosed brackets: skipping the unknown member must stop at the bound without
  // recursing through them.
  std::string deep = "{\"x\":" + std::string(2'000'000, '[');
  auto read = tovrel::schema_from_json(deep);
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonReader, WriterOutputReadsBack) {
  Schema s;
  // A quote, backslash, control byte, newline and two-byte UTF-8 sequence force the writer to
  // escape; the relationship holds an empty string and an empty list.
  s.nodes["P\"e\\r\x01son"] = {"n\nm", "\xC3\xA9"};
  s.relationships["R"] = {"A", "", {}};
  std::string text = tovrel::schema_to_json(s);
  auto back = tovrel::schema_from_json(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, s);
}

// The texts of a syntax error: the message and the six-line rendering.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "cypher_parser.h"
#include "peg/engine.h"

namespace tovrel::parser {

namespace {

constexpr std::string_view kUnexpected = "unexpected ", kExpected = "expected ",
                           kBetween = "; ", kUnknown = "unknown parsing error";

// Two names read "a or b"; three or more read "a, b, or c".
std::string_view separator(std::size_t i, std::size_t n) {
  return n == 2 ? " or " : (i + 1 == n ? ", or " : ", ");
}

// Mirrors append_names byte for byte, so message() reserves its exact length.
std::size_t names_size(const std::vector<Rule>& rules) {
  const std::size_t n = rules.size();
  std::size_t size = 0;
  for (std::size_t i = 0; i < n; ++i)
    size += rule_name(rules[i]).size() + (i > 0 ? separator(i, n).size() : 0);
  return size;
}

void append_names(std::string& out, const std::vector<Rule>& rules) {
  const std::size_t n = rules.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += separator(i, n);
    out += rule_name(rules[i]);
  }
}

// The length of GrammarError::message() of `e`, without making it.
std::size_t message_size(const GrammarError& e) {
  // Must follow append_message case by case; a change to one needs the same change to the other.
  if (!e.limit_message.empty()) return e.limit_message.size();
  std::size_t size = 0;
  if (!e.unexpected.empty()) {
    size += kUnexpected.size() + names_size(e.unexpected);
    if (!e.expected.empty()) size += kBetween.size();
  }
  if (!e.expected.empty()) size += kExpected.size() + names_size(e.expected);
  return size == 0 ? kUnknown.size() : size;
}

// Appends GrammarError::message() of `e` to `out`.
void append_message(std::string& out, const GrammarError& e) {
  // A limit message replaces the rule lists entirely.
  if (!e.limit_message.empty()) {
    out += e.limit_message;
    return;
  }
  // The count starts from the current size because display() appends to a rendering that already
  // holds text. An unchanged size means both lists were empty.
  const std::size_t before = out.size();
  if (!e.unexpected.empty()) {
    out += kUnexpected;
    append_names(out, e.unexpected);
    if (!e.expected.empty()) out += kBetween;
  }
  if (!e.expected.empty()) {
    out += kExpected;
    append_names(out, e.expected);
  }
  if (out.size() == before) out += kUnknown;
}

}  // namespace

std::string GrammarError::message() const {
  std::string out;
  out.reserve(message_size(*this));
  append_message(out, *this);
  return out;
}

std::string GrammarError::display() const {
  // Sixteen bytes hold the at most ten digits of any 32-bit number.
  char line_digits[16], column_digits[16];
  const std::string_view l(line_digits,
                           static_cast<std::size_t>(std::to_chars(line_digits, line_digits + 16, line).ptr -
                                                    line_digits));
  const std::string_view col(
      column_digits, static_cast<std::size_t>(
                         std::to_chars(column_digits, column_digits + 16, column).ptr - column_digits));

  // The underline: one byte for each character of the shown line before the
  // column, a tab under a tab and a space under anything else.
  const char* s = line_text.data();
  const auto n = static_cast<std::uint32_t>(line_text.size());
  std::uint32_t i = 0, marks = 0;
  // Counts the characters before the column, stopping at the line's end if the column lies beyond
  // it. Eight bytes without a high bit are eight ASCII characters. Example: column 5 on MATCH ends
  // with marks 4 and i 4.
  while (marks + 1 < column && i < n) {
    std::uint64_t eight;
    if (column - 1 - marks >= 8 && n - i >= 8 &&
        (std::memcpy(&eight, s + i, 8), (eight & 0x8080808080808080u) == 0)) {
      marks += 8, i += 8;  // eight ASCII characters
    } else {
      ++marks;
      i += peg::char_length(s, i, n);
    }
  }
  // Only tabs before the caret matter, since only those bytes are underlined.
  const bool tabs = std::memchr(s, '\t', i) != nullptr;

  // --> line:column / | / line | text / | underline / | / = message
  const std::size_t pad = l.size();
  // The lengths of the six rows, appended below in the same order. pad is the digit count of the
  // line number, so the gutter lines up, as in "  --> 12:5" over "12 | ...".
  const std::size_t size = (pad + 4 + l.size() + 1 + col.size() + 1) + (pad + 3) +
                           (l.size() + 3 + line_text.size() + 1) + (pad + 3 + marks + 4 + 1) +
                           (pad + 3) + (pad + 3 + message_size(*this));
  std::string out;
  out.reserve(size);
  out.append(pad, ' ').append("--> ").append(l).append(":").append(col).append("\n");
  out.append(pad, ' ').append(" |\n");
  out.append(l).append(" | ").append(line_text).append("\n");
  out.append(pad, ' ').append(" | ");
  if (!tabs) {
    out.append(marks, ' ');
  } else {
    // Writes one byte per character over the same i bytes, so the count equals marks and the
    // reserved size still holds.
    for (std::uint32_t k = 0; k < i; k += peg::char_length(s, k, n)) out += s[k] == '\t' ? '\t' : ' ';
  }
  out.append("^---\n");
  out.append(pad, ' ').append(" |\n");
  out.append(pad, ' ').append(" = ");
  append_message(out, *this);
  return out;
}

}  // namespace tovrel::parser

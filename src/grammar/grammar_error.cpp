// The texts of a syntax error: the message and the six-line rendering.
#include <algorithm>
#include <string>
#include <string_view>

#include "cypher_parser.h"
#include "peg/engine.h"

namespace tovrel::parser {

namespace {

void append_names(std::string& out, const std::vector<Rule>& rules) {
  const std::size_t n = rules.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += n == 2 ? " or " : (i + 1 == n ? ", or " : ", ");
    out += rule_name(rules[i]);
  }
}

}  // namespace

std::string GrammarError::message() const {
  if (!limit_message.empty()) return limit_message;
  std::string out;
  if (!unexpected.empty()) {
    out += "unexpected ";
    append_names(out, unexpected);
    if (!expected.empty()) out += "; ";
  }
  if (!expected.empty()) {
    out += "expected ";
    append_names(out, expected);
  }
  if (out.empty()) out = "unknown parsing error";
  return out;
}

std::string GrammarError::display() const {
  const std::string l = std::to_string(line);
  const std::string pad(l.size(), ' ');
  std::string underline;
  underline.reserve(std::min<std::size_t>(column, line_text.size() + 1) + 3);
  const char* s = line_text.data();
  const auto n = static_cast<std::uint32_t>(line_text.size());
  std::uint32_t i = 0;
  for (std::uint32_t c = 1; c < column && i < n; ++c) {
    underline += s[i] == '\t' ? '\t' : ' ';
    i += peg::char_length(s, i, n);
  }
  underline += "^---";

  const std::string col = std::to_string(column);
  const std::string msg = message();
  // --> line:column / | / line | text / | underline / | / = message
  const std::string_view pieces[] = {pad,       "--> ", l,     ":",       col,  "\n",  pad,
                                     " |\n",    l,      " | ", line_text, "\n", pad,   " | ",
                                     underline, "\n",   pad,   " |\n",    pad,  " = ", msg};
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out += p;
  return out;
}

}  // namespace tovrel::parser

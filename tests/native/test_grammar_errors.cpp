// Syntax errors: position, shown line, message and the six-line rendering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "peg/engine.h"
#include "support/corpus_reader.h"
#include "support/grammar_util.h"

namespace tovrel::parser {
namespace {

using testing::parse_cypher;

struct ErrorCase {
  const char* query;
  std::uint32_t line, column;
  const char* message;
};

TEST(GrammarErrors, PositionsAndMessages) {
  const ErrorCase cases[] = {
      {"", 1, 1, "expected statement"},
      {"// hello", 1, 9, "expected statement"},
      {"\n\n\n\n\n\n\n\n\n", 10, 1, "expected statement"},
      {"\t", 1, 2, "expected statement"},
      {"/* never closed", 1, 1, "expected statement"},
      // Not skipped as a comment: the slash divides and the star is no operand.
      {"RETURN 1 /* never closed", 1, 11, "expected atom"},
      {"\r\n\r\n", 3, 1, "expected statement"},
      {"\r\r", 1, 3, "expected statement"},
      {"/* \xC3\xA9 */ \xC3\xA9", 1, 9, "expected statement"},
      {"MATCH (n RETURN n", 1, 10, "expected node_labels or properties"},
      {"MATCH (match) RETURN 1", 1, 8, "expected node_labels, properties, or variable"},
      {"RETURN a b", 1, 10,
       "expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, "
       "comparison_op, or postfix_op"},
      {"RETURN x IS", 1, 10,
       "expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, "
       "comparison_op, or postfix_op"},
      {"MATCH (n) WHERE RETURN n", 1, 17, "expected not_expr"},
      {"RETURN 1 +", 1, 11, "expected atom"},
      {"RETURN NOT", 1, 11, "expected not_kw or atom"},
      {"RETURN CASE WHEN (x > 1) THEN 'a' END", 1, 26,
       "expected or_kw, xor_kw, and_kw, comparison_op, or postfix_op"},
      {"RETURN 1;;", 1, 10, "expected EOI"},
      {"RETURN 1; RETURN 2", 1, 11, "expected EOI"},
      {"MATCH (n)\nRETURN n,\n", 3, 1, "expected not_expr"},
      {"MATCH (n)\r\nWHERE n.x = 1\r\nRETRUN n", 3, 1,
       "expected EOI, union_clause, reading_clause, updating_clause, with_clause, return_clause, or_kw, "
       "xor_kw, and_kw, comparison_op, or postfix_op"},
      {"RETURN '\xE6\x97\xA5\xE6\x9C\xAC' x", 1, 13,
       "expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, xor_kw, and_kw, "
       "comparison_op, or postfix_op"},
  };
  for (const ErrorCase& c : cases) {
    auto r = parse_cypher(c.query);
    ASSERT_FALSE(r.ok()) << c.query;
    const GrammarError& e = r.error();
    EXPECT_EQ(e.line, c.line) << c.query;
    EXPECT_EQ(e.column, c.column) << c.query;
    EXPECT_EQ(e.message(), c.message) << c.query;
    EXPECT_TRUE(e.limit_message.empty());
  }
}

TEST(GrammarErrors, OffsetsAreBytesColumnsAreCharacters) {
  auto r = parse_cypher("/* \xC3\xA9 */ \xC3\xA9");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().offset, 9u);
  EXPECT_EQ(r.error().column, 9u);
}

struct Rendering {
  const char* query;
  const char* display;
};

TEST(GrammarErrors, SixLineRenderings) {
  const Rendering cases[] = {
      {"", " --> 1:1\n  |\n1 | \n  | ^---\n  |\n  = expected statement"},
      {"// hello", " --> 1:9\n  |\n1 | // hello\n  |         ^---\n  |\n  = expected statement"},
      {"\n\n\n\n\n\n\n\n\n", "  --> 10:1\n   |\n10 | \n   | ^---\n   |\n   = expected statement"},
      {"\t", " --> 1:2\n  |\n1 | \t\n  | \t^---\n  |\n  = expected statement"},
      // When the error is not at a line break, line breaks are dropped from the shown line.
      {"RETURN 1 2\r\n", " --> 1:10\n  |\n1 | RETURN 1 2\n  |          ^---\n  |\n"
                         "  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, "
                         "xor_kw, and_kw, comparison_op, or postfix_op"},
      {"RETURN\t1\t2", " --> 1:10\n  |\n1 | RETURN\t1\t2\n  |       \t \t^---\n  |\n"
                       "  = expected EOI, union_clause, order_clause, skip_clause, limit_clause, or_kw, "
                       "xor_kw, and_kw, comparison_op, or postfix_op"},
      {"MATCH (n)\nRETURN n,\n", " --> 3:1\n  |\n3 | \n  | ^---\n  |\n  = expected not_expr"},
  };
  for (const Rendering& c : cases) {
    auto r = parse_cypher(c.query);
    ASSERT_FALSE(r.ok()) << c.query;
    EXPECT_EQ(r.error().display(), c.display) << c.query;
  }
}

TEST(GrammarErrors, LineBreakAtTheErrorIsShownAsMarks) {
  // The skip never stops at a line break, so only a start rule other than
  // cypher can fail right at one.
  auto r = CypherParser::parse(Rule::variable, "\r\nx");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(),
            " --> 1:1\n  |\n1 | \xE2\x90\x8D\xE2\x90\x8A\n  | ^---\n  |\n  = expected variable");
  r = CypherParser::parse(Rule::variable, "\nx\r\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().line_text, "\xE2\x90\x8A");
}

TEST(GrammarErrors, MessageForms) {
  GrammarError e;
  EXPECT_EQ(e.message(), "unknown parsing error");
  e.unexpected = {Rule::keyword};
  EXPECT_EQ(e.message(), "unexpected keyword");
  e.expected = {Rule::EOI, Rule::atom};
  EXPECT_EQ(e.message(), "unexpected keyword; expected EOI or atom");
  e.unexpected = {Rule::variable, Rule::identifier};
  e.expected = {Rule::EOI, Rule::cypher, Rule::atom};
  EXPECT_EQ(e.message(), "unexpected variable or identifier; expected EOI, cypher, or atom");
  e.limit_message = "query too complex to parse";
  EXPECT_EQ(e.message(), "query too complex to parse");
}

TEST(GrammarErrors, ShownLineIsTheLineOfTheError) {
  auto r = parse_cypher("MATCH (n)\nWHERE n.x = 1 RETURN n n\nLIMIT 1");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().line, 2u);
  EXPECT_EQ(r.error().column, 24u);
  EXPECT_EQ(r.error().line_text, "WHERE n.x = 1 RETURN n n");
  EXPECT_EQ(r.error().offset, 33u);
}

TEST(GrammarErrors, BuiltFromTextAndLists) {
  struct Built {
    const char* text;
    std::uint32_t offset, line, column;
    const char* line_text;
  };
  const Built cases[] = {
      // Runs of ASCII longer than eight bytes around characters of two to four bytes.
      {"RETURN 'abcdefgh\xC3\xA9ijklmnop\xF0\x9F\x98\x80qrstuvwxyz' x", 41, 1, 38,
       "RETURN 'abcdefgh\xC3\xA9ijklmnop\xF0\x9F\x98\x80qrstuvwxyz' x"},
      // A byte that starts no well-formed character counts as one.
      {"abcdefgh\xFF\x80\xC3ijklmnop", 19, 1, 20, "abcdefgh\xFF\x80\xC3ijklmnop"},
      // A sequence cut short by the error offset counts byte by byte.
      {"abcdefghij\xE6\x97\xA5", 12, 1, 13, "abcdefghij\xE6\x97\xA5"},
      // A carriage return alone breaks no line and is dropped from the shown line.
      {"MATCH (n)\rWHERE x\r\nRETURN n\n", 12, 1, 13, "MATCH (n)WHERE x"},
      {"a\nbcdefghijkl\r\nmnopq\r\n", 16, 3, 2, "mnopq"},
      // At a line break every break of the line is marked.
      {"ab\rcd\r\n", 6, 1, 7, "ab\xE2\x90\x8D" "cd\xE2\x90\x8D\xE2\x90\x8A"},
      {"ab\ncd", 99, 2, 3, "cd"},
  };
  for (const Built& c : cases) {
    const GrammarError e = make_grammar_error(c.text, c.offset, {}, {}, {});
    EXPECT_EQ(e.offset, std::min<std::uint32_t>(c.offset, std::strlen(c.text))) << c.text;
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_EQ(e.column, c.column) << c.text;
    EXPECT_EQ(e.line_text, c.line_text) << c.text;
  }
  const GrammarError e = make_grammar_error(
      "x", 0, {Rule::atom, Rule::EOI, Rule::keyword, Rule::atom, Rule::EOI, Rule::cypher},
      {Rule::variable, Rule::variable}, {});
  EXPECT_EQ(e.expected, (std::vector<Rule>{Rule::EOI, Rule::cypher, Rule::atom, Rule::keyword}));
  EXPECT_EQ(e.unexpected, (std::vector<Rule>{Rule::variable}));
}


// The rendering written out plainly, one character at a time: display()
// builds the same text in one piece.
std::string plain_rendering(const GrammarError& e) {
  const std::string l = std::to_string(e.line), pad(l.size(), ' ');
  std::string underline;
  const auto n = static_cast<std::uint32_t>(e.line_text.size());
  std::uint32_t i = 0;
  for (std::uint32_t c = 1; c < e.column && i < n; ++c) {
    underline += e.line_text[i] == '\t' ? '\t' : ' ';
    i += peg::char_length(e.line_text.data(), i, n);
  }
  return pad + "--> " + l + ":" + std::to_string(e.column) + "\n" + pad + " |\n" + l + " | " +
         e.line_text + "\n" + pad + " | " + underline + "^---\n" + pad + " |\n" + pad + " = " +
         e.message();
}

TEST(GrammarErrors, RenderingIsThePlainRendering) {
  struct Built {
    const char* text;
    std::uint32_t offset;
    std::vector<Rule> expected, unexpected;
    const char* limit;
  };
  const std::string long_line = "RETURN " + std::string(300, 'a') + "\t" + std::string(20, 'b');
  const std::string many_lines = std::string(12345, '\n') + "x y";
  const Built cases[] = {
      {"", 0, {}, {}, ""},
      {"RETURN 1 2", 9, {Rule::EOI}, {}, ""},
      {"RETURN 1 2", 9, {Rule::EOI, Rule::atom}, {Rule::keyword}, ""},
      {"RETURN 1 2", 9, {}, {Rule::keyword, Rule::variable, Rule::atom}, ""},
      {"RETURN 1 2", 9, {Rule::EOI}, {}, "query too complex to parse"},
      // Tabs before, at and after the column, alone and among runs of ASCII.
      {"\t", 1, {Rule::statement}, {}, ""},
      {"RETURN\t1\t2", 9, {Rule::EOI}, {}, ""},
      {"\t\t\t\t\t\t\t\t\t\tx", 10, {Rule::EOI}, {}, ""},
      {"abcdefgh\tijklmnopq\tr", 19, {Rule::EOI}, {}, ""},
      {"abc\tdefgh", 2, {Rule::EOI}, {}, ""},
      {long_line.c_str(), 320, {Rule::EOI}, {}, ""},
      // Characters of two to four bytes, a byte that starts none, a sequence cut short.
      {"RETURN 'abcdefgh\xC3\xA9ijklmnop\xF0\x9F\x98\x80qrstuvwxyz' x", 41, {Rule::EOI}, {}, ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC\t\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5 x", 23,
       {Rule::EOI}, {}, ""},
      {"abcdefgh\xFF\x80\xC3ijklmnop", 19, {Rule::EOI}, {}, ""},
      {"abcdefghij\xE6\x97\xA5", 12, {Rule::EOI}, {}, ""},
      // Carriage returns dropped from the shown line put the column past its end.
      {"\r\r\r\r\r\r\r\r\r\r\rab", 12, {Rule::EOI}, {}, ""},
      {"MATCH (n)\rWHERE x\r\nRETURN n\n", 12, {Rule::EOI}, {}, ""},
      // At a line break, which is marked.
      {"ab\rcd\r\n", 6, {Rule::EOI}, {}, ""},
      // Line numbers of several digits.
      {many_lines.c_str(), 12347, {Rule::EOI}, {}, ""},
  };
  for (const Built& c : cases) {
    const GrammarError e = make_grammar_error(c.text, c.offset, c.expected, c.unexpected, c.limit);
    EXPECT_EQ(e.display(), plain_rendering(e)) << c.text;
  }
  // And on the errors the grammar finds in the broken corpus.
  for (const std::string& entry : corpus::read_entries("invalid.cypher")) {
    const std::string query = entry.substr(0, entry.find("\n=>\n"));
    auto r = parse_cypher(query);
    ASSERT_FALSE(r.ok()) << query;
    EXPECT_EQ(r.error().display(), plain_rendering(r.error())) << query;
  }
}

}  // namespace
}  // namespace tovrel::parser

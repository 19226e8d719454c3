// The skip of blanks and comments: one table of gaps between two tokens, held
// against every reader that skips them (the shared skip, the builders'
// keyword tests, the grammar's engine, the direct reader, and the JSON
// reader, which skips blanks but no comments).

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "parser/builder/builder.h"
#include "parser/direct.h"
#include "support/direct_compare.h"
#include "text/json.h"
#include "text/skip.h"

namespace {

using namespace tovrel;

struct Gap {
  std::string_view text;
  // How many of its bytes the skip passes over when a token follows it.
  std::size_t skipped;
  // Whether the text ends inside a line comment, so that a token after it
  // would be part of the comment.
  bool ends_in_line_comment = false;
};

constexpr Gap kGaps[] = {
    {"", 0},
    {" ", 1},
    {" \t\r\n", 4},
    {"\r\n", 2},
    {"/* c */", 7},
    {"/**/", 4},
    {"/*/ c */", 8},                 // "/*/" does not close the comment
    {"/* a */ // b\n\t/* c */ ", 22},
    {"// c\n", 5},
    {"// c\r\n", 6},
    {"// c", 4, true},               // a line comment may end the text
    {" //", 3, true},
    {"/* open", 0},                  // a block comment never closed is none
    {" /* a */ /* open", 9},
    {"/* a */*/", 7},
    {"/", 0},
    {"/ /", 0},
    {"--", 0},                       // no comment in this grammar
    {"#", 0},
    {"\v", 0},                       // vertical tab and form feed are no blanks
    {"\f", 0},
    {"\xC2\xA0", 0},                 // nor are Unicode spaces
    {"\xE2\x80\x83", 0},
    {std::string_view("\0", 1), 0},
};

std::string shown(std::string_view text) { return tovrel::testing::visible(text); }

TEST(Skip, SharedFunctionAndKeywordTestsAgree) {
  for (const Gap& g : kGaps) {
    const std::string text = std::string(g.text) + "x";
    const std::size_t expected = g.ends_in_line_comment ? text.size() : g.skipped;
    EXPECT_EQ(text::skip_blanks_and_comments(text, 0), expected) << shown(g.text);
    EXPECT_EQ(builder::skip_blank(text, 0), expected) << shown(g.text);
    // At the end of the text the skip ends there or in front of what stays.
    EXPECT_EQ(text::skip_blanks_and_comments(g.text, 0), g.skipped) << shown(g.text);
    EXPECT_EQ(builder::keyword_at(text, 0, "X"), !g.ends_in_line_comment && g.skipped == g.text.size())
        << shown(g.text);
  }
}

// The number of items of `RETURN ...`, or 0 for no tree.
std::size_t return_items(const std::optional<ast::CypherQuery>& q) {
  if (!q) return 0;
  const auto& single = std::get<ast::CypherQuery::Regular>(q->node).query.first;
  const auto& ret = *std::get<ast::SingleQuery::SinglePart>(single.node).query.return_clause;
  return std::get<ast::ReturnItems::Items>(ret.items.node).items.size();
}

TEST(Skip, GrammarAndDirectReaderAgree) {
  for (const Gap& g : kGaps) {
    const bool whole = g.skipped == g.text.size();
    // Between two tokens, and at the end of the text.
    const std::string between = "RETURN 1" + std::string(g.text) + ",2";
    const std::size_t expected = !whole ? 0 : g.ends_in_line_comment ? 1 : 2;
    EXPECT_EQ(return_items(tovrel::testing::parse_by_grammar(between)), expected) << shown(between);
    EXPECT_EQ(return_items(parser::parse_direct(between)), expected) << shown(between);
    const std::string at_end = "RETURN 1" + std::string(g.text);
    EXPECT_EQ(return_items(tovrel::testing::parse_by_grammar(at_end)), whole ? 1u : 0u) << shown(at_end);
    EXPECT_EQ(return_items(parser::parse_direct(at_end)), whole ? 1u : 0u) << shown(at_end);
  }
}

TEST(Skip, JsonSkipsTheSameBlanksButNoComments) {
  for (const Gap& g : kGaps) {
    const std::string text = std::string(g.text) + "x";
    const bool blanks_only = g.text.find('/') == std::string_view::npos;
    text::JsonReader reader(text);
    reader.parse_whitespace();
    EXPECT_EQ(reader.index(), blanks_only ? g.skipped : g.text.find('/')) << shown(g.text);
  }
}

}  // namespace

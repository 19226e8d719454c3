// The parse entry points: errors with and without positions, ownership of
// the returned tree, the realistic corpus, and nesting at the grammar's bound.

#include <gtest/gtest.h>

#include "support/worker_stack.h"
#include <pthread.h>

#include <functional>
#include <string>

#include "support/corpus_reader.h"
#include "parser/builder/expression_support.h"
#include "grammar/cypher_parser.h"
#include "parser/parse.h"
#include "support/tree_dump.h"

namespace tovrel {
namespace {

using tovrel::testing::on_worker_stack;

// The grammar's rendering, parse_with_detail and parse all carry the same message, and only
// parse_with_detail keeps a line and column.
TEST(ParseEntry, SyntaxErrorsKeepTheirPositionOnlyWithDetail) {
  struct Case {
    std::string query;
    std::uint32_t line, column;
    // Its indent widens with the line number's digits: " --> 1:1" but "  --> 12:3".
    std::string location;  // the rendering's first line
  };
  // Eleven newlines and two spaces put x at 12:3; in the last case the stray é follows 8
  // characters but 9 bytes, so column 9 shows columns count characters, not bytes.
  const Case cases[] = {
      {"", 1, 1, " --> 1:1"},
      {"\n\n\n\n\n\n\n\n\n\n\n  x", 12, 3, "  --> 12:3"},
      {"MATCH (n RETURN n", 1, 10, " --> 1:10"},
      {"/* \xC3\xA9 */ \xC3\xA9", 1, 9, " --> 1:9"},
  };
  for (const Case& c : cases) {
    // The grammar alone, without building a tree.
    const auto grammar = parser::CypherParser::parse(parser::Rule::cypher, c.query);
    ASSERT_FALSE(grammar.ok()) << c.query;
    const std::string rendering = grammar.error().display();
    EXPECT_EQ(rendering.substr(0, rendering.find('\n')), c.location) << c.query;

    const auto detail = parser::parse_with_detail(c.query);
    ASSERT_FALSE(detail.ok()) << c.query;
    EXPECT_EQ(detail.error().message, rendering);
    ASSERT_TRUE(detail.error().position.has_value());
    EXPECT_EQ(*detail.error().position, std::make_pair(c.line, c.column)) << c.query;

    const auto plain = parser::parse(c.query);
    ASSERT_FALSE(plain.ok());
    // parse reports the same text as a CypherError of kind Parse, and its display adds the "Parse
    // error: " prefix.
    EXPECT_EQ(plain.error().kind, CypherError::Kind::Parse);
    EXPECT_EQ(plain.error().message, rendering);
    EXPECT_EQ(plain.error().display(), "Parse error: " + rendering);
  }
  const auto empty = parser::parse_with_detail("");
  ASSERT_FALSE(empty.ok());
  const std::string& m = empty.error().message;
  // The rendering's last line names what was expected at the start of empty input.
  EXPECT_EQ(m.substr(m.rfind('\n') + 1), "  = expected statement");
}

TEST(ParseEntry, TheTreeOwnsItsTexts) {
  // Held on the heap so it can be overwritten and freed below; the backticked name, escaped string
  // and variable-length relationship all give the tree texts to keep.
  auto text = std::make_unique<std::string>(
      "MATCH (`a b`:Person {name: 'Al\\nice'})-[r:KNOWS*1..3]->(f) "
      "WHERE f.age > 30 RETURN f.name AS friend ORDER BY friend DESC");
  auto q = parser::parse(*text);
  ASSERT_TRUE(q.ok()) << q.error().display();
  const std::string before = testing::TreeDump::of(*q);
  // Overwrite and free the caller's text; the tree must not notice.
  std::fill(text->begin(), text->end(), '#');
  text.reset();
  EXPECT_EQ(testing::TreeDump::of(*q), before);
  // Nor does another parse while it lives.
  auto other = parser::parse("RETURN 1");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(testing::TreeDump::of(*q), before);
}

TEST(ParseEntry, EveryCorpusQueryThatParsesBuilds) {
  const auto entries = corpus::read_entries("valid.cypher");
  ASSERT_FALSE(entries.empty());
  std::size_t parsed = 0;
  for (const std::string& q : entries) {
    // Entries the grammar refuses are skipped, but the count checked at the end makes any such
    // entry fail the test too.
    if (!parser::CypherParser::parse(parser::Rule::cypher, q).ok()) continue;
    ++parsed;
    const auto built = parser::parse_with_detail(q);
    EXPECT_TRUE(built.ok()) << q << "\n" << (built.ok() ? "" : built.error().message);
  }
  EXPECT_EQ(parsed, entries.size());
}

// The deepest nesting the grammar accepts, found by growing the depth until
// the parse is refused; building, copying and releasing a tree at that depth
// must fit in a 2 MiB stack.
TEST(ParseEntry, NestingAtTheGrammarsBoundBuildsOnASmallStack) {
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
  };
  // Builds "RETURN " followed by `depth` openings, the inner text and `depth` closings.
  auto nest = [](const char* open, const char* inner, const char* close) {
    return [=](int depth) {
      std::string s = "RETURN ";
      for (int i = 0; i < depth; ++i) s += open;
      s += inner;
      for (int i = 0; i < depth; ++i) s += close;
      return s;
    };
  };
  const Shape shapes[] = {
      {"parentheses", nest("(", "1", ")")},
      {"lists", nest("[", "1", "]")},
      {"maps", nest("{a: ", "1", "}")},
      {"case", nest("CASE WHEN ", "true", " THEN 1 END")},
      {"count subqueries", [](int depth) {
         // Each level adds a COUNT subquery compared with "> 0" inside the WHERE of the level
         // around it.
         std::string s = "MATCH (n) WHERE ";
         for (int i = 0; i < depth; ++i) s += "COUNT { MATCH (m) WHERE ";
         s += "true";
         for (int i = 0; i < depth; ++i) s += " RETURN m } > 0";
         return s + " RETURN n";
       }},
      {"call subqueries", [](int depth) {
         std::string s;
         // Each level closes with " } RETURN 1", so every subquery ends in a return.
         for (int i = 0; i < depth; ++i) s += "CALL { ";
         s += "RETURN 1";
         for (int i = 0; i < depth; ++i) s += " } RETURN 1";
         return s;
       }},
  };
  for (const Shape& shape : shapes) {
    // Throughout the search, depth lo parses and depth hi is refused, or hi has reached the 100000
    // cap.
    int lo = 1;  // parses
    ASSERT_TRUE(parser::CypherParser::parse(parser::Rule::cypher, shape.make(lo)).ok()) << shape.name;
    int hi = 2;
    // Doubling: if the bound lies at, say, 300 levels, 256 parses and 512 is refused, and the
    // bisection below works between them.
    while (hi < 100000 && parser::CypherParser::parse(parser::Rule::cypher, shape.make(hi)).ok()) {
      lo = hi;
      hi *= 2;
    }
    while (hi - lo > 1) {
      // Halving keeps lo parsing and hi refused until hi = lo + 1, leaving lo the deepest depth
      // accepted.
      const int mid = lo + (hi - lo) / 2;
      (parser::CypherParser::parse(parser::Rule::cypher, shape.make(mid)).ok() ? lo : hi) = mid;
    }
    const std::string deepest = shape.make(lo);
    // Building happens on the small stack, and reassigning q releases the deepest tree there too,
    // so tearing the tree down is held to the same stack.
    on_worker_stack([&] {
      auto q = parser::parse(deepest);
      ASSERT_TRUE(q.ok()) << shape.name << ": " << q.error().display();
      q = parser::parse("RETURN 1");
    });
  }
}

// Flat runs in the grammar (operator levels, postfix chains) nest in the
// tree without the grammar's bound. Up to the builder's expression depth they
// build, copy and release on a small stack; far beyond it they are refused
// with a message, never a crash.
TEST(ParseEntry, LongChainsBuildOrAreRefusedOnASmallStack) {
  struct Shape {
    const char* name;
    const char* first;
    const char* repeated;
  };
  const Shape shapes[] = {
      {"property chain", "RETURN n", ".k"},
      {"additions", "RETURN 1", " + 1"},
      {"mixed operators", "RETURN 1", " - 2 * x / 3 % y ^ 2"},
      {"comparisons", "RETURN 1", " < 2"},
      {"boolean operators", "RETURN true", " AND x OR y XOR z"},
      {"subscripts", "RETURN xs", "[0]"},
      {"null checks", "RETURN x", " IS NULL"},
      {"not keywords", "RETURN", " NOT"},
  };
  for (const Shape& shape : shapes) {
    std::string query = shape.first;
    // Stops ten repetitions short of the builder's expression depth; with a bound of 1000 this
    // gives 990 repetitions.
    for (std::uint32_t i = 0; i + 10 < builder::detail::kMaxExpressionDepth; ++i) query += shape.repeated;
    // A run of " NOT" needs an operand, so " x" closes it.
    const std::string within = std::string(query) + (std::string_view(shape.repeated) == " NOT" ? " x" : "");
    // Adds twice the bound more, so beyond holds about three times the builder's depth.
    for (std::uint32_t i = 0; i < 2 * builder::detail::kMaxExpressionDepth; ++i) query += shape.repeated;
    const std::string beyond = query + (std::string_view(shape.repeated) == " NOT" ? " x" : "");
    on_worker_stack([&] {
      auto q = parser::parse(within);
      ASSERT_TRUE(q.ok()) << shape.name << ": " << q.error().display().substr(0, 400);
      q = parser::parse("RETURN 1");
      // The grammar reads these runs as loops and accepts them; only the builder refuses.
      ASSERT_TRUE(parser::CypherParser::parse(parser::Rule::cypher, beyond).ok()) << shape.name;
      auto refused = parser::parse_with_detail(beyond);
      ASSERT_FALSE(refused.ok()) << shape.name;
      // The builder's refusal comes with the "Parse error: " prefix and, unlike grammar errors, no
      // position.
      EXPECT_EQ(refused.error().message, "Parse error: " + std::string(builder::detail::kTooDeepMessage));
      EXPECT_FALSE(refused.error().position.has_value());
    });
  }
}

}  // namespace
}  // namespace tovrel

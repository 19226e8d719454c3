// The pattern builder: directions, hop ranges, labels and types, property maps
// and parameters, named parts, shortestPath flattening, and its messages.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "parser/builder/builder.h"
#include "support/builder_path.h"
#include "support/expr_trees.h"
#include "support/tree_dump.h"

namespace {

using tovrel::ast::CypherQuery;
using tovrel::testing::texts_of;
using tovrel::ast::Direction;
using tovrel::ast::Pattern;
using tovrel::parser::Rule;
using tovrel::testing::L;
using tovrel::testing::N;
using tovrel::testing::T;
using tovrel::testing::Tree;
using tovrel::testing::TreeDump;

using tovrel::testing::kParseEntries;
using tovrel::testing::ParseEntry;

// The pattern of `MATCH <text> RETURN 1`, built through `entry` (the grammar
// and the builders unless told otherwise); the test fails on an error.
Pattern match_pattern(const std::string& text, const ParseEntry& entry = kParseEntries[0]) {
  // Wrapping the text in MATCH ... RETURN 1 runs the whole query path. A failure reports the entry
  // name, the text and the error's display.
  auto q = entry.parse("MATCH " + text + " RETURN 1");
  EXPECT_TRUE(q.ok()) << entry.name << ": " << text << "\n" << (q.ok() ? "" : q.error().display());
  // On error an empty Pattern comes back with no parts. Callers check parts.empty() and skip it
  // instead of indexing into it.
  if (!q.ok()) return {};
  // std::get throws bad_variant_access unless the query is a Regular whose first query is a
  // SinglePart.
  auto& part = std::get<tovrel::ast::SingleQuery::SinglePart>(
      std::get<CypherQuery::Regular>(q->node).query.first.node).query;
  // The first reading clause must be a MATCH; its pattern is moved out of the local query.
  return std::move(std::get<tovrel::ast::ReadingClause::Match>(part.reading_clauses.at(0).node).pattern);
}

// at() throws std::out_of_range on a pattern with no parts, or on a bare node whose chain is
// empty, rather than reading past the end.
const tovrel::ast::RelationshipPattern& first_rel(const Pattern& p) {
  return p.parts.at(0).element.chain.at(0).relationship;
}

// The dump is the builders' canonical form. Relationships always print brackets, so --> dumps as
// -[]->. Property maps print as (map "key":value), a bare * prints as *.., and repeated labels
// stay as written.
TEST(PatternBuilder, WholePatterns) {
  struct Case { const char* text; const char* dump; };
  const Case cases[] = {
      {"(a)-[r:KNOWS*1..3]->(b)", "(a)-[r:KNOWS*1..3]->(b)"},
      {"(a), (b)", "(a), (b)"},
      {"()", "()"},
      {"()-->()", "()-[]->()"},
      {"(:Movie)", "(:Movie)"},
      {"(a:Person:Person {name: 'x'})", "(a:Person:Person (map \"name\":'x'))"},
      {"(n:A:B {x: 1})", "(n:A:B (map \"x\":1))"},
      {"(n $props)", "(n $props)"},
      {"(n:`My Label`)", "(n:`My Label`)"},
      {"p = (a)-->(b)", "p=(a)-[]->(b)"},
      {"p=(a)<-[:R]-(b)-[:S]->(c)", "p=(a)<-[:R]-(b)-[:S]->(c)"},
      // A shortestPath in a pattern leaves no mark: its chain is the element.
      {"p = shortestPath((a)-[*]-(b))", "p=(a)-[*..]-(b)"},
      {"allShortestPaths((a:A)-[:R*..5]->(b))", "(a:A)-[:R*..5]->(b)"},
      {"(a)-[r {since: 2020}]->(b)", "(a)-[r (map \"since\":2020)]->(b)"},
      {"(a)-[r $p]->(b)", "(a)-[r $p]->(b)"},
      {"(a)-[:`TYPE X`]->(b)", "(a)-[:`TYPE X`]->(b)"},
  };
  for (const Case& c : cases)
    for (const ParseEntry& e : kParseEntries)
      EXPECT_EQ(TreeDump::of(match_pattern(c.text, e)), c.dump) << e.name << ": " << c.text;
}

// The direction comes from the arrows in the relationship's own text. A left arrow wins, so <-->
// and <-[r]-> are both Incoming. Spaces between a dash and its arrow still count.
TEST(PatternBuilder, DirectionsFromTheRelationshipText) {
  struct Case { const char* text; Direction direction; };
  const Case cases[] = {
      {"(a)-[r]->(b)", Direction::Outgoing},
      {"(a)-->(b)", Direction::Outgoing},
      {"(a) - [r] -> (b)", Direction::Outgoing},
      {"(a)-[r]- >(b)", Direction::Outgoing},
      {"(a)<-[r]-(b)", Direction::Incoming},
      {"(a)<--(b)", Direction::Incoming},
      {"(a) < - [r] - (b)", Direction::Incoming},
      {"(a)<-->(b)", Direction::Incoming},
      {"(a)<-[r]->(b)", Direction::Incoming},
      {"(a)--(b)", Direction::Undirected},
      {"(a)-[r]-(b)", Direction::Undirected},
      // Without a right arrow the text ends with what was skipped after it.
      {"(a)-[r]- (b)", Direction::Undirected},
      {"(a)-[r]- /* > */ (b)", Direction::Undirected},
      {"(a)-- // >\n(b)", Direction::Undirected},
  };
  // Every case runs through every parse entry. A failed parse was already recorded by
  // match_pattern, so the loop skips its empty pattern.
  for (const Case& c : cases) {
    for (const ParseEntry& e : kParseEntries) {
      Pattern p = match_pattern(c.text, e);
      if (p.parts.empty()) continue;
      EXPECT_EQ(first_rel(p).direction, c.direction) << e.name << ": " << c.text;
    }
  }
}

// A range exists only when * appears, and min and max are each optional on their own.
TEST(PatternBuilder, HopRanges) {
  const std::optional<std::int64_t> none;
  struct Case {
    const char* rel;
    bool variable_length;
    std::optional<std::int64_t> min, max;
  };
  // Bounds go through a plain decimal read. Leading zeros are kept, so 007..010 gives 7 and 10.
  // Hex or octal text and values past the int64 maximum give an absent bound. A reversed range
  // such as 5..2 is kept as written.
  const Case cases[] = {
      {"-[r]-", false, none, none},
      {"--", false, none, none},
      {"-[*]-", true, none, none},
      {"-[*2]-", true, 2, 2},
      {"-[*..5]-", true, none, 5},
      {"-[*2..]-", true, 2, none},
      {"-[*1..3]-", true, 1, 3},
      {"-[* 1 .. 3]-", true, 1, 3},
      // The bounds are read from the range's text: a piece that holds a
      // comment gives an absent bound, and a ".." inside a comment splits the
      // text like any other.
      {"-[*/* c */2]-", true, none, none},
      {"-[*2/*..*/]-", true, none, none},
      {"-[* /*..*/ 1 // 9..9\n .. /* 9 */ 3]-", true, none, none},
      {"-[*1../**/]-", true, 1, none},
      {"-[*1/**/../**/2]-", true, none, none},
      {"-[*..]-", true, none, none},
      {"-[*5..2]-", true, 5, 2},
      {"-[*007..010]-", true, 7, 10},
      {"-[:R*0]-", true, 0, 0},
      {"-[*0x2]-", true, none, none},
      {"-[*0o7..3]-", true, none, 3},
      {"-[*99999999999999999999]-", true, none, none},
      {"-[*9223372036854775807]-", true, std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<std::int64_t>::max()},
      {"-[*1..9223372036854775808]-", true, 1, none},
      {"-[r:KNOWS*1..3 {since: 2020}]->", true, 1, 3},
  };
  for (const Case& c : cases) {
    for (const ParseEntry& e : kParseEntries) {
      Pattern p = match_pattern(std::string("(a)") + c.rel + "(b)", e);
      if (p.parts.empty()) continue;
      const auto& r = first_rel(p);
      // ASSERT stops the test at the first mismatch, because the checks after it read the range.
      ASSERT_EQ(r.range.has_value(), c.variable_length) << e.name << ": " << c.rel;
      if (!r.range) continue;
      EXPECT_EQ(r.range->min_hops, c.min) << e.name << ": " << c.rel;
      EXPECT_EQ(r.range->max_hops, c.max) << e.name << ": " << c.rel;
    }
  }
}

// A colon after a bar is dropped, so A|:B|C gives A, B, C. Labels keep their order and their
// repeats, so X, Y, X stays as three.
TEST(PatternBuilder, TypesLabelsAndVariables) {
  Pattern p = match_pattern("(a)-[r:A|B]->(b), (c)-[:A|:B|C]-(d:X:Y:X)");
  ASSERT_EQ(p.parts.size(), 2u);
  EXPECT_EQ(texts_of(first_rel(p).types), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(first_rel(p).variable, "r");
  const auto& second = p.parts[1].element;
  EXPECT_EQ(texts_of(second.chain.at(0).relationship.types), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(second.chain[0].relationship.variable.has_value());
  EXPECT_EQ(texts_of(second.chain[0].node.labels), (std::vector<std::string>{"X", "Y", "X"}));
  EXPECT_EQ(second.start.variable, "c");
  EXPECT_FALSE(p.parts[1].variable.has_value());

  // A bare () has no variable, no labels, no properties and an empty chain.
  Pattern bare = match_pattern("()");
  const auto& n = bare.parts.at(0).element.start;
  EXPECT_FALSE(n.variable.has_value());
  EXPECT_TRUE(n.labels.empty());
  EXPECT_FALSE(n.properties.has_value());
  EXPECT_TRUE(bare.parts[0].element.chain.empty());

  // The short form -- gives a relationship with no types, variable, properties or range.
  Pattern short_form = match_pattern("(a)--(b)");
  const auto& rel = first_rel(short_form);
  EXPECT_TRUE(rel.types.empty());
  EXPECT_FALSE(rel.variable.has_value());
  EXPECT_FALSE(rel.properties.has_value());
  EXPECT_FALSE(rel.range.has_value());
}

// Patterns inside MERGE, an EXISTS subquery, a pattern comprehension and a shortestPath
// expression. Unlike in MATCH, the shortestPath here keeps a (shortest ...) mark, and *2 dumps as
// *2..2.
TEST(PatternBuilder, PatternsInsideExpressionsAndMerge) {
  auto q = tovrel::testing::parse_by_builders(
      "MERGE p = (a:A {k: 1})-[:R]->(b) "
      "WITH a MATCH (a) WHERE EXISTS { (a)-[:S*2]->(:B {x: $v}) } "
      "RETURN [(a)<-[r:T]-(c) WHERE c.y > 1 | c.z], shortestPath((a)-[*]-(b))");
  ASSERT_TRUE(q.ok()) << q.error().display();
  EXPECT_EQ(TreeDump::of(q.value()),
            "(query (multi (part (merge p=(a:A (map \"k\":1))-[:R]->(b)) (with (items a)))"
            " (match (a) (where (exists (a)-[:S*2..2]->(:B (map \"x\":$v)))))"
            " (return (items (pattern-comprehension (a)<-[r:T]-(c) (where (Gt c.y 1)) c.z)"
            " (shortest (a)-[*..]-(b))))))");
}

// ------------------------------------------------------------- messages

struct MessageCase {
  // Labels the case in failure output.
  const char* what;
  // The hand-made rule tree handed to the builder.
  T tree;
  // The exact message the builder must give.
  const char* message;
};

// Builds each tree from its root with the given builder and requires a Parse error with exactly
// the expected message. The ASSERT ends the run at the first case that builds.
template <class Build>
void run_messages(const std::vector<MessageCase>& cases, Build build) {
  for (const MessageCase& c : cases) {
    Tree tree(c.tree);
    auto r = build(tree.root());
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().kind, tovrel::CypherError::Kind::Parse) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
  }
}

// A node pattern holding only the variable a, used as a well-formed node.
T node_a() { return N(Rule::node_pattern, {"(", L(Rule::variable, "a"), ")"}); }

// The guard of each builder for a missing or wrong child. Errors from inner builders pass up
// unchanged, as when a pattern_part holding an empty pattern_element reports the element's own
// message.
TEST(PatternBuilderMessages, EachShapeGuard) {
  using namespace tovrel::builder;
  run_messages({{"part without element", N(Rule::pattern_part, {L(Rule::variable, "p"), " = "}),
                 "Pattern part missing element"},
                {"part error passes up", N(Rule::pattern_part, {N(Rule::pattern_element)}),
                 "Pattern element missing node"}},
               build_pattern_part);
  // A node_pattern placed directly in a part does not count as its element.
  run_messages({{"pattern with a bad part", N(Rule::pattern, {N(Rule::pattern_part, {node_a()})}),
                 "Pattern part missing element"}},
               build_pattern);
  // A shortestPath call holding only text has no node to build.
  run_messages({{"element without node", N(Rule::pattern_element), "Pattern element missing node"},
                {"empty shortestPath", N(Rule::pattern_element, {N(Rule::shortest_path_call, {"shortestPath()"})}),
                 "shortestPath missing node"}},
               build_pattern_element);
  // No child gives Empty properties, and a variable child gives Unknown properties type. A map
  // pair with no key fails inside the map builder and that message comes up.
  run_messages({{"empty properties", N(Rule::properties), "Empty properties"},
                {"properties of a variable", N(Rule::properties, {L(Rule::variable, "x")}),
                 "Unknown properties type"},
                {"map error passes up",
                 N(Rule::properties, {N(Rule::map_literal, {"{", N(Rule::property_key_value_pair), "}"})}),
                 "Map missing key"}},
               build_properties);
  run_messages({{"node properties error passes up", N(Rule::node_pattern, {"(", N(Rule::properties), ")"}),
                 "Empty properties"}},
               build_node_pattern);
  run_messages({{"relationship properties error passes up",
                 N(Rule::relationship_pattern, {"-[", N(Rule::properties, {L(Rule::variable, "x")}), "]-"}),
                 "Unknown properties type"}},
               build_relationship_pattern);
}

// $$p gives the name p: every leading dollar is stripped, not just one.
TEST(PatternBuilderMessages, ParametersLoseEveryLeadingDollar) {
  Tree tree(N(Rule::properties, {L(Rule::parameter, "$$p")}));
  auto r = tovrel::builder::build_properties(tree.root());
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(std::get<tovrel::ast::MapOrParam::Param>(r->node).name, "p");
}

// The element pairs each relationship with the node after it. Here the trailing --> has no node,
// so the chain holds only the -- step, which is Undirected.
TEST(PatternBuilderMessages, ChainsPairRelationshipsWithTheNodeAfterThem) {
  // A relationship with no node after it makes no step.
  T rel = N(Rule::relationship_pattern, {"-->"});
  Tree tree(N(Rule::pattern_element, {node_a(), N(Rule::relationship_pattern, {"--"}), node_a(), rel}));
  auto r = tovrel::builder::build_pattern_element(tree.root());
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->chain.size(), 1u);
  EXPECT_EQ(r->chain[0].relationship.direction, Direction::Undirected);
}

}  // namespace

// Query, projection and clause builders on hand-made rule trees: the
// keyword tests and the messages for trees of unexpected shape.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "parser/builder/builder.h"
#include "support/tree_dump.h"
#include "support/query_trees.h"

namespace tovrel {
namespace {

using parser::Node;
using parser::Rule;
using testing::HandTree;
using testing::NodeSpec;

// ------------------------------------------------------------ keyword tests

struct KeywordCase {
  const char* text;
  std::size_t pos;
  const char* word;
  bool expected;
};

// Each row asks whether word begins at pos once the keyword test has passed spaces, tabs, CR/LF
// and complete comments. A comment that holds the word, a quoted word, a word cut short, or a
// start at or past the end must all answer false.
TEST(KeywordTest, ReadsPastWhitespaceAndCommentsOnly) {
  const KeywordCase cases[] = {
      {"RETURN DISTINCT n", 6, "DISTINCT", true},
      {"RETURN distinct n", 6, "DISTINCT", true},
      {"RETURN DiStInCt n", 6, "DISTINCT", true},
      {"RETURN distinctValue", 6, "DISTINCT", true},  // keywords need no boundary
      {"RETURN /* c */ DISTINCT n", 6, "DISTINCT", true},
      {"RETURN // c\n\t DISTINCT n", 6, "DISTINCT", true},
      {"RETURN /* a */ // b\n/* c */DISTINCT", 6, "DISTINCT", true},
      {"RETURN\r\nDISTINCT", 6, "DISTINCT", true},
      {"RETURN n.distinct_count", 6, "DISTINCT", false},
      {"RETURN /* DISTINCT */ n", 6, "DISTINCT", false},
      {"RETURN // DISTINCT\n n", 6, "DISTINCT", false},
      {"RETURN // DISTINCT", 6, "DISTINCT", false},
      {"RETURN /* unclosed DISTINCT", 6, "DISTINCT", false},
      {"RETURN 'DISTINCT'", 6, "DISTINCT", false},
      {"RETURN DISTINC", 6, "DISTINCT", false},
      {"RETURN", 6, "DISTINCT", false},
      {"RETURN", 7, "DISTINCT", false},  // past the end
      {"RETURN \xC2\xA0" "DISTINCT", 6, "DISTINCT", false},  // no-break space is not whitespace
      {"RETURN \fDISTINCT", 6, "DISTINCT", false},          // nor is a form feed
      {"ON MATCH SET", 2, "MATCH", true},
      {"ON CREATE SET", 2, "MATCH", false},
      {"n += {}", 1, "+=", true},
      {"n + = {}", 1, "+=", false},
      {"n = {a: '+='}", 1, "+=", false},
      {"x /* + */ - y", 1, "-", true},
      {"x / y", 1, "/", true},
      {"x // y\n- z", 1, "-", true},
  };
  // The failure message prints text, pos and word so that a failing row can be told apart from its
  // neighbours.
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    EXPECT_EQ(builder::keyword_at(c.text, c.pos, c.word), c.expected)
        << "text: " << c.text << " at " << c.pos << " word " << c.word;
  }
}

// skip_blank returns the offset of the first character that is neither whitespace nor inside a
// closed comment. It returns the text length when only blanks remain, and it never goes past the
// end.
TEST(KeywordTest, SkipBlankStopsWhereTheGrammarStops) {
  struct Case {
    std::string text;
    std::size_t from;
    std::size_t expected;
  };
  // Trace of the first row: a space at 1, a block comment at 2..8, a space at 9, a line comment at
  // 10..14 with its newline, and two spaces. That puts d at 17.
  const Case cases[] = {
      {"a /* b */ // c\n  d", 1, 17},
      {"  /* open", 0, 2},          // an unclosed block comment is not skipped
      {"// only a comment", 0, 17},  // a line comment may end the text
      {"/**/x", 0, 4},
      {"/*/ x */y", 0, 8},           // "/*/" does not close the comment
      {"x", 0, 0},
      {"", 0, 0},
      {"  ", 5, 2},                  // a start past the end is clamped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builder::skip_blank(c.text, c.from), c.expected) << c.text;
  }
}

// The node covers only offsets 0..8 of a 17-character text, so each helper must bound its reading
// by the node's end and not by the text's end.
TEST(KeywordTest, NodeTestsReadOnlyInsideTheNode) {
  // A return_clause node covering "RETURN n" of a longer text: the word after
  // the node's end must not count.
  HandTree t("RETURN n DISTINCT", NodeSpec(Rule::return_clause, 0, 8));
  // DISTINCT starts at 9, after the node's end at 8, so the text holds it but the test must not
  // see it.
  EXPECT_FALSE(builder::keyword_follows(t.root(), 8, "DISTINCT"));
  // After the lead RETURN and one blank, only the single character n is left inside the node, so
  // the ten characters of "N DISTINCT" cannot fit.
  EXPECT_FALSE(builder::keyword_after_lead(t.root(), "RETURN", "N DISTINCT"));
  // N matches the text's n, so the comparison after a lead ignores case just as keyword_at does.
  EXPECT_TRUE(builder::keyword_after_lead(t.root(), "RETURN", "N"));
  // A lead longer than the node reads nothing.
  EXPECT_FALSE(builder::keyword_after_lead(t.root(), "RETURN n and more", "x"));

  // The sort_item spans all 20 characters, and its expression child covers only x at 0..1. The
  // keyword is therefore looked for after the child's end, past the blank and the comment.
  HandTree sort("x /* c */ DESCENDING", NodeSpec(Rule::sort_item, 0, 20, {{Rule::expression, 0, 1}}));
  // DESCENDING satisfies DESC because a keyword needs no word boundary after it.
  EXPECT_TRUE(builder::keyword_after_child(sort.root(), sort.root().first_child(), "DESC"));

  // The text is lower-case, and it still matches the upper-case keyword at the node's first byte.
  HandTree opt("optional match (n)", NodeSpec(Rule::match_clause, 0, 18));
  EXPECT_TRUE(builder::begins_with_keyword(opt.root(), "OPTIONAL"));
  // With a leading space the keyword is not at offset 0. The false result shows that
  // begins_with_keyword skips no blanks before comparing.
  HandTree plain(" OPTIONAL", NodeSpec(Rule::match_clause, 0, 9));
  // This contrasts with keyword_at, which does skip whitespace before the word.
  EXPECT_FALSE(builder::begins_with_keyword(plain.root(), "OPTIONAL"));
}

// ------------------------------------------------- messages for odd shapes

struct MessageCase {
  // name is printed with every failed expectation so that a broken row can be found in the table.
  const char* name;
  // tree is a hand-made shape, built below over empty text, so only its rules and nesting matter.
  NodeSpec tree;
  // build is a builder wrapped by run; it yields the builder's error, or nullopt when the builder
  // accepted the tree.
  std::function<std::optional<CypherError>(Node)> build;
  // message is the bare text, without the "Parse error: " prefix that display() adds.
  const char* message;
};

// run lets builders with different result types share one table. It reduces each result to an
// optional error, using only the result's ok() and error().
template <class F>
std::function<std::optional<CypherError>(Node)> run(F f) {
  // f is captured by value, so each adapter holds its own copy of the builder it wraps.
  return [f](Node n) -> std::optional<CypherError> {
    auto r = f(n);
    // A success becomes nullopt, so a builder that accepts a malformed shape trips the has_value
    // assertion in the loop instead of being compared.
    if (r.ok()) return std::nullopt;
    return r.error();
  };
}

// Each row feeds one malformed rule tree to one builder. It expects a Parse error whose message
// names exactly what is missing or unexpected, including errors raised deep in a child and passed
// up unchanged.
TEST(BuilderMessages, EachShapeGuardHasItsMessage) {
  using R = Rule;
  // One adapter per builder under test; each row below pairs one of them with the tree it is fed.
  const auto query = run(builder::build_query);
  const auto regular = run(builder::build_regular_query);
  const auto single = run(builder::build_single_query);
  const auto body = run(builder::build_return_body);
  const auto sort = run(builder::build_sort_item);
  const auto ret = run(builder::build_return_clause);
  const auto with = run(builder::build_with_clause);
  const auto reading = run(builder::build_reading_clause);
  const auto updating = run(builder::build_updating_clause);
  const auto merge = run(builder::build_merge_clause);
  const auto set = run(builder::build_set_clause);
  const auto remove = run(builder::build_remove_item);
  const auto prop = run(builder::build_property_expression);
  // Some rows fix an order. With an empty reading_clause before a WITH whose WHERE lacks an
  // expression, only the reading clause's message comes back, so building stops at the first
  // failing child. A set_item whose target and value are both broken reports the target's error,
  // so the target is built first. A bad sort_item reports the same message alone or under a
  // return_body, because the body passes the child's error up as it is.
  const MessageCase cases[] = {
      {"empty cypher", NodeSpec(R::cypher), query, "Empty query"},
      {"cypher without statement", NodeSpec(R::cypher, {NodeSpec(R::EOI)}), query,
       "Expected statement, got EOI"},
      {"empty statement", NodeSpec(R::cypher, {NodeSpec(R::statement)}), query, "Empty statement"},
      {"odd statement", NodeSpec(R::cypher, {NodeSpec(R::statement, {NodeSpec(R::single_query)})}),
       query, "Unknown statement type: single_query"},
      {"empty regular query", NodeSpec(R::regular_query), regular, "Missing single_query"},
      {"union without query",
       NodeSpec(R::regular_query,
                {NodeSpec(R::single_query, {NodeSpec(R::single_part_query)}), NodeSpec(R::union_clause)}),
       regular, "Missing union single_query"},
      {"empty single query", NodeSpec(R::single_query), single, "Empty single_query"},
      {"odd single query", NodeSpec(R::single_query, {NodeSpec(R::with_clause)}), single,
       "Unknown single_query: with_clause"},
      {"WITH WHERE without expression",
       NodeSpec(R::single_query,
                {NodeSpec(R::multi_part_query, {NodeSpec(R::with_clause, {NodeSpec(R::where_clause)})})}),
       single, "WHERE missing expr"},
      {"first failing clause decides",
       NodeSpec(R::single_query,
                {NodeSpec(R::multi_part_query,
                          {NodeSpec(R::reading_clause),
                           NodeSpec(R::with_clause, {NodeSpec(R::where_clause)})})}),
       single, "Empty reading_clause"},
      {"updating clause in a single part",
       NodeSpec(R::single_query, {NodeSpec(R::single_part_query, {NodeSpec(R::updating_clause)})}), single,
       "Empty updating_clause"},
      {"return item without expression",
       NodeSpec(R::return_body, {NodeSpec(R::return_items, {NodeSpec(R::return_item)})}), body,
       "Return item missing expr"},
      {"SKIP without expression", NodeSpec(R::return_body, {NodeSpec(R::skip_clause)}), body,
       "SKIP missing expr"},
      {"LIMIT without expression", NodeSpec(R::return_body, {NodeSpec(R::limit_clause)}), body,
       "LIMIT missing expr"},
      {"sort key without expression",
       NodeSpec(R::return_body, {NodeSpec(R::order_clause, {NodeSpec(R::sort_item)})}), body,
       "Sort item missing expr"},
      {"sort item alone", NodeSpec(R::sort_item), sort, "Sort item missing expr"},
      {"RETURN body errors pass up",
       NodeSpec(R::return_clause, {NodeSpec(R::return_body, {NodeSpec(R::limit_clause)})}), ret,
       "LIMIT missing expr"},
      {"WITH body errors pass up",
       NodeSpec(R::with_clause, {NodeSpec(R::return_body, {NodeSpec(R::skip_clause)})}), with,
       "SKIP missing expr"},
      {"empty reading clause", NodeSpec(R::reading_clause), reading, "Empty reading_clause"},
      {"odd reading clause", NodeSpec(R::reading_clause, {NodeSpec(R::pattern)}), reading,
       "Unknown reading clause: pattern"},
      {"MATCH WHERE without expression",
       NodeSpec(R::reading_clause, {NodeSpec(R::match_clause, {NodeSpec(R::where_clause)})}), reading,
       "Empty WHERE"},
      {"MATCH without pattern", NodeSpec(R::reading_clause, {NodeSpec(R::match_clause)}), reading,
       "MATCH missing pattern"},
      {"UNWIND without expression", NodeSpec(R::reading_clause, {NodeSpec(R::unwind_clause)}), reading,
       "UNWIND missing expr"},
      {"empty CALL subquery", NodeSpec(R::reading_clause, {NodeSpec(R::call_subquery)}), reading,
       "Empty CALL subquery"},
      {"nested query errors pass up",
       NodeSpec(R::reading_clause, {NodeSpec(R::call_subquery, {NodeSpec(R::regular_query)})}), reading,
       "Missing single_query"},
      {"empty updating clause", NodeSpec(R::updating_clause), updating, "Empty updating_clause"},
      {"odd updating clause", NodeSpec(R::updating_clause, {NodeSpec(R::match_clause)}), updating,
       "Unknown updating clause: match_clause"},
      {"CREATE without pattern", NodeSpec(R::updating_clause, {NodeSpec(R::create_clause)}), updating,
       "CREATE missing pattern"},
      {"FOREACH without variable", NodeSpec(R::updating_clause, {NodeSpec(R::foreach_clause)}), updating,
       "FOREACH missing variable"},
      {"FOREACH without list",
       NodeSpec(R::updating_clause, {NodeSpec(R::foreach_clause, {NodeSpec(R::variable)})}), updating,
       "FOREACH missing list expression"},
      {"UNWIND without variable",
       NodeSpec(R::reading_clause,
                {NodeSpec(R::unwind_clause, {NodeSpec(R::expression, {NodeSpec(R::atom, {NodeSpec(R::variable)})})})}),
       reading, "UNWIND missing variable"},
      {"FOREACH without body",
       NodeSpec(R::updating_clause,
                {NodeSpec(R::foreach_clause,
                          {NodeSpec(R::variable), NodeSpec(R::expression, {NodeSpec(R::atom, {NodeSpec(R::variable)})}),
                           NodeSpec(R::set_clause)})}),
       updating, "FOREACH body is empty"},
      {"SET value errors pass up after the target",
       NodeSpec(R::set_clause,
                {NodeSpec(R::set_item, {NodeSpec(R::property_expression, {NodeSpec(R::variable)}),
                                        NodeSpec(R::expression)})}),
       set, "Empty expression"},
      {"SET target errors come first",
       NodeSpec(R::set_clause,
                {NodeSpec(R::set_item, {NodeSpec(R::property_expression, {NodeSpec(R::property_lookup)}),
                                        NodeSpec(R::expression)})}),
       set, "Property lookup missing key"},
      {"MERGE without pattern part", NodeSpec(R::merge_clause), merge, "MERGE missing pattern_part"},
      {"MERGE action errors pass up",
       NodeSpec(R::merge_clause,
                {NodeSpec(R::on_match_or_create, {NodeSpec(R::set_clause, {NodeSpec(R::set_item)})})}),
       merge, "Invalid SET item"},
      {"SET item with one child", NodeSpec(R::set_clause, {NodeSpec(R::set_item, {NodeSpec(R::variable)})}),
       set, "Invalid SET item"},
      {"SET item of odd rule",
       NodeSpec(R::set_clause, {NodeSpec(R::set_item, {NodeSpec(R::label_name), NodeSpec(R::node_labels)})}),
       set, "Unknown SET item"},
      {"empty REMOVE item", NodeSpec(R::remove_item), remove, "Empty remove_item"},
      {"REMOVE item of odd rule", NodeSpec(R::remove_item, {NodeSpec(R::label_name)}), remove,
       "Unknown REMOVE item"},
      {"REMOVE property without key",
       NodeSpec(R::remove_item, {NodeSpec(R::property_expression, {NodeSpec(R::property_lookup)})}), remove,
       "Property lookup missing key"},
      {"property lookup without key",
       NodeSpec(R::property_expression, {NodeSpec(R::variable), NodeSpec(R::property_lookup)}), prop,
       "Property lookup missing key"},
  };
  // The cases run in table order, and each one builds its own tree.
  for (const auto& c : cases) {
    // The text is empty, so every row must fail on the tree's shape alone; no builder here may
    // need source characters to reach its message.
    HandTree t("", c.tree);
    const auto err = c.build(t.root());
    // ASSERT ends the test at the first builder that accepted its tree, because err is
    // dereferenced on the next lines.
    ASSERT_TRUE(err.has_value()) << c.name;
    // Every shape error in this table is of the Parse kind, whichever builder raised it.
    EXPECT_EQ(err->kind, CypherError::Kind::Parse) << c.name;
    EXPECT_EQ(err->message, c.message) << c.name;
    // display() is the message with "Parse error: " put in front, for this kind.
    EXPECT_EQ(err->display(), std::string("Parse error: ") + c.message) << c.name;
  }
}

// ------------------------------------------- shapes that need no expression

TEST(ClauseBuilder, LabelAndPropertyItemsFromNodeTexts) {
  // SET n:Person:Admin
  {
    // In "SET n:Person:Admin", node_labels at 5..18 includes both colons, while the label_name
    // nodes at 6..12 and 13..18 do not. The expected names therefore come without colons.
    HandTree t("SET n:Person:Admin",
               NodeSpec(Rule::set_clause, 0, 18,
                        {NodeSpec(Rule::set_item, 4, 18,
                                  {NodeSpec(Rule::variable, 4, 5),
                                   NodeSpec(Rule::node_labels, 5, 18,
                                            {NodeSpec(Rule::label_name, 6, 12),
                                             NodeSpec(Rule::label_name, 13, 18)})})}));
    // build_set_clause returns the list of set items, one per set_item child.
    auto items = builder::build_set_clause(t.root());
    // On failure, the builder's message is shown before the test stops.
    ASSERT_TRUE(items.ok()) << items.error().message;
    ASSERT_EQ(items->size(), 1u);
    // A set_item of a variable followed by node_labels becomes the Labels alternative. std::get
    // would throw if another alternative had been chosen.
    const auto& labels = std::get<ast::SetItem::Labels>((*items)[0].node);
    EXPECT_EQ(labels.variable, "n");
    // The labels keep the order of their nodes, Person before Admin.
    EXPECT_EQ(testing::texts_of(labels.labels), (std::vector<std::string>{"Person", "Admin"}));
  }
  // REMOVE `my var`:A, n.address.city  (as one remove_clause)
  {
    // The text is 33 characters long. `my var` takes 7..15, A takes 16..17, n takes 19, address
    // takes 21..28 and city takes 29..33.
    const std::string text = "REMOVE `my var`:A, n.address.city";
    // Each property_lookup starts at its dot (20 and 28), while its property_key_name starts one
    // character later. The key ranges checked below follow the key-name nodes.
    HandTree t(text,
               NodeSpec(Rule::updating_clause, 0, 33,
                        {NodeSpec(Rule::remove_clause, 0, 33,
                                  {NodeSpec(Rule::remove_item, 7, 17,
                                            {NodeSpec(Rule::variable, 7, 15),
                                             NodeSpec(Rule::node_labels, 15, 17,
                                                      {NodeSpec(Rule::label_name, 16, 17)})}),
                                   NodeSpec(Rule::remove_item, 19, 33,
                                            {NodeSpec(Rule::property_expression, 19, 33,
                                                      {NodeSpec(Rule::variable, 19, 20),
                                                       NodeSpec(Rule::property_lookup, 20, 28,
                                                                {NodeSpec(Rule::property_key_name, 21, 28)}),
                                                       NodeSpec(Rule::property_lookup, 28, 33,
                                                                {NodeSpec(Rule::property_key_name, 29,
                                                                          33)})})})})}));
    // build_updating_clause picks the Remove alternative from the remove_clause child and builds
    // one item per remove_item.
    auto clause = builder::build_updating_clause(t.root());
    ASSERT_TRUE(clause.ok()) << clause.error().message;
    const auto& items = std::get<ast::UpdatingClause::Remove>(clause->node).items;
    ASSERT_EQ(items.size(), 2u);
    const auto& labels = std::get<ast::RemoveItem::Labels>(items[0].node);
    // The variable is the raw node text, so the backticks stay in the name.
    EXPECT_EQ(labels.variable, "`my var`");
    EXPECT_EQ(testing::texts_of(labels.labels), std::vector<std::string>{"A"});
    // Each name stands where its node of the rule tree stands.
    EXPECT_EQ(labels.labels[0].range, (SourceRange{16, 17}));
    // A remove_item whose child is a property_expression becomes the Property alternative.
    const auto& prop = std::get<ast::RemoveItem::Property>(items[1].node);
    EXPECT_EQ(prop.target.variable, "n");
    // The two chained lookups after n become one target with an ordered key list, not nested
    // targets.
    EXPECT_EQ(testing::texts_of(prop.target.keys), (std::vector<std::string>{"address", "city"}));
    EXPECT_EQ(prop.target.keys[0].range, (SourceRange{21, 28}));
    // city's range is 29..33, starting after the dot at 28 that opens its lookup node.
    EXPECT_EQ(prop.target.keys[1].range, (SourceRange{29, 33}));
  }
  // A REMOVE label item whose second child is not node_labels has no labels.
  {
    // A remove_item whose only child is a variable still counts as a label item and builds with no
    // labels. A set_item with one child is the error "Invalid SET item" in the table above.
    HandTree t("n", NodeSpec(Rule::remove_item, 0, 1, {NodeSpec(Rule::variable, 0, 1)}));
    auto item = builder::build_remove_item(t.root());
    ASSERT_TRUE(item.ok());
    EXPECT_TRUE(std::get<ast::RemoveItem::Labels>(item->node).labels.empty());
  }
}

// In "CALL db.labels() YIELD label AS l, other", the procedure name spans 5..14 without its
// parentheses. The yield items span 23..40.
TEST(ClauseBuilder, CallPiecesAndYieldItems) {
  // CALL db.labels() YIELD label AS l, other
  const std::string text = "CALL db.labels() YIELD label AS l, other";
  // The invocation node has only a procedure_name child and no argument nodes, which is why the
  // argument list is expected empty.
  HandTree t(text,
             NodeSpec(Rule::in_query_call, 0, 40,
                      {NodeSpec(Rule::explicit_procedure_invocation, 5, 16,
                                {NodeSpec(Rule::procedure_name, 5, 14)}),
                       NodeSpec(Rule::yield_items, 23, 40,
                                {NodeSpec(Rule::yield_item, 23, 33,
                                          {NodeSpec(Rule::procedure_result_field, 23, 28),
                                           NodeSpec(Rule::variable, 32, 33)}),
                                 NodeSpec(Rule::yield_item, 35, 40, {NodeSpec(Rule::variable, 35, 40)})})}));
  auto call = builder::build_call_clause(t.root());
  ASSERT_TRUE(call.ok());
  // The procedure is the text of the procedure_name node, dots included.
  EXPECT_EQ(call->procedure, "db.labels");
  EXPECT_TRUE(call->arguments.empty());
  ASSERT_EQ(call->yield_items.size(), 2u);
  // For "label AS l", alias holds the procedure's result field and name holds the bound variable
  // l, not the other way round.
  EXPECT_EQ(call->yield_items[0].alias, std::optional<std::string>("label"));
  EXPECT_EQ(call->yield_items[0].name, "l");
  // An item with only a variable has no alias, and its name is that variable.
  EXPECT_FALSE(call->yield_items[1].alias.has_value());
  EXPECT_EQ(call->yield_items[1].name, "other");
}

// return_items spans only the "*" at 16..17 and has no children, which the builder reads as the
// All alternative. DISTINCT lies between RETURN and the body, at 7..15.
TEST(QueryBuilder, StarProjectionsAndDistinct) {
  // RETURN DISTINCT * /* all */   and   WITH *
  HandTree r("RETURN DISTINCT * /* all */",
             NodeSpec(Rule::return_clause, 0, 27,
                      {NodeSpec(Rule::return_body, 16, 27, {NodeSpec(Rule::return_items, 16, 17)})}));
  // The body at 16..27 also covers the trailing comment, which must not upset the star.
  auto ret = builder::build_return_clause(r.root());
  ASSERT_TRUE(ret.ok());
  // DISTINCT is found in the text before the body, since no node of the tree marks it.
  EXPECT_TRUE(ret->distinct);
  EXPECT_TRUE(std::holds_alternative<ast::ReturnItems::All>(ret->items.node));
  EXPECT_FALSE(ret->order_by.has_value());

  // "WITH *": the body and the items both cover only the star at 5..6, and nothing lies between
  // WITH and the body.
  HandTree w("WITH *", NodeSpec(Rule::with_clause, 0, 6,
                                {NodeSpec(Rule::return_body, 5, 6, {NodeSpec(Rule::return_items, 5, 6)})}));
  auto with = builder::build_with_clause(w.root());
  ASSERT_TRUE(with.ok());
  EXPECT_FALSE(with->distinct);
  // The RETURN result holds an All alternative, but the WITH result shows * as an empty item list.
  EXPECT_TRUE(with->items.empty());
  EXPECT_FALSE(with->where_clause.has_value());
}

// Two WITH clauses and nothing else must give two parts, with no clauses left after the last WITH.
TEST(QueryBuilder, ClausesLandInTheirParts) {
  // WITH * WITH *   (two parts of only a WITH each, nothing after)
  const std::string text = "WITH * WITH *";
  // with_at(s) builds a six-character "WITH *" at s, with the star at s+5; with_at(0) spans 0..6
  // and with_at(7) spans 7..13.
  auto with_at = [](std::uint32_t s) {
    return NodeSpec(Rule::with_clause, s, s + 6,
                    {NodeSpec(Rule::return_body, s + 5, s + 6, {NodeSpec(Rule::return_items, s + 5, s + 6)})});
  };
  HandTree t(text, NodeSpec(Rule::single_query, 0, 13,
                            {NodeSpec(Rule::multi_part_query, 0, 13, {with_at(0), with_at(7)})}));
  auto q = builder::build_single_query(t.root());
  ASSERT_TRUE(q.ok());
  const auto& m = std::get<ast::SingleQuery::MultiPart>(q->node).query;
  // Each WITH closes one part, so two WITH clauses give exactly two parts.
  EXPECT_EQ(m.parts.size(), 2u);
  // Clauses after the last WITH would land in these trailing fields; here there are none.
  EXPECT_TRUE(m.reading_clauses.empty());
  EXPECT_TRUE(m.updating_clauses.empty());
  EXPECT_FALSE(m.return_clause.has_value());
}

}  // namespace
}  // namespace tovrel

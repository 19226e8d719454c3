// The Cypher grammar over query texts: what it accepts, the spans and children
// of the nodes it leaves, and the exact syntax errors of what it refuses.
#include <gtest/gtest.h>

#include "support/corpus_reader.h"
#include "support/grammar_util.h"

namespace tovrel::parser {
namespace {

using testing::child_rules;
using testing::dump;
using testing::find_node;
using testing::parse_cypher;
using testing::rule_list;
using R = Rule;

// One case for expect_verdicts: a query text and whether parse_cypher must accept it. A false
// verdict only requires ok() to be false; where the parse stops and what it reports are checked in
// test_grammar_errors.cpp and the corpus tests.
struct Verdict {
  const char* query;
  bool accepted;
};

// Compares ok() with the expected flag for each case in order. EXPECT is used rather than ASSERT,
// so one wrong verdict is reported and the remaining cases in the same list are still checked.
void expect_verdicts(std::initializer_list<Verdict> cases) {
  for (const Verdict& c : cases) {
    auto r = parse_cypher(c.query);
    // For a wrongly refused query the message carries the query and its display() rendering, which
    // shows where parsing stopped. For a wrongly accepted query there is no error to render, so
    // "(parsed)" is printed instead.
    EXPECT_EQ(r.ok(), c.accepted) << c.query << "\n"
                                  << (r.ok() ? std::string("(parsed)") : r.error().display());
  }
}

// Numbers take lowercase 0x and 0o prefixes, and floats need digits on both sides of the point, so
// 0X1F, 1., .5, 1e5 and a bare exponent are refused. Quotes inside strings are not escaped by
// doubling. true, false and null are literals only as whole words, so nullable or false0 are
// variables. Some keywords (order, asc, ends, collect, matches) still serve as names, while desc,
// end, or, as, foreach, for, new, do and match need backquotes.
TEST(GrammarAccepts, LiteralsNamesAndKeywords) {
  expect_verdicts({
      {"RETURN 0x1F, 0o17, 007, 1.5, 1.5E-3, 'a', \"it's\", TRUE, tRuE, false, NULL", true},
      {"RETURN 0X1F", false},
      {"RETURN 0o8", false},
      {"RETURN 1.5e", false},
      {"RETURN 1.5e+", false},
      {"RETURN 1.", false},
      {"RETURN .5", false},
      {"RETURN 1e5", false},
      {"RETURN 'it''s'", false},
      {"RETURN 'a\\'", true},  // a backslash does not escape the quote
      {"RETURN 'line\nbreak'", true},
      {"RETURN $match, $0, $_x1", true},
      {"RETURN $ x", false},
      {"RETURN $1a", false},
      {"RETURN [], {}, [1, 2], {a: 1, `b c`: 2}", true},
      {"RETURN [1, 2,]", false},
      {"RETURN {a: 1,}", false},
      {"RETURN {'a': 1}", false},
      // true, false and null are literals only as whole words.
      {"RETURN nullable, trueValue, falsehood, NULLx, True_1, false0", true},
      {"WITH null AS nullValue RETURN nullValue", true},
      {"RETURN nullIf(a, ''), TrueOrFalse(x), falsePositives.count(1)", true},
      {"MATCH (n) WHERE n.x = nullable AND n.y <> trueFlag RETURN {x: falsey}", true},
      {"RETURN true(1)", false},
      {"RETURN null.f(1)", false},
      {"RETURN null able", false},
      {"RETURN true\xC3\xA9", false},
      {"RETURN 1 AS nullable", true},
      {"MATCH (nullable) RETURN 1", true},
      {"MATCH (match) RETURN 1", false},
      {"MATCH (`match`) RETURN `match`", true},
      {"MATCH (n) RETURN n.order, n.asc, n.ascending, n.descending, n.ends", true},
      {"WITH 1 AS order RETURN order", true},
      {"WITH 1 AS asc RETURN asc", true},
      {"WITH 1 AS ends RETURN ends", true},
      {"WITH 1 AS desc RETURN desc", false},
      {"WITH 1 AS end RETURN 1", false},
      {"WITH 1 AS or RETURN 1", false},
      {"WITH 1 AS as RETURN 1", false},
      {"WITH 1 AS foreach RETURN 1", false},
      {"WITH 1 AS for RETURN 1", false},
      {"WITH 1 AS New RETURN 1", false},
      {"WITH 1 AS do RETURN 1", false},
      {"WITH 1 AS collect RETURN collect", true},
      {"WITH 1 AS matches RETURN matches", true},
      {"MATCH (n) RETURN n.count", false},
      {"MATCH (n) RETURN n.`count`", true},
  });
}

TEST(GrammarAccepts, Operators) {
  expect_verdicts({
      {"RETURN a IS NOT NULL, a IS  NOT  NULL, a IS\nNULL, a is null", true},
      {"RETURN x ISNULL", false},
      {"RETURN x IS/*c*/NULL", false},
      {"RETURN x IS NULLABLE", false},
      {"RETURN --1", false},
      {"RETURN - -1", false},
      {"RETURN a--1, -(-1), -2^2", true},
      {"RETURN a != b", false},
      {"RETURN a == b", false},
      {"RETURN a = ~b", false},
      {"RETURN a =~ 'x.*', a <> b, a <= b, a >= b, a < b < c", true},
      {"RETURN x IN list, x IN [1, 2], x IN $p, x IN(list)", true},
      {"RETURN x INlist", false},
      {"RETURN name STARTS WITH 'A', name starts  with 'A', name STARTSWITH 'A'", true},
      {"RETURN name ENDS/* c */WITH 'A', name CONTAINS 'b'", true},
      {"RETURN name CONTAINSx", false},
      {"RETURN NOT NOT x, NOT(x), NOTx", true},
      {"RETURN a ORb", false},
      {"RETURN a XOR b, a or b, a Or b, a AND b", true},
      {"RETURN n .name, list [0], - x, a - b", true},
      {"RETURN l[1], l[1..3], l[1..], l[..2], l[..]", true},
  });
}

// count(*) accepts any case and inner spaces but not DISTINCT *. In dotted function names, a
// reserved part such as create must be backquoted, and no space may follow a dot. EXISTS { } takes
// a bare pattern, whereas COUNT { } and COLLECT { } take a whole query. A pattern comprehension
// needs its | projection. CASE needs at least one WHEN, and "()" is not an expression although
// "(x)" is.
TEST(GrammarAccepts, AtomsAndSpecialForms) {
  expect_verdicts({
      {"RETURN count(*), COUNT ( * ), Count(*), count(n), count(DISTINCT n)", true},
      {"RETURN count(DISTINCT *)", false},
      {"RETURN count(distinct_id), count(DISTINCT), f()", true},
      {"RETURN f(a,)", false},
      {"RETURN apoc.text.join(list, ',')", true},
      {"RETURN apoc.create.node(x)", false},
      {"RETURN apoc.`create`.node(x)", true},
      {"RETURN apoc. text.join(x)", false},
      {"RETURN exists(n.name), all(x), any(x)", true},
      {"MATCH (n) WHERE EXISTS { (n)-[:KNOWS]->(m) } RETURN n", true},
      {"RETURN EXISTS { MATCH (n) }", false},
      {"RETURN all(x IN list WHERE x > 0), NONE(x IN list)", true},
      {"RETURN [x IN list], [x IN range(1, 10) WHERE x > 2 | x * x]", true},
      {"RETURN [(a)-[:R]->(b) WHERE b.x > 1 | b.name]", true},
      {"RETURN [(a)-->(b)]", false},
      {"RETURN reduce(total = 0, x IN list | total + x), reducer", true},
      {"RETURN CASE x WHEN 1 THEN 'a' ELSE 'b' END, CASE WHEN x > 1 THEN 'a' END", true},
      {"RETURN CASE x END", false},
      {"RETURN CASE END", false},
      {"RETURN CASE WHEN (x > 1) THEN 'a' END", false},
      {"RETURN shortestPath((a)-[:R*]-(b)), allShortestPaths((a)-[*]->(b)), SHORTESTPATH((a))", true},
      {"RETURN (x), ()", false},
      {"RETURN (x)", true},
      {"RETURN COUNT { MATCH (n) RETURN n }, COLLECT { MATCH (n) RETURN n.x }", true},
      {"RETURN collect(x), all_items, countries", true},
  });
}

// Inside brackets the order is variable, types, range, then properties; properties before the
// range are refused. Types are joined by | with an optional colon, and labels are joined by
// colons. The reverse mixes (A|B on a node, :A:B on a relationship) are refused. Range bounds are
// plain integers, so 1.5 and -1 are refused. shortestPath must stand as the whole pattern element,
// yet it is an ordinary name as a node variable.
TEST(GrammarAccepts, Patterns) {
  expect_verdicts({
      {"MATCH () RETURN 1", true},
      {"MATCH ()-->() RETURN 1", true},
      {"MATCH (n $props) RETURN n", true},
      {"MATCH (a)-[r:KNOWS*1..3 {since: 2020}]->(b) RETURN a", true},
      {"MATCH (a)-[r:KNOWS {since: 2020}*1..3]->(b) RETURN a", false},
      {"MATCH (a) - [r] -> (b) RETURN a", true},
      {"MATCH (a)- -(b) RETURN a", false},
      {"MATCH (a)-(b) RETURN a", false},
      {"MATCH (a)<-->(b), (a)<--(b), (a)--(b), (a)-->(b), (a)-[]->(b) RETURN a", true},
      {"MATCH (a)<-[r]-(b), (a)<-[r]->(b), (a)-[r]-(b) RETURN a", true},
      {"MATCH (a)-[:A|B]->(b), (a)-[:A|:B]->(b) RETURN a", true},
      {"MATCH (a)-[A|B]->(b) RETURN a", false},
      {"MATCH (a)-[:A:B]->(b) RETURN a", false},
      {"MATCH (n:A:B) RETURN n", true},
      {"MATCH (n:A|B) RETURN n", false},
      {"MATCH (a)-[*]->(b), (a)-[*2]->(b), (a)-[*2..]->(b), (a)-[*..3]->(b), (a)-[*2..3]->(b), (a)-[*..]->(b) RETURN a",
       true},
      {"MATCH (a)-[* 2 .. 3]->(b) RETURN a", true},
      {"MATCH (a)-[*1.5]->(b) RETURN a", false},
      {"MATCH (a)-[*-1]->(b) RETURN a", false},
      {"MATCH p = shortestPath((a)-[*]-(b)) RETURN p", true},
      {"MATCH shortestPath((a)-->(b))-->(c) RETURN 1", false},
      {"MATCH (shortestPath) RETURN shortestPath", true},
      {"MATCH (a), (b) RETURN a", true},
  });
}

// Clause keywords may run straight into what follows: OPTIONALMATCH, DETACHDELETE, MATCHp=(a) and
// ASx are accepted. MATCHn fails only because n without parentheses is no pattern. CALL needs
// parentheses and dotted names without spaces. YIELD needs named fields and takes no WHERE here.
// MERGE takes one pattern part and only ON CREATE or ON MATCH. A FOREACH body needs at least one
// updating clause and no reading clause.
TEST(GrammarAccepts, Clauses) {
  expect_verdicts({
      {"optional match (n) return n", true},
      {"OPTIONALMATCH (n) RETURN n", true},
      {"MATCH(n) RETURN n", true},
      {"MATCH RETURN n", false},
      {"MATCHn RETURN n", false},
      {"MATCHp=(a) RETURN p", true},
      {"UNWIND [1, 2] AS x RETURN x", true},
      {"UNWIND xs ASx RETURN x", true},
      {"UNWIND [1, 2] RETURN 1", false},
      {"CALL { MATCH (n) RETURN n } RETURN 1", true},
      {"CALL db.labels() YIELD label RETURN label", true},
      {"CALL db.labels() YIELD label AS l RETURN l", true},
      {"CALL db.labels()", true},
      {"CALL db.labels", false},
      {"CALL db.labels() YIELD label WHERE label = 'A'", false},
      {"CALL db.labels() YIELD", false},
      {"CALL db.labels() YIELD *", false},
      {"CALL db . labels()", false},
      {"CALL db.create.thing()", false},
      {"CALL proc(1, 'a', [2])", true},
      {"CALL proc(1,)", false},
      {"MERGE (n:Person {name: 'A'}) ON CREATE SET n.created = 1 ON MATCH SET n.seen = 2", true},
      {"MERGE (a), (b)", false},
      {"MERGE (a) ON DELETE SET a.x = 1", false},
      {"MATCH (n) SET n.age = 1, n = {a: 1}, n += {b: 2}, n:Person:Admin", true},
      {"MATCH (n) SET n.a.b = 1", true},
      {"MATCH (n) SET n.x = 1,", false},
      {"MATCH (n) REMOVE n:Temp, n.age", true},
      {"MATCH (n) REMOVE n:A:B", true},
      {"MATCH (n) REMOVE n", false},
      {"MATCH (n) DETACH DELETE n", true},
      {"MATCH (n) detach delete n", true},
      {"MATCH (n) DETACHDELETE n", true},
      {"MATCH (a) DELETE a, b, r", true},
      {"FOREACH (x IN [1, 2] | CREATE (:N {v: x}) SET x.done = true)", true},
      {"FOREACH (x IN [1, 2] | )", false},
      {"FOREACH (x IN [1, 2] | MATCH (n))", false},
  });
}

// One optional semicolon may end the query, followed only by blanks or comments; a second
// semicolon or statement is refused, as are empty input and ";" alone. A query may end on a
// reading, updating or WITH clause. After an updating clause, a new MATCH must come through WITH.
// ORDER BY, SKIP and LIMIT keep that order, and WITH's WHERE comes after them, not before. "RETURN
// *" cannot be followed by other items.
TEST(GrammarAccepts, QueriesAndProjections) {
  expect_verdicts({
      {"RETURN 1", true},
      {"RETURN 1;", true},
      {"RETURN 1 ;", true},
      {"RETURN 1; // done", true},
      {"  /* a */ RETURN 1 ; \n// b\n", true},
      {"RETURN 1;;", false},
      {"RETURN 1; RETURN 2", false},
      {"MATCH (n)", true},
      {"CREATE (n)", true},
      {"MATCH (n) DELETE n", true},
      {"MATCH (n) WITH n", true},
      {"WITH 1 AS x RETURN x", true},
      {"MATCH (a) WITH a MATCH (b) WITH a, b RETURN a, b", true},
      {"MATCH (n) SET n.x = 1 MATCH (m) RETURN m", false},
      {"MATCH (n) RETURN n MATCH (m) RETURN m", false},
      {"MATCH (n) SET n.x = 1 WITH n MATCH (m) RETURN m", true},
      {"CALL db.labels() YIELD label", true},
      {"RETURN *", true},
      {"RETURN *, n", false},
      {"RETURN n AS x, m", true},
      {"RETURN DISTINCT n", true},
      {"RETURN distinctValue", true},
      {"RETURN n ASC", true},
      {"RETURN n ORDER BY n.x DESC, n.y SKIP 1 LIMIT 2", true},
      {"RETURN n ORDER BY x ASCENDING", true},
      {"RETURN n ORDERBY x", true},
      {"RETURN n LIMIT 2 SKIP 1", false},
      {"RETURN n WHERE n.x = 1", false},
      {"WITH n ORDER BY n.x LIMIT 3 WHERE n.x > 1 RETURN n", true},
      {"WITH n WHERE n.x > 1 ORDER BY n.x RETURN n", false},
      {"RETURN 1 UNION RETURN 2", true},
      {"RETURN 1 UNION ALL RETURN 2", true},
      {"RETURN 1 UNIONALL RETURN 2", true},
      {"RETURN 1 UNION RETURN 2 UNION ALL RETURN 3", true},
      {"RETURN 1 UNION", false},
      {"", false},
      {";", false},
  });
}

// Text of the n-th node of a rule.
struct Span {
  // The query must parse; a refusal stops the test.
  const char* query;
  // Rule whose node is looked up with find_node.
  Rule rule;
  // Which occurrence of the rule, counting from 0 as find_node counts it: in "UNWIND xs ASx"
  // occurrence 0 of variable is xs and occurrence 1 is x.
  int nth;
  // Exact expected node text, so trailing spaces and comments in it matter.
  const char* text;
};

TEST(GrammarSpans, NodeTextsKeepTrailingSkipsWhereTheRulesSay) {
  // "RETURN n ASC" has a second variable with text "C": ASC is read as AS followed by the alias C,
  // since AS needs no gap. count(distinct_id) and distinctValue stay single variables, so DISTINCT
  // is not split off from a longer name.
  const Span cases[] = {
      {"RETURN n /* c */", R::return_item, 0, "n /* c */"},
      {"RETURN n /* c */", R::return_items, 0, "n /* c */"},
      {"  RETURN 1 ; // x", R::cypher, 0, "  RETURN 1 ; // x"},
      {"  RETURN 1 ; // x", R::EOI, 0, ""},
      {"MATCH (n) SET n.age = 1", R::property_expression, 0, "n.age "},
      {"MATCH (n) SET n.a.b = 1", R::property_expression, 0, "n.a.b"},
      {"MATCH (n) SET n.a .b= 1", R::property_expression, 0, "n.a .b"},
      {"MATCH (a)-[r]- (b) RETURN 1", R::relationship_pattern, 0, "-[r]- "},
      {"MATCH (a)-[r]-> (b) RETURN 1", R::relationship_pattern, 0, "-[r]->"},
      {"MATCH (a) <-- (b) RETURN 1", R::relationship_pattern, 0, "<-- "},
      {"MATCH (a) - [r] -> (b) RETURN 1", R::relationship_pattern, 0, "- [r] ->"},
      {"RETURN x IN list", R::comparison_op, 0, "IN"},
      {"RETURN x IN(list)", R::comparison_op, 0, "IN"},
      {"RETURN name starts  with 'A'", R::comparison_op, 0, "starts  with"},
      {"RETURN name STARTSWITH 'A'", R::comparison_op, 0, "STARTSWITH"},
      {"RETURN name ENDS /*x*/ WITH 'A'", R::comparison_op, 0, "ENDS /*x*/ WITH"},
      {"RETURN a <= b", R::comparison_op, 0, "<="},
      {"RETURN x IS  NOT \n NULL", R::null_check_op, 0, "IS  NOT \n NULL"},
      {"RETURN tRuE", R::boolean_literal, 0, "tRuE"},
      {"RETURN [FALSE ]", R::boolean_literal, 0, "FALSE"},
      {"RETURN f(NuLl /* c */)", R::null_literal, 0, "NuLl"},
      {"RETURN nullable", R::variable, 0, "nullable"},
      {"RETURN nullIf(a, b)", R::function_name, 0, "nullIf"},
      {"RETURN -1", R::unary_expr, 0, "-1"},
      {"RETURN - x", R::unary_expr, 0, "- x"},
      {"RETURN 0x1F", R::integer_literal, 0, "0x1F"},
      {"RETURN 1.5E-3", R::float_literal, 0, "1.5E-3"},
      {"RETURN 'a\"b'", R::string_literal, 0, "'a\"b'"},
      {"MATCH (`my var`) RETURN 1", R::variable, 0, "`my var`"},
      {"RETURN apoc.text.join(x)", R::function_name, 0, "apoc.text.join"},
      {"RETURN apoc.`x y`.f(x)", R::function_name, 0, "apoc.`x y`.f"},
      {"CALL db.labels()", R::procedure_name, 0, "db.labels"},
      {"RETURN n ORDER BY n DESC", R::sort_item, 0, "n DESC"},
      {"RETURN n ORDER BY n ASCENDING", R::sort_item, 0, "n ASCENDING"},
      {"RETURN n ORDER BY n ", R::sort_item, 0, "n "},
      {"RETURN 1 UNION ALL RETURN 2", R::union_clause, 0, "UNION ALL RETURN 2"},
      {"OPTIONAL MATCH (n) RETURN n", R::match_clause, 0, "OPTIONAL MATCH (n) "},
      {"MATCH (n) RETURN n", R::match_clause, 0, "MATCH (n) "},
      {"RETURN n ASC", R::variable, 1, "C"},
      {"RETURN distinctValue", R::variable, 0, "distinctValue"},
      {"UNWIND xs ASx RETURN x", R::variable, 1, "x"},
      {"RETURN count(distinct_id)", R::variable, 0, "distinct_id"},
      {"MATCH (a)-[*2..]->(b) RETURN 1", R::range_literal, 0, "*2.."},
      {"MATCH (n:A :B) RETURN 1", R::node_labels, 0, ":A :B"},
      {"MATCH (n:A ) RETURN 1", R::node_labels, 0, ":A "},
      {"MATCH (n) RETURN n.x", R::postfix_op, 0, ".x"},
      {"RETURN l[1..]", R::list_slice_op, 0, "[1..]"},
      {"RETURN 1 + 2 - 3", R::add_sub_expr, 0, "1 + 2 - 3"},
  };
  // ASSERT rather than EXPECT stops the test on a refused query or missing node, because looking
  // up or reading a node of a failed parse would be meaningless.
  for (const Span& c : cases) {
    auto r = parse_cypher(c.query);
    ASSERT_TRUE(r.ok()) << c.query << "\n" << r.error().display();
    // valid() is checked before text(), so a missing occurrence reports the rule name instead of
    // comparing text from an invalid node.
    Node n = find_node(*r, c.rule, c.nth);
    ASSERT_TRUE(n.valid()) << c.query << ": no " << rule_name(c.rule);
    EXPECT_EQ(n.text(), c.text) << c.query << ": " << rule_name(c.rule);
  }
}

// One tree-shape case: the rule names of a node's direct children, in text order.
struct Children {
  const char* query;
  Rule rule;
  int nth;
  // Compared with rule_list(child_rules(n)); an empty string means the node has no children, as
  // for count_star, return_items of "RETURN *", and "--".
  const char* children;  // rule names separated by spaces
};

// Operator symbols leave no node: "1 + 2 - 3" gives three mul_div_expr children, so which operator
// joins them must be read from the text between children. Word operators do leave nodes (or_kw,
// not_kw, comparison_op, left_arrow, right_arrow). "-2^2" gives power_expr two unary_expr
// children, -2 and 2. In "a + b IS NULL" the null check is a postfix_op of b alone. In "a * b % c"
// the second mod_expr is "b % c".
TEST(GrammarTree, ChildrenOfEachForm) {
  // CASE leaves only a flat list of expression children, marking neither the subject nor ELSE. A
  // direction-less relationship has no children at all. "[x IN list]" is a list literal, not a
  // comprehension.
  const Children cases[] = {
      {"RETURN 1", R::cypher, 0, "statement EOI"},
      {"RETURN 1", R::statement, 0, "regular_query"},
      {"RETURN 1", R::single_query, 0, "single_part_query"},
      {"RETURN 1 UNION RETURN 2 UNION ALL RETURN 3", R::regular_query, 0,
       "single_query union_clause union_clause"},
      {"MATCH (a) WITH a MATCH (b) WITH a, b RETURN a, b", R::multi_part_query, 0,
       "reading_clause with_clause reading_clause with_clause return_clause"},
      {"MATCH (n) WITH n", R::multi_part_query, 0, "reading_clause with_clause"},
      {"MATCH (n) CREATE (m) SET m.x = 1 RETURN m", R::single_part_query, 0,
       "reading_clause updating_clause updating_clause return_clause"},
      {"CALL db.labels() YIELD label", R::single_part_query, 0, "reading_clause"},
      {"CALL db.labels() YIELD label", R::in_query_call, 0, "explicit_procedure_invocation yield_items"},
      {"CALL db.labels() YIELD label", R::yield_item, 0, "variable"},
      {"CALL db.labels() YIELD label AS l", R::yield_item, 0, "procedure_result_field variable"},
      {"CALL db.labels()", R::in_query_call, 0, "explicit_procedure_invocation"},
      {"CALL proc(1, 'a', [2])", R::explicit_procedure_invocation, 0,
       "procedure_name expression expression expression"},
      {"CALL { MATCH (n) RETURN n } RETURN 1", R::call_subquery, 0, "regular_query"},
      {"MATCH (a) WHERE a.x = 1 RETURN a", R::match_clause, 0, "pattern where_clause"},
      {"UNWIND [1, 2] AS x RETURN x", R::unwind_clause, 0, "expression variable"},
      {"MERGE (n:P) ON CREATE SET n.c = 1 ON MATCH SET n.s = 2", R::merge_clause, 0,
       "pattern_part on_match_or_create on_match_or_create"},
      {"MERGE (n:P) ON CREATE SET n.c = 1", R::on_match_or_create, 0, "set_clause"},
      {"MATCH (n) SET n.age = 1, n = {a: 1}, n += {b: 2}, n:Person:Admin", R::set_clause, 0,
       "set_item set_item set_item set_item"},
      {"MATCH (n) SET n.age = 1", R::set_item, 0, "property_expression expression"},
      {"MATCH (n) SET n = {a: 1}", R::set_item, 0, "variable expression"},
      {"MATCH (n) SET n += {a: 1}", R::set_item, 0, "variable expression"},
      {"MATCH (n) SET n:Person:Admin", R::set_item, 0, "variable node_labels"},
      {"MATCH (n) SET n:Person:Admin", R::node_labels, 0, "label_name label_name"},
      {"MATCH (n) REMOVE n:Temp, n.age", R::remove_item, 0, "variable node_labels"},
      {"MATCH (n) REMOVE n:Temp, n.age", R::remove_item, 1, "property_expression"},
      {"MATCH (n) SET n.a.b = 1", R::property_expression, 0, "variable property_lookup property_lookup"},
      {"MATCH (n) DELETE a, b, r", R::delete_clause, 0, "expression expression expression"},
      {"FOREACH (x IN [1, 2] | CREATE (:N {v: x}) SET x.done = true)", R::foreach_clause, 0,
       "variable expression updating_clause updating_clause"},
      {"WITH n WHERE n.x > 1 RETURN n", R::with_clause, 0, "return_body where_clause"},
      {"RETURN n ORDER BY n SKIP 1 LIMIT 2", R::return_body, 0,
       "return_items order_clause skip_clause limit_clause"},
      {"RETURN *", R::return_items, 0, ""},
      {"RETURN n AS x, m", R::return_items, 0, "return_item return_item"},
      {"RETURN n AS x, m", R::return_item, 0, "expression variable"},
      {"RETURN n ORDER BY n.x DESC, n.y", R::order_clause, 0, "sort_item sort_item"},
      {"MATCH (a), (b) RETURN a", R::pattern, 0, "pattern_part pattern_part"},
      {"MATCH p = shortestPath((a)-[*]-(b)) RETURN p", R::pattern_part, 0, "variable pattern_element"},
      {"MATCH p = shortestPath((a)-[*]-(b)) RETURN p", R::pattern_element, 0, "shortest_path_call"},
      {"MATCH (a)-->(b)<--(c) RETURN a", R::pattern_element, 0,
       "node_pattern relationship_pattern node_pattern relationship_pattern node_pattern"},
      {"MATCH (n:A {x: 1}) RETURN n", R::node_pattern, 0, "variable node_labels properties"},
      {"MATCH (n $p) RETURN n", R::properties, 0, "parameter"},
      {"MATCH (a)-[r:KNOWS*1..3 {since: 2020}]->(b) RETURN a", R::relationship_pattern, 0,
       "variable rel_types range_literal properties right_arrow"},
      {"MATCH (a)<-->(b) RETURN a", R::relationship_pattern, 0, "left_arrow right_arrow"},
      {"MATCH (a)<-[]-(b) RETURN a", R::relationship_pattern, 0, "left_arrow"},
      {"MATCH (a)--(b) RETURN a", R::relationship_pattern, 0, ""},
      {"MATCH (a)-[:A|B|:C]->(b) RETURN a", R::rel_types, 0, "rel_type_name rel_type_name rel_type_name"},
      {"MATCH (a)-[*2..3]->(b) RETURN a", R::range_literal, 0, "integer_literal integer_literal"},
      {"MATCH (a)-[*..3]->(b) RETURN a", R::range_literal, 0, "integer_literal"},
      {"MATCH (a)-[*]->(b) RETURN a", R::range_literal, 0, ""},
      {"RETURN a OR b OR c", R::or_expr, 0, "xor_expr or_kw xor_expr or_kw xor_expr"},
      {"RETURN a XOR b", R::xor_expr, 0, "and_expr xor_kw and_expr"},
      {"RETURN a AND b", R::and_expr, 0, "not_expr and_kw not_expr"},
      {"RETURN NOT NOT x", R::not_expr, 0, "not_kw not_kw comparison_expr"},
      {"RETURN a < b < c", R::comparison_expr, 0,
       "add_sub_expr comparison_op add_sub_expr comparison_op add_sub_expr"},
      {"RETURN 1 + 2 - 3", R::add_sub_expr, 0, "mul_div_expr mul_div_expr mul_div_expr"},
      {"RETURN a * b % c", R::mul_div_expr, 0, "mod_expr mod_expr"},
      {"RETURN a * b % c", R::mod_expr, 1, "power_expr power_expr"},
      {"RETURN a^b^c", R::power_expr, 0, "unary_expr unary_expr unary_expr"},
      {"RETURN -2^2", R::power_expr, 0, "unary_expr unary_expr"},
      {"RETURN a + b IS NULL", R::add_sub_expr, 0, "mul_div_expr mul_div_expr"},
      {"RETURN a + b IS NULL", R::postfix_expr, 1, "atom postfix_op"},
      {"RETURN n.a.b", R::postfix_expr, 0, "atom postfix_op postfix_op"},
      {"RETURN x IS NOT NULL", R::postfix_op, 0, "null_check_op"},
      {"RETURN l[1]", R::postfix_op, 0, "subscript_op"},
      {"RETURN l[1..3]", R::list_slice_op, 0, "expression expression"},
      {"RETURN l[..]", R::list_slice_op, 0, ""},
      {"RETURN n.name", R::property_lookup, 0, "property_key_name"},
      {"RETURN (x)", R::atom, 0, "parenthesized_expr"},
      {"RETURN count(*)", R::atom, 0, "count_star"},
      {"RETURN count(*)", R::count_star, 0, ""},
      {"RETURN count(DISTINCT n)", R::function_invocation, 0, "function_name expression"},
      {"RETURN f()", R::function_invocation, 0, "function_name"},
      {"RETURN reduce(total = 0, x IN list | total + x)", R::reduce_expression, 0,
       "variable expression variable expression expression"},
      {"RETURN shortestPath((a)-[:R*]-(b))", R::shortest_path_call, 0,
       "node_pattern relationship_pattern node_pattern"},
      {"RETURN CASE x WHEN 1 THEN 'a' ELSE 'b' END", R::case_expression, 0,
       "expression expression expression expression"},
      {"RETURN CASE WHEN x > 1 THEN 'a' END", R::case_expression, 0, "expression expression"},
      {"RETURN [x IN l WHERE x > 2 | x * x]", R::list_comprehension, 0, "filter_expression expression"},
      {"RETURN [x IN l WHERE x > 2 | x * x]", R::filter_expression, 0, "id_in_coll expression"},
      {"RETURN [x IN l WHERE x > 2 | x * x]", R::id_in_coll, 0, "variable expression"},
      {"RETURN [x IN list]", R::atom, 0, "literal"},
      {"RETURN all(x IN l WHERE x > 0)", R::quantifier_expression, 0, "filter_expression"},
      {"RETURN all(x)", R::atom, 0, "function_invocation"},
      {"RETURN EXISTS { (n)-[:KNOWS]->(m) }", R::exists_subquery, 0, "pattern"},
      {"RETURN exists(n.name)", R::atom, 0, "function_invocation"},
      {"RETURN [(a)-[:R]->(b) WHERE b.x > 1 | b.name]", R::pattern_comprehension, 0,
       "pattern_element expression expression"},
      {"RETURN [(a)-->(b) | b]", R::pattern_comprehension, 0, "pattern_element expression"},
      {"RETURN COUNT { MATCH (n) RETURN n }", R::count_subquery, 0, "regular_query"},
      {"RETURN COLLECT { MATCH (n) RETURN n }", R::collect_subquery, 0, "regular_query"},
      {"RETURN [1, 2]", R::list_literal, 0, "expression expression"},
      {"RETURN {a: 1, b: 2}", R::map_literal, 0, "property_key_value_pair property_key_value_pair"},
      {"RETURN {a: 1}", R::property_key_value_pair, 0, "property_key_name expression"},
      {"RETURN 1.5", R::literal, 0, "float_literal"},
      {"RETURN $p", R::atom, 0, "parameter"},
      {"RETURN reducer", R::atom, 0, "variable"},
      {"RETURN -1", R::unary_expr, 0, "postfix_expr"},
      {"RETURN CASE WHEN x THEN 1 END", R::expression, 0, "or_expr"},
  };
  // Same lookup as the span test, but each case compares child rule names instead of text.
  for (const Children& c : cases) {
    auto r = parse_cypher(c.query);
    ASSERT_TRUE(r.ok()) << c.query << "\n" << r.error().display();
    Node n = find_node(*r, c.rule, c.nth);
    // When the node is missing, the whole tree is dumped, since the wrong rule or occurrence is
    // easiest to see there.
    ASSERT_TRUE(n.valid()) << c.query << ": no " << rule_name(c.rule) << "\n" << dump(*r);
    EXPECT_EQ(rule_list(child_rules(n)), c.children) << c.query << ": " << rule_name(c.rule);
  }
}

// Even a query made of nothing but CALL ... YIELD is built as in_query_call, never
// standalone_call. The lexical rules listed leave no nodes, so a backquoted variable or dotted
// function name shows up only as its enclosing variable or function_name node.
TEST(GrammarTree, NoStandaloneCallAndNothingFromInsideAtomicRules) {
  for (const char* q : {"CALL db.labels() YIELD label", "MATCH (`a`:Person) RETURN apoc.x.f(a)"}) {
    auto r = parse_cypher(q);
    ASSERT_TRUE(r.ok());
    for (const RuleNode& n : r->nodes()) {
      EXPECT_NE(n.rule, R::standalone_call) << q;
      EXPECT_NE(n.rule, R::identifier) << q;
      EXPECT_NE(n.rule, R::keyword) << q;
      EXPECT_NE(n.rule, R::backtick_identifier) << q;
      EXPECT_NE(n.rule, R::namespace_) << q;
      EXPECT_NE(n.rule, R::WHITESPACE) << q;
      EXPECT_NE(n.rule, R::COMMENT) << q;
    }
  }
}

// Every node lies within its parent, children follow each other in text order,
// and `next` skips exactly the subtree.
void expect_well_formed(const RuleTree& t, const std::string& q) {
  // Nodes are kept in an array in tree order, where each node's next is the index just past its
  // subtree. So a node's children are found by starting at i + 1 and jumping by next until the
  // parent's next is reached.
  const auto& nodes = t.nodes();
  ASSERT_FALSE(nodes.empty());
  // The root must be cypher, cover offsets 0 to the full byte length of the query, and own every
  // node.
  EXPECT_EQ(t.root().rule(), R::cypher);
  EXPECT_EQ(nodes[0].next, nodes.size()) << q;
  EXPECT_EQ(nodes[0].start, 0u);
  EXPECT_EQ(nodes[0].end, q.size());
  // For example, with children of the root at 1 (next 4) and 4 (next 5) and root next 5, the inner
  // loop visits 1 and then 4, and stops at 5 without entering grandchildren 2 and 3.
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const RuleNode& n = nodes[i];
    ASSERT_LE(n.start, n.end) << q;
    ASSERT_GT(n.next, i) << q;
    ASSERT_LE(n.next, nodes.size()) << q;
    // prev_end starts at the parent's start, so the first child may not begin before its parent.
    // Each later child may not begin before the previous child ends; touching is allowed.
    std::uint32_t prev_end = n.start;
    for (std::uint32_t c = i + 1; c < n.next; c = nodes[c].next) {
      // A child whose subtree ran past the parent's next would mean the array is not properly
      // nested, so this is an ASSERT.
      ASSERT_LE(nodes[c].next, n.next) << q;
      EXPECT_GE(nodes[c].start, prev_end) << q;
      EXPECT_LE(nodes[c].end, n.end) << q;
      prev_end = nodes[c].end;
    }
  }
}

// Every entry of valid.cypher must parse and pass expect_well_formed.
TEST(GrammarCorpus, EveryValidQueryParsesIntoAWellFormedTree) {
  auto queries = corpus::read_entries("valid.cypher");
  // A floor on the entry count makes a missing or badly read corpus fail instead of passing with
  // no queries.
  ASSERT_GT(queries.size(), 50u);
  for (const std::string& q : queries) {
    auto r = parse_cypher(q);
    ASSERT_TRUE(r.ok()) << q << "\n" << r.error().display();
    expect_well_formed(*r, q);
  }
}

// Each broken corpus query must be refused, and its display() text must equal the stored rendering
// exactly, so any change to position, message or layout shows up here.
TEST(GrammarCorpus, EveryBrokenQueryGivesItsExactRendering) {
  auto broken = corpus::read_broken();
  // As above, the floor on the number of broken entries turns an empty read into a failure.
  ASSERT_GT(broken.size(), 40u);
  for (const auto& b : broken) {
    auto r = parse_cypher(b.query);
    ASSERT_FALSE(r.ok()) << b.query;
    EXPECT_EQ(r.error().display(), b.rendering) << b.query;
  }
}

}  // namespace
}  // namespace tovrel::parser

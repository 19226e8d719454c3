// Query, projection and clause builders end to end: query text through the
// grammar and the builders (and through parser::parse as well), compared as a
// whole tree.

#include <gtest/gtest.h>

#include <string>

#include "support/builder_path.h"
#include "parser/builder/builder.h"
#include "grammar/cypher_parser.h"
#include "parser/parse.h"
#include "support/tree_dump.h"

namespace tovrel {
namespace {

// One table row: a query text and the dump TreeDump::of must give for the whole query it parses
// to.
struct TreeCase {
  const char* query;
  const char* tree;
};

// Each row through the grammar and the builders alone, then through
// parser::parse, which reads it with the direct reader where it can.
void expect_trees(const TreeCase* begin, const TreeCase* end) {
  // Every row is run through every entry in kParseEntries, so a row passes only when all the parse
  // paths give the same tree.
  for (const TreeCase* c = begin; c != end; ++c) {
    for (const testing::ParseEntry& e : testing::kParseEntries) {
      auto q = e.parse(c->query);
      // ASSERT_TRUE returns from expect_trees, not from the calling test, so the first query that
      // fails to parse skips the rest of the table; the message names the entry and shows the
      // error's display text.
      ASSERT_TRUE(q.ok()) << e.name << ": " << c->query << "\n" << q.error().display();
      // The whole dump is compared as one string, so any difference anywhere in the tree fails the
      // row, and the entry name tells which path gave it.
      EXPECT_EQ(testing::TreeDump::of(*q), c->tree) << e.name << ": " << c->query;
    }
  }
}

// A trailing semicolon and comments around the query leave the tree as it is. The first WITH turns
// `single` into `multi`, and each WITH closes a `part` holding the clauses before it. Clauses
// written after the last WITH follow the parts directly. Joined keywords such as UNIONALL, and a
// comment or line break between UNION and ALL, still give union-all. A comment holding the word
// ALL leaves a plain union.
TEST(QueryBuilderE2E, PartsAndUnions) {
  const TreeCase cases[] = {
      {"MATCH (n) RETURN n", "(query (single (match (n)) (return (items n))))"},
      {"MATCH (n) RETURN n;", "(query (single (match (n)) (return (items n))))"},
      {"  /* lead */ MATCH (n) RETURN n ; // done", "(query (single (match (n)) (return (items n))))"},
      {"CREATE (n:Person)", "(query (single (create (n:Person))))"},
      {"MATCH (n) DELETE n", "(query (single (match (n)) (delete n)))"},
      {"RETURN 1", "(query (single (return (items 1))))"},
      {"MATCH (a) WITH a MATCH (a)-->(b) RETURN b",
       "(query (multi (part (match (a)) (with (items a))) (match (a)-[]->(b)) (return (items b))))"},
      {"MATCH (n) WITH n", "(query (multi (part (match (n)) (with (items n)))))"},
      {"WITH 1 AS x RETURN x", "(query (multi (part (with (items 1 as \"x\"))) (return (items x))))"},
      {"MATCH (a) WITH a, count(*) AS c WHERE c > 1 MATCH (a)-->(b) WITH b RETURN b",
       "(query (multi (part (match (a)) (with (items a count(*) as \"c\") (where (Gt c 1))))"
       " (part (match (a)-[]->(b)) (with (items b))) (return (items b))))"},
      {"MATCH (n) WITH n SET n.x = 1",
       "(query (multi (part (match (n)) (with (items n))) (set (prop \"n\".\"x\" 1))))"},
      {"MATCH (n) SET n.x = 1 WITH n MATCH (m) CREATE (m)-[:R]->(n) RETURN m",
       "(query (multi (part (match (n)) (set (prop \"n\".\"x\" 1)) (with (items n)))"
       " (match (m)) (create (m)-[:R]->(n)) (return (items m))))"},
      {"MATCH (a) RETURN a UNION MATCH (b) RETURN b UNION ALL MATCH (c) RETURN c",
       "(query (single (match (a)) (return (items a))) union (single (match (b)) (return (items b)))"
       " union-all (single (match (c)) (return (items c))))"},
      {"RETURN 1 UNIONALL RETURN 2",
       "(query (single (return (items 1))) union-all (single (return (items 2))))"},
      {"RETURN 1 UNION /* ALL? */ RETURN 2",
       "(query (single (return (items 1))) union (single (return (items 2))))"},
      {"RETURN 1 union // x\n all RETURN 2",
       "(query (single (return (items 1))) union-all (single (return (items 2))))"},
      {"CALL db.labels() YIELD label",
       "(query (single (call \"db.labels\" (args) (yield \"label\"))))"},
      {"CALL db.labels() YIELD label RETURN label",
       "(query (single (call \"db.labels\" (args) (yield \"label\")) (return (items label))))"},
  };
  // std::begin and std::end give the array's bounds, so adding a row needs no count kept by hand.
  expect_trees(std::begin(cases), std::end(cases));
}

// DISTINCT and ORDER BY are read only as whole words, and may be written in any case or run
// together (ORDERBY). `RETURN n ASC` has no ORDER BY, so it reads as `n AS C` and dumps the alias
// "C". ASC and ASCENDING add no marker; DESC and DESCENDING add `desc`. `WITH *` dumps as an empty
// item list, while `RETURN *` dumps as `*`. SKIP and LIMIT accept any expression, even a string. A
// WHERE written after LIMIT still dumps inside that WITH.
TEST(QueryBuilderE2E, Projections) {
  const TreeCase cases[] = {
      {"RETURN DISTINCT n", "(query (single (return-distinct (items n))))"},
      {"return distinct n", "(query (single (return-distinct (items n))))"},
      {"RETURN /* c */ DISTINCT n", "(query (single (return-distinct (items n))))"},
      // DISTINCT counts only as a whole word.
      {"RETURN distinctValue", "(query (single (return (items distinctValue))))"},
      {"RETURN DISTINCT(n)", "(query (single (return-distinct (items n))))"},
      {"RETURN DISTINCT`n`", "(query (single (return-distinct (items `n`))))"},
      {"RETURN distinct_1, DISTINCT1", "(query (single (return (items distinct_1 DISTINCT1))))"},
      {"MATCH (n) RETURN n.distinct_count", "(query (single (match (n)) (return (items n.distinct_count))))"},
      {"MATCH (n) RETURN n, 'DISTINCT'", "(query (single (match (n)) (return (items n 'DISTINCT'))))"},
      {"MATCH (n) WITH DISTINCT n RETURN n",
       "(query (multi (part (match (n)) (with-distinct (items n))) (return (items n))))"},
      {"MATCH (n) WITH n WHERE n.x = 'DISTINCT' RETURN n",
       "(query (multi (part (match (n)) (with (items n) (where (Eq n.x 'DISTINCT')))) (return (items n))))"},
      {"WITH distinctX AS y RETURN y",
       "(query (multi (part (with (items distinctX as \"y\"))) (return (items y))))"},
      {"WITH DISTINCT distinctX AS y RETURN y",
       "(query (multi (part (with-distinct (items distinctX as \"y\"))) (return (items y))))"},
      {"RETURN *", "(query (single (return *)))"},
      {"RETURN * /* all */", "(query (single (return *)))"},
      {"RETURN DISTINCT *", "(query (single (return-distinct *)))"},
      {"MATCH (n) WITH * RETURN n", "(query (multi (part (match (n)) (with (items))) (return (items n))))"},
      {"MATCH (n) RETURN n AS m, n.age", "(query (single (match (n)) (return (items n as \"m\" n.age))))"},
      {"RETURN n ASC", "(query (single (return (items n as \"C\"))))"},
      {"RETURN 1 AS `my alias`", "(query (single (return (items 1 as \"`my alias`\"))))"},
      {"RETURN a, b ORDER BY a, b DESC", "(query (single (return (items a b) (order a b desc))))"},
      {"RETURN n ORDER BY n.description", "(query (single (return (items n) (order n.description))))"},
      {"RETURN n ORDER BY n.x ASCENDING", "(query (single (return (items n) (order n.x))))"},
      {"RETURN n ORDER BY n.x ASC", "(query (single (return (items n) (order n.x))))"},
      {"RETURN n ORDER BY n.x descending", "(query (single (return (items n) (order n.x desc))))"},
      {"RETURN n ORDER BY n.x /* up? */ DESC", "(query (single (return (items n) (order n.x desc))))"},
      {"RETURN n ORDER BY n.desc_x", "(query (single (return (items n) (order n.desc_x))))"},
      {"RETURN n ORDERBY n.x DESC, n.y", "(query (single (return (items n) (order n.x desc n.y))))"},
      {"RETURN n SKIP 5 LIMIT 10", "(query (single (return (items n) (skip 5) (limit 10))))"},
      {"RETURN n LIMIT 'x'", "(query (single (return (items n) (limit 'x'))))"},
      {"RETURN n ORDER BY n DESC SKIP $s LIMIT 1 + 1",
       "(query (single (return (items n) (order n desc) (skip $s) (limit (Add 1 1)))))"},
      {"MATCH (n) WITH n ORDER BY n.x LIMIT 3 WHERE n.x > 1 RETURN n",
       "(query (multi (part (match (n)) (with (items n) (order n.x) (limit 3) (where (Gt n.x 1))))"
       " (return (items n))))"},
      {"WITH 1 AS order RETURN order", "(query (multi (part (with (items 1 as \"order\"))) (return (items order))))"},
  };
  // Runs every projection row through every parse path.
  expect_trees(std::begin(cases), std::end(cases));
}

// OPTIONALMATCH may be written as one word. `ASx` after UNWIND reads as AS with alias "x". A CALL
// with no YIELD dumps only its arguments, and backticks stay in procedure names. A CALL subquery
// holds a whole nested query, including a UNION inside it.
TEST(ClauseBuilderE2E, ReadingClauses) {
  const TreeCase cases[] = {
      {"OPTIONAL MATCH (n) RETURN n", "(query (single (optional-match (n)) (return (items n))))"},
      {"optional match (n) return n", "(query (single (optional-match (n)) (return (items n))))"},
      {"OPTIONALMATCH (n) RETURN n", "(query (single (optional-match (n)) (return (items n))))"},
      {"MATCH (a) WHERE a.x = 1 RETURN a", "(query (single (match (a) (where (Eq a.x 1))) (return (items a))))"},
      {"MATCH (a), (b) RETURN a", "(query (single (match (a), (b)) (return (items a))))"},
      {"MATCH (a) MATCH (b) WHERE b.y RETURN a",
       "(query (single (match (a)) (match (b) (where b.y)) (return (items a))))"},
      {"UNWIND [1, 2, 3] AS x RETURN x", "(query (single (unwind (list 1 2 3) as \"x\") (return (items x))))"},
      {"UNWIND xs ASx RETURN x", "(query (single (unwind xs as \"x\") (return (items x))))"},
      {"CALL db.search.nodes('people', 1) YIELD node, score RETURN node",
       "(query (single (call \"db.search.nodes\" (args 'people' 1) (yield \"node\" \"score\"))"
       " (return (items node))))"},
      {"CALL db.labels() YIELD label AS l RETURN l",
       "(query (single (call \"db.labels\" (args) (yield \"label\" as \"l\")) (return (items l))))"},
      {"CALL db.labels()", "(query (single (call \"db.labels\" (args))))"},
      {"CALL `my`.`proc`(1)", "(query (single (call \"`my`.`proc`\" (args 1))))"},
      {"CALL { MATCH (n) RETURN n } RETURN 1",
       "(query (single (call-subquery (query (single (match (n)) (return (items n))))) (return (items 1))))"},
      {"CALL { MATCH (n) RETURN n UNION MATCH (m) RETURN m } RETURN 1",
       "(query (single (call-subquery (query (single (match (n)) (return (items n)))"
       " union (single (match (m)) (return (items m))))) (return (items 1))))"},
  };
  expect_trees(std::begin(cases), std::end(cases));
}

// Filling a clause that already holds one replaces it whole: every reading
// clause filled over every other comes out as a freshly built one.
TEST(ClauseBuilderE2E, RefilledReadingClausesAreReplaced) {
  // The query holds five reading clauses of four kinds: OPTIONAL MATCH with a WHERE, a plain
  // MATCH, an UNWIND, a MATCH with a WHERE, and a procedure CALL with YIELD.
  const char* query =
      "OPTIONAL MATCH (a:A)-[:R]->(b) WHERE a.x = 1 MATCH (c) UNWIND [1] AS u MATCH (d) WHERE d.y "
      "CALL db.labels() YIELD label RETURN a";
  // Only the grammar runs here; the rule tree is kept so that single reading_clause nodes can be
  // handed to the builders one at a time.
  auto tree = parser::CypherParser::parse(parser::Rule::cypher, query);
  ASSERT_TRUE(tree.ok());
  // Each Node refers to `tree` by pointer plus index, so `tree` must outlive `clauses` and the
  // loops below.
  std::vector<parser::Node> clauses;
  // This scans the tree's flat node array by index and keeps every node whose rule is
  // reading_clause, in array order.
  for (std::uint32_t i = 0; i < tree->nodes().size(); ++i)
    if (tree->at(i).rule == parser::Rule::reading_clause) clauses.emplace_back(&*tree, i);
  // This checks that the grammar gives exactly one reading_clause per clause written above; if the
  // count drifts, the pairs below would no longer cover each kind.
  ASSERT_EQ(clauses.size(), 5u);
  // The dump of a query holding the one clause.
  auto dump = [](ast::ReadingClause&& c) {
    ast::CypherQuery q{ast::CypherQuery::Regular{}};
    auto& single = std::get<ast::SingleQuery::SinglePart>(
        std::get<ast::CypherQuery::Regular>(q.node).query.first.node);
    single.query.reading_clauses.push_back(std::move(c));
    return testing::TreeDump::of(q);
  };
  // 5 × 5 = 25 pairs, including each clause filled over itself.
  for (parser::Node before : clauses) {
    for (parser::Node after : clauses) {
      // The clause is rebuilt on every pair because the fill below changes it and the dump then
      // moves it away.
      auto clause = builder::build_reading_clause(before);
      ASSERT_TRUE(clause.ok());
      // fill_reading_clause gives an optional error, so an empty optional means the fill over the
      // existing clause succeeded.
      ASSERT_FALSE(builder::fill_reading_clause(after, *clause).has_value());
      // This is built from `after` alone, as the reference that the refilled clause must equal.
      auto fresh = builder::build_reading_clause(after);
      ASSERT_TRUE(fresh.ok());
      // Both clauses are moved into dumps and compared as strings, so any field left over from
      // `before` shows up as a difference; the message gives both clause texts.
      EXPECT_EQ(dump(std::move(*clause)), dump(std::move(*fresh))) << before.text() << " then " << after.text();
    }
  }
}

// Operator text inside strings or comments does not decide between `=` and `+=`. MERGE dumps its
// on-match actions before its on-create ones, whatever order they were written in, and two ON
// MATCH clauses stay separate. DETACHDELETE may be written as one word. FOREACH bodies nest, and a
// path function in FOREACH dumps as `(call nodes p)`.
TEST(ClauseBuilderE2E, UpdatingClauses) {
  const TreeCase cases[] = {
      {"MATCH (n) SET n.age = 1, n = {a: 1}, n += {b: 2}, n:Person:Admin",
       "(query (single (match (n)) (set (prop \"n\".\"age\" 1) (assign \"n\" (map \"a\":1))"
       " (add-assign \"n\" (map \"b\":2)) (labels \"n\" \"Person\" \"Admin\"))))"},
      {"MATCH (n) SET n.note = 'a += b'", "(query (single (match (n)) (set (prop \"n\".\"note\" 'a += b'))))"},
      {"MATCH (n) SET n /* plus */ += {b: 2}", "(query (single (match (n)) (set (add-assign \"n\" (map \"b\":2)))))"},
      {"MATCH (n) SET n = {note: 'x += y'}", "(query (single (match (n)) (set (assign \"n\" (map \"note\":'x += y')))))"},
      {"MATCH (n) SET n.a.b = 1", "(query (single (match (n)) (set (prop \"n\".\"a\".\"b\" 1))))"},
      {"MATCH (n) SET n.`weird key` = 1", "(query (single (match (n)) (set (prop \"n\".\"`weird key`\" 1))))"},
      {"MERGE (n:A) ON CREATE SET n.x = 1 ON MATCH SET n.y = 2",
       "(query (single (merge (n:A) (on-match (prop \"n\".\"y\" 2)) (on-create (prop \"n\".\"x\" 1)))))"},
      {"MERGE (n:Person {name: 'A'}) ON CREATE SET n.created = 1 ON MATCH SET n.seen = 2",
       "(query (single (merge (n:Person (map \"name\":'A')) (on-match (prop \"n\".\"seen\" 2))"
       " (on-create (prop \"n\".\"created\" 1)))))"},
      {"MERGE (n) ON CREATE SET n.matched = true",
       "(query (single (merge (n) (on-create (prop \"n\".\"matched\" true)))))"},
      {"MERGE (n) on /* c */ match SET n.a = 1, n.b = 2 ON MATCH SET n:X",
       "(query (single (merge (n) (on-match (prop \"n\".\"a\" 1) (prop \"n\".\"b\" 2)) (on-match (labels \"n\" \"X\")))))"},
      {"MERGE p = (a)-[:R]->(b)", "(query (single (merge p=(a)-[:R]->(b))))"},
      {"MATCH (n) REMOVE n:A:B, n.age",
       "(query (single (match (n)) (remove (labels \"n\" \"A\" \"B\") (prop \"n\".\"age\"))))"},
      {"MATCH (n) DETACH DELETE n", "(query (single (match (n)) (detach-delete n)))"},
      {"match (n) detach delete n", "(query (single (match (n)) (detach-delete n)))"},
      {"MATCH (n) DETACHDELETE n", "(query (single (match (n)) (detach-delete n)))"},
      {"MATCH (a), (b), (r) DELETE a, b, r", "(query (single (match (a), (b), (r)) (delete a b r)))"},
      {"FOREACH (x IN [1, 2] | CREATE (:N {v: x}) SET x.done = true)",
       "(query (single (foreach \"x\" (list 1 2) (create (:N (map \"v\":x))) (set (prop \"x\".\"done\" true)))))"},
      {"MATCH p = (a)-->(b) FOREACH (n IN nodes(p) | FOREACH (m IN [n] | SET m.seen = 1))",
       "(query (single (match p=(a)-[]->(b)) (foreach \"n\" (call nodes p) (foreach \"m\" (list n)"
       " (set (prop \"m\".\"seen\" 1))))))"},
      {"CREATE (a)-[:R {w: 1}]->(b) RETURN a",
       "(query (single (create (a)-[:R (map \"w\":1)]->(b)) (return (items a))))"},
  };
  // Runs every updating-clause row through every parse path.
  expect_trees(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace tovrel

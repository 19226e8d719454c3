// The direct reader against the grammar and the builder: whenever it returns
// a tree, the grammar accepts the same text and the builder makes an equal
// tree. Checked over the corpora, the benchmark's queries, generated queries
// and systematic mutations of all of them; plus the forms the reader must
// read itself and the texts it must leave to the grammar.
//
// TOVREL_DIRECT_FULL=1 runs every mutation instead of a fixed sample;
// TOVREL_DIRECT_MISMATCHES=<file> appends every mismatch found to that file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/corpus_reader.h"
#include "support/direct_compare.h"
#include "generator/cypher_generator.h"
#include "parser/direct.h"
#include "parser/parse.h"
#include "schema/schema.h"
#include "support/semantic_fixture.h"

namespace tovrel {
namespace {

using testing::compare_direct;
using testing::Direct;
using testing::DirectComparison;
using testing::parse_by_grammar;
using testing::TreeDump;
using testing::visible;
using namespace std::string_literals;
using namespace std::string_view_literals;

// ------------------------------------------------------------ the texts

// Queries of the batch benchmark, its placeholders filled in.
const std::vector<std::string>& bench_queries() {
  // Built once, on the first call, and kept for the whole run. common_forms picks entries from it
  // by position, so inserting or reordering entries here changes which queries count as common. As
  // listed, positions 0 to 12 are the valid queries and 13 to 33 the misspelt, misdirected, broken
  // and other ones. Positions 34 to 38 are the long ones, the last of which ends in a bare LIMIT.
  static const std::vector<std::string> texts = {
      // valid
      "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE p.born > 1234 RETURN p.name, m.title ORDER BY "
      "m.released DESC LIMIT 7",
      "MATCH (u:User)-[r:RATED]->(m:Movie)-[:IN_GENRE]->(g:Genre) WHERE g.name = 'Drama' RETURN "
      "m.title, avg(r.rating) AS score ORDER BY score DESC LIMIT 3",
      "MATCH (c:Company)-[:PRODUCED]->(m:Movie)<-[:DIRECTED]-(d:Person) RETURN c.name, "
      "collect(DISTINCT d.name) AS directors",
      "MATCH (a:User)-[:FOLLOWS*1..3]->(b:User) WHERE a.id = 42 RETURN DISTINCT b.name, b.email",
      "MATCH (p:Person) OPTIONAL MATCH (p)-[w:WON]->(a:Award) WITH p, count(a) AS awards WHERE "
      "awards > 2 RETURN p.name, awards",
      "UNWIND range(1, 19) AS i MATCH (m:Movie {released: 1990 + i}) RETURN i, count(m) AS films",
      "MATCH (u:User)-[:WROTE]->(r:Review)-[:ABOUT]->(m:Movie) WHERE r.stars >= 4 RETURN u.name, "
      "m.title, r.text",
      "MERGE (t:Tag {name: 'tag9999'}) WITH t MATCH (m:Movie {title: 'M9999'}) MERGE "
      "(m)-[:TAGGED]->(t) RETURN t.name",
      "MATCH (p:Person)-[l:LIVES_IN]->(c:City) WHERE c.population > 500 * 1000 AND l.since < 2000 "
      "RETURN p.name, c.name",
      "CREATE (u:User {id: 17, name: 'user17', email: 'u17@example.org', joined: 5}) RETURN u.id",
      "MATCH (m:Movie) WHERE m.title CONTAINS 'Star' OR m.tagline STARTS WITH 'In' RETURN m.title, "
      "m.runtime SKIP 11 LIMIT 10",
      "MATCH (p:Person) WHERE EXISTS { MATCH (p)-[:DIRECTED]->(:Movie) } RETURN p.name UNION MATCH "
      "(c:Company) RETURN c.name AS name",
      "MATCH (m:Movie) RETURN m.title, CASE WHEN m.runtime > 120 THEN 'long' ELSE 'short' END AS "
      "kind, [x IN range(1, 3) | x * 8] AS xs",
      // misspelt names
      "MATCH (p:Persn)-[:ACTED_IN]->(m:Movie) RETURN p.name",
      "MATCH (p:Person)-[:ACTED_IN]->(m:Movei) RETURN m.titel",
      "MATCH (u:User)-[:RATD]->(m:Movie) WHERE u.nmae = 'x77' RETURN m.title",
      "MATCH (c:Compnay)-[:PRODUCED]->(m:Movie) RETURN c.name, m.releasd",
      "MATCH (p:Person)-[:LIVES_IN]->(c:Cty) RETURN p.emial",
      // wrong directions
      "MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p.name, m.title",
      "MATCH (g:Genre)-[:IN_GENRE]->(m:Movie) RETURN g.name",
      "MATCH (r:Review)-[:WROTE]->(u:User) RETURN u.name",
      "MATCH (a:Award)<-[:WON]-(m:Movie) RETURN a.name",
      // syntax errors
      "MATCH (p:Person RETURN p",
      "MATCH (p:Person)-[:ACTED_IN->(m:Movie) RETURN m",
      "MATCH (p:Person) WHERE p.age > RETURN p",
      "MATCH (p:Person) RETURN p.name ORDER BY",
      "MATHC (n:Movie) RETURN n",
      "MATCH (m:Movie) RETURN m.title LIMIT",
      // other findings
      "MATCH (p:Person), (m:Movie) RETURN p.name, m.title",
      "MATCH (n) RETURN n LIMIT 5",
      "MATCH (p:Person) RETURN q.name",
      "MATCH (a:User)-[:FOLLOWS*]->(b:User) RETURN b.name",
      "MATCH (p:Person) RETURN p.name AS x, p.born AS x",
      "MATCH (m:Movie) RETURN m LIMIT '10'",
      // about 200 bytes each
      "MATCH (p:Person)-[a:ACTED_IN]->(m:Movie)-[:IN_GENRE]->(g:Genre) WHERE m.released > 2001 AND "
      "g.name = 'Drama' RETURN p.name AS actor, collect(DISTINCT m.title) AS titles, count(a) AS "
      "films ORDER BY count(a) DESC LIMIT 12",
      "MATCH (u:User)-[r:RATED]->(m:Movie)<-[:PRODUCED]-(c:Company)-[:BASED_IN]->(k:Country) WHERE "
      "r.rating >= 3 AND k.code = 'FR' WITH c, m, avg(r.rating) AS score RETURN c.name, m.title, "
      "score ORDER BY score DESC LIMIT 10",
      "MATCH (p:Persn)-[:LIVES_IN]->(c:City) WHERE c.populaton > 8000 WITH p, c MATCH "
      "(p)-[:ACTED_IN]->(m:Movie) WHERE m.relased > 1990 RETURN p.name, c.name, m.title ORDER BY "
      "m.title LIMIT 4",
      "MATCH (m:Movie)-[:DIRECTED]->(d:Person), (m)-[:IN_GENRE]->(g:Genre) WHERE g.name IN ['Drama', "
      "'Comedy'] AND m.runtime < 150 RETURN d.name AS director, count(m) AS films, collect(g.name) "
      "AS genres LIMIT 19",
      "MATCH (u:User)-[:WROTE]->(r:Review)-[:ABOUT]->(m:Movie)-[:TAGGED]->(t:Tag) WHERE r.stars >= 2 "
      "AND t.name = 'noir' RETURN u.name, m.title, r.text, count(t) AS tags ORDER BY r.created DESC "
      "LIMIT",
  };
  return texts;
}

// The forms the direct reader is there for: it must read every one itself.
const std::vector<std::string>& common_forms() {
  // Every entry is checked with Direct::Reads, both in ReadsTheCommonFormsItself and as the
  // unmutated text in the first test, and the grammar must accept each. An entry added here that
  // the direct reader cannot read fails both tests. The benchmark queries at the end are copied by
  // position: 0, 1, 2, 4, 5, 6, 8 and 10 among the valid ones, and 34 to 37 among the long ones.
  static const std::vector<std::string> texts = {
      // patterns
      "MATCH (n) RETURN n",
      "MATCH (n:Person) RETURN n.name",
      "MATCH (:Person) RETURN 1",
      "MATCH () RETURN 1",
      "MATCH (n:A:B {name: 'x', age: 3}) RETURN n",
      "MATCH (n {}) RETURN n",
      "MATCH (a)-[r:T|U {k: 1}]->(b) RETURN r",
      "MATCH (a)-[r:T|:U]->(b) RETURN r",
      "MATCH (a)<-[:KNOWS]-(b) RETURN a, b",
      "MATCH (a)-[]-(b) RETURN a",
      "MATCH (a)-[r]->(b) RETURN r",
      "MATCH (a)--(b) RETURN a",
      "MATCH (a)-->(b)<--(c) RETURN c",
      "MATCH (a)-->()-->(c) RETURN c",
      "MATCH p = (a)-[:T]->(b) RETURN p",
      "MATCH p=(a)--(b), q = (c) RETURN p, q",
      "MATCH (a:Person), (b:Movie) RETURN a, b",
      "MATCH (a:Person {name: $name}) RETURN a",
      "MATCH (a:Person {name: 'Al', tags: ['x', 'y'], meta: {level: 3}}) RETURN a",
      "OPTIONAL MATCH (a)-[r]-(b) RETURN a, r, b",
      "MATCH (a) OPTIONAL MATCH (a)-->(b) RETURN a, b",
      "MATCH (a) MATCH (b) RETURN a, b",
      "MATCH (n) WHERE n.age > 30 AND n.name <> 'x' RETURN n",
      // UNWIND and WITH
      "UNWIND [1, 2, 3] AS x RETURN x",
      "UNWIND $list AS x RETURN x",
      "UNWIND range(1, 10) AS i MATCH (m {n: i}) RETURN i, m",
      "MATCH (n) WITH n RETURN n",
      "MATCH (n) WITH n, count(*) AS c ORDER BY c DESC SKIP 1 LIMIT 5 WHERE c > 1 RETURN n, c",
      "MATCH (n) WITH DISTINCT n.name AS name RETURN name",
      "MATCH (n) RETURN distinctName, count(distinctMovies)",
      "MATCH (n) WITH n WHERE n.x = 1 MATCH (n)-->(m) WITH m RETURN m",
      "WITH 1 AS x RETURN x",
      // RETURN
      "RETURN 1",
      "MATCH (n) RETURN *",
      "MATCH (n) RETURN n AS m",
      "MATCH (n) RETURN DISTINCT n.name AS name ORDER BY name ASC, n.age DESC SKIP 10 LIMIT 20",
      "MATCH (n) RETURN n ORDER BY n.name ASCENDING, n.age DESCENDING",
      "MATCH (n) RETURN n ORDER BY n.name",
      "MATCH (n) RETURN n SKIP 5",
      "MATCH (n) RETURN n LIMIT $limit",
      // expressions
      "RETURN a OR b XOR c AND NOT d",
      "RETURN NOT NOT a",
      "RETURN 1 = 2, 1 <> 2, 1 < 2, 1 > 2, 1 <= 2, 1 >= 2",
      "RETURN 'abc' =~ 'a.*', x IN [1, 2], s STARTS WITH 'a', s ENDS WITH 'b', s CONTAINS 'c'",
      "RETURN 1 + 2 - 3 * 4 / 5 % 6 ^ 7",
      "RETURN 2 ^ 3 ^ 4, 1 - 2 - 3, 8 / 4 / 2",
      "RETURN -x, -(1 + 2), - 3, -1.5",
      "RETURN x IS NULL, x IS NOT NULL, n.name IS NULL",
      "RETURN n.a.b, (1 + 2) * 3, ((x))",
      "RETURN 0, 42, 9223372036854775807, 1.5, 0.25, 3.0, 10.125",
      "RETURN 'single', \"double\", '', true, false, null, TRUE, False, NULL",
      "RETURN [true,null], (NuLl), f(FALSE), null=x, true<>false, {a:null}, -true, null IS NULL",
      // names that begin with true, false or null
      "WITH null AS nullValue RETURN nullValue",
      "MATCH (n) WHERE n.x = nullable OR n.y = trueFlag RETURN falsePositives, nullIf(n.name, '')",
      "MATCH (nullable {k: trueish}) RETURN NULL_COUNT, False1, true_.x",
      "RETURN [], [1, 'a', [2]], {}, {a: 1, b: {c: [true]}}",
      "RETURN $param, $p1",
      "RETURN count(*), count(DISTINCT n), toUpper(n.name), coalesce(a, b, 1), rand()",
      "RETURN COUNT(*), Count(n)",
      "RETURN size(collect(n.x)) > 0",
      // whitespace
      "MATCH (n)\n\tWHERE\tn.x = 1\r\nRETURN  n",
      " MATCH ( n : Person { name : 'x' } ) - [ r : T ] -> ( m ) RETURN n.name , m ",
      "MATCH (n)\nRETURN n\n",
      "RETURN CASE WHEN true THEN 1 ELSE 2 END",
      "RETURN CASE x WHEN 1 THEN 'one' END",
      "RETURN [x IN [1, 2] | x * 2]",
      "RETURN [x IN [1, 2] WHERE x > 1]",
      "MATCH (n) RETURN n UNION MATCH (m) RETURN m AS n",
      "MATCH (n) RETURN n UNION ALL MATCH (m) RETURN m AS n",
      "CREATE (n:Person {name: 'x'})",
      "CREATE (n) RETURN n",
      "MERGE (n:Person {name: 'x'}) RETURN n",
      "MATCH (n) SET n.x = 1",
      "MATCH (n) SET n.x = 1 RETURN n",
      "MATCH (n) DELETE n",
      "MATCH (n) DETACH DELETE n",
      "MATCH (n) REMOVE n.x",
      "RETURN CASE WHEN n.x > 1 THEN 'a' WHEN n.x < 0 THEN 'b' ELSE 'c' END AS k",
      "MATCH (n) WHERE all(x IN n.s WHERE x > 0) AND none(y IN n.f WHERE y) RETURN n",
      "RETURN any(x IN [1] WHERE x = 1), single(x IN [1])",
      "MERGE (n:A {id: 1}) ON CREATE SET n.c = 1 ON MATCH SET n.m = 2 SET n += {x: 1}, n = {y: 2}, n:B",
      "MATCH (n) REMOVE n.x, n:A:B SET n.a.b = 1 WITH n MATCH (m) CREATE (m)-[:R]->(n) RETURN m",
      "UNWIND $rows AS row MERGE (p:Person {id: row.id}) SET p.name = row.name",
      // comments wherever blanks may stand
      "MATCH (n) // a comment\nRETURN n",
      "MATCH (n) /* a comment */ RETURN n",
      "MATCH (n) RETURN n // trailing",
      "// first\n/* and */ MATCH (n)/**/RETURN n /* last */",
      "RETURN 4 //2\n/ 2, 4 /* x */ / 2, 4 / /* x */ 2",
      "MATCH (a)-/* c */[r:T]/* c */->(b) RETURN f /* c */ (a), a. /* c */ x",
      "RETURN a STARTS /* c */ WITH 'x', NOT/* c */a, CASE /* c */ WHEN a THEN 1 END",
      "MATCH (n)\r\n// one\r\n// two\nRETURN n/* *\n* */",
      // names between backticks
      "MATCH (`n`) RETURN `n`",
      "MATCH (n:`My Label`) RETURN n",
      "MATCH (n) RETURN n.`odd key`",
      "MATCH (`match`:`RETURN`)-[`r`:`T`|`U u`]->(`\xC3\xA9`) RETURN `match`.`x`, {`k`: 1} AS `as`",
      "MATCH (n) SET n.`a b` = 1, `n`:`L` REMOVE `n`.`c` WITH n AS `m m` UNWIND [1] AS `x` RETURN `x`",
      // subqueries
      "MATCH (n) WHERE EXISTS { (n)-->() } RETURN n",
      "MATCH (p:Person) WHERE NOT EXISTS { (p)-[:ACTED_IN]->(:Movie {title: 'x'}), (p)--() } RETURN p",
      "MATCH (n) WHERE exists{p = (n)-[:T*1..2]->(m)} RETURN n",
      "MATCH (n) RETURN COUNT { MATCH (n)-->() } AS c",
      "MATCH (n) WHERE COUNT { MATCH (n)-[r:R]->(m) WHERE r.w > 1 RETURN m } > 2 RETURN n",
      "MATCH (n) RETURN COLLECT { MATCH (n)-->(m) RETURN m.name ORDER BY m.name LIMIT 3 } AS names",
      "RETURN count { MATCH (a) RETURN a UNION ALL MATCH (b) RETURN b }, collect{ UNWIND [1] AS x RETURN x }",
      "RETURN COUNT { MATCH (a) WITH a MATCH (a)-->(b) RETURN b }",
      // procedure calls, CALL subqueries and FOREACH
      "CALL db.labels()",
      "CALL db.labels() YIELD label RETURN label",
      "CALL db.index.fulltext.queryNodes('idx', $q) YIELD node, score AS s RETURN node, s",
      "MATCH (n) CALL apoc.`do`.it(n, 1) YIELD `value` AS v WITH v RETURN v",
      "CALL { MATCH (n) RETURN n } RETURN n",
      "MATCH (u) CALL { WITH u MATCH (u)-->(m) RETURN count(m) AS c UNION RETURN 0 AS c } RETURN u, c",
      "FOREACH (x IN [1] | CREATE ())",
      "MATCH (n) FOREACH (x IN n.l | SET n.a = x MERGE (m {k: x}) FOREACH (y IN [x] | DELETE y)) RETURN n",
      // REDUCE, shortestPath, hexadecimal and octal numbers
      "RETURN reduce(s = 0, x IN [1, 2] | s + x) AS total, REDUCE (acc = [], y IN l | acc + [y])",
      "MATCH p = shortestPath((a:A)-[:T*..5]-(b:B)) RETURN p",
      "MATCH p = allShortestPaths((a)-->(b)), (c) RETURN p",
      "MATCH shortestPath((a)-->(b)) MERGE shortestPath((a)--(b)) RETURN a",
      "MATCH (a), (b) RETURN shortestPath((a)-[*]-(b)), allShortestPaths((a)<--(b))",
      "RETURN 0x1F, 0xff, 0o17, -0x10, 0o0",
      // pattern comprehensions
      "MATCH (n) RETURN [(n)-->(m) | m.name]",
      "MATCH (p) RETURN [(p)-[:ACTED_IN]->(m:Movie) WHERE m.released > 2000 | m.title + '!'] AS recent",
      "MATCH (p) RETURN size([(p)<-[:T]-() | 1]), [(p)--(q) | q][0], [(p) | p.x]",
      "MATCH (p) RETURN [x IN [(p)-->(m) | m] WHERE x.y | [(x)-->(z) | z]]",
      // the benchmark's common queries
      bench_queries()[0],
      bench_queries()[1],
      bench_queries()[2],
      bench_queries()[4],
      bench_queries()[5],
      bench_queries()[6],
      bench_queries()[8],
      bench_queries()[10],
      bench_queries()[34],
      bench_queries()[35],
      bench_queries()[36],
      bench_queries()[37],
  };
  return texts;
}

// Texts the grammar accepts but the direct reader leaves to it.
const std::vector<std::string>& left_to_the_grammar() {
  // Each entry must pass both halves of LeavesOtherFormsToTheGrammar: the grammar accepts it and
  // parse_direct returns nothing. The first test also checks these with Direct::Declines, but only
  // the unmutated text carries that expectation; their mutations need only agree.
  static const std::vector<std::string> texts = {
      "RETURN all(x)",
      "RETURN CASE WHEN(x) WHEN 1 THEN 2 END",
      "RETURN `a`.b(1)",
      "RETURN a.`b`.c(1)",
      "RETURN reduce(x)",
      "RETURN shortestPath(x)",
      "RETURN [shortestPath((a)-->(b)) | 1]",
  };
  return texts;
}

// Texts the grammar (or the builder) refuses; the direct reader must decline
// each, since it may never accept what the grammar refuses.
const std::vector<std::string>& refused_texts() {
  // The first three entries are empty or only blank, so the reader must decline a text that has no
  // clause at all. parse_by_grammar must return nothing for every entry, whichever of grammar or
  // builder refuses it. The first test checks each entry with Direct::Declines.
  static const std::vector<std::string> texts = {
      "",
      " ",
      "\n",
      "MATCH (n) RETURN",
      "MATCH (n) RETURN n.count",
      "RETURN CASE WHEN (x > 1) THEN 1 END",
      "MATCH (n) CREATE (m) MATCH (k) RETURN k",
      "RETURN null able",
      "RETURN FALSE.f(x)",
      "RETURN 1,",
      "RETURN (1",
      "RETURN 1)",
      "RETURN [1,]",
      "RETURN {a:}",
      "RETURN {a 1}",
      "MATCH (n RETURN n",
      "MATCH n RETURN n",
      "MATCH (n)-[r->(m) RETURN n",
      "MATCH (n)-[r]>(m) RETURN n",
      "MATCH (n:) RETURN n",
      "RETURN 'unterminated",
      "RETURN \"unterminated",
      "RETURN 1 +",
      "RETURN 1 2",
      "MATCH (n) WHERE RETURN n",
      "RETURN n ORDER BY",
      "RETURN 1 LIMIT",
      "MATCH (n) RETURN n SKIP",
      "MATH (n) RETURN n",
      "RETURN $",
      "RETURN n.",
      "RETURN count(**)",
      "RETURN f(,)",
      "RETURN 1 RETURN 2",
      "UNWIND [1] RETURN 1",
      "UNWIND [1] AS RETURN 1",
      "WITH RETURN 1",
      "MATCH (n) WITH n ORDER BY RETURN n",
      "RETURN DISTINCT",
      "RETURN n AS",
      "RETURN a IS",
      "RETURN a STARTS 'x'",
      "RETURN 1 ==  2",
      "OPTIONAL (n) RETURN n",
      "RETURN 1.5.5",
      "RETURN .",
      "RETURN 1 AND",
      "RETURN NOT",
      "RETURN -",
      "MATCH p = RETURN p",
      "MATCH (a)-[:T|]->(b) RETURN a",
      "MATCH (a)<-->(b) RETURN a AND",
      "RETURN 1 /* never closed",
      "RETURN x IS /* c */ NULL",
      "RETURN x IS NOT /* c */ NULL",
      "RETURN `unclosed",
      "MATCH (n) WHERE EXISTS { MATCH (n)-->() } RETURN n",
      "MATCH (n) WHERE EXISTS { (n)-->(m) WHERE m.x = 1 } RETURN n",
      "MATCH (n) WHERE EXISTS { } RETURN n",
      "RETURN COUNT { }",
      "RETURN COUNT { MATCH (n) RETURN n",
      "RETURN [p = (a)-->(b) | p]",
      "RETURN [(a)-->(b)]",
      "RETURN [(a)-->(b) WHERE a.x]",
  };
  // Returned by reference to the shared static vector. DeclinesWhatTheGrammarRefuses copies it
  // before adding the broken corpus, so this table itself never grows.
  return texts;
}

// Texts at the edges of what a reader of the common forms might take, for the
// differential check only: each side may decline, but never disagree.
const std::vector<std::string>& edge_texts() {
  // Checked with Direct::Either everywhere, so either side may read or decline an entry; only a
  // disagreement or a differing tree fails. Entries written with the s suffix keep their embedded
  // NUL bytes, because a plain literal converted to std::string would stop at the first NUL.
  // TheEntryPointsAnswerAsTheGrammarDoes also runs every entry through the public entry points.
  static const std::vector<std::string> texts = {
      // numbers
      "RETURN 9223372036854775808", "RETURN -9223372036854775808", "RETURN 99999999999999999999",
      "RETURN 007", "RETURN 0x1F", "RETURN 0o17", "RETURN 00", "RETURN 1e5", "RETURN 1E-3",
      "RETURN 1.5e3", "RETURN .5", "RETURN 1.", "RETURN 0.1", "RETURN 1.0e999", "RETURN 1.0e-999",
      "RETURN 123456789012345678901234567890.5", "RETURN 0.30000000000000004", "RETURN 2.2250738585072014e-308",
      "RETURN 4.9e-324", "RETURN 1_000", "RETURN 1a", "RETURN 1.e5", "RETURN -0.0", "RETURN --1",
      "RETURN 1--1", "RETURN 1 - -1", "RETURN -n.x", "RETURN -2 ^ 2", "RETURN +1",
      // strings
      "RETURN 'a\\nb'", "RETURN 'it\\'s'", "RETURN \"say \\\"hi\\\"\"", "RETURN 'a\\\\'", "RETURN '\\u00e9'",
      "RETURN '\xC3\xA9'", "RETURN 'tab\there'", "RETURN 'a\nb'", "RETURN '/* no comment */'",
      "RETURN '// none'", "RETURN 'x' + \"y\"",
      // names and keywords
      "MATCH (match) RETURN match", "MATCH (n) RETURN n.name AS return", "MATCH (n) RETURN n.order",
      "MATCH (n:Match) RETURN n", "MATCH (n) RETURN n.`count`", "MATCH (\xC3\xA9) RETURN \xC3\xA9",
      "MATCH (n:Per\xC3\xA9) RETURN n", "MATCH (n) RETURN n AS `x y`", "MATCH (_n1) RETURN _n1",
      "RETURN true AND false", "RETURN TrUe", "RETURN n.true", "RETURN nulls", "RETURN notx",
      "RETURN true)", "RETURN null,", "RETURN null=x", "RETURN true1", "RETURN null_", "RETURN NULL.x",
      "RETURN true\xC3\xA9", "RETURN nullIf(x)", "RETURN true(x)", "RETURN null.f(1)", "RETURN TRUEx.y(1)",
      "RETURN falsey.x", "RETURN CASE nullable WHEN true THEN null END", "RETURN CASEnull",
      "RETURN NOTx", "RETURN a ORb", "RETURN a OR b", "RETURN x INy", "RETURN a isnull",
      "RETURN a IS NOT NULL IS NULL", "RETURN a = b = c", "RETURN a < b < c", "RETURN a =~ b =~ c",
      "RETURN a STARTS  WITH b", "RETURN a ENDS\nWITH b", "RETURN a\tCONTAINS\tb",
      // functions and quantifiers
      "RETURN count(*)", "RETURN count( * )", "RETURN count ( * )", "RETURN COUNT(*)",
      "RETURN count(DISTINCT *)", "RETURN count(DISTINCT)", "RETURN f()", "RETURN f(DISTINCT x)",
      "RETURN f(distinct x, y)", "RETURN count(distinctMovies)", "RETURN count(DISTINCT distinct_x)",
      "RETURN count(DISTINCT(x))", "RETURN count(DISTINCT1)", "RETURN count(distinct`x`)",
      "RETURN distinctPeople", "RETURN DISTINCT distinctPeople", "RETURN DISTINCT(n)", "RETURN DISTINCT",
      "WITH distinctX AS y RETURN y", "WITH DISTINCT\nx RETURN x", "RETURN distinct_1", "RETURN DISTINCT*",
      "RETURN distinct\xC3\xA9", "RETURN a.b.c(1)", "RETURN db.labels()", "RETURN any(x IN l)",
      "RETURN all(x IN l WHERE x > 1)", "RETURN none(x IN l)", "RETURN single(x IN l)",
      "RETURN exists(n.name)", "RETURN reduce(a = 0, x IN l | a + x)",
      "MATCH (a), (b) RETURN shortestPath((a)-[*]-(b))", "RETURN [x IN l]", "RETURN [x IN l, y]",
      "RETURN (a)-->(b)", "MATCH (n) WHERE (n)-->() RETURN n", "MATCH (n) WHERE n:Person RETURN n",
      // lists, maps, lookups
      "RETURN l[0]", "RETURN l[1..2]", "RETURN l[..2]", "RETURN n['k']", "RETURN n.a[0].b",
      "RETURN {a: 1, a: 2}", "RETURN {b: 1, a: 2}", "RETURN {a: 1, b: 2, a: 3}", "RETURN {`a`: 1}",
      "RETURN {a: 1,}", "RETURN [1, 2,]", "RETURN (1, 2)", "RETURN {}.a", "RETURN [1][0]",
      "RETURN $0", "RETURN $`p`", "RETURN $param.key", "RETURN $a.b.c",
      // patterns
      "MATCH (a)-[*]->(b) RETURN a", "MATCH (a)-[*2]->(b) RETURN a", "MATCH (a)-[*1..]->(b) RETURN a",
      "MATCH (a)-[*..3]->(b) RETURN a", "MATCH (a)-[r:T*1..3 {k: 1}]->(b) RETURN a",
      "MATCH (a)-[*0..0]->(b) RETURN a", "MATCH (a)-[*99999999999999999999]->(b) RETURN a",
      "MATCH (a)<-->(b) RETURN a", "MATCH (a)<-[r]->(b) RETURN a", "MATCH (a)-[r:T|U|V]-(b) RETURN a",
      "MATCH (a:A:A) RETURN a", "MATCH (a {k: 1, k: 2}) RETURN a", "MATCH (a $props) RETURN a",
      "MATCH (a)-[r $props]->(b) RETURN a", "MATCH (a) , (b) RETURN a", "MATCH p=((a)-->(b)) RETURN p",
      "MATCH (a)-[r]-> (b) RETURN a", "MATCH (a)- [r]->(b) RETURN a", "MATCH (a)-\n->(b) RETURN a",
      "MATCH (a)<- -(b) RETURN a", "MATCH (a)-- >(b) RETURN a", "MATCH (a)—(b) RETURN a",
      // clauses and their tails
      "MATCH (n) RETURN n ORDER BY n.x SKIP 1 LIMIT 2", "MATCH (n) RETURN n LIMIT 2 SKIP 1",
      "MATCH (n) RETURN n SKIP -1", "MATCH (n) RETURN n LIMIT 1.5", "MATCH (n) WITH * RETURN n",
      "MATCH (n) WITH *, n.x AS x RETURN x", "MATCH (n) RETURN *, n.x AS x", "RETURN 1;",
      "RETURN 1 ;", "RETURN 1;;", "MATCH (n) WHERE n.x WHERE n.y RETURN n", "OPTIONAL  MATCH (n) RETURN n",
      "OPTIONALMATCH (n) RETURN n", "MATCH (n)RETURN n", "MATCH(n) RETURN n", "RETURN(1)",
      "RETURN 1 AS a, 2 AS a", "UNWIND [1] AS x UNWIND [x] AS y RETURN y", "match (n) return n",
      "Match (n) Where n.x = 1 Return Distinct n Order By n Desc Skip 1 Limit 1",
      "MATCH (n) RETURN n ORDER BY n ASC DESC", "MATCH (n) RETURN n ORDER BY n DESC, n ASC",
      // CASE, comprehensions and quantifiers
      "RETURN CASE END", "RETURN CASE WHEN x THEN 1 END", "RETURN CASEx", "RETURN CASE x END",
      "RETURN CASE WHEN x THEN 1 ELSE 2 ELSE 3 END", "RETURN CASE WHEN x THEN 1 END.k",
      "RETURN CASE WHEN x THEN 1 ENDx", "RETURN CASE WHEN x THEN 1ELSE 2 END",
      "RETURN CASE WHEN x THEN1 END", "RETURN CASE\nWHEN x\nTHEN 1\nEND", "RETURN CASE(x) WHEN 1 THEN 2 END",
      "RETURN CASE WHEN x THEN CASE WHEN y THEN 1 END END", "RETURN case when x then 1 else 2 end",
      "RETURN [x IN l]", "RETURN [x IN l |]", "RETURN [x IN l WHERE]", "RETURN [x IN l | x, y]",
      "RETURN [x IN l WHERE x | x]", "RETURN [x IN l | x WHERE x]", "RETURN [x IN [x IN l | x] | x]",
      "RETURN [x IN l WHERE x > 1 | x.name]", "RETURN [xIN l | x]", "RETURN [x INl | x]",
      "RETURN all(x IN l WHERE x)", "RETURN all(x IN l)", "RETURN all (x IN l WHERE x)",
      "RETURN ALL(x IN l WHERE x)", "RETURN all(x)", "RETURN all()", "RETURN any(x IN l WHERE)",
      "RETURN single(x IN l WHERE x = 1) AND none(y IN l WHERE y)", "RETURN allx(x IN l)",
      "RETURN reduce(s = 0, x IN l | s + x)", "RETURN reduce(s = 0, x IN l)",
      // updating clauses and unions
      "CREATE ()", "CREATE (a), (b)", "CREATE p = (a)-[:R]->(b)", "CREATE (a)-[:R]-(b)",
      "CREATE (a)<-[:R {w: 1}]-(b) RETURN a", "CREATE (n) CREATE (m)", "CREATE (n) WITH n RETURN n",
      "MERGE (n)", "MERGE (n) ON CREATE SET n.a = 1", "MERGE (n) ON MATCH SET n.a = 1, n.b = 2",
      "MERGE (n) ON CREATE SET n.a = 1 ON CREATE SET n.b = 1 ON MATCH SET n.c = 1",
      "MERGE (n) ONCREATE SET n.a = 1", "MERGE (n) ON CREATE n.a = 1", "MERGE (a), (b)",
      "MERGE p = (a)-[:R]->(b) RETURN p", "MATCH (n) SET n.a.b.c = 1", "MATCH (n) SET n = {}",
      "MATCH (n) SET n += {a: 1}", "MATCH (n) SET n += $p", "MATCH (n) SET n+={a:1}",
      "MATCH (n) SET n:A:B", "MATCH (n) SET n :A", "MATCH (n) SET n.a = 1, n:A, n = {}",
      "MATCH (n) SET n.a += 1", "MATCH (n) SET (n).a = 1", "MATCH (n) SET n.a", "MATCH (n) SET",
      "MATCH (n) REMOVE n:A:B, n.a", "MATCH (n) REMOVE n", "MATCH (n) REMOVE n.a.b",
      "MATCH (n) DELETE n, m", "MATCH (n) DELETE n.x[0]", "MATCH (n) DETACH DELETE n RETURN 1",
      "MATCH (n) DETACHDELETE n", "MATCH (n) DETACH  DELETE n", "MATCH (n) DETACH REMOVE n.a",
      "MATCH (n) DELETE", "MATCH (n) SET n.a = 1 MATCH (m) RETURN m",
      "MATCH (n) SET n.a = 1 WITH n MATCH (m) RETURN m", "MATCH (n) DELETE n WITH 1 AS x RETURN x",
      "RETURN 1 UNION RETURN 2", "RETURN 1 UNION ALL RETURN 2", "RETURN 1 UNION RETURN 2 UNION ALL RETURN 3",
      "RETURN 1 UNIONALL RETURN 2", "RETURN 1 UNION", "UNION RETURN 1", "RETURN 1 union all return 2",
      "CREATE (n) UNION CREATE (m)", "RETURN 1 UNION ALL RETURN 2;", "RETURN 1; UNION RETURN 2",
      // whitespace and bytes the grammar may or may not count as spacing
      "MATCH\xC2\xA0(n) RETURN n", "MATCH (n)\fRETURN n", "MATCH (n)\vRETURN n", "MATCH (n)\rRETURN n",
      "\xEF\xBB\xBFRETURN 1", "RETURN 1\x00"s, "RETURN '\x00'"s, "MATCH (n\x00) RETURN n"s,
      "MATCH (n)\x00RETURN n"s, "RETURN $\x00"s, "RETURN [1\x00]"s, "RETURN \xFF", "RETURN '\xC3'",
      "RETURN 1\xE2\x80\xA8", "MATCH (n)\xE3\x80\x80RETURN n",
      // comments
      "RETURN 1 /**/", "RETURN /**/1", "RETURN 1 /*/ 2", "RETURN 1 /*/ 2 */", "RETURN 1 /***/ + 2",
      "RETURN 1 //", "RETURN 1 //\r\n", "RETURN 1 / /2", "RETURN 1 //* x */ 2", "RETURN 1 /* a */* 2",
      "RETURN a.b/*c*/(1)", "RETURN a/*c*/.b(1)", "RETURN $/*c*/p", "RETURN '/*'/*'*/", "RETURN 1/**/.5",
      "MATCH (a)</**/-->(b) RETURN a", "MATCH (a)-/**/->(b) RETURN a", "MATCH (a)-[*1/**/../**/2]->(b) RETURN a",
      "RETURN count(/**/*/**/)", "RETURN x IS/**/NULL", "RETURN x IS NOT\n/* c */NULL", "RETURN CASE WHEN/**/(x) THEN 1 END",
      // backticks
      "RETURN ``", "RETURN `a``b`", "RETURN `a`b", "RETURN a`b`", "MATCH (n:``) RETURN n", "RETURN $`p`",
      "RETURN `f`(1)", "RETURN `a`.b", "RETURN `a`.`b`.c", "RETURN n.`k`(1)", "RETURN {`a`: 1, a: 2}",
      "RETURN `\n`", "RETURN `\x00`"s, "MATCH (n) RETURN n AS`x`", "RETURN `COUNT`{ MATCH (n) }",
      // subqueries and pattern comprehensions
      "RETURN EXISTS{(a)}", "RETURN EXISTS {(a)} AND EXISTS {(b)--(c)}", "RETURN EXISTSx { (a) }",
      "RETURN EXISTS { (a) }.x", "RETURN EXISTS { shortestPath((a)-->(b)) }", "RETURN exists((a)-->(b))",
      "RETURN COUNT{RETURN 1}", "RETURN COUNT { MATCH (a) } + 1", "RETURN COUNT { MATCH (a) };",
      "RETURN COUNT { CREATE (a) }", "RETURN COUNT { MATCH (a) RETURN a UNION }", "RETURN COUNTx { MATCH (a) }",
      "RETURN COLLECT { RETURN 1 }[0]", "RETURN COLLECT { MATCH (a) RETURN a }", "RETURN collect(x)",
      "RETURN COUNT { MATCH (a) WHERE COUNT { MATCH (b) } > 1 }", "RETURN COUNT { CALL { RETURN 1 } }",
      "RETURN [(a) | 1]", "RETURN [(a)--(b) | 1, 2]", "RETURN [(a)--(b) WHEREx | 1]", "RETURN [(a)--(b) WHERE | 1]",
      "RETURN [(a), (b) | 1]", "RETURN [(a.x) | 1]", "RETURN [(a) - (b) | 1]", "RETURN [(a) - (b)]",
      "RETURN [(a)-->(b)|b]", "RETURN [ ( a ) --> ( b ) | b ]", "RETURN [(a {k: [(b) | b]})--() | a]",
      // calls and FOREACH
      "CALL db.labels", "CALL db. labels()", "CALL db .labels()", "CALL `db`.labels()", "CALL db.`x y`()",
      "CALL match.x()", "CALL x.match()", "CALL f() YIELD", "CALL f() YIELD a AS", "CALL f() YIELD a ASb",
      "CALL f() YIELDa", "CALLdb.labels()", "CALL f(1, $p) YIELD a AS b, c RETURN b, c", "CALL {}",
      "CALL { RETURN 1 } CALL { RETURN 2 }", "MATCH (n) CALL { WITH n RETURN n.x AS x } RETURN x",
      "CREATE (n) CALL { RETURN 1 }", "CALL f() WHERE x", "CALL f() YIELD a WHERE a > 1", "CALL f(DISTINCT x)",
      "CALL f() YIELD a, a", "CALL f() YIELD count", "CALL f/*c*/()", "CALL {RETURN 1}RETURN 1",
      "FOREACH (x IN l | )", "FOREACH (x IN l | SET x.a = 1 CREATE ())", "FOREACH (x INl | CREATE ())",
      "FOREACH (x IN l | FOREACH (y IN x | CREATE ()))", "FOREACH(x IN l|MERGE (n))", "FOREACH (x IN l | MATCH (n))",
      "FOREACH (x IN l | CREATE () RETURN 1)", "FOREACH (x IN l CREATE ())", "FOREACH x IN l | CREATE ()",
      "FOREACHx (x IN l | CREATE ())", "FOREACH (x IN l | DETACH DELETE x) RETURN 1",
      // REDUCE and shortestPath
      "RETURN reduce(s = 0, x IN l | s + x, 1)", "RETURN REDUCE (s=0,x IN l|s)", "RETURN reduce(s == 0, x IN l | s)",
      "RETURN reduce(count = 0, x IN l | 1)", "RETURN reduce(s = 0, x INl | s)", "RETURN reducex(s = 0, x IN l | s)",
      "RETURN reduce(s = 0 x IN l | s)", "RETURN reduce(`s` = 0, `x` IN l | `s`)", "RETURN reduce.x(1)",
      "MATCH p = shortestPath((a)-[*..5]-(b)) RETURN p", "MATCH shortestPath = (a) RETURN 1",
      "MATCH SHORTESTPATH ((a)--(b)) RETURN 1", "MATCH shortestPaths((a)--(b)) RETURN 1",
      "MATCH shortestPath((a)) RETURN 1", "MATCH shortestPath(shortestPath((a))) RETURN 1",
      "RETURN allShortestPaths((a)-->(b)).x", "CREATE shortestPath((a)-->(b))", "RETURN shortestPath (/*c*/(a)--(b))",
      "MATCH p = shortestPath((a)-->(b)), q = (c) RETURN 1", "MATCH shortestPath((a)-->(b) RETURN 1",
      "MATCH p = (a) RETURN 1", "MATCH p =(a) RETURN 1", "MATCH p (a) RETURN 1", "MATCH p=shortestPath((a)) RETURN 1",
      // hexadecimal and octal numbers
      "RETURN 0x", "RETURN 0xG", "RETURN 0x1g", "RETURN 0o8", "RETURN 0o17.x", "RETURN 0xFFFFFFFFFFFFFFFFFF",
      "RETURN 0x7FFFFFFFFFFFFFFF", "RETURN 0x8000000000000000", "RETURN -0x1", "RETURN l[0x1..0o2]",
      "RETURN 0X1F", "RETURN 0O17", "RETURN 0x1.5", "RETURN 0o", "MATCH (a)-[*0x2]->(b) RETURN a",
  };
  return texts;
}

// Every valid corpus entry, followed by the query of every broken one, used only for mutation at
// 25 per text with no expectation. The broken queries carry no Declines here, because
// check_mutated is called with the default Direct::Either. The model corpora are read only by the
// unmutated check of the second test.
std::vector<std::string> corpus_queries() {
  std::vector<std::string> out = corpus::read_entries("valid.cypher");
  for (auto& b : corpus::read_broken()) out.push_back(std::move(b.query));
  return out;
}

// Queries of every kind the generator makes, over schemas of plain and of
// awkward names, from many seeds.
std::vector<std::string> generated_queries() {
  // Three schemas: the movie schema of the semantic fixture, a default-constructed one, and one
  // built below. In the built schema, labels, keys and types are keywords, hold blanks, a hyphen
  // or a dot, start with a digit, are empty or use non-ASCII bytes. Generated texts therefore
  // carry names that a plain identifier cannot spell.
  std::vector<Schema> schemas;
  schemas.push_back(semantic_test::movie_schema());
  schemas.emplace_back();
  {
    Schema s;
    s.nodes["Match"] = {"count", "first name", "order", ""};
    s.nodes["my label"] = {"x-y", "ok"};
    s.nodes["\xC3\x84"] = {"\xC3\x9F", "1st"};
    s.relationships["HAS SPACE"] = RelationshipDef{"Match", "my label", {}};
    s.relationships["a.b"] = RelationshipDef{"\xC3\x84", "\xC3\x84", {"w"}};
    schemas.push_back(std::move(s));
  }
  std::vector<std::string> out;
  for (const Schema& schema : schemas) {
    // 24 seeds per schema and three attempts per kind, so at most 3 × 24 × 3 = 216 queries for
    // each entry of kQueryKinds. A generation that returns an error is skipped rather than
    // failing. That is why the third test asserts the result is not empty before using it.
    for (std::uint64_t seed = 0; seed < 24; ++seed) {
      generator::CypherGenerator g(schema, generator::Random::from_seed(seed));
      for (std::string_view kind : generator::kQueryKinds) {
        for (int i = 0; i < 3; ++i) {
          auto q = g.generate(kind);
          // std::move(q).value() moves the text out of the result instead of copying it.
          if (q.ok()) out.push_back(std::move(q).value());
        }
      }
    }
  }
  return out;
}

// ------------------------------------------------------------ mutations

// The bytes inserted at every position: the ones that change a query's
// structure most, a letter, a digit, a byte that starts a two-byte character
// and a NUL byte.
constexpr std::string_view kInserted = " \n()[]{}.,'\"-><:*$|=/\\`\te0\xC3\0"sv;

// One edit of one text: which edit, the byte offset it applies at, and, for Insert, the byte to
// insert. mutations_of makes it and mutate applies it to the same text. The offset is below the
// text's size, except for Insert and Truncate, where it may equal the size.
struct Mutation {
  // Widen and Squeeze are made only at a blank: Widen adds a second blank before it and Squeeze
  // removes it. Spacing thus changes without touching a token, for example OPTIONAL MATCH becomes
  // OPTIONALMATCH.
  enum Kind : std::uint8_t { Delete, Duplicate, Insert, FlipCase, Truncate, Widen, Squeeze } kind;
  // Byte offset into the text. For Insert an offset equal to the text's size appends the byte; for
  // Truncate it keeps the whole text.
  std::uint32_t at;
  // Meaningful only for Insert. The brace initialisers in mutations_of give every other kind zero
  // here.
  char byte = 0;
};

// Lists every edit of t in order of position. At each offset below the size it adds Delete,
// Duplicate and Truncate, FlipCase at an ASCII letter, and Widen and Squeeze at a blank. At every
// offset up to and including the size it adds one Insert per byte of kInserted. For "RETURN 1" (8
// bytes, six letters, one blank) that is 8 × 3 + 6 + 2 + 9 × 28 = 284 mutations. The order is
// fixed, and check_mutated relies on it to sample the same mutations on every run.
std::vector<Mutation> mutations_of(std::string_view t) {
  std::vector<Mutation> out;
  // Offsets are 32-bit; a text would need 4 GiB before this cast lost bytes. The 65536-byte texts
  // of the length test are checked without mutation.
  const auto n = static_cast<std::uint32_t>(t.size());
  // i runs to n inclusive so that inserting at the very end is covered. The edits that need an
  // existing byte are guarded by i < n.
  for (std::uint32_t i = 0; i <= n; ++i) {
    if (i < n) {
      out.push_back({Mutation::Delete, i});
      out.push_back({Mutation::Duplicate, i});
      out.push_back({Mutation::Truncate, i});
      const char c = t[i];
      // FlipCase is offered only at ASCII letters, so the xor in mutate always yields a letter
      // again and never turns a digit or punctuation mark into another symbol.
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out.push_back({Mutation::FlipCase, i});
      if (c == ' ') {
        out.push_back({Mutation::Widen, i});
        out.push_back({Mutation::Squeeze, i});
      }
    }
    // Goes over all 28 bytes of kInserted, the trailing NUL included. The view's size comes from
    // the sv literal, so the view does not stop at that NUL.
    for (char b : kInserted) out.push_back({Mutation::Insert, i, b});
  }
  return out;
}

// Returns a changed copy; t itself is untouched. Every kind changes the length by at most one
// byte, except Truncate, which keeps only the first at bytes, so Truncate at 0 gives the empty
// text. Example with "RETURN 1": {Duplicate, 1} gives "REETURN 1", {FlipCase, 0} gives "rETURN 1"
// and {Truncate, 6} gives "RETURN".
std::string mutate(std::string_view t, const Mutation& m) {
  std::string s(t);
  switch (m.kind) {
    case Mutation::Delete: s.erase(m.at, 1); break;
    // The byte is passed by value and read before the insertion shifts the tail, so the copy is of
    // the original byte at that offset.
    case Mutation::Duplicate: s.insert(s.begin() + m.at, s[m.at]); break;
    case Mutation::Insert: s.insert(s.begin() + m.at, m.byte); break;
    // Xor with 0x20 swaps the case of an ASCII letter: 'M' (0x4D) becomes 'm' (0x6D), and the
    // reverse.
    case Mutation::FlipCase: s[m.at] = static_cast<char>(s[m.at] ^ 0x20); break;
    case Mutation::Truncate: s.resize(m.at); break;
    case Mutation::Widen: s.insert(s.begin() + m.at, ' '); break;
    case Mutation::Squeeze: s.erase(m.at, 1); break;
  }
  return s;
}

// Advances state by a fixed odd step, then mixes the result with alternating xor-shifts and
// multiplications into a 64-bit draw. The caller's state is changed in place, so repeated calls on
// one variable give a fixed sequence. check_mutated and QueryComposer both depend on that for runs
// that repeat exactly.
std::uint64_t splitmix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Folds each byte into the running value by xor and then multiplication. Bytes are read as
// unsigned, so non-ASCII and NUL bytes count like any other. Equal texts give equal values, which
// keeps a text's sample of mutations the same on every run. Unsigned overflow wraps, as the
// language defines.
std::uint64_t hash_of(std::string_view t) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : t) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

// Any value other than unset, empty, or starting with '0' turns on full runs: "1" and "yes" do,
// while "0", "00" and "01" do not. The environment is read on every call, and check_mutated calls
// this once per text.
bool full_run() {
  const char* v = std::getenv("TOVREL_DIRECT_FULL");
  return v != nullptr && *v != '\0' && *v != '0';
}

// Checks texts and keeps the first failures for one report.
class Checker {
 public:
  // Counts the text, runs the comparison, and counts the text as read when the direct reader
  // returned a tree, whether or not the comparison holds. On a failure the description is kept for
  // the report only among the first twelve failures. It is always appended to the mismatch file
  // when TOVREL_DIRECT_MISMATCHES is set.
  void check(std::string_view text, Direct expected = Direct::Either) {
    ++texts_;
    const DirectComparison c = compare_direct(text, expected);
    // Counted before the holds check, so a failing text the reader did read still counts toward
    // the floor in finish.
    if (c.direct) ++accepted_;
    if (c.holds()) return;
    ++failures_;
    const std::string what = c.describe(text);
    // failures_ was raised just above, so this keeps failures 1 through 12 and drops the rest from
    // the report.
    if (failures_ <= 12) report_ += what + "\n";
    if (const char* path = std::getenv("TOVREL_DIRECT_MISMATCHES")) {
      // The stream is a temporary, opened in append mode and closed at the end of the statement.
      // Each mismatch therefore reaches the file as soon as it is found, and lines from earlier
      // runs are kept.
      std::ofstream(path, std::ios::app) << what << "\n";
    }
  }

  // `text` and, unless the run is full, about `per_text` of its mutations,
  // picked by a generator seeded from the text (so every run picks the same).
  // Of the mutations nothing is expected but agreement.
  void check_mutated(std::string_view text, std::size_t per_text, Direct expected = Direct::Either) {
    // Only the unmutated text carries the caller's expectation; each mutation below is checked
    // with Direct::Either.
    check(text, expected);
    const std::vector<Mutation> all = mutations_of(text);
    // When a text has no more mutations than per_text, all of them are checked, since sampling
    // could only drop some.
    const bool every = full_run() || all.size() <= per_text;
    // Seeding from the text's hash makes the sample depend only on the text, not on how many texts
    // were checked before it.
    std::uint64_t state = hash_of(text);
    for (const Mutation& m : all) {
      // Each mutation is kept with a chance of about per_text in all.size(), so about per_text are
      // kept on average, not exactly. Example: with 284 mutations and per_text 40, a draw whose
      // remainder falls in 0..39 out of 0..283 keeps the mutation, about one in seven.
      if (!every && splitmix(state) % all.size() >= per_text) continue;
      check(mutate(text, m));
    }
  }

  // Every text met its expectation, and the reader read at least `floor` of
  // them itself: a reader that declines more than it does today fails here
  // even where each text alone may be declined. Each floor is the count the
  // reader reaches today, a little rounded down; raise it when the reader
  // learns more.
  void finish(std::string_view what, std::size_t floor) const {
    // EXPECT, not ASSERT, so the floor check and the summary line still run when texts fail. The
    // report shows at most twelve descriptions.
    EXPECT_EQ(failures_, 0u) << failures_ << " of " << texts_ << " " << what
                             << " not read as expected by the direct reader (first ones below)\n"
                             << report_;
    // The floor is an absolute count. Removing texts from a table or lowering a per-text sample
    // can therefore fail this check even when the reader is unchanged.
    EXPECT_GE(accepted_, floor) << "the direct reader read only " << accepted_ << " of " << texts_ << " "
                                << what;
    // Printed on every run, passing or not, so the counts each floor is set from appear in the
    // test log.
    std::printf("[ direct   ] %s: %zu texts, the direct reader read %zu\n", std::string(what).c_str(),
                texts_, accepted_);
  }

 private:
  // texts_ counts every check, mutations included; accepted_ counts those the reader answered with
  // a tree; failures_ counts those whose comparison did not hold.
  std::size_t texts_ = 0, accepted_ = 0, failures_ = 0;
  // The first twelve failure descriptions, one per line.
  std::string report_;
};

// ------------------------------------------------------------ the tests

TEST(DirectReader, AgreesWithTheGrammarOnTheTablesAndTheirMutations) {
  // The forms the reader is for get the closest look.
  Checker common;
  // 120 mutations per common form, against a floor of 3050 read. The floor counts originals and
  // mutations together, and every original must be read.
  for (const std::string& t : common_forms()) common.check_mutated(t, 120, Direct::Reads);
  common.finish("common forms and their mutations", 3050);
  Checker declined;
  // Both tables share one Checker. Their unmutated texts must be declined, their mutations need
  // only agree, and the floor of 0 asks nothing of how many mutations the reader reads.
  for (const auto* table : {&left_to_the_grammar(), &refused_texts()}) {
    for (const std::string& t : *table) declined.check_mutated(t, 40, Direct::Declines);
  }
  declined.finish("texts left to the grammar and their mutations", 0);
  Checker edges;
  // Edge texts carry no expectation even unmutated, so only agreement and the floor of 1950 bind
  // the reader here.
  for (const std::string& t : edge_texts()) edges.check_mutated(t, 40);
  edges.finish("edge texts and their mutations", 1950);
}

// Each corpus is checked as it stands, then mutated. The valid corpora carry no expectation and
// the broken corpus Direct::Declines. Mutations of the valid, broken and benchmark queries need
// only agree.
TEST(DirectReader, AgreesWithTheGrammarOnTheCorporaAndTheirMutations) {
  Checker valid;
  for (const char* file : {"valid.cypher", "model-movies.cypher", "model-social.cypher"}) {
    // Unmutated only. The valid corpus is mutated below through corpus_queries; the two model
    // corpora are checked only here.
    for (const std::string& t : corpus::read_entries(file)) valid.check(t);
  }
  valid.finish("valid corpus queries", 535);
  Checker broken;
  // Every broken corpus query must be declined by the direct reader. DeclinesWhatTheGrammarRefuses
  // checks that the grammar refuses each one too.
  for (const auto& b : corpus::read_broken()) broken.check(b.query, Direct::Declines);
  broken.finish("broken corpus queries", 0);
  Checker mutated;
  for (const std::string& t : corpus_queries()) mutated.check_mutated(t, 25);
  // Benchmark queries get twice the sample of corpus queries. Both feed one Checker, so the floor
  // of 840 counts originals and mutations of both.
  for (const std::string& t : bench_queries()) mutated.check_mutated(t, 50);
  mutated.finish("corpus and benchmark texts and mutations", 840);
}

// The queries depend only on the fixed schemas and seeds, so every run checks the same set.
TEST(DirectReader, AgreesWithTheGrammarOnGeneratedQueries) {
  const std::vector<std::string> queries = generated_queries();
  // Stops the test before the floor check when the generator produced nothing.
  ASSERT_FALSE(queries.empty());
  Checker checker;
  for (std::size_t i = 0; i < queries.size(); ++i) {
    // Every query; the mutations of every twenty-fourth.
    if (i % 24 == 0) {
      checker.check_mutated(queries[i], 30);
    } else {
      checker.check(queries[i]);
    }
  }
  checker.finish("generated queries and mutations", 3500);
}

// Random queries made of the forms the direct reader reads, with random
// spacing, letter case, names that are keywords elsewhere, and operators of
// every level mixed, so precedence, keyword boundaries and spacing rules meet
// in combinations no table lists.
class QueryComposer {
 public:
  // The whole output is a function of the seed: every choice goes through pick, which draws from
  // state_ alone.
  explicit QueryComposer(std::uint64_t seed) : state_(seed) {}

  // Builds one text: a single query, then each further UNION part with chance 1 in 8 (ALL with
  // chance 1 in 2), and a trailing semicolon with chance 1 in 10. out_ is cleared first, so one
  // composer can make several queries in a row from one continuing sequence.
  std::string query() {
    out_.clear();
    single();
    // The loop goes on while each draw succeeds at 1 in 8. About one query in eight has a second
    // part, and about one in sixty-four a third.
    while (chance(8)) {
      word("UNION");
      if (chance(2)) word("ALL");
      single();
    }
    if (chance(10)) tok(";");
    return out_;
  }

 private:
  std::uint64_t state_;
  std::string out_;
  // Nesting level of expr, raised on entry and lowered on exit; the top-level expression sits at
  // 1. Once it exceeds 2, atom makes only leaves and postfix makes no subscripts, which bounds how
  // deep expressions go.
  int depth_ = 0;

  // Returns a value in 0..n-1 from the next splitmix draw by remainder, so n must be positive.
  // Example: a draw of 10 gives 2 for pick(4).
  int pick(int n) { return static_cast<int>(splitmix(state_) % static_cast<std::uint64_t>(n)); }
  // True exactly when pick gives 0, that is with chance 1 in one_in.
  bool chance(int one_in) { return pick(one_in) == 0; }
  // Spacing between tokens: mostly one blank, sometimes none, others or
  // comments.
  void gap() {
    // Six of the thirteen entries are one blank, so a blank follows a token about 6 times in 13.
    // The empty entry lets tokens touch, as in "(n". The line comment ends in a newline, so it
    // cannot swallow the next token.
    static constexpr std::string_view kGaps[] = {" ", " ", " ", " ", " ", " ", "", "  ", "\n", "\t", "\r\n",
                                                 "/* c */", " // c\n"};
    out_ += kGaps[pick(static_cast<int>(std::size(kGaps)))];
  }
  // Appends t and a gap after it; punctuation, names and literals all go through here.
  void tok(std::string_view t) {
    out_ += t;
    gap();
  }
  // A keyword in upper, lower or mixed case.
  void word(std::string_view w) {
    // Mode 0 keeps the word as written, 1 lowers every letter, 2 lowers all but the first, and 3
    // lowers every second byte. MATCH becomes MATCH, match, Match or MaTcH. Only A to Z are
    // lowered, so the blank inside STARTS WITH stays.
    const int mode = pick(4);
    for (std::size_t i = 0; i < w.size(); ++i) {
      char c = w[i];
      const bool lower = mode == 1 || (mode == 2 && i > 0) || (mode == 3 && i % 2 == 1);
      if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      out_ += c;
    }
    // A keyword is always followed by at least one blank, so it never runs into the next token.
    // The extra gap, with chance 1 in 6, may add a comment or line break after that blank.
    out_ += ' ';
    if (chance(6)) gap();
  }
  // Mostly plain names; now and then one that begins with a keyword, is a
  // keyword, or is written in a form the reader leaves to the grammar.
  void name() {
    static constexpr std::string_view kPlain[] = {"n", "m", "a", "b", "x", "_y", "p1", "name",
                                                  "age", "Person", "KNOWS"};
    // Near-keywords such as ascii, distinctive, ORx or wherever test that a keyword is matched
    // only up to a word boundary. The backticked name and the non-ASCII one test names written
    // outside plain identifier bytes.
    static constexpr std::string_view kTricky[] = {
        "count", "order", "asc", "desc", "as", "by", "ascii", "distinctive", "trueish",
        "nullable", "falsey", "in_", "isx", "ends_at", "starts", "ORx", "andy", "xor1",
        "notes", "skip_", "limits", "wherever", "`odd name`", "\xC3\xA9", "exists", "all"};
    if (chance(30)) {
      tok(kTricky[pick(static_cast<int>(std::size(kTricky)))]);
    } else {
      tok(kPlain[pick(static_cast<int>(std::size(kPlain)))]);
    }
  }
  void literal() {
    // Twelve outcomes, case 11 taking the default empty string. They are small integers, the
    // largest signed 64-bit integer and one past it, decimals, exponent forms, and strings holding
    // the other quote or backslash escapes. Booleans and null go through word, so they appear in
    // mixed case. The parameters include one named by a digit.
    switch (pick(12)) {
      case 0: tok(std::to_string(pick(1000))); break;
      case 1: tok("9223372036854775807"); break;
      case 2: tok("9223372036854775808"); break;
      // to_string drops leading zeros, so a draw of 7 gives "3.7", and fractions such as .05 never
      // occur.
      case 3: tok(std::to_string(pick(100)) + "." + std::to_string(pick(1000))); break;
      // pick(400) - 200 spans -200 to 199, so the exponent may carry a minus sign. Every such
      // value lies inside the range of a double.
      case 4: tok("1.5e" + std::to_string(pick(400) - 200)); break;
      case 5: tok("'it\"s'"); break;
      case 6: tok("\"a'b\""); break;
      case 7: tok("'a\\\\b\\n'"); break;
      case 8: word(chance(2) ? "TRUE" : "FALSE"); break;
      case 9: word("NULL"); break;
      case 10: tok(chance(2) ? "$p" : "$0"); break;
      default: tok("''"); break;
    }
  }
  void atom() {
    // Past depth 2 only leaves are made, which stops the recursion through expr.
    if (depth_ > 2) {
      chance(2) ? literal() : name();
      return;
    }
    // Twelve outcomes: literals and plain names two each, then a parenthesised expression, a list,
    // a map, a function call, count(*) and a special form. The two default cases give a property
    // lookup.
    switch (pick(12)) {
      case 0:
      case 1: literal(); break;
      case 2:
      case 3: name(); break;
      case 4:
        tok("(");
        expr();
        tok(")");
        break;
      case 5:
        tok("[");
        // k is drawn once, in the loop initialiser, so lists have 0 to 2 items and [] is made a
        // third of the time.
        for (int i = 0, k = pick(3); i < k; ++i) {
          if (i) tok(",");
          expr();
        }
        tok("]");
        break;
      case 6:
        tok("{");
        for (int i = 0, k = pick(3); i < k; ++i) {
          if (i) tok(",");
          name();
          tok(":");
          expr();
        }
        tok("}");
        break;
      case 7: {
        static constexpr std::string_view kFunctions[] = {"f", "toUpper", "coalesce", "db.f",
                                                          "count", "exists", "size"};
        // The function name goes straight into out_ rather than through tok, so no gap follows it
        // unless the 1 in 4 draw adds one. Both f(x) and f (x) occur, and db.f gives a dotted
        // name.
        out_ += kFunctions[pick(static_cast<int>(std::size(kFunctions)))];
        if (chance(4)) gap();
        tok("(");
        // DISTINCT with chance 1 in 4, even when no argument follows, as in f(DISTINCT ).
        if (chance(4)) word("DISTINCT");
        for (int i = 0, k = pick(3); i < k; ++i) {
          if (i) tok(",");
          expr();
        }
        tok(")");
        break;
      }
      case 8:
        // Written as one token, with or without inner blanks, so no comment or line break ever
        // falls inside count(*).
        tok(chance(2) ? "count(*)" : "count( * )");
        break;
      case 9:
        special();
        break;
      default:
        name();
        tok(".");
        name();
        break;
    }
  }
  // CASE, comprehensions, quantifiers and the forms the reader leaves to
  // the grammar, with their keyword boundaries.
  void special() {
    // Nine outcomes: COUNT or COLLECT subquery two each, CASE two, then a list comprehension, a
    // quantifier, reduce and a pattern comprehension. Case 6, the default, gives EXISTS.
    switch (pick(9)) {
      case 7:
      case 8:
        word(chance(2) ? "COUNT" : "COLLECT");
        tok("{");
        // A nested single query: UNION is added only by query(), so none appears inside, and
        // depth_ carries over from the enclosing expression.
        single();
        tok("}");
        break;
      case 0:
      case 1:
        word("CASE");
        // The subject is optional, so CASE appears both with and without one. It has one or two
        // WHEN branches and an ELSE with chance 1 in 2.
        if (chance(2)) expr();
        for (int i = 0, k = 1 + pick(2); i < k; ++i) {
          word("WHEN");
          expr();
          word("THEN");
          expr();
        }
        if (chance(2)) {
          word("ELSE");
          expr();
        }
        word("END");
        break;
      case 2:
        tok("[");
        name();
        word("IN");
        expr();
        if (chance(2)) {
          word("WHERE");
          expr();
        }
        if (chance(2)) {
          tok("|");
          expr();
        }
        tok("]");
        break;
      case 3: {
        static constexpr std::string_view kQuantifiers[] = {"all", "any", "none", "single", "ALL"};
        // The quantifier name touches "(" unless the 1 in 3 gap comes between. WHERE is added
        // three times in four, so quantifiers without WHERE also occur.
        out_ += kQuantifiers[pick(5)];
        if (chance(3)) gap();
        tok("(");
        name();
        word("IN");
        expr();
        if (!chance(4)) {
          word("WHERE");
          expr();
        }
        tok(")");
        break;
      }
      case 4:
        // "reduce(" is one token, so no gap or case change ever separates the name from its
        // parenthesis.
        tok("reduce(");
        name();
        tok("=");
        expr();
        tok(",");
        name();
        word("IN");
        expr();
        tok("|");
        expr();
        tok(")");
        break;
      case 5:
        tok("[");
        // pattern may give a path name or two comma-separated parts, so texts such as [p = (a) |
        // 1] or [(a), (b) | 1] occur here. Only agreement is checked for them.
        pattern();
        tok("|");
        expr();
        tok("]");
        break;
      default:
        // EXISTS over a bare pattern, never over a MATCH clause.
        word("EXISTS");
        tok("{");
        pattern();
        tok("}");
        break;
    }
  }
  void postfix() {
    atom();
    // After the atom come a property, IS NULL or IS NOT NULL, or a subscript or slice, each with
    // chance 1 in 8; nothing follows the other five times.
    switch (pick(8)) {
      case 0:
        tok(".");
        name();
        break;
      case 1:
        word("IS");
        if (chance(2)) word("NOT");
        word("NULL");
        break;
      case 2:
        // Subscripts nest expressions, so they too stop past depth 2.
        if (depth_ > 2) break;
        tok("[");
        expr();
        if (chance(2)) {
          // The upper bound is optional, so x[1..] occurs; the lower bound is always written.
          tok("..");
          if (chance(2)) expr();
        }
        tok("]");
        break;
      default: break;
    }
  }
  void unary() {
    // A minus with chance 1 in 6. Since gap may be empty, both "-x" and "- x" occur; since expr
    // may put NOT first, "NOT -x" occurs too.
    if (chance(6)) tok("-");
    postfix();
  }
  void expr() {
    static constexpr std::string_view kSigns[] = {"=", "<>", "<", ">", "<=", ">=", "=~", "+",
                                                  "-", "*", "/", "%", "^"};
    static constexpr std::string_view kWords[] = {"OR", "XOR", "AND", "IN", "CONTAINS",
                                                  "STARTS WITH", "ENDS WITH"};
    // Raised before the operands, so every atom inside sees this level.
    ++depth_;
    if (chance(6)) word("NOT");
    unary();
    // Up to three operators at depth 1 and at most one deeper. Operators of all precedence levels
    // are picked uniformly and strung flat, as in a + b AND c < d, so the two readers must agree
    // on precedence with no parentheses to help.
    for (int i = 0, k = pick(depth_ == 1 ? 4 : 2); i < k; ++i) {
      if (chance(2)) {
        // Symbols go through tok, so their gap may be empty and an operator can touch its operand,
        // as in 1<>2. Word operators always get a trailing blank.
        tok(kSigns[pick(static_cast<int>(std::size(kSigns)))]);
      } else {
        word(kWords[pick(static_cast<int>(std::size(kWords)))]);
      }
      // NOT after a binary operator, with chance 1 in 8, as in a AND NOT b or 1 + NOT 2.
      if (chance(8)) word("NOT");
      unary();
    }
    --depth_;
  }
  // A parameter map one time in three; otherwise a literal map of 0 to 2 entries, including {}.
  void properties() {
    if (chance(3)) {
      tok("$props");
      return;
    }
    tok("{");
    for (int i = 0, k = pick(3); i < k; ++i) {
      if (i) tok(",");
      name();
      tok(":");
      expr();
    }
    tok("}");
  }
  // Optional variable, 0 to 2 labels and, one time in four, properties. With none of these the
  // node is ().
  void node() {
    tok("(");
    if (chance(2)) name();
    for (int i = 0, k = pick(3); i < k; ++i) {
      tok(":");
      name();
    }
    if (chance(4)) properties();
    tok(")");
  }
  void relationship() {
    // 0 gives an undirected step, 1 one pointing left and 2 one pointing right. The arrowheads are
    // separate tokens, so a gap may fall between "<" and "-", as in "< --".
    const int direction = pick(3);
    if (direction == 1) tok("<");
    if (chance(3)) {
      // The shorthand step has no variable, type, length or properties. Only the arrowhead tokens
      // around it give it a direction.
      tok("--");
    } else {
      tok("-[");
      if (chance(2)) name();
      for (int i = 0, k = pick(3); i < k; ++i) {
        // The first type takes ":", and each later one "|:" with chance 1 in 3 or "|" otherwise.
        // chance(3) is drawn only from the second type on.
        tok(i == 0 ? ":" : chance(3) ? "|:" : "|");
        name();
      }
      if (chance(4)) {
        tok("*");
        // "*", an optional lower bound, then an optional ".." with an optional upper bound. This
        // gives *, *2, *..5, *1..3 and *.. . Bounds run 0 to 4 and 0 to 8, so a lower bound above
        // the upper, such as *3..1, also occurs.
        if (chance(2)) tok(std::to_string(pick(5)));
        if (chance(2)) {
          tok("..");
          if (chance(2)) tok(std::to_string(pick(9)));
        }
      }
      if (chance(5)) properties();
      // "]-" and "-[" are single tokens, so no gap ever falls between a bracket and its dash.
      tok("]-");
    }
    if (direction == 2) tok(">");
  }
  void pattern() {
    // One or two comma-separated parts, each with a path name one time in five and a chain of 0 to
    // 2 steps.
    for (int i = 0, k = 1 + pick(2); i < k; ++i) {
      if (i) tok(",");
      if (chance(5)) {
        name();
        tok("=");
      }
      node();
      for (int j = 0, steps = pick(3); j < steps; ++j) {
        relationship();
        node();
      }
    }
  }
  // OPTIONAL one time in four and WHERE one time in two. The pattern may carry a path name, so
  // MATCH p = (a) occurs.
  void match() {
    if (chance(4)) word("OPTIONAL");
    word("MATCH");
    pattern();
    if (chance(2)) {
      word("WHERE");
      expr();
    }
  }
  // UNWIND takes any expression, not only a list, so the two sides must agree even on UNWIND 1 AS
  // x.
  void unwind() {
    word("UNWIND");
    expr();
    word("AS");
    name();
  }
  // One to three items, each aliased with chance 1 in 3. Aliases come from the same small name
  // pool, so duplicate aliases occur.
  void items() {
    for (int i = 0, k = 1 + pick(3); i < k; ++i) {
      if (i) tok(",");
      expr();
      if (chance(3)) {
        word("AS");
        name();
      }
    }
  }
  // ORDER BY with chance 1 in 3, with one or two keys, each with no direction or one of the four
  // direction words. Then come SKIP one time in four and LIMIT one time in three, always in that
  // order and with any expression as argument.
  void tail() {
    if (chance(3)) {
      word("ORDER");
      word("BY");
      for (int i = 0, k = 1 + pick(2); i < k; ++i) {
        if (i) tok(",");
        expr();
        static constexpr std::string_view kOrders[] = {"", "ASC", "DESC", "ASCENDING", "DESCENDING"};
        const std::string_view o = kOrders[pick(5)];
        if (!o.empty()) word(o);
      }
    }
    if (chance(4)) {
      word("SKIP");
      expr();
    }
    if (chance(3)) {
      word("LIMIT");
      expr();
    }
  }
  // Zero to three leading clauses in any mix and order. MATCH comes 3 times in 7 (cases 0, 4 and
  // 6); UNWIND, WITH, an updating clause and CALL once each. Orders such as CREATE followed by
  // MATCH also occur, and with no clause the query is a bare RETURN.
  void single() {
    const int clauses = pick(4);
    for (int i = 0; i < clauses; ++i) {
      switch (pick(7)) {
        case 0: match(); break;
        case 1: unwind(); break;
        case 5: call(); break;
        case 2: with(); break;
        case 3: updating(); break;
        default: match(); break;
      }
      // An extra gap after each clause. When both this gap and the clause's own trailing gap are
      // empty, clauses touch, as in "(n)RETURN".
      gap();
    }
    // A query may end in an updating clause instead of RETURN.
    if (clauses > 0 && chance(6)) {
      updating();
      return;
    }
    word("RETURN");
    // DISTINCT one time in five, RETURN * one time in eight, otherwise one to three items; the
    // tail follows either way.
    if (chance(5)) word("DISTINCT");
    if (chance(8)) {
      tok("*");
    } else {
      items();
    }
    tail();
  }
  // A name followed by one or two property steps, as in n.a or n.a.b.
  void property_target() {
    name();
    for (int i = 0, k = 1 + pick(2); i < k; ++i) {
      tok(".");
      name();
    }
  }
  // One or two comma-separated items. Each is a property assignment, a whole-value = or +=, one or
  // two labels, or += a properties map or parameter.
  void set_items() {
    for (int i = 0, k = 1 + pick(2); i < k; ++i) {
      if (i) tok(",");
      switch (pick(4)) {
        case 0:
          property_target();
          tok("=");
          expr();
          break;
        case 1:
          name();
          tok(chance(2) ? "=" : "+=");
          expr();
          break;
        case 2:
          name();
          for (int j = 0, labels = 1 + pick(2); j < labels; ++j) {
            tok(":");
            name();
          }
          break;
        default:
          name();
          tok("+=");
          properties();
          break;
      }
    }
  }
  void updating() {
    // Seven outcomes: CREATE, MERGE, SET, REMOVE, FOREACH for case 6, and DELETE, with DETACH one
    // time in three, for cases 4 and 5. FOREACH makes one or two more updating clauses, but at 1
    // in 7 per call the expected number of nested calls stays well below one, so the recursion
    // ends.
    switch (pick(7)) {
      case 6:
        word("FOREACH");
        tok("(");
        name();
        word("IN");
        expr();
        tok("|");
        for (int i = 0, k = 1 + pick(2); i < k; ++i) updating();
        tok(")");
        break;
      case 0:
        word("CREATE");
        pattern();
        break;
      case 1:
        word("MERGE");
        // Built from node and relationship directly rather than from pattern, so MERGE has a
        // single part and at most one step.
        if (chance(5)) {
          name();
          tok("=");
        }
        node();
        for (int j = 0, steps = pick(2); j < steps; ++j) {
          relationship();
          node();
        }
        // Any number of ON CREATE or ON MATCH actions, added while each 1 in 3 draw succeeds, in
        // any mix and order.
        while (chance(3)) {
          word("ON");
          word(chance(2) ? "CREATE" : "MATCH");
          word("SET");
          set_items();
        }
        break;
      case 2:
        word("SET");
        set_items();
        break;
      case 3:
        word("REMOVE");
        for (int i = 0, k = 1 + pick(2); i < k; ++i) {
          if (i) tok(",");
          if (chance(2)) {
            property_target();
          } else {
            name();
            tok(":");
            name();
          }
        }
        break;
      default:
        if (chance(3)) word("DETACH");
        word("DELETE");
        for (int i = 0, k = 1 + pick(2); i < k; ++i) {
          if (i) tok(",");
          expr();
        }
        break;
    }
  }
  // A CALL subquery one time in three. Otherwise a call of db.labels or f with 0 to 2 arguments
  // and, one time in two, a YIELD list whose names may repeat.
  void call() {
    word("CALL");
    if (chance(3)) {
      tok("{");
      single();
      tok("}");
      return;
    }
    // Written straight into out_, then "(" through tok, so the procedure name always touches its
    // parenthesis.
    out_ += chance(2) ? "db.labels" : "f";
    tok("(");
    for (int i = 0, k = pick(3); i < k; ++i) {
      if (i) tok(",");
      expr();
    }
    tok(")");
    if (chance(2)) {
      word("YIELD");
      for (int i = 0, k = 1 + pick(2); i < k; ++i) {
        if (i) tok(",");
        name();
        if (chance(3)) {
          word("AS");
          name();
        }
      }
    }
  }
  // Like RETURN, but WHERE may follow the tail, one time in three. Both branches of the
  // conditional below are void calls.
  void with() {
    word("WITH");
    if (chance(5)) word("DISTINCT");
    chance(8) ? tok("*") : items();
    tail();
    if (chance(3)) {
      word("WHERE");
      expr();
    }
  }
};

TEST(DirectReader, AgreesWithTheGrammarOnComposedQueries) {
  Checker checker;
  // 2000 queries normally and 200000 when TOVREL_DIRECT_FULL is set. The floor of 250 read stays
  // the same in both runs.
  const std::uint64_t count = full_run() ? 200000 : 2000;
  for (std::uint64_t seed = 0; seed < count; ++seed) {
    // The multiplier is odd, so distinct seeds give distinct starting states. Each seed makes one
    // composer and one query, so no query depends on how many came before it.
    QueryComposer composer(seed * 0x9E3779B97F4A7C15ULL + 1);
    checker.check(composer.query());
  }
  checker.finish("composed queries", 250);
}

// Nesting and length around the reader's own bounds and the grammar's: at
// every size either both read the text alike or the reader declines.
TEST(DirectReader, AgreesWithTheGrammarAtEveryDepthAndLength) {
  // nest(head, open, inner, close, tail)(n) wraps inner in n copies of open and close. Example:
  // nest("RETURN ", "f(", "1", ")", "")(3) is "RETURN f(f(f(1)))".
  auto nest = [](std::string_view head, std::string_view open, std::string_view inner,
                 std::string_view close, std::string_view tail) {
    return [=](int n) {
      std::string s(head);
      for (int i = 0; i < n; ++i) s += open;
      s += inner;
      for (int i = 0; i < n; ++i) s += close;
      s += tail;
      return s;
    };
  };
  // repeat(head, first, each, tail)(n) writes first once and each n - 1 times. Example:
  // repeat("RETURN ", "1", " + 1", "")(3) is "RETURN 1 + 1 + 1"; for n of 1 only head, first and
  // tail remain.
  auto repeat = [](std::string_view head, std::string_view first, std::string_view each,
                   std::string_view tail) {
    return [=](int n) {
      std::string s(head);
      s += first;
      for (int i = 1; i < n; ++i) s += each;
      s += tail;
      return s;
    };
  };
  // A named text builder, so one loop covers every shape. The name only labels the table; no check
  // message uses it.
  struct Shape {
    const char* name;
    std::function<std::string(int)> make;
  };
  // Each shape puts one construct inside itself. "mixed brackets" adds four bracket kinds per
  // level, so its text grows by twelve bytes a level.
  const Shape deep[] = {
      {"parentheses", nest("RETURN ", "(", "1", ")", "")},
      {"lists", nest("RETURN ", "[", "1", "]", "")},
      {"maps", nest("RETURN ", "{a: ", "1", "}", "")},
      {"calls", nest("RETURN ", "f(", "1", ")", "")},
      {"distinct calls", nest("RETURN ", "f(DISTINCT ", "1", ")", "")},
      {"subscripts", nest("RETURN ", "x[", "0", "]", "")},
      {"slices", nest("RETURN ", "x[1..", "2", "]", "")},
      {"mixed brackets", nest("RETURN ", "[{a: f((", "1", "))}]", "")},
      {"pattern maps", nest("MATCH (n {a: ", "[", "1", "]", "}) RETURN n")},
      {"where", nest("MATCH (n) WHERE ", "(", "n.x", " = 1)", " RETURN n")},
      {"case conditions", nest("RETURN ", "CASE WHEN ", "true", " THEN 1 END", "")},
      {"case results", nest("RETURN ", "CASE WHEN true THEN ", "1", " END", "")},
      {"case subjects", nest("RETURN ", "CASE ", "x", " WHEN 1 THEN 2 END", "")},
      {"comprehensions", nest("RETURN ", "[x IN ", "[1]", " | x]", "")},
      {"comprehension results", nest("RETURN ", "[x IN [1] | ", "x", "]", "")},
      {"quantifiers", nest("RETURN ", "all(x IN ", "[1]", " WHERE x)", "")},
      {"set values", nest("MATCH (n) SET n.a = ", "[", "1", "]", "")},
      {"count subqueries", nest("RETURN ", "COUNT { RETURN ", "1", " }", "")},
      {"collect subqueries", nest("RETURN ", "COLLECT { MATCH (n) WHERE ", "true", " RETURN n }", "")},
      {"exists in pattern maps", nest("MATCH (n) WHERE ", "EXISTS { (n {k: ", "1", "}) }", " RETURN n")},
      {"pattern comprehensions", nest("RETURN ", "[(a {k: ", "1", "}) | 1]", "")},
      {"pattern comprehension results", nest("RETURN ", "[(a)-->(b) | ", "b", "]", "")},
      {"call subqueries", nest("", "CALL { ", "RETURN 1 AS x", " } RETURN x", "")},
      {"foreach", nest("", "FOREACH (x IN [1] | ", "CREATE ()", ")", "")},
      {"reduce", nest("RETURN ", "reduce(s = 0, x IN ", "[1]", " | s)", "")},
      {"shortest paths", nest("MATCH p = shortestPath((a {k: ", "[", "1", "]", "})-->(b)) RETURN p")},
  };
  // Shallow nesting of every shape is the reader's to read.
  constexpr int kSurelyRead = 4;
  Checker nested;
  for (const Shape& shape : deep) {
    // 48 levels per shape. Up to 4 the reader must read the text; beyond that it may decline, but
    // at no depth may it disagree with the grammar.
    for (int n = 1; n <= 48; ++n) nested.check(shape.make(n), n <= kSurelyRead ? Direct::Reads : Direct::Either);
  }
  // 26 shapes × 48 depths = 1248 texts, of which at least 500 must be read.
  nested.finish("nested texts", 500);
  // Each shape repeats one construct side by side rather than inside itself, so the text grows
  // longer while its nesting stays shallow.
  const Shape longer[] = {
      {"NOT", repeat("RETURN ", "NOT ", "NOT ", "x")},
      {"minus", repeat("RETURN ", "-", "-", "1")},
      {"minus spaced", repeat("RETURN ", "- ", "- ", "1")},
      {"powers", repeat("RETURN ", "2", " ^ 2", "")},
      {"lookups", repeat("RETURN ", "n", ".a", "")},
      {"IS NULL", repeat("RETURN ", "x", " IS NULL", "")},
      {"comparisons", repeat("RETURN ", "1", " < 1", "")},
      {"sums", repeat("RETURN ", "1", " + 1", "")},
      {"conjunctions", repeat("MATCH (n) WHERE ", "n.x", " AND n.x", " RETURN n")},
      {"return items", repeat("RETURN ", "1", ", 1", "")},
      {"list items", repeat("RETURN [", "1", ", 1", "]")},
      {"map entries", repeat("RETURN {", "a: 1", ", a: 1", "}")},
      {"call arguments", repeat("RETURN f(", "1", ", 1", ")")},
      {"sort keys", repeat("MATCH (n) RETURN n ORDER BY ", "n.a", ", n.a DESC", "")},
      {"chains", repeat("MATCH ", "(a)", "-[:T]->()", " RETURN a")},
      {"bare chains", repeat("MATCH ", "()", "--()", " RETURN 1")},
      {"pattern parts", repeat("MATCH ", "(a)", ", (a)", " RETURN a")},
      {"labels", repeat("MATCH (n", ":A", ":A", ") RETURN n")},
      {"types", repeat("MATCH ()-[r", ":T", "|T", "]->() RETURN r")},
      {"match clauses", repeat("", "MATCH (n)", " MATCH (n)", " RETURN n")},
      {"with clauses", repeat("", "WITH 1 AS x", " WITH x", " RETURN x")},
      {"unwind clauses", repeat("", "UNWIND [1] AS x", " UNWIND [x] AS x", " RETURN x")},
      {"case branches", repeat("RETURN CASE", " WHEN x THEN 1", " WHEN x THEN 1", " END")},
      {"unions", repeat("", "RETURN 1 AS x", " UNION RETURN 1 AS x", "")},
      {"set items", repeat("MATCH (n) SET ", "n.a = 1", ", n.a = 1", "")},
      {"merge actions", repeat("MERGE (n)", " ON CREATE SET n.a = 1", " ON MATCH SET n.a = 1", "")},
      {"create parts", repeat("CREATE ", "(a)", ", (a)", "")},
      {"delete items", repeat("MATCH (n) DELETE ", "n", ", n", "")},
      {"string bytes", repeat("RETURN '", "a", "a", "'")},
      {"blanks", repeat("RETURN", " ", " ", "1")},
      {"trailing blanks", repeat("RETURN 1", " ", " ", "")},
      {"comments", repeat("RETURN", " /* c */", " /* c */", " 1")},
      {"line comments", repeat("RETURN", " // c\n", "// c\n", "1")},
      {"backticked names", repeat("RETURN `a`", ".`b`", ".`b`", "")},
      {"procedure arguments", repeat("CALL f(", "1", ", 1", ")")},
      {"yield items", repeat("CALL f() YIELD ", "a", ", a AS b", "")},
      {"foreach body", repeat("FOREACH (x IN l | ", "CREATE ()", " SET x.a = 1", ")")},
      {"unions in count", repeat("RETURN COUNT { ", "RETURN 1", " UNION RETURN 1", " }")},
      {"comprehension paths", repeat("RETURN [", "(a)", "-->()", " | 1]")},
      {"exists parts", repeat("MATCH (n) WHERE EXISTS { ", "(n)", ", (n)", " } RETURN n")},
  };
  // Sizes straddle 32, 200 and 400 by one or two either way, with 1000 beyond; every shape is
  // built at every size.
  const int sizes[] = {1, 2, 3, 10, 31, 32, 33, 100, 133, 199, 200, 201, 398, 399, 400, 401, 402, 1000};
  // So are short runs of every shape the grammar reads (runs of minus signs
  // it refuses).
  constexpr int kSurelyLong = 33;
  Checker repeated;
  for (const Shape& shape : longer) {
    for (int n : sizes) {
      const std::string t = shape.make(n);
      // Up to 33 the grammar's own answer sets the expectation: if it accepts, the reader must
      // read, and if it refuses, the reader must decline. Past 33 either answer is allowed.
      // Example: minus at n = 3 is "RETURN ---1".
      const Direct expected = n > kSurelyLong            ? Direct::Either
                              : parse_by_grammar(t)     ? Direct::Reads
                                                        : Direct::Declines;
      repeated.check(t, expected);
    }
  }
  // Around the reader's own bound on a text's length.
  for (std::size_t size : {65535u, 65536u, 65537u}) {
    std::string t = "MATCH (n) RETURN n";
    // resize pads with blanks, so each text is the same short query followed by trailing blanks up
    // to the size; only the length differs.
    t.resize(size, ' ');
    repeated.check(t);
  }
  // 40 shapes × 18 sizes plus the three padded texts, 723 in all, of which at least 560 must be
  // read.
  repeated.finish("long texts", 560);
}

// The public entry points try the direct reader first: whatever they answer
// must be what the grammar and the builder alone answer, the error messages
// and positions of refused texts included.
TEST(DirectReader, TheEntryPointsAnswerAsTheGrammarDoes) {
  // Every table entry, ten sampled mutations of each common form and 150 composed queries. Each
  // goes through both public entry points as well as through the grammar and builder alone.
  std::vector<std::string> texts;
  for (const auto* table : {&common_forms(), &left_to_the_grammar(), &refused_texts(), &edge_texts()}) {
    texts.insert(texts.end(), table->begin(), table->end());
  }
  for (const std::string& t : common_forms()) {
    const std::vector<Mutation> all = mutations_of(t);
    std::uint64_t state = hash_of(t);
    // Ten draws with replacement from the text's own fixed sequence, so a mutation may appear
    // twice. all is never empty, since every text gets inserts at offset 0.
    for (int i = 0; i < 10; ++i) texts.push_back(mutate(t, all[splitmix(state) % all.size()]));
  }
  // Seeds 7 to 156, given to the composer directly rather than through the multiplier of the
  // composed-query test.
  for (std::uint64_t seed = 0; seed < 150; ++seed) texts.push_back(QueryComposer(seed + 7).query());

  std::size_t failures = 0;
  for (const std::string& t : texts) {
    // The reference answer comes from the grammar and the builder alone, with no direct reader
    // involved.
    const auto grammar_tree = parser::CypherParser::parse(parser::Rule::cypher, t);
    std::optional<ast::CypherQuery> grammar;
    // For a refused text: the messages of the plain and the detailed entry
    // point, and the position only a syntax error has.
    std::string message, detail;
    // Set only when the grammar itself fails. For an empty result or a builder refusal it stays
    // empty, and the detailed entry point must then report no position either.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> position;
    if (!grammar_tree.ok()) {
      // A grammar error must read the same through both entry points, and its line and column form
      // the expected position.
      message = detail = grammar_tree.error().display();
      position = std::make_pair(grammar_tree.error().line, grammar_tree.error().column);
    } else if (grammar_tree->empty()) {
      // A grammar success with no tree counts as refused, with this fixed message for both entry
      // points.
      message = detail = "No parse result";
    } else if (auto built = builder::build_query(grammar_tree->root()); built.ok()) {
      grammar = std::move(built).value();
    } else {
      // A builder refusal: the plain entry point must give only the message, the detailed one the
      // full display.
      message = built.error().message;
      detail = built.error().display();
    }
    // Only the detailed entry point is checked for a position; the plain one is checked for kind
    // and message.
    const auto plain = parser::parse(t);
    const auto detailed = parser::parse_with_detail(t);
    // Both entry points must succeed exactly when the grammar and the builder do.
    bool same = plain.ok() == grammar.has_value() && detailed.ok() == grammar.has_value();
    if (same && grammar) {
      // Trees are compared with ranges shown, so a name placed at another offset counts as a
      // difference.
      constexpr auto kRanges = TreeDump::Ranges::Shown;
      const std::string expected = TreeDump::of(*grammar, kRanges);
      same = TreeDump::of(plain.value(), kRanges) == expected &&
             TreeDump::of(detailed.value(), kRanges) == expected;
    } else if (same) {
      // Refusals must agree in kind, messages and position. The kind must be Parse even when the
      // builder, not the grammar, refused.
      same = plain.error().kind == CypherError::Kind::Parse && plain.error().message == message &&
             detailed.error().message == detail && detailed.error().position == position;
    }
    // Only the first ten differing texts are reported one by one; the count below covers all of
    // them.
    if (!same && ++failures <= 10) ADD_FAILURE() << "the entry points answer otherwise: " << visible(t);
  }
  EXPECT_EQ(failures, 0u);
}

// ASSERT stops the test at the first common form the grammar refuses, before the direct reader is
// compared on it. No mutations are checked here.
TEST(DirectReader, ReadsTheCommonFormsItself) {
  for (const std::string& t : common_forms()) {
    ASSERT_TRUE(parse_by_grammar(t).has_value()) << "the grammar refuses " << visible(t);
    const DirectComparison c = compare_direct(t, Direct::Reads);
    EXPECT_TRUE(c.holds()) << c.describe(t);
  }
}

// Each entry must be accepted by the grammar and declined by parse_direct. EXPECT rather than
// ASSERT, so every entry is checked in one run.
TEST(DirectReader, LeavesOtherFormsToTheGrammar) {
  for (const std::string& t : left_to_the_grammar()) {
    EXPECT_TRUE(parse_by_grammar(t).has_value()) << "the grammar refuses " << visible(t);
    EXPECT_FALSE(parser::parse_direct(t).has_value()) << "read directly: " << visible(t);
  }
}

TEST(DirectReader, DeclinesWhatTheGrammarRefuses) {
  // A copy, because the broken corpus is appended to it; the shared table stays as it is.
  std::vector<std::string> texts = refused_texts();
  for (auto& b : corpus::read_broken()) texts.push_back(std::move(b.query));
  for (const std::string& t : texts) {
    EXPECT_FALSE(parse_by_grammar(t).has_value()) << "the grammar accepts " << visible(t);
    // parse_direct must return nothing: the direct reader has to decline what the grammar refuses.
    EXPECT_FALSE(parser::parse_direct(t).has_value()) << "read directly: " << visible(t);
  }
}

// The texts the ranges of a rendering cover, in the order the rendering
// shows them (the texts below hold no name the rendering quotes).
std::vector<std::string> ranged_texts(std::string_view text, const std::string& dump) {
  // Finds each "@b-e" in the rendering and returns bytes b up to e of text, or a marker when the
  // range falls outside the text. Every '@' is taken to start a range made of digits, a dash and
  // digits. Example: in "MATCH (n:Person) RETURN n", @9-15 gives "Person".
  std::vector<std::string> out;
  for (std::size_t at = dump.find('@'); at != std::string::npos; at = dump.find('@', at + 1)) {
    std::size_t dash = dump.find('-', at);
    // end is where the digits after the dash stop. If they run to the end of the dump, end is npos
    // and substr reads to the end.
    std::size_t end = dump.find_first_not_of("0123456789", dash + 1);
    const std::size_t b = std::stoul(dump.substr(at + 1, dash - at - 1));
    const std::size_t e = std::stoul(dump.substr(dash + 1, end - dash - 1));
    // Requiring b <= e and e within the text keeps substr from throwing or reading past the text.
    out.push_back(b <= e && e <= text.size() ? std::string(text.substr(b, e - b)) : "<out of the text>");
  }
  return out;
}

// Every label, type and key stands where it is written, backticks included,
// after multi-byte characters, across CR LF line ends and at the very end of
// the text; the direct reader reads each text itself and agrees.
TEST(DirectReader, NamesStandWhereTheyAreWritten) {
  struct Case {
    std::string text;
    // Each written form keeps its backticks, so the ranges must cover the backticks too.
    std::vector<std::string> names;  // in rendering order
  };
  // The fifth case uses CR LF line ends and a quoted CR LF, so the offsets must count both bytes
  // of each. The fourth puts multi-byte strings before the key.
  const Case cases[] = {
      {"MATCH (n:Person:`Movie Star`) RETURN n", {"Person", "`Movie Star`"}},
      {"MATCH (a)-[r:ACTED_IN|:KNOWS|`x y`]->(b) RETURN a", {"ACTED_IN", "KNOWS", "`x y`"}},
      {"MATCH (n {name: 'Tom'})-[:T {since: 1}]->() RETURN n", {"name", "T", "since"}},
      {"RETURN 'é', \"ü\", n.k", {"k"}},
      {"MATCH (n:`Ä`)\r\nWHERE n.x = '\r\n'\r\nRETURN n.`a b`.c", {"`Ä`", "x", "`a b`", "c"}},
      {"MATCH (n) SET n.a.b = 1, n:L1:L2, n.`c` = {k: 2} REMOVE n:L3, n.d",
       {"a", "b", "L1", "L2", "`c`", "k", "L3", "d"}},
      {"MATCH (n) /* :X */ RETURN n.  `y`", {"`y`"}},
      {"MATCH (n) RETURN n.k", {"k"}},
      // A name of other letters is no name: nothing to place.
      {"MATCH (n) RETURN n.é", {}},
  };
  for (const Case& c : cases) {
    const std::string& text = c.text;
    const auto grammar = parse_by_grammar(text);
    // An empty list means the grammar must refuse the text, and nothing is placed.
    if (c.names.empty()) {
      EXPECT_FALSE(grammar.has_value()) << visible(text);
      continue;
    }
    ASSERT_TRUE(grammar.has_value()) << visible(text);
    const std::string dump = TreeDump::of(*grammar, TreeDump::Ranges::Shown);
    // The grammar tree's ranges, cut out of the text, must spell each name exactly as written and
    // in rendering order.
    EXPECT_EQ(ranged_texts(text, dump), c.names) << visible(text) << "\n" << dump;
    // The direct reader must read the same text itself, and its tree must compare equal.
    const DirectComparison d = compare_direct(text, Direct::Reads);
    EXPECT_TRUE(d.holds()) << d.describe(text);
  }
  // A text the direct reader reads itself, with the name last.
  const std::string last = "MATCH (n:A) RETURN n.k";
  // Here the ranges come from the direct reader's own tree. The key k runs to the very end of the
  // text, so an end offset equal to the text's size is checked.
  const auto direct = parser::parse_direct(last);
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(ranged_texts(last, TreeDump::of(*direct, TreeDump::Ranges::Shown)),
            (std::vector<std::string>{"A", "k"}));
}

// The comparison itself must see every difference: trees that differ in one
// field render differently.
TEST(DirectReader, TheRenderingTellsTreesApart) {
  // Each pair differs in one detail, for example a number and a nearby double, map keys in another
  // order, or a bounded against an unbounded length. The two grammar trees must render differently
  // even without ranges.
  const std::pair<const char*, const char*> pairs[] = {
      {"RETURN 0.1", "RETURN 0.10000000000000002"},
      {"RETURN ['a', 'b']", "RETURN [\"a' 'b\"]"},
      {"RETURN 'a\\\\'", "RETURN 'a\\\\\\\\'"},
      {"RETURN [1, 2]", "RETURN [1], [2]"},
      {"MATCH (a)-->(b) RETURN a", "MATCH (a)--(b) RETURN a"},
      {"MATCH (a)<--(b) RETURN a", "MATCH (a)--(b) RETURN a"},
      {"MATCH (a)-[*1..]->(b) RETURN a", "MATCH (a)-[*1..1]->(b) RETURN a"},
      {"MATCH (a)-[*]->(b) RETURN a", "MATCH (a)-->(b) RETURN a"},
      {"MATCH (n {}) RETURN n", "MATCH (n) RETURN n"},
      {"RETURN {a: 1, b: 2}", "RETURN {b: 2, a: 1}"},
      {"RETURN count(n)", "RETURN count(DISTINCT n)"},
      {"RETURN count(*)", "RETURN count(x)"},
      {"MATCH (n) RETURN n", "OPTIONAL MATCH (n) RETURN n"},
      {"MATCH (n) RETURN n", "MATCH (n) RETURN DISTINCT n"},
      {"MATCH (n) RETURN n ORDER BY n", "MATCH (n) RETURN n ORDER BY n DESC"},
      {"MATCH (n) WITH n RETURN n", "MATCH (n) WITH DISTINCT n RETURN n"},
      {"MATCH (n) RETURN n AS m", "MATCH (n) RETURN n AS `m`"},
      {"MATCH (n:A:B) RETURN n", "MATCH (n:A) RETURN n"},
      {"MATCH p = (n) RETURN p", "MATCH (n) RETURN p"},
      {"RETURN $a", "RETURN a"},
      {"RETURN -1", "RETURN 1"},
      {"RETURN 1.0", "RETURN 1"},
      {"RETURN x IS NULL", "RETURN x IS NOT NULL"},
  };
  // Both texts must parse first; a refused one stops the test rather than passing vacuously.
  for (const auto& [a, b] : pairs) {
    const auto ta = parse_by_grammar(a);
    const auto tb = parse_by_grammar(b);
    ASSERT_TRUE(ta.has_value()) << a;
    ASSERT_TRUE(tb.has_value()) << b;
    EXPECT_NE(TreeDump::of(*ta), TreeDump::of(*tb)) << a << "  vs  " << b;
  }
  // Trees that differ only in where a name stands render apart when the
  // ranges are shown, and alike when they are not.
  const std::pair<const char*, const char*> moved[] = {
      {"MATCH (n:A) RETURN n", "MATCH (n: A) RETURN n"},
      {"MATCH ()-[:T]->() RETURN 1", "MATCH ()-[: T]->() RETURN 1"},
      {"RETURN n.k", "RETURN n. k"},
      {"RETURN {k: 1}", "RETURN { k: 1}"},
      {"MATCH (n) SET n.k = 1", "MATCH (n) SET n. k = 1"},
  };
  // Each pair moves one name by a blank. Without ranges the trees must render alike, and with
  // ranges they must not, so only the ranges carry the position.
  for (const auto& [a, b] : moved) {
    const auto ta = parse_by_grammar(a);
    const auto tb = parse_by_grammar(b);
    ASSERT_TRUE(ta.has_value()) << a;
    ASSERT_TRUE(tb.has_value()) << b;
    EXPECT_EQ(TreeDump::of(*ta), TreeDump::of(*tb)) << a << "  vs  " << b;
    EXPECT_NE(TreeDump::of(*ta, TreeDump::Ranges::Shown), TreeDump::of(*tb, TreeDump::Ranges::Shown))
        << a << "  vs  " << b;
  }
}

// Fields the parser rarely or never fills in this way still render apart:
// float bits, present but empty names, and bytes that would otherwise pass
// for the rendering's own structure.
TEST(DirectReader, TheRenderingKeepsEveryBitAndByte) {
  // Each helper renders one hand-built expression, with no text parsed.
  auto flt = [](double v) { return TreeDump::of(ast::Expr(ast::Expr::Float{v})); };
  auto str = [](std::string v) { return TreeDump::of(ast::Expr(ast::Expr::String{std::move(v)})); };
  auto var = [](std::string v) { return TreeDump::of(ast::Expr(ast::Expr::Variable{std::move(v)})); };
  // Zero and negative zero compare equal as doubles, so only a rendering that keeps the sign bit
  // tells them apart.
  EXPECT_NE(flt(0.0), flt(-0.0));
  // 0.1 and the next double above it differ in the last bit only; a rendering with too few digits
  // would show them alike.
  EXPECT_NE(flt(0.1), flt(std::nextafter(0.1, 1.0)));
  // 5e-324 is the smallest positive subnormal double; its rendering must not collapse to that of
  // zero.
  EXPECT_NE(flt(5e-324), flt(0.0));
  // Pins one exact output, the float 1.5 rendered with its f prefix.
  EXPECT_EQ(flt(1.5), "f1.5");
  const double quiet = std::numeric_limits<double>::quiet_NaN();
  // A NaN compares unequal even to itself, so comparing the doubles cannot show this; only the
  // rendered text tells the signs apart.
  EXPECT_NE(flt(quiet), flt(-quiet));
  // A real newline against a backslash followed by n: the rendering must escape bytes so these do
  // not collide. The next lines do the same for a quote against an escaped quote, a control byte
  // against its written escape, and an embedded NUL against the string cut at it.
  EXPECT_NE(str("a\n"), str("a\\n"));
  EXPECT_NE(str("a'"), str("a\\'"));
  EXPECT_NE(str("\x01"), str("\\x01"));
  EXPECT_NE(str(std::string("a\0b", 3)), str("a"));
  // An empty variable name against one made of two double quotes; both must render distinctly.
  EXPECT_NE(var(""), var("\"\""));

  // Patterns built field by field. bare has one default part; named differs only in an engaged but
  // empty start variable.
  ast::Pattern bare, named, typed, labelled;
  bare.parts.emplace_back();
  named.parts.emplace_back().element.start.variable.emplace();
  EXPECT_NE(TreeDump::of(bare), TreeDump::of(named));
  // One relationship type spelled A|B against two types A and B; the rendering must show them
  // differently.
  typed.parts.emplace_back().element.chain.emplace_back().relationship.types.push_back({"A|B", {}});
  auto& types = labelled.parts.emplace_back().element.chain.emplace_back().relationship.types;
  types.push_back({"A", {}});
  types.push_back({"B", {}});
  EXPECT_NE(TreeDump::of(typed), TreeDump::of(labelled));
}

}  // namespace
}  // namespace tovrel

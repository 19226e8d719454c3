// The query-info collector: which places of a query give names and which do
// not, the sort order and the repr.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/query_info.h"

using tovrel::analysis::query_info;
using tovrel::analysis::query_info_repr;
using tovrel::analysis::QueryInfo;

namespace {

using Names = std::vector<std::string>;

// Each expected list is sorted by bytes with duplicates removed, and an empty list means the query
// yields no names of that kind.
struct Case {
  const char* query;
  Names labels, types, keys;
};

// Several cases set rules beyond their group comments. "beta" sorts after "Zed" because uppercase
// bytes come first, and "n.d, n.d" collapses to one key. Each step of "n.a.b.c" counts. Keys of a
// relationship property map and of a bare map literal do not count, while keys of a node property
// map do. WITH, ORDER BY, SKIP, SET, REMOVE, FOREACH and procedure arguments are not visited, but
// a WHERE after MATCH is.
const Case kCases[] = {
    // Patterns, in every clause that reads or writes them.
    {"MATCH (b:beta), (a:Alpha), (z:Zed) RETURN a", {"Alpha", "Zed", "beta"}, {}, {}},
    {"MATCH (a:A:B)-[:R|S]->(:A)<-[:R]-(c:C) RETURN a", {"A", "B", "C"}, {"R", "S"}, {}},
    {"MATCH (a:A) RETURN a UNION ALL MATCH (b:B)-[:T]-(c) RETURN b AS a UNION MATCH (:C) RETURN 1 AS a",
     {"A", "B", "C"}, {"T"}, {}},
    {"CREATE (n:Fresh {since: 1})-[:MADE]->(:Other)", {"Fresh", "Other"}, {"MADE"}, {"since"}},
    {"MERGE (n:M {key: 1})-[:MR]->(o:O) ON CREATE SET n.created = 1", {"M", "O"}, {"MR"}, {"key"}},
    {"OPTIONAL MATCH (o:Opt) WHERE o.q IS NOT NULL RETURN o", {"Opt"}, {}, {"q"}},
    {"MATCH (a:A) WITH a MATCH (b:B) WHERE b.k = 1 RETURN b.r", {"A", "B"}, {}, {"k", "r"}},
    // Expressions of WHERE and RETURN, each operand reached.
    {"MATCH (n) WHERE n.a > 3 AND (n.b OR NOT n.c) RETURN n.d, n.d", {}, {}, {"a", "b", "c", "d"}},
    {"MATCH (n) RETURN CASE n.s WHEN n.w THEN n.t ELSE n.e END", {}, {}, {"e", "s", "t", "w"}},
    {"MATCH (n) RETURN [x IN n.list WHERE x.f > 0 | x.g]", {}, {}, {"f", "g", "list"}},
    {"MATCH (n) RETURN reduce(acc = n.i, x IN n.l | acc + x.s)", {}, {}, {"i", "l", "s"}},
    {"MATCH (n) RETURN any(x IN n.xs WHERE x.ok), none(y IN n.ys)", {}, {}, {"ok", "xs", "ys"}},
    {"MATCH (n) RETURN n.a.b.c, n[n.i], n.l[n.s..n.e], n.m[..n.z]", {}, {},
     {"a", "b", "c", "e", "i", "l", "m", "s", "z"}},
    {"MATCH (n) RETURN {k: n.v, j: {deep: n.w}}, [n.x, [n.y]], toUpper(n.name)", {}, {},
     {"name", "v", "w", "x", "y"}},
    // Patterns and subqueries inside expressions.
    {"MATCH (n) RETURN [(n)-[:P]->(m:Q {qk: 1}) WHERE m.a | m.b]", {"Q"}, {"P"}, {"a", "b", "qk"}},
    {"MATCH p = shortestPath((a:S1)-[:SP*]-(b:S2 {sk: 1})) RETURN p", {"S1", "S2"}, {"SP"}, {"sk"}},
    {"MATCH (n) WHERE EXISTS { (n)-[:E]->(m:X {w: 1}) } RETURN n", {"X"}, {"E"}, {"w"}},
    {"MATCH (n) WHERE n.a AND EXISTS { (n)<-[:E2]-(:X2)-[:E3]-(:X3) } RETURN n", {"X2", "X3"},
     {"E2", "E3"}, {"a"}},
    {"MATCH (n) RETURN COUNT { MATCH (n)-[:F]->(m:Y) RETURN m.v UNION MATCH (o:Y2) RETURN o.v }",
     {"Y", "Y2"}, {"F"}, {"v"}},
    {"MATCH (n) RETURN COLLECT { MATCH (m:Z) RETURN m.u }", {"Z"}, {}, {"u"}},
    {"CALL { MATCH (c:Inner) CALL { MATCH (d:Deeper) RETURN d } RETURN c.p AS p } RETURN p",
     {"Deeper", "Inner"}, {}, {"p"}},
    {"MATCH (n) RETURN [(n)-[:OUTER]->(m) | COUNT { MATCH (m)-[:INNER]->(:L) RETURN 1 }]", {"L"},
     {"INNER", "OUTER"}, {}},
    // Inline node property maps: the keys count at every depth, labels and
    // types in their values do not.
    {"MATCH (n {k1: 1, k2: $p}) RETURN n", {}, {}, {"k1", "k2"}},
    {"MATCH (n {m: [(x:Hidden)-[:HR]->(y {hk: 1}) | y.inner]}) RETURN n", {}, {},
     {"hk", "inner", "m"}},
    {"MATCH (n {outer: {mid: [(a:Gone {ak: 1})-[:G]->() | a.v]}}) RETURN n", {}, {},
     {"ak", "outer", "v"}},
    {"MATCH (n {outer: {mid: COUNT { MATCH (:Gone {gk: 1})-[:G]->() RETURN 1 }}}) RETURN n", {},
     {}, {"gk", "outer"}},
    {"MATCH (n:Seen {m: EXISTS { (x:Hidden) }})-[:ST]->(:Seen2 {s: 1}) RETURN n", {"Seen", "Seen2"},
     {"ST"}, {"m", "s"}},
    // Places that are not visited.
    {"MATCH (n) WITH n.a AS a WHERE n.b > 1 RETURN a", {}, {}, {}},
    {"MATCH (n) RETURN n ORDER BY n.o SKIP n.s LIMIT 2", {}, {}, {}},
    {"UNWIND [1, 2] AS x MATCH (n) WHERE n.v = x RETURN x", {}, {}, {"v"}},
    {"MATCH (n) SET n.k = 1, n:Label REMOVE n.r, n:Gone DELETE n", {}, {}, {}},
    {"MATCH ()-[r:R {rk: 1}]->() RETURN r", {}, {"R"}, {}},
    {"MATCH (n) RETURN {mk: 1}", {}, {}, {}},
    {"CALL db.labels() YIELD label RETURN label", {}, {}, {}},
    {"CALL db.index.fulltext.queryNodes('x', $q.term)", {}, {}, {}},
    {"MATCH (n) FOREACH (x IN n.items | CREATE (:F {fk: x}))", {}, {}, {}},
    {"MATCH (n) RETURN *", {}, {}, {}},
    // Names as written, sorted by their bytes.
    {"MATCH (a:`My Label`)-[:`rel-type`]->(b:`\xc3\x84pfel`), (c:a), (d:B) RETURN a.`odd key`",
     {"B", "`My Label`", "`\xc3\x84pfel`", "a"}, {"`rel-type`"}, {"`odd key`"}},
};

// An invalid parse reports its first error and skips the three list comparisons, since they would
// only repeat the failure against empty lists.
TEST(QueryInfo, CollectsTheNamesOfEachPlace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    const QueryInfo info = query_info(c.query);
    if (!info.is_valid) {
      ADD_FAILURE() << info.errors.at(0);
      continue;
    }
    EXPECT_TRUE(info.errors.empty());
    EXPECT_EQ(info.labels_used, c.labels);
    EXPECT_EQ(info.rel_types_used, c.types);
    EXPECT_EQ(info.properties_used, c.keys);
  }
}

// The queries are 900 operands and 900 property steps long, so a walk that recursed once per
// element would run that deep.
TEST(QueryInfo, LongChainsAndPathsAreWalkedWithoutRecursion) {
  std::string sum = "MATCH (n:N) RETURN n.p0";
  // The values of i % 50 cycle through 0..49, and index 0 repeats the leading p0, so exactly 50
  // distinct keys remain.
  for (int i = 1; i < 900; ++i) sum += " + n.p" + std::to_string(i % 50);
  const QueryInfo chain = query_info(sum);
  ASSERT_TRUE(chain.is_valid) << (chain.errors.empty() ? "" : chain.errors[0]);
  EXPECT_EQ(chain.properties_used.size(), 50u);

  std::string path = "MATCH (n) RETURN n";
  // Steps cycle k0..k6, so seven keys remain after deduplication, in byte order.
  for (int i = 0; i < 900; ++i) path += ".k" + std::to_string(i % 7);
  const QueryInfo keys = query_info(path);
  ASSERT_TRUE(keys.is_valid);
  EXPECT_EQ(keys.properties_used, (Names{"k0", "k1", "k2", "k3", "k4", "k5", "k6"}));
}

// An empty text, an unclosed node, a LIMIT without a value and a non-ASCII text each fail with
// exactly one error and no names.
TEST(QueryInfo, SyntaxErrorGivesOneMessageAndNoNames) {
  for (const char* query : {"", "MATCH (n", "MATCH (n:A) RETURN n LIMIT", "\xc3\xa9\xc3\xa9"}) {
    SCOPED_TRACE(query);
    const QueryInfo info = query_info(query);
    EXPECT_FALSE(info.is_valid);
    ASSERT_EQ(info.errors.size(), 1u);
    // rfind from position 0 can only match at the start, so a result of 0 means the error starts
    // with that prefix.
    EXPECT_EQ(info.errors[0].rfind("Parse error: ", 0), 0u) << info.errors[0];
    EXPECT_TRUE(info.labels_used.empty() && info.rel_types_used.empty() &&
                info.properties_used.empty());
  }
}

// Lists print as quoted strings in sorted order, and the booleans print in lowercase.
TEST(QueryInfo, Repr) {
  EXPECT_EQ(query_info_repr(query_info("MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name")),
            "QueryInfo(is_valid=true, labels=[\"Movie\", \"Person\"], rel_types=[\"ACTED_IN\"], "
            "properties=[\"name\"], errors=[])");
  // A default-constructed QueryInfo prints as invalid with empty lists. The error shows that
  // quotes and a newline are escaped as \" and \n inside the repr.
  QueryInfo hand;
  hand.errors = {"say \"hi\"\n"};
  EXPECT_EQ(query_info_repr(hand),
            "QueryInfo(is_valid=false, labels=[], rel_types=[], properties=[], "
            "errors=[\"say \\\"hi\\\"\\n\"])");
}

}  // namespace

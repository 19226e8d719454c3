// Expression checks: variables, properties of bound variables, functions,
// pagination literals and projection names.

#include "support/semantic_fixture.h"

using namespace semantic_test;

namespace {
// Expected text of the error for a variable used where it is not bound.
std::string e501(const char* v) {
  return std::string("E501 Variable '") + v + "' is not bound in this scope";
}
// Expected text of the warning for an unrecognised function name. It is a warning, not an error.
std::string w103(const char* f) {
  return std::string("W103 Unknown function ") + f +
         "(); if this is a user-defined function, ignore this warning";
}
// Expected text of the error for a string literal passed to a numeric aggregate.
std::string e601(const char* f) {
  return std::string("E601 Aggregate function ") + f +
         "() received a string literal; expected a numeric expression";
}
// Expected warning for a MATCH with an unlabeled node and no WHERE. It also shows up in cases that
// exist to test other checks.
const char* const W201 =
    "W201 MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in the "
    "graph";
}  // namespace

// Built-in names are recognised case-insensitively, but messages quote the name as written
// ("Replace"). Arity messages give an exact count, a range ("2-3") or a minimum ("at least 1"). A
// misspelled built-in, namespaced ones included, only triggers the unknown-function warning. In
// avg(x, 'a') the arity error comes before the string-literal error. Each string literal argument
// gives its own E601, so percentileCont('a', 'b') gives two.
TEST(SemanticExpressions, Functions) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN toUpper(n.name), TOLOWER(n.name), Size(n.name)", {}},
      {"RETURN myFunc(1)", {w103("myFunc")}},
      // The function check comes before its arguments.
      {"RETURN myFunc(x)", {w103("myFunc"), e501("x")}},
      {"RETURN apoc.coll.sum([1, 2])", {w103("apoc.coll.sum")}},
      {"RETURN lengthOf('abc')", {w103("lengthOf")}},
      // Cypher 5 built-ins, namespaced ones included, with their arities.
      {"MATCH p = (a:Person)-[:KNOWS]->(b:Person) RETURN length(p), elementId(a), valueType(a.age), "
       "isEmpty(a.name), toStringOrNull(a.age), btrim(a.name), btrim(a.name, 'x'), char_length(a.name), "
       "duration.between(date(), date()), date.truncate('month', date()), "
       "point.distance(point({x: 1, y: 2}), point({x: 0, y: 0})), Datetime.fromEpochMillis(0), "
       "vector.similarity.cosine([1.0], [1.0]), toIntegerList(['1'])",
       {}},
      {"RETURN length(), duration.between(date()), date.truncate('day'), isEmpty('a', 'b')",
       {"E603 Function length() expects 1 argument(s), got 0",
        "E603 Function duration.between() expects 2 argument(s), got 1",
        "E603 Function date.truncate() expects 2-3 argument(s), got 1",
        "E603 Function isEmpty() expects 1 argument(s), got 2"}},
      {"RETURN date.truncat('day', date())", {w103("date.truncat")}},
      {"RETURN substring('abc')", {"E603 Function substring() expects 2-3 argument(s), got 1"}},
      {"RETURN coalesce()", {"E603 Function coalesce() expects at least 1 argument(s), got 0"}},
      {"RETURN rand(1)", {"E603 Function rand() expects 0 argument(s), got 1"}},
      {"RETURN Replace('a', 'b')", {"E603 Function Replace() expects 3 argument(s), got 2"}},
      {"RETURN coalesce(1, 2, 3, 4), round(1.5, 2), date(), range(1, 10, 2)", {}},
      {"UNWIND [1] AS x RETURN sum('5'), avg(x, 'a')",
       {e601("sum"), "E603 Function avg() expects 1 argument(s), got 2", e601("avg")}},
      {"RETURN percentileCont('a', 'b')", {e601("percentileCont"), e601("percentileCont")}},
      // Only a string literal argument itself counts, and only for the numeric aggregates.
      {"RETURN sum(toInteger('5')), count('x'), max('x'), min('x'), collect('x')", {}},
      {"MATCH (n:Person) RETURN toLower(DISTINCT n.name), count(DISTINCT n)",
       {"W104 DISTINCT is used with non-aggregate function toLower(); DISTINCT only has meaning "
        "with aggregate functions"}},
      // Unknown functions get no further checks.
      {"RETURN myFunc(DISTINCT 'x')", {w103("myFunc")}},
      // count(*) is not a function call.
      {"MATCH (n:Person) RETURN count(*)", {}},
      {"RETURN rand(DISTINCT 1)",
       {"E603 Function rand() expects 0 argument(s), got 1",
        "W104 DISTINCT is used with non-aggregate function rand(); DISTINCT only has meaning with "
        "aggregate functions"}},
  });
}

// A misspelled key on a labelled variable reports E303 (node) or E304 (relationship) and may
// suggest the nearest declared key. The third string of such a case is the query with that key put
// in place. A near-miss by case alone ("Name") is suggested too. Unknown labels such as :Foo get
// their own error and add no property report, and a suggestion appears only for a label or type
// that has a close key.
TEST(SemanticExpressions, PropertiesOfBoundVariables) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN n.nme",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) RETURN n.name"},
      // Unlabeled variables are not checked.
      {"MATCH (n) RETURN n.anything", {W201}},
      {"MATCH ()-[r:ACTED_IN]->() RETURN r.rol",
       {W201,
        "E304 Unknown property 'rol' on variable 'r' with relationship type :ACTED_IN, did you "
        "mean .role? => role"},
       "MATCH ()-[r:ACTED_IN]->() RETURN r.role"},
      // Only a property read on a bare variable is checked.
      {"MATCH (n:Person) RETURN n.name.first, [n][0].xyzzy", {}},
      {"RETURN x.name", {e501("x")}},
      // With several labels or types, a key is unknown only when none of
      // them declares it; then each declared one reports it.
      {"MATCH (n:Person:Movie) RETURN n.name, n.title", {}},
      {"MATCH (n:Person:Movie) RETURN n.xyzzy",
       {"E303 Unknown property 'xyzzy' on variable 'n' with label :Person",
        "E303 Unknown property 'xyzzy' on variable 'n' with label :Movie"}},
      {"MATCH (n:Person:Foo) RETURN n.title",
       {"E201 Unknown node label: :Foo", "E303 Unknown property 'title' on variable 'n' with label :Person"}},
      {"MATCH (:Person)-[r:ACTED_IN|DIRECTED]->(:Movie) RETURN r.role", {}},
      {"MATCH (:Person)-[r:ACTED_IN|KNOWS]-() RETURN r.rol",
       {"E304 Unknown property 'rol' on variable 'r' with relationship type :ACTED_IN, did you mean "
        ".role? => role",
        "E304 Unknown property 'rol' on variable 'r' with relationship type :KNOWS"}},
      {"MATCH (n:Person:Movie) SET n.title = 'x', n.name = 'y' REMOVE n.released", {}},
      {"MATCH (n:Person) WHERE n.name = $name AND n.age > $min RETURN n", {}},
      {"MATCH (n:Person) RETURN n.Name",
       {"E303 Unknown property 'Name' on variable 'n' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (n:Person) RETURN n.name"},
  });
}

// The expected order shows that a comprehension's list, and a reduce's initial value and list, are
// checked before the local variable is bound. So in reduce(acc = acc, v IN [v] ...), acc and v are
// unbound there and again after it, giving four errors. A local binding shadows an outer labelled
// variable without its labels, and the outer one keeps them afterwards. Bindings made inside a
// pattern comprehension are not visible outside it.
TEST(SemanticExpressions, LocalVariables) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"UNWIND [1, 2] AS list RETURN [x IN list | x * 2], x", {e501("x")}},
      {"UNWIND [1] AS x RETURN [x IN [1] | x], x", {}},
      // The list is checked before the variable exists.
      {"RETURN [x IN x | x]", {e501("x")}},
      {"RETURN [x IN [1, 2] WHERE x > y | z]", {e501("y"), e501("z")}},
      {"UNWIND [[1]] AS xs RETURN all(y IN xs WHERE y > 0), any(y IN xs WHERE z > 0), y",
       {e501("z"), e501("y")}},
      {"RETURN none(y IN [1] WHERE y > 0), single(y IN [1] WHERE y = 1)", {}},
      {"UNWIND [1, 2] AS xs RETURN reduce(acc = 0, v IN xs | acc + v + w)", {e501("w")}},
      {"RETURN reduce(acc = acc, v IN [v] | acc + v), acc, v",
       {e501("acc"), e501("v"), e501("acc"), e501("v")}},
      // A local variable shadowing a labelled one has no labels; the outer
      // one keeps them after it.
      {"MATCH (n:Person) RETURN [n IN [1] | n.xyzzy], n.xyzzy",
       {"E303 Unknown property 'xyzzy' on variable 'n' with label :Person"}},
      {"MATCH (n:Person) RETURN any(n IN [1] WHERE n.xyzzy > 0), all(`n` IN [1] WHERE n.q),"
       " reduce(n = 0, x IN [1] | n.q)",
       {}},
      {"MATCH (n:Person) RETURN [x IN [n] WHERE x.xyzzy | n.xyzzy]",
       {"E303 Unknown property 'xyzzy' on variable 'n' with label :Person"}},
      // Pattern comprehension: its bindings exist only inside it.
      {"MATCH (p:Person) RETURN [(p)-[:ACTED_IN]->(m:Movie) WHERE m.year > 2000 | m.titl] AS t, m",
       {"E303 Unknown property 'year' on variable 'm' with label :Movie",
        "E303 Unknown property 'titl' on variable 'm' with label :Movie, did you mean .title? => "
        "title",
        e501("m")}},
      {"MATCH (p:Person) RETURN [(p)-[:ACTED_INN]->(m) | m] AS t",
       {"E211 Unknown relationship type: :ACTED_INN, did you mean :ACTED_IN? => :ACTED_IN"},
       "MATCH (p:Person) RETURN [(p)-[:ACTED_IN]->(m) | m] AS t"},
  });
}

// Each expression kind walks all its operands left to right, so every comparison reports both
// sides. Seven comparison operators over a and b give fourteen errors. Literals, parameters and
// empty collections give no findings.
TEST(SemanticExpressions, EveryKindIsWalked) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN CASE n.agee WHEN 1 THEN a ELSE b END",
       {"E303 Unknown property 'agee' on variable 'n' with label :Person, did you mean .age? => age",
        e501("a"), e501("b")}},
      {"RETURN CASE WHEN a THEN b END", {e501("a"), e501("b")}},
      {"UNWIND [1] AS l RETURN l[i], l[a..b], l[..c], l[d..]",
       {e501("i"), e501("a"), e501("b"), e501("c"), e501("d")}},
      {"RETURN {k: v}", {e501("v")}},
      {"RETURN [a, b]", {e501("a"), e501("b")}},
      {"RETURN a OR b XOR c AND NOT d", {e501("a"), e501("b"), e501("c"), e501("d")}},
      {"RETURN a = b, a <> b, a < b, a <= b, a > b, a >= b, a =~ b",
       {e501("a"), e501("b"), e501("a"), e501("b"), e501("a"), e501("b"), e501("a"), e501("b"),
        e501("a"), e501("b"), e501("a"), e501("b"), e501("a"), e501("b")}},
      {"RETURN a IS NULL, b IS NOT NULL, -c, d IN e", {e501("a"), e501("b"), e501("c"), e501("d"),
                                                        e501("e")}},
      {"RETURN a STARTS WITH b, c ENDS WITH d, e CONTAINS f",
       {e501("a"), e501("b"), e501("c"), e501("d"), e501("e"), e501("f")}},
      {"RETURN a + b - c * d / e % f ^ g",
       {e501("a"), e501("b"), e501("c"), e501("d"), e501("e"), e501("f"), e501("g")}},
      {"RETURN 1, 1.5, 'x', true, null, $p, [], {}", {}},
  });
}

// Each kind of literal gets its own code: E614 for a float, E611 for a string, E613 for null and
// E612 for a boolean. Both SKIP and LIMIT use the same code per kind. A negative integer literal,
// a parameter and a non-literal expression all pass. An unbound variable there gives only the
// usual E501.
TEST(SemanticExpressions, PaginationLiterals) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN n SKIP 1.5",
       {"E614 SKIP expression must be an integer, got a float literal"}},
      {"MATCH (n:Person) RETURN n LIMIT '10'",
       {"E611 LIMIT expression must be an integer, got a string literal"}},
      {"MATCH (n:Person) RETURN n LIMIT null", {"E613 LIMIT expression must be an integer, got NULL"}},
      {"MATCH (n:Person) RETURN n SKIP false LIMIT true",
       {"E612 SKIP expression must be an integer, got a boolean literal",
        "E612 LIMIT expression must be an integer, got a boolean literal"}},
      {"MATCH (n:Person) RETURN n SKIP $s LIMIT -1", {}},
      {"MATCH (n:Person) RETURN n LIMIT x", {e501("x")}},
      // Only a literal itself is rejected.
      {"MATCH (n:Person) RETURN n LIMIT toInteger('10')", {}},
  });
}

// Each repeat of a name after its first use reports once, so three items named x give two errors.
// An explicit alias that clashes with a bare variable counts. Two unaliased a.name items give no
// error.
TEST(SemanticExpressions, DuplicateProjectionNames) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (a:Person)-[:KNOWS]->(b:Person) RETURN a, a",
       {"E502 Duplicate projection name 'a' in RETURN/WITH"}},
      {"MATCH (a:Person)-[:KNOWS]->(b:Person) RETURN a AS x, b AS x, a.name AS x",
       {"E502 Duplicate projection name 'x' in RETURN/WITH",
        "E502 Duplicate projection name 'x' in RETURN/WITH"}},
      {"MATCH (a:Person) RETURN a.name, a.name", {}},
      {"MATCH (a:Person) RETURN a.name AS a, a", {"E502 Duplicate projection name 'a' in RETURN/WITH"}},
      {"MATCH (a:Person) WITH a, a AS a RETURN a", {"E502 Duplicate projection name 'a' in RETURN/WITH"}},
  });
}

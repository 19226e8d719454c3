// The clause walk and the variable scope, end to end.

#include "test_semantic_fixture.h"

using namespace semantic_test;

namespace {
const char* const W101 =
    "W101 MATCH pattern contains disconnected parts that will produce a Cartesian product; add a "
    "relationship or shared variable to connect them";
const char* const W201 =
    "W201 MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in the "
    "graph";
std::string e501(const char* v) {
  return std::string("E501 Variable '") + v + "' is not bound in this scope";
}
std::string e602(const char* ctx) {
  return std::string("E602 Aggregate function not allowed in ") + ctx +
         " context; aggregates are only valid in RETURN, WITH, or ORDER BY";
}
}  // namespace

TEST(SemanticWalk, PartsBindBeforeTheyAreChecked) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // Both MATCH clauses bind before either is checked.
      {"MATCH (a:Person) WHERE b.name = 'x' MATCH (b:Person) RETURN a", {}},
      // Updating clauses of the same part bind too.
      {"MATCH (a:Person) WHERE c.name = 'x' CREATE (c:Person) RETURN a", {}},
      {"UNWIND [1, 2] AS x RETURN x, y", {e501("y")}},
  });
}

TEST(SemanticWalk, WithProjectionRebuildsTheScope) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) WITH n.name AS name RETURN n", {e501("n")}},
      {"MATCH (n:Person) WITH n.name AS name RETURN name", {}},
      // An alias of a bare variable inherits its labels.
      {"MATCH (n:Person) WITH n AS m RETURN m.nme",
       {"E303 Unknown property 'nme' on variable 'm' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) WITH n AS m RETURN m.name"},
      // An alias of anything else has no labels, so its properties are not checked.
      {"MATCH (p:Person) WITH p.name AS nm, p AS q RETURN nm.xyzzy, q.xyzzy",
       {"E303 Unknown property 'xyzzy' on variable 'q' with label :Person"}},
      // A later item binding the same name replaces the earlier one.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WITH p AS x, m AS x RETURN x.title",
       {"E502 Duplicate projection name 'x' in RETURN/WITH"}},
      // Two WITHs in a row; the first drops m, the second renames r.
      {"MATCH (p:Person)-[r:ACTED_IN]->(m:Movie) WITH p, r WITH r AS rel RETURN rel.rol, p, m",
       {"E304 Unknown property 'rol' on variable 'rel' with relationship type :ACTED_IN, did you "
        "mean .role? => role",
        e501("p"), e501("m")}},
      // ORDER BY, SKIP, LIMIT and WHERE of a WITH see the projected scope.
      {"MATCH (p:Person) WITH p.name AS nm ORDER BY p.name RETURN nm", {e501("p")}},
      {"MATCH (p:Person) WITH p.name AS nm ORDER BY nm LIMIT 3 RETURN nm", {}},
      {"MATCH (p:Person) WITH p WHERE p.agee > 30 RETURN p",
       {"E303 Unknown property 'agee' on variable 'p' with label :Person, did you mean .age? => age"},
       "MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p"},
      {"MATCH (p:Person) WITH p.name AS nm WHERE p.age > 1 RETURN nm", {e501("p")}},
      {"MATCH (p:Person) WITH p SKIP 1.5 LIMIT 'x' RETURN p",
       {"E614 SKIP expression must be an integer, got a float literal",
        "E611 LIMIT expression must be an integer, got a string literal"}},
      // The WITH items are checked on the scope before the projection.
      {"MATCH (p:Person) WITH q AS x RETURN x", {e501("q")}},
  });
}

TEST(SemanticWalk, WithStarKeepsEverythingBound) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) WITH * RETURN n", {}},
      {"MATCH (n:Person)-[r:KNOWS]->(m:Person) WITH * WHERE r.since > 1 RETURN n, m", {}},
      // Labels survive the star as well.
      {"MATCH (n:Person) WITH * RETURN n.nme",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) WITH * RETURN n.name"},
      {"MATCH (n:Person) WITH * WITH n.name AS x RETURN n", {e501("n")}},
  });
}

TEST(SemanticWalk, ReturnAliasesAreNotBound) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN n.name AS x ORDER BY x", {e501("x")}},
      {"MATCH (n:Person) RETURN n.name AS x ORDER BY n.name", {}},
      {"MATCH (n:Person) WITH n.name AS x RETURN x ORDER BY x", {}},
      {"MATCH (n:Person) RETURN * ORDER BY n.agee",
       {"E303 Unknown property 'agee' on variable 'n' with label :Person, did you mean .age? => age"},
       "MATCH (n:Person) RETURN * ORDER BY n.age"},
  });
}

TEST(SemanticWalk, ProceduresAndUnion) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // The YIELD name is bound, the result field it renames is not.
      {"CALL db.labels() YIELD label AS l RETURN l", {}},
      {"CALL db.labels() YIELD label AS l RETURN label", {e501("label")}},
      {"CALL db.labels() YIELD label RETURN label", {}},
      // Arguments of a procedure call are not checked.
      {"CALL my.proc(x, y.z, count(*)) YIELD a RETURN a", {}},
      // Each UNION branch starts empty.
      {"MATCH (n:Person) RETURN n UNION MATCH (m:Movie) RETURN n", {e501("n")}},
      {"MATCH (n:Person) RETURN n UNION ALL MATCH (n:Movie) RETURN n", {}},
      {"MATCH (n:Person) RETURN n.name AS x UNION MATCH (m:Movie) RETURN m.title AS x UNION "
       "RETURN m",
       {e501("m")}},
  });
}

TEST(SemanticWalk, CallSubqueries) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // Bindings of the sub-query stay bound after it.
      {"CALL { MATCH (m:Movie) RETURN m } RETURN m.titel",
       {"E303 Unknown property 'titel' on variable 'm' with label :Movie, did you mean .title? => "
        "title"},
       "CALL { MATCH (m:Movie) RETURN m } RETURN m.title"},
      // It sees the enclosing variables.
      {"MATCH (p:Person) CALL { MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN p, m",
       {}},
      // An importing WITH inside does not unbind the outer variables it
      // leaves out.
      {"MATCH (p:Person) UNWIND [1, 2] AS k "
       "CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN k, p.name, m.title",
       {W201}},
      {"MATCH (p:Person) UNWIND [1, 2] AS k "
       "CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN k, p.nam",
       {W201, "E303 Unknown property 'nam' on variable 'p' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (p:Person) UNWIND [1, 2] AS k "
       "CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN k, p.name"},
      // Inside, the importing WITH still narrows the scope.
      {"MATCH (p:Person), (g:Genre) CALL { WITH p RETURN g AS x } RETURN p, g",
       {W101, e501("g")}},
      // RETURN aliases are never bound, inside a sub-query either.
      {"CALL { MATCH (m:Movie) RETURN m.title AS t } RETURN t", {e501("t")}},
      // Variables bound only inside a later UNION branch do not leak.
      {"CALL { MATCH (a:Person) RETURN a UNION MATCH (b:Person) RETURN b AS a } RETURN a, b",
       {e501("b")}},
  });
}

TEST(SemanticWalk, ExpressionSubqueriesDoNotLeak) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN COUNT { MATCH (n:Person)-[:KNOWS]->(f:Person) RETURN f } AS c, f",
       {e501("f")}},
      {"MATCH (n:Person) RETURN COLLECT { MATCH (n)-[:KNOWS]->(f:Person) RETURN f.nme } AS c",
       {W201, "E303 Unknown property 'nme' on variable 'f' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (n:Person) RETURN COLLECT { MATCH (n)-[:KNOWS]->(f:Person) RETURN f.name } AS c"},
      {"MATCH (n:Person) RETURN EXISTS { (n)-->(m) }, m", {e501("m")}},
      {"MATCH (n:Person) WHERE EXISTS { (n)-[:KNOWS]->(:Persn) } RETURN n",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (n:Person) WHERE EXISTS { (n)-[:KNOWS]->(:Person) } RETURN n"},
  });
}

TEST(SemanticWalk, AggregatesWhereTheyAreNotAllowed) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) WHERE count(n) > 1 RETURN n", {e602("MATCH WHERE")}},
      // Reported first, then the WHERE is still checked.
      {"MATCH (n:Person) WHERE count(x) > 1 RETURN n", {e602("MATCH WHERE"), e501("x")}},
      {"MATCH (n:Person) WHERE size(collect(n)) > 1 RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE count(*) > 1 RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [x IN collect(n) | x] = [] RETURN n", {}},
      {"MATCH (n:Person) WHERE myAgg(COUNT(n)) > 0 RETURN n",
       {e602("MATCH WHERE"),
        "W103 Unknown function myAgg(); if this is a user-defined function, ignore this warning"}},
      {"MATCH (n:Person)-[:KNOWS]->(m:Person) SET n = {name: count(m)}", {e602("SET")}},
      {"MATCH (n:Person)-[:KNOWS]->(m:Person) SET n += {name: max(m.name)}", {e602("SET")}},
      {"MATCH (n:Person) SET n.age = sum(n.age)", {e602("SET")}},
      {"MATCH (n:Person) DELETE collect(n)", {e602("DELETE")}},
      {"MATCH (n:Person) DETACH DELETE n", {}},
      // Aggregates are fine in projections.
      {"MATCH (n:Person) WITH count(n) AS c WHERE c > 1 RETURN c ORDER BY c", {}},
  });
}

TEST(SemanticWalk, SetAndRemoveLabels) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) SET n:Persn",
       {"E202 Unknown node label in SET: :Persn, did you mean :Person? => :Person"},
       "MATCH (n:Person) SET n:Person"},
      {"MATCH (n:Person) REMOVE n:Xyz", {"E203 Unknown node label in REMOVE: :Xyz"}},
      {"MATCH (n:Person) SET n:Movie:Movei, n.age = 1",
       {"E202 Unknown node label in SET: :Movei, did you mean :Movie? => :Movie"},
       "MATCH (n:Person) SET n:Movie:Movie, n.age = 1"},
      // The variable of a label item is not checked.
      {"MATCH (n:Person) SET zz:Person REMOVE zz:Movie", {}},
      // Property items check the whole key path against the labels.
      {"MATCH (n:Person) SET n.nme = 'x' REMOVE n.agge",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name",
        "E303 Unknown property 'agge' on variable 'n' with label :Person, did you mean .age? => age"},
       "MATCH (n:Person) SET n.name = 'x' REMOVE n.age"},
      {"MATCH (n:Person) SET n.address.city = 1",
       {"E303 Unknown property 'address' on variable 'n' with label :Person",
        "E303 Unknown property 'city' on variable 'n' with label :Person"}},
      // MERGE actions are not checked at all.
      {"MERGE (n:Person) ON CREATE SET n:Persn ON MATCH SET n.nme = count(n)", {}},
  });
}

TEST(SemanticWalk, ForeachBindsOnlyForItsBody) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) FOREACH (x IN [1, 2] | SET n.age = x) RETURN x", {e501("x")}},
      {"MATCH (n:Person) FOREACH (x IN [x] | SET n.age = x)", {e501("x")}},
      {"MATCH (n:Person) FOREACH (x IN [1] | FOREACH (y IN [x] | SET n.age = y))", {}},
      // A loop variable that shadows a bound one leaves it bound, with its labels.
      {"MATCH (n:Person) FOREACH (n IN [1] | SET n.nme = 1) RETURN n",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (n:Person) FOREACH (n IN [1] | SET n.name = 1) RETURN n"},
      // The body binds nothing.
      {"MATCH (n:Person) FOREACH (x IN [1] | CREATE (m:Movie)) RETURN m", {e501("m")}},
  });
}

TEST(SemanticWalk, NodeBindingsAccumulateLabels) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // The first binding keeps a repeated label twice: one finding per entry.
      {"MATCH (n:Person:Person) RETURN n.xyzzy",
       {"E303 Unknown property 'xyzzy' on variable 'n' with label :Person",
        "E303 Unknown property 'xyzzy' on variable 'n' with label :Person"}},
      // A later pattern appends only labels not yet bound.
      {"MATCH (n:Person) MATCH (n:Person:Movie) RETURN n.xyzzy",
       {"E303 Unknown property 'xyzzy' on variable 'n' with label :Person",
        "E303 Unknown property 'xyzzy' on variable 'n' with label :Movie"}},
      {"MATCH (n:Person) MATCH (n:Movie) RETURN n.title",
       {"E303 Unknown property 'title' on variable 'n' with label :Person"}},
      // A path variable binds plainly, dropping the labels of an earlier binding.
      {"MATCH (n:Person) MATCH n = (:Person)-[:KNOWS]->(:Person) RETURN n.xyzzy", {}},
      // Undeclared labels of a variable are not looked at again.
      {"MATCH (n:Persn) RETURN n.xyzzy",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (n:Person) RETURN n.xyzzy"},
  });
}

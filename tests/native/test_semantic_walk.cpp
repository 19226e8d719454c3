// The clause walk and the variable scope, end to end.

#include "support/semantic_fixture.h"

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

TEST(SemanticWalk, ClausesBindInTheOrderWritten) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // A variable used before the clause that binds it is not bound yet.
      {"MATCH (a:Person) WHERE b.name = 'x' MATCH (b:Person) RETURN a", {e501("b")}},
      {"MATCH (a:Person) WHERE a.age > b.age MATCH (b:Person) RETURN a", {e501("b")}},
      {"MATCH (a:Person) WHERE c.name = 'x' CREATE (c:Person) RETURN a", {e501("c")}},
      {"MATCH (a:Person {name: b.name}) MATCH (b:Person) RETURN a", {e501("b")}},
      {"UNWIND x AS x RETURN x", {e501("x")}},
      {"UNWIND [1, 2] AS x RETURN x, y", {e501("y")}},
      // Once bound, later clauses and the clause's own WHERE see it.
      {"MATCH (a:Person) MATCH (b:Person) WHERE a.age > b.age RETURN a, b", {}},
      {"MATCH (a:Person)-[:KNOWS]->(b:Person) WHERE a.age > b.age RETURN a", {}},
      {"UNWIND [1, 2] AS x UNWIND [x, x] AS y RETURN x, y", {}},
      {"CREATE (a:Person) CREATE (b:Person {name: a.name}) RETURN b", {}},
      {"CALL db.labels() YIELD label UNWIND [label] AS l RETURN l", {}},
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
      // ORDER BY and WHERE of a WITH see the projected names over the scope
      // before it (see ProjectionScope for grouping and DISTINCT).
      {"MATCH (p:Person) WITH p.name AS nm ORDER BY p.name RETURN nm", {}},
      {"MATCH (p:Person) WITH p.name AS nm ORDER BY nm LIMIT 3 RETURN nm", {}},
      {"MATCH (p:Person) WITH p WHERE p.agee > 30 RETURN p",
       {"E303 Unknown property 'agee' on variable 'p' with label :Person, did you mean .age? => age"},
       "MATCH (p:Person) WITH p WHERE p.age > 30 RETURN p"},
      {"MATCH (p:Person) WITH p.name AS nm WHERE p.age > 1 RETURN nm", {}},
      {"MATCH (p:Person) WITH p.name AS nm WHERE p.agee > 1 RETURN nm",
       {"E303 Unknown property 'agee' on variable 'p' with label :Person, did you mean .age? => age"},
       "MATCH (p:Person) WITH p.name AS nm WHERE p.age > 1 RETURN nm"},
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

TEST(SemanticWalk, ReturnAliasesAreBoundForOrderBy) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN n.name AS x ORDER BY x", {}},
      {"MATCH (m:Movie) RETURN m.title AS movie, m.released AS released ORDER BY released DESC", {}},
      // The alias of a bare variable keeps its labels there.
      {"MATCH (n:Person) RETURN n AS p ORDER BY p.nme",
       {"E303 Unknown property 'nme' on variable 'p' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) RETURN n AS p ORDER BY p.name"},
      // An alias hides the variable of the same name: it has no labels.
      {"MATCH (n:Person) RETURN n.name AS n ORDER BY n.xyzzy", {}},
      {"MATCH (n:Person) RETURN n.name AS x ORDER BY y", {e501("y")}},
      // An unbound item is reported once: ORDER BY sees it projected.
      {"MATCH (n:Person) RETURN q ORDER BY q", {e501("q")}},
      {"MATCH (n:Person) RETURN n, q ORDER BY n.name, q", {e501("q")}},
      {"MATCH (n:Person) RETURN n.name AS x ORDER BY n.name", {}},
      {"MATCH (n:Person) WITH n.name AS x RETURN x ORDER BY x", {}},
      {"MATCH (n:Person) RETURN * ORDER BY n.agee",
       {"E303 Unknown property 'agee' on variable 'n' with label :Person, did you mean .age? => age"},
       "MATCH (n:Person) RETURN * ORDER BY n.age"},
  });
}

TEST(SemanticWalk, ProjectionScope) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // Grouping: ORDER BY sees only the projected names, and keys written as
      // one of the items (names without backticks, functions in any case).
      {"MATCH (p:Person) RETURN p.name, count(*) ORDER BY p.name", {}},
      {"MATCH (p:Person) RETURN p.name AS n, count(*) AS c ORDER BY c DESC, n", {}},
      {"MATCH (p:Person) RETURN p.name AS n, count(*) AS c ORDER BY p.name", {}},
      {"MATCH (p:Person) RETURN `p`.name AS n, COUNT(*) AS c ORDER BY p.`name`, count(*)", {}},
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name AS d, collect(m.title) AS t "
       "ORDER BY p.born",
       {e501("p")}},
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p, count(m) AS c ORDER BY p.nme, m.title",
       {"E303 Unknown property 'nme' on variable 'p' with label :Person, did you mean .name? => name",
        e501("m")}},
      {"MATCH (p:Person) RETURN p.name, size(collect(p.age)) AS s ORDER BY p.age", {e501("p")}},
      {"MATCH (p:Person) RETURN toUpper(p.name), count(*) ORDER BY toupper(p.name)", {}},
      {"MATCH (p:Person) RETURN p.name + 'x', count(*) ORDER BY p.name", {e501("p")}},
      // DISTINCT restricts ORDER BY in the same way.
      {"MATCH (p:Person) RETURN DISTINCT p.name ORDER BY p.name", {}},
      {"MATCH (p:Person) RETURN DISTINCT p.name AS n ORDER BY p.age", {e501("p")}},
      {"MATCH (p:Person) RETURN DISTINCT p ORDER BY p.age", {}},
      // The same for WITH; after it the scope is the projection.
      {"MATCH (p:Person) WITH p.name AS n, count(*) AS c ORDER BY c WHERE c > 1 RETURN n", {}},
      {"MATCH (p:Person) WITH DISTINCT p.name AS n ORDER BY p.age RETURN n", {e501("p")}},
      {"MATCH (p:Person) WITH p.name AS n, count(*) AS c ORDER BY p.age RETURN n", {e501("p")}},
      // A WITH's WHERE: DISTINCT keeps the scope before it, grouping does not.
      {"MATCH (a:Person) WITH DISTINCT a.name AS x WHERE a.age = 1 RETURN x", {}},
      {"MATCH (u:Person)-[t:KNOWS]->(f:Person) WITH u, max(t.since) AS last WHERE t.since = last "
       "RETURN u",
       {e501("t")}},
      {"MATCH (u:Person)-[t:KNOWS]->(f:Person) WITH u, max(t.since) AS last WHERE last > 1 "
       "AND u.age > 1 RETURN u, t",
       {e501("t")}},
      // SKIP and LIMIT of a WITH see the projection.
      {"UNWIND [1] AS k WITH k AS j LIMIT k RETURN j", {e501("k")}},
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
      // What the sub-query returns is bound after it, with its labels.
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
       {}},
      {"MATCH (p:Person) UNWIND [1, 2] AS k "
       "CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN k, p.nam",
       {"E303 Unknown property 'nam' on variable 'p' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (p:Person) UNWIND [1, 2] AS k "
       "CALL { WITH p MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m } RETURN k, p.name"},
      // Inside, the importing WITH still narrows the scope.
      {"MATCH (p:Person), (g:Genre) CALL { WITH p RETURN g AS x } RETURN p, g",
       {W101, e501("g")}},
      // Aliases are returned; variables bound only inside are not.
      {"CALL { MATCH (m:Movie) RETURN m.title AS t } RETURN t", {}},
      {"CALL { MATCH (m:Movie)-[:IN_GENRE]->(g:Genre) RETURN m } RETURN m, g", {e501("g")}},
      {"CALL { MATCH (m:Movie) WITH m AS film RETURN film } RETURN film, m", {e501("m")}},
      {"CALL { MATCH (m:Movie) RETURN * } RETURN m.titel",
       {"E303 Unknown property 'titel' on variable 'm' with label :Movie, did you mean .title? => "
        "title"},
       "CALL { MATCH (m:Movie) RETURN * } RETURN m.title"},
      // A sub-query without RETURN adds nothing.
      {"MATCH (p:Person) CALL { WITH p CREATE (c:Movie) } RETURN p, c", {e501("c")}},
      {"CALL { MATCH (a:Person) RETURN a UNION MATCH (b:Person) RETURN b AS a } RETURN a, b",
       {e501("b")}},
      // A name several branches return keeps the labels they all give it.
      {"CALL { MATCH (m:Movie) RETURN m UNION ALL MATCH (m:Movie:Genre) RETURN m } RETURN m.titel",
       {"E303 Unknown property 'titel' on variable 'm' with label :Movie, did you mean .title? => "
        "title"},
       "CALL { MATCH (m:Movie) RETURN m UNION ALL MATCH (m:Movie:Genre) RETURN m } RETURN m.title"},
      {"CALL { MATCH (m:Movie) RETURN m UNION MATCH (m:Person) RETURN m } RETURN m.xyzzy", {}},
      // Every branch of a sub-query starts from the enclosing scope; at the
      // top, a branch starts empty.
      {"MATCH (p:Person) CALL { WITH p RETURN p.name AS x UNION WITH p RETURN p.email AS x } "
       "RETURN x",
       {}},
      {"MATCH (p:Person) CALL { RETURN p.name AS x UNION RETURN p.nme AS x } RETURN x",
       {"E303 Unknown property 'nme' on variable 'p' with label :Person, did you mean .name? => name"},
       "MATCH (p:Person) CALL { RETURN p.name AS x UNION RETURN p.name AS x } RETURN x"},
      {"MATCH (p:Person) RETURN COLLECT { MATCH (p)-[:ACTED_IN]->(m:Movie) RETURN m UNION "
       "MATCH (p)-[:DIRECTED]->(m:Movie) RETURN m } AS films",
       {}},
      {"MATCH (p:Person) RETURN COUNT { MATCH (p)-[:KNOWS]->(f:Person) RETURN f UNION "
       "MATCH (f:Person) WHERE f.age > p.age RETURN f } AS n",
       {}},
  });
}

TEST(SemanticWalk, ExpressionSubqueriesDoNotLeak) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:Person) RETURN COUNT { MATCH (n:Person)-[:KNOWS]->(f:Person) RETURN f } AS c, f",
       {e501("f")}},
      {"MATCH (n:Person) RETURN COLLECT { MATCH (n)-[:KNOWS]->(f:Person) RETURN f.nme } AS c",
       {"E303 Unknown property 'nme' on variable 'f' with label :Person, did you mean .name? => "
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
      // Also inside a comprehension, a slice or a subscript.
      {"MATCH (n:Person) WHERE [x IN collect(n) | x] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [x IN [1] WHERE x > count(n)] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [x IN [1] | count(*)] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [1, 2][0..count(n)] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [1, 2][count(n)..] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE collect(n)[0..1] = [] RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) WHERE [1, 2][count(n)] = 1 RETURN n", {e602("MATCH WHERE")}},
      {"MATCH (n:Person) SET n.age = [x IN [1] | sum(x)][0]", {e602("SET")}},
      {"MATCH (n:Person) WHERE [x IN [1, 2] | x][0..1] = [] RETURN n", {}},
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
      // The variable of a property item must be bound.
      {"MATCH (p:Person) SET person.age = 30", {e501("person")}},
      {"MATCH (p:Person) REMOVE person.age", {e501("person")}},
      {"MATCH (p:Person) SET p.age = 30 REMOVE p.email", {}},
      // Property items check the whole key path against the labels.
      {"MATCH (n:Person) SET n.nme = 'x' REMOVE n.agge",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name",
        "E303 Unknown property 'agge' on variable 'n' with label :Person, did you mean .age? => age"},
       "MATCH (n:Person) SET n.name = 'x' REMOVE n.age"},
      {"MATCH (n:Person) SET n.address.city = 1",
       {"E303 Unknown property 'address' on variable 'n' with label :Person",
        "E303 Unknown property 'city' on variable 'n' with label :Person"}},
      // MERGE actions are checked as SET clauses, ON MATCH first.
      {"MERGE (n:Person) ON CREATE SET n:Persn ON MATCH SET n.nme = count(n)",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name",
        e602("SET"), "E202 Unknown node label in SET: :Persn, did you mean :Person? => :Person"}},
      {"MERGE (n:Person {name: 'a'}) ON CREATE SET n.age = x ON MATCH SET m.age = 1",
       {e501("m"), e501("x")}},
      {"MATCH (p:Person) MERGE (p)-[r:ACTED_IN]->(m:Movie) ON CREATE SET r.role = p.name, m.released = 1",
       {}},
      // The keys of a map assigned or added are properties of the variable.
      {"MATCH (n:Person) SET n += {nme: 'x', age: 1}",
       {"E303 Unknown property 'nme' on variable 'n' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) SET n += {name: 'x', age: 1}"},
      {"MATCH (n:Person) SET n = {titel: 1}", {"E303 Unknown property 'titel' on variable 'n' with label :Person"}},
      {"MATCH (n:Person) SET n = {name: y}", {e501("y")}},
      {"MATCH (n:Person) SET n = $props, n += {age: 1}", {}},
      {"MATCH (n) SET n += {anything: 1}", {W201}},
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
      // What the body creates or merges is bound for the rest of the body,
      // nested bodies included, and not after it.
      {"MATCH (n:Person) FOREACH (x IN [1] | CREATE (m:Movie)) RETURN m", {e501("m")}},
      {"MATCH (n:Person) FOREACH (x IN [1] | CREATE (m:Movie) SET m.titel = x)",
       {"E303 Unknown property 'titel' on variable 'm' with label :Movie, did you mean .title? => "
        "title"},
       "MATCH (n:Person) FOREACH (x IN [1] | CREATE (m:Movie) SET m.title = x)"},
      {"MATCH (n:Person) FOREACH (x IN [1] | MERGE (m:Movie {title: x}) "
       "CREATE (n)-[:ACTED_IN]->(m) FOREACH (y IN [x] | SET m.released = y))",
       {}},
      {"MATCH (n:Person) FOREACH (x IN [1] | SET m.title = x CREATE (m:Movie))", {e501("m")}},
      {"MATCH (n:Person) FOREACH (x IN [1] | CREATE (m:Movie)) FOREACH (y IN [1] | SET m.title = y)",
       {e501("m")}},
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
      // A key that any one of the labels declares is known.
      {"MATCH (n:Person) MATCH (n:Movie) RETURN n.title", {}},
      // A path variable binds plainly, dropping the labels of an earlier binding.
      {"MATCH (n:Person) MATCH n = (:Person)-[:KNOWS]->(:Person) RETURN n.xyzzy", {}},
      // Undeclared labels of a variable are not looked at again.
      {"MATCH (n:Persn) RETURN n.xyzzy",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (n:Person) RETURN n.xyzzy"},
  });
}

TEST(SemanticWalk, BacktickedNamesAreTheTextBetweenTheBackticks) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (n:`Person`)-[r:`ACTED_IN` {`role`: 'x'}]->(m:`Movie`) RETURN n.`name`, r.role, m.title",
       {}},
      {"MATCH (`p`:Person) WHERE p.age > 1 RETURN `p`.name, p", {}},
      {"MATCH (p:Person) RETURN p.name AS `n` ORDER BY n", {}},
      {"MATCH (p:Person) RETURN p AS x, `p` AS x", {"E502 Duplicate projection name 'x' in RETURN/WITH"}},
      {"MATCH (p:Person) RETURN p, `p`", {"E502 Duplicate projection name '`p`' in RETURN/WITH"}},
      {"MATCH (p:Person) WITH `p` RETURN p.nme",
       {"E303 Unknown property 'nme' on variable 'p' with label :Person, did you mean .name? => name"},
       "MATCH (p:Person) WITH `p` RETURN p.name"},
      {"MATCH (p:`Person`), (m:`Movie`) CREATE (m)-[:`ACTED_IN`]->(p)",
       {W101, "E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      {"MATCH (p:Person) SET p.`age` = 1, p:`Movie` REMOVE p.`email`", {}},
      // A misspelt quoted name is reported as written, matched by the text
      // between its backticks, and corrected in backticks.
      {"MATCH (n:`Persn`) RETURN n",
       {"E201 Unknown node label: :`Persn`, did you mean :Person? => :Person"},
       "MATCH (n:`Person`) RETURN n"},
      {"MATCH (n:`Prsn`) RETURN n.`nme`",
       {"E201 Unknown node label: :`Prsn`, did you mean :Person? => :Person"},
       "MATCH (n:`Person`) RETURN n.`nme`"},
      {"MATCH (n:Person) RETURN n.`nam`",
       {"E303 Unknown property '`nam`' on variable 'n' with label :Person, did you mean .name? => name"},
       "MATCH (n:Person) RETURN n.`name`"},
      {"MATCH (n:Person) RETURN n.`first name`", {"E303 Unknown property '`first name`' on variable 'n' with label :Person"}},
  });
  // A schema name that needs backticks can be used at all.
  Schema s;
  s.nodes["my label"] = {"first name", "order"};
  s.relationships["HAS SPACE"] = {"my label", "my label", {"since when"}};
  run_cases(Tovrel(s), {
      {"MATCH (a:`my label` {`first name`: 'x'})-[r:`HAS SPACE`]->(b:`my label`) "
       "WHERE r.`since when` > 1 RETURN a.`first name`, b.`order`",
       {}},
      {"MATCH (a:`my label`) RETURN a.`name`, a.order",
       {"E303 Unknown property '`name`' on variable 'a' with label :my label"}},
      // A replacement that cannot stand bare is written in backticks.
      {"MATCH (a:`my label`) RETURN a.`first nam`",
       {"E303 Unknown property '`first nam`' on variable 'a' with label :my label, did you mean .first name? => first name"},
       "MATCH (a:`my label`) RETURN a.`first name`"},
      {"MATCH (a:my_labl) RETURN a",
       {"E201 Unknown node label: :my_labl, did you mean :my label? => :my label"},
       "MATCH (a:`my label`) RETURN a"},
  });
}

TEST(SemanticWalk, NamesThatBeginWithALiteralWordAreNames) {
  Tovrel v(movie_schema());
  const std::string w103_null_if =
      "W103 Unknown function nullIf(); if this is a user-defined function, ignore this warning";
  run_cases(v, {
      {"MATCH (p:Person) WITH p, null AS nullValue RETURN p.name, nullValue", {}},
      {"MATCH (trueActor:Person)-[:ACTED_IN]->(falseStart:Movie) "
       "RETURN trueActor.name AS trueName, falseStart.title ORDER BY trueName",
       {}},
      {"UNWIND [true, false, null] AS nullable MATCH (p:Person) WHERE p.age = nullable RETURN p",
       {}},
      {"MATCH (p:Person {name: $name}) WITH p.email AS trueFlag, count(*) AS falsePositives "
       "RETURN trueFlag, falsePositives",
       {}},
      {"MATCH (p:Person) WITH p, 'x' AS nullish CREATE (q:Person {name: nullish, email: p.email}) "
       "RETURN q",
       {}},
      {"MATCH (p:Person) RETURN nullIf(p.name, '')", {w103_null_if}},
      // An unbound one is reported under its whole name.
      {"MATCH (p:Person) WHERE p.age > 1 RETURN trueFlag, NULLx", {e501("trueFlag"), e501("NULLx")}},
      // The words themselves stay literals next to signs.
      {"MATCH (p:Person) WHERE p.name<>null AND (true) RETURN [false,NuLl]", {}},
  });
}

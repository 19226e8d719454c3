// Pattern checks against the schema.

#include "support/semantic_fixture.h"

using namespace semantic_test;

namespace {
const char* const W101 =
    "W101 MATCH pattern contains disconnected parts that will produce a Cartesian product; add a "
    "relationship or shared variable to connect them";
const char* const W201 =
    "W201 MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in the "
    "graph";
const char* const W202 =
    "W202 Variable-length relationship without an upper bound ([*] or [*n..]) may cause unbounded "
    "traversal";
}  // namespace

TEST(SemanticPatterns, LabelsTypesAndInlineProperties) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (p:Persn) RETURN p", {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (p:Person) RETURN p"},
      {"MATCH (p:Xyzzy) RETURN p", {"E201 Unknown node label: :Xyzzy"}},
      {"MATCH (p:person) RETURN p", {"E201 Unknown node label: :person, did you mean :Person? => :Person"},
       "MATCH (p:Person) RETURN p"},
      {"MATCH (p:Person {nme: 'x'}) RETURN p",
       {"E301 Unknown property 'nme' for node label :Person, did you mean .name? => name"},
       "MATCH (p:Person {name: 'x'}) RETURN p"},
      // No property check against an undeclared label.
      {"MATCH (p:Persn {nme: 'x'}) RETURN p",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (p:Person {nme: 'x'}) RETURN p"},
      {"MATCH (p:Person:Movie {name: 'x'}) RETURN p",
       {"E301 Unknown property 'name' for node label :Movie"}},
      // Every label's findings come before any property finding.
      {"MATCH (p:Persn:Movei {title: 1}) RETURN p",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E201 Unknown node label: :Movei, did you mean :Movie? => :Movie"},
       "MATCH (p:Person:Movie {title: 1}) RETURN p"},
      // Unlabelled nodes and parameter maps get no property check.
      {"MATCH (p {xyzzy: 1})-[:KNOWS]->(q:Person $props) RETURN p, q", {}},
      // The values are checked as expressions, with the pattern's own
      // variables bound.
      {"MATCH (p:Person {name: x}) RETURN p", {"E501 Variable 'x' is not bound in this scope"}},
      {"MATCH (p:Person {name: toUpper(q.name, 1)})-[:KNOWS {since: p.age}]->(q:Person) RETURN p",
       {"E603 Function toUpper() expects 1 argument(s), got 2"}},
      {"MATCH (a:Person) CREATE (b:Person {name: a.nme, age: c})",
       {"E303 Unknown property 'nme' on variable 'a' with label :Person, did you mean .name? => name",
        "E501 Variable 'c' is not bound in this scope"}},
      {"MERGE (m:Movie {title: myTitle(1)})",
       {"W103 Unknown function myTitle(); if this is a user-defined function, ignore this warning"}},
      {"MATCH (a)-[:ACTD_IN]->(b) RETURN a",
       {"E211 Unknown relationship type: :ACTD_IN, did you mean :ACTED_IN? => :ACTED_IN", W201},
       "MATCH (a)-[:ACTED_IN]->(b) RETURN a"},
      {"MATCH (:Person)-[r:ACTED_IN {rol: 'x'}]->(:Movie) RETURN r",
       {"E302 Unknown property 'rol' for relationship type :ACTED_IN, did you mean .role? => role"},
       "MATCH (:Person)-[r:ACTED_IN {role: 'x'}]->(:Movie) RETURN r"},
      // Each alternative type is checked on its own.
      {"MATCH (:Person)-[r:ACTED_IN|DIRECTED {rol: 'x'}]->(:Movie) RETURN r",
       {"E302 Unknown property 'rol' for relationship type :ACTED_IN, did you mean .role? => role",
        "E302 Unknown property 'rol' for relationship type :DIRECTED"}},
      // A second alternative is written without a colon; it is corrected
      // where it stands all the same.
      {"MATCH (:Person)-[r:ACTED_IN|DIRCTED]->(:Movie) RETURN r",
       {"E211 Unknown relationship type: :DIRCTED, did you mean :DIRECTED? => :DIRECTED"},
       "MATCH (:Person)-[r:ACTED_IN|DIRECTED]->(:Movie) RETURN r"},
      // Untyped relationships are not checked.
      {"MATCH (:Movie)-[r {xyzzy: 1}]->(:Person) RETURN r", {}},
      // Findings follow the written chain: node, relationship, node.
      {"MATCH (a:Persn)-[:KNOWZ]->(b:Persn) RETURN a",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E211 Unknown relationship type: :KNOWZ, did you mean :KNOWS? => :KNOWS",
        "E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "MATCH (a:Person)-[:KNOWS]->(b:Person) RETURN a"},
      {"CREATE (a:Persn)", {"E201 Unknown node label: :Persn, did you mean :Person? => :Person"},
       "CREATE (a:Person)"},
      {"MERGE (p:Person {nme: 'x'})",
       {"E301 Unknown property 'nme' for node label :Person, did you mean .name? => name"},
       "MERGE (p:Person {name: 'x'})"},
  });
}

TEST(SemanticPatterns, RelationshipEndpoints) {
  Tovrel v(movie_schema());
  run_cases(v, {
      {"MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN m",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      // The arrow decides which written end is the source.
      {"MATCH (m:Movie)<-[:ACTED_IN]-(p:Person) RETURN m", {}},
      {"MATCH (p:Person)<-[:ACTED_IN]-(m:Movie) RETURN m",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      {"MATCH (m:Movie)-[:ACTED_IN]-(p:Person) RETURN m", {}},
      // A relationship written with both arrows counts as incoming.
      {"MATCH (m:Movie)<-[:ACTED_IN]->(p:Person) RETURN m", {}},
      {"MATCH (x:Foo)-[:ACTED_IN]->(m:Movie) RETURN x", {"E201 Unknown node label: :Foo"}},
      // The label list shows every label, declared or not.
      {"MATCH (x:Movie:Foo)-[:ACTED_IN]->(m:Movie) RETURN x",
       {"E201 Unknown node label: :Foo",
        "E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie, "
        ":Foo"}},
      {"MATCH (x:Movie:Person)-[:ACTED_IN]->(m) WHERE m.title = 'x' RETURN x", {}},
      // A node written without labels has the labels its variable is bound to.
      {"MATCH (m:Movie) MATCH (m)-[:ACTED_IN]->(p:Person) RETURN m",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      {"MATCH (m:Movie), (p:Person) CREATE (m)-[:ACTED_IN]->(p)",
       {W101, "E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie)<-[:IN_GENRE]-(m) RETURN p",
       {"E401 Relationship :IN_GENRE expects target label :Genre, but node has label(s): :Movie"}},
      {"MATCH (m:Movie) WITH m AS film MATCH (p:Person)-[:ACTED_IN]->(film) RETURN p", {}},
      {"MATCH (g:Genre) RETURN EXISTS { (g)-[:ACTED_IN]->(:Movie) }",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Genre"}},
      // Each type of an alternative gets its own endpoint check.
      {"MATCH (g:Genre)-[:ACTED_IN|DIRECTED]->(m:Movie) RETURN g",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Genre",
        "E401 Relationship :DIRECTED expects source label :Person, but node has label(s): :Genre"}},
      // The middle node is the target of one step and the source of the next.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie)-[:IN_GENRE]->(g:Person) RETURN p",
       {"E401 Relationship :IN_GENRE expects target label :Genre, but node has label(s): :Person"}},
  });
}

TEST(SemanticPatterns, EndpointsAgainstSparseSchemas) {
  // No node labels at all: endpoints always pass, every label is unknown.
  Schema rels_only;
  rels_only.relationships["ACTED_IN"] = {"Person", "Movie", {}};
  run_cases(Tovrel(rels_only), {
      {"MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN m",
       {"E201 Unknown node label: :Movie", "E201 Unknown node label: :Person"}},
  });
  run_cases(Tovrel(Schema{}), {
      {"MATCH (p:Person)-[:KNOWS]->(q:Person) RETURN p",
       {"E201 Unknown node label: :Person", "E211 Unknown relationship type: :KNOWS",
        "E201 Unknown node label: :Person"}},
      {"MATCH (p) RETURN p", {W201}},
  });
}

TEST(SemanticPatterns, MatchWarnings) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // W201 is for a part with no node to start from: none has a label or
      // a variable bound before it.
      {"MATCH (p:Person)-[r]->(m) RETURN p", {}},
      {"MATCH (a)-[:KNOWS]->(b) RETURN a", {W201}},
      {"MATCH (a)-[:KNOWS]->(b) WHERE a.age > 3 RETURN a", {}},
      {"OPTIONAL MATCH (p) RETURN p", {W201}},
      {"MATCH (p:Person) MATCH (p)-[:KNOWS]->(q) RETURN q", {}},
      {"MATCH (p:Person) OPTIONAL MATCH (q)-[:KNOWS]->(p) RETURN q", {}},
      {"UNWIND [1] AS x MATCH (x)-->(y) RETURN y", {}},
      {"MATCH (a)-[:KNOWS]->(a) RETURN a", {W201}},
      {"MATCH (p:Person), (q) RETURN p, q", {W101, W201}},
      {"MATCH (p:Person), (p)-->(q) RETURN q", {}},
      // One W201 per MATCH, however many parts or nodes scan.
      {"MATCH (a)-->(b)-->(c) RETURN a", {W201}},
      {"MATCH (a)-->(b), (b)-->(c), (d) RETURN a", {W101, W201}},
      {"MATCH (a:Person)-[*]->(b:Movie) RETURN a", {W202}},
      {"MATCH (a:Person)-[*2..]->(b:Movie) RETURN a", {W202}},
      {"MATCH (a:Person)-[*..3]->(b:Movie) RETURN a", {}},
      {"MATCH (a:Person)-[*2]->(b:Movie) RETURN a", {}},
      {"MATCH (a:Person)-[:KNOWS*1..3]->(b:Person) RETURN a", {}},
      // One W202 per unbounded relationship, WHERE or not.
      {"MATCH (a:Person)-[*]->(b:Movie)-[:IN_GENRE*1..]->(g:Genre) WHERE a.age > 1 RETURN a",
       {W202, W202}},
      {"MATCH (a:Person), (b:Movie) RETURN a, b", {W101}},
      // Connected through m, which the first part binds.
      {"MATCH (a:Person)-[:ACTED_IN]->(m:Movie), (m)<-[:ACTED_IN]-(b:Person) RETURN a", {}},
      {"MATCH (a:Person)-[:ACTED_IN]->(m:Movie), (m:Movie)<-[:ACTED_IN]-(b:Person) RETURN a", {}},
      {"MATCH (a:Person), (:Movie) RETURN a", {W101}},
      {"MATCH p = (a:Person)-->(:Movie), p = (:Genre) RETURN p", {}},
      {"MATCH (a:Person)-[r:KNOWS]->(:Person), (:Person)-[r:KNOWS]->(:Person) RETURN a", {}},
      // Checked before the scan warning, and reported once.
      {"MATCH (a), (b), (c) RETURN a", {W101, W201}},
      // A WHERE or an earlier clause does not connect the parts.
      {"MATCH (a:Person) MATCH (a), (b:Person) WHERE a = b RETURN a", {W101}},
      // Warnings come after the MATCH's own errors and its WHERE.
      {"MATCH (a:Persn), (b) WHERE b.x = y RETURN a",
       {"E201 Unknown node label: :Persn, did you mean :Person? => :Person",
        "E501 Variable 'y' is not bound in this scope", W101}},
      // Only MATCH gets these warnings.
      {"CREATE (a), (b)-[:KNOWS]->(c)", {}},
      {"MERGE (a)-[:KNOWS*]->(b)", {}},
  });
}

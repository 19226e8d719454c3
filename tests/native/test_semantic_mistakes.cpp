// Mistakes typical of generated queries, end to end.

#include "support/semantic_fixture.h"

using namespace semantic_test;

TEST(SemanticMistakes, GeneratedQueries) {
  Tovrel v(movie_schema());
  run_cases(v, {
      // A misspelt label.
      {"MATCH (p:Peron)-[:ACTED_IN]->(m:Movie) WHERE m.title = 'Heat' RETURN p.name",
       {"E201 Unknown node label: :Peron, did you mean :Person? => :Person"},
       "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE m.title = 'Heat' RETURN p.name"},
      // A reversed relationship.
      {"MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p.name, m.title",
       {"E401 Relationship :ACTED_IN expects source label :Person, but node has label(s): :Movie",
        "E401 Relationship :ACTED_IN expects target label :Movie, but node has label(s): :Person"}},
      // A property of the wrong label.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE p.title = 'Heat' RETURN m",
       {"E303 Unknown property 'title' on variable 'p' with label :Person"}},
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN m.name",
       {"E303 Unknown property 'name' on variable 'm' with label :Movie"}},
      // An aggregate in WHERE, and the correct form with WITH.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE count(m) > 5 RETURN p.name",
       {"E602 Aggregate function not allowed in MATCH WHERE context; aggregates are only valid in "
        "RETURN, WITH, or ORDER BY"}},
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WITH p, count(m) AS movies WHERE movies > 5 "
       "RETURN p.name, movies ORDER BY movies DESC LIMIT 10",
       {}},
      // A variable used after WITH dropped it.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WITH p, count(m) AS n RETURN p.name, m.title",
       {"E501 Variable 'm' is not bound in this scope"}},
      // Wrong case in a relationship type and a property.
      {"MATCH (p:Person)-[:acted_in]->(m:Movie) RETURN p.Name",
       {"E211 Unknown relationship type: :acted_in, did you mean :ACTED_IN? => :ACTED_IN",
        "E303 Unknown property 'Name' on variable 'p' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name"},
      // A relationship type invented from the question.
      {"MATCH (p:Person)-[:STARRED_IN]->(m:Movie) RETURN p",
       {"E211 Unknown relationship type: :STARRED_IN"}},
      // SQL habits.
      {"MATCH (p:Person) RETURN p LIMIT '10'",
       {"E611 LIMIT expression must be an integer, got a string literal"}},
      {"MATCH (p:Person) RETURN LEN(p.name)",
       {"W103 Unknown function LEN(); if this is a user-defined function, ignore this warning"}},
      // Ordering by a RETURN alias is valid.
      {"MATCH (p:Person) RETURN p.name AS name ORDER BY name", {}},
      // Misspelt label and property together: both corrected.
      {"MATCH (m:Movi {titel: 'Heat'})<-[:DIRECTED]-(d:Person) RETURN d.nam",
       {"E201 Unknown node label: :Movi, did you mean :Movie? => :Movie",
        "E303 Unknown property 'nam' on variable 'd' with label :Person, did you mean .name? => "
        "name"},
       "MATCH (m:Movie {titel: 'Heat'})<-[:DIRECTED]-(d:Person) RETURN d.name"},
      // A correct multi-hop query.
      {"MATCH (p:Person)-[:ACTED_IN]->(m:Movie)-[:IN_GENRE]->(g:Genre {name: 'Drama'}) "
       "WHERE m.released > 2000 RETURN p.name, collect(DISTINCT m.title) AS titles "
       "ORDER BY p.name SKIP 5 LIMIT 20",
       {}},
  });
}

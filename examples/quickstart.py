"""Validate a few model-written queries against a small schema."""

from _tovrel import Schema, Tovrel, parse_query

schema = Schema(
    {"Person": ["name", "born"], "Movie": ["title", "released"]},
    {"ACTED_IN": ("Person", "Movie", ["roles"]), "DIRECTED": ("Person", "Movie", [])},
)
validator = Tovrel(schema)

queries = [
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE m.released > 2000 RETURN p.name, m.title",
    "MATCH (p:Persn)-[:ACTED_IN]->(m:Movie) RETURN p.nme",
    "MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p",
    "MATCH (p:Person RETURN p",
]
for query in queries:
    result = validator.validate(query)
    print(query)
    print("  valid:", result.is_valid)
    for d in result.diagnostics:
        print(f"  {d.code} {d.severity}: {d.message}")
    if result.fixed_query is not None:
        print("  corrected:", result.fixed_query)
    print()

info = parse_query(queries[0])
print("labels:", info.labels_used, "types:", info.rel_types_used, "properties:", info.properties_used)
print()
print(schema.to_prompt())

"""Queries of the kind language models write, all of them valid Cypher that
conforms to its schema, must get no error, and no warning unless the corpus
says one is due. A false alarm sends the caller into needless retries.

The corpora are tests/corpus/model-*.cypher; the schemas are below."""

import pathlib

import pytest

from _tovrel import Schema, Tovrel

CORPUS = pathlib.Path(__file__).parent / "corpus"

# The movie recommendation graph that test_batch.py also uses.
MOVIES = Schema(
    {
        "Person": ["name", "born", "age"],
        "Movie": ["title", "released", "tagline"],
        "Genre": ["name"],
        "User": ["id", "name", "email"],
    },
    {
        "ACTED_IN": ("Person", "Movie", ["roles"]),
        "DIRECTED": ("Person", "Movie", []),
        "IN_GENRE": ("Movie", "Genre", []),
        "RATED": ("User", "Movie", ["rating", "at"]),
        "FOLLOWS": ("User", "User", ["since"]),
    },
)

# A company and social graph; "full name" can only be written in backticks.
SOCIAL = Schema(
    {
        "Person": ["name", "full name", "email", "age", "isActive", "joinedAt", "skills", "location", "bio"],
        "Company": ["name", "industry", "founded", "revenue", "employeeCount", "website"],
        "Project": ["name", "status", "budget", "startDate", "endDate", "priority"],
        "Skill": ["name", "category"],
        "City": ["name", "country", "population", "location"],
        "Post": ["id", "content", "createdAt", "likes", "tags"],
        "Tag": ["name"],
    },
    {
        "WORKS_AT": ("Person", "Company", ["since", "role", "salary"]),
        "KNOWS": ("Person", "Person", ["since", "strength"]),
        "MANAGES": ("Person", "Person", []),
        "WORKS_ON": ("Person", "Project", ["hours", "role"]),
        "HAS_SKILL": ("Person", "Skill", ["level", "years"]),
        "REQUIRES": ("Project", "Skill", ["level"]),
        "RUNS": ("Company", "Project", []),
        "LIVES_IN": ("Person", "City", []),
        "LOCATED_IN": ("Company", "City", []),
        "POSTED": ("Person", "Post", []),
        "LIKES": ("Person", "Post", ["at"]),
        "TAGGED": ("Post", "Tag", []),
        "REPLY_TO": ("Post", "Post", []),
    },
)

CORPORA = {"model-movies.cypher": MOVIES, "model-social.cypher": SOCIAL}


def read_corpus(name):
    """The groups of a corpus file, in order: (group name, [(query, allowed
    warning codes)]). Entries are read as tests/support/corpus_reader.h reads
    them; a "## == name" note starts a group, a "## warns: ..." note inside an
    entry names the warnings it may get."""
    groups, lines, allowed = [], [], set()

    def flush():
        nonlocal lines, allowed
        while lines and not lines[-1].strip():
            lines.pop()
        if lines:
            groups[-1][1].append(("\n".join(lines), frozenset(allowed)))
        lines, allowed = [], set()

    for line in (CORPUS / name).read_text(encoding="utf-8").split("\n"):
        if line == ";;":
            flush()
        elif line.startswith("## == "):
            flush()
            groups.append((line[6:].strip(), []))
        elif line.startswith("## warns:"):
            allowed.update(line[9:].split())
        elif line.startswith("##"):
            continue
        elif lines or line.strip():
            lines.append(line)
    flush()
    return groups


CASES = [
    pytest.param(Tovrel(schema), queries, id=f"{name[:-7]}: {group}")
    for name, schema in CORPORA.items()
    for group, queries in read_corpus(name)
]


def describe(query, findings):
    shown = "\n      ".join(f"{d.code} {d.message}" for d in findings)
    return f"{query}\n   -> {shown}"


@pytest.mark.parametrize("validator, queries", CASES)
def test_valid_queries_get_no_error(validator, queries):
    faults = []
    for query, _ in queries:
        errors = [d for d in validator.validate(query).diagnostics if d.severity == "error"]
        if errors:
            faults.append(describe(query, errors))
    assert not faults, f"{len(faults)} valid queries got errors:\n\n" + "\n\n".join(faults)


@pytest.mark.parametrize("validator, queries", CASES)
def test_valid_queries_get_only_the_warnings_due(validator, queries):
    faults = []
    for query, allowed in queries:
        result = validator.validate(query)
        if result.errors:
            continue  # reported by the test above
        extra = [d for d in result.diagnostics if d.code not in allowed]
        if extra:
            faults.append(describe(query, extra))
    assert not faults, f"{len(faults)} valid queries got warnings:\n\n" + "\n\n".join(faults)


# Each schema is really checked: one slip in a corpus query is caught.
@pytest.mark.parametrize(
    "schema, query, code",
    [
        (MOVIES, "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN m.titel AS title ORDER BY title", "E303"),
        (MOVIES, "MATCH (u:User)<-[:RATED]-(m:Movie) RETURN u.name", "E401"),
        (MOVIES, "MATCH (m:Film) RETURN m.title", "E201"),
        (MOVIES, "MATCH (p:Person) RETURN p.name AS name ORDER BY nme", "E501"),
        (SOCIAL, "MATCH (p:Person)-[:WORKS_FOR]->(c:Company) RETURN c.name", "E211"),
        (SOCIAL, "MATCH (p:Person) RETURN p.`full nam`", "E303"),
        (SOCIAL, "MATCH (p:Person)-[w:WORKS_AT]->(c:Company) RETURN w.salry", "E304"),
    ],
)
def test_a_slip_against_the_schema_is_still_an_error(schema, query, code):
    assert code in [d.code for d in Tovrel(schema).validate(query).diagnostics]

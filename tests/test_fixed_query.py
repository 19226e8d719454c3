"""The corrected query: the issue's examples; a table of queries with fixable
mistakes, whose corrected queries parse back and validate without findings
of the kinds corrected; and a property over the corpus and generated queries
with names misspelt at random: a corrected query parses, differs from the
query, and validating it brings back none of the findings it fixed."""

import os
import re

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

from _tovrel import CypherGenerator, Schema, Tovrel, parse_query

HERE = os.path.dirname(os.path.abspath(__file__))


def corpus_entries(name):
    """The entries of a corpus file (entries between ";;" lines, "##" notes dropped)."""
    with open(os.path.join(HERE, "corpus", name), encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("##")]
    entries, current = [], []
    for line in lines + [";;"]:
        if line == ";;":
            text = "\n".join(current)
            if text.strip():
                entries.append(text)
            current = []
        else:
            current.append(line)
    return entries


def movie_schema():
    with open(os.path.join(HERE, "corpus", "schema-movies.json"), encoding="utf-8") as f:
        return Schema.from_json(f.read())


MOVIES = {
    "nodes": {"Person": ["name", "born", "email"], "Movie": ["title", "released"], "Genre": ["name"]},
    "relationships": {
        "ACTED_IN": ("Person", "Movie", ["roles"]),
        "DIRECTED": ("Person", "Movie", []),
        "KNOWS": ("Person", "Person", ["since"]),
    },
}


@pytest.fixture(scope="module")
def movies():
    return Tovrel(Schema(MOVIES["nodes"], MOVIES["relationships"]))


@pytest.mark.parametrize(
    "query, fixed",
    [
        # The correct name that holds the wrong one is left alone.
        ("MATCH (p:Person) WHERE p.nam = 'Tom' RETURN p.name",
         "MATCH (p:Person) WHERE p.name = 'Tom' RETURN p.name"),
        ("MATCH (a:Movi)<-[:ACTED_IN]-(p:Person)-[:ACTED_IN]->(b:Movie) RETURN a, b",
         "MATCH (a:Movie)<-[:ACTED_IN]-(p:Person)-[:ACTED_IN]->(b:Movie) RETURN a, b"),
        # Names written apart from their colon, or after a bar.
        ("MATCH (n: Persn) RETURN n", "MATCH (n: Person) RETURN n"),
        ("MATCH (a)-[:ACTED_IN|KNOWZ]->(b) RETURN a", "MATCH (a)-[:ACTED_IN|KNOWS]->(b) RETURN a"),
        # Strings and comments keep the text they hold.
        ("MATCH (p:Persn) WHERE p.name = 'Persn' RETURN p // Persn",
         "MATCH (p:Person) WHERE p.name = 'Persn' RETURN p // Persn"),
        # The very end of the text, after multi-byte characters and CR LF.
        ("MATCH (p:Person)\r\nWHERE p.name = 'Zoë'\r\nRETURN p.nme", "MATCH (p:Person)\r\nWHERE p.name = 'Zoë'\r\nRETURN p.name"),
    ],
)
def test_the_misspelt_name_is_replaced_where_it_stands(movies, query, fixed):
    assert movies.validate(query).fixed_query == fixed


# (query with fixable mistakes, codes of its findings, codes of the findings
# of its corrected query): one row for each kind of finding that carries a
# suggestion, and names in every kind of place.
FIXABLE = [
    ("MATCH (p:Persn) RETURN p.name", ["E201"], []),
    ("MATCH (p:person) RETURN p", ["E201"], []),
    ("MATCH (p:`Persn`) RETURN p", ["E201"], []),
    ("MATCH (p:Person) SET p:Persn RETURN p", ["E202"], []),
    ("MATCH (p:Person) REMOVE p:Movi RETURN p", ["E203"], []),
    ("MATCH (p:Person)-[:ACTD_IN]->(m:Movie) RETURN m.title", ["E211"], []),
    ("MATCH (m:Movie)<-[:ACTED_IN|DIRECTD]-(p:Person) RETURN m", ["E211"], []),
    ("MATCH (p:Person {nme: 'Tom'}) RETURN p", ["E301"], []),
    ("UNWIND [1, 2] AS x MATCH (m:Movie {titl: x}) RETURN m", ["E301"], []),
    ("MATCH (p:Person)-[r:KNOWS {snce: 2000}]->(q:Person) RETURN q", ["E302"], []),
    ("MATCH (p:Person) WHERE p.bron > 1960 RETURN p.nme", ["E303", "E303"], []),
    ("MERGE (p:Person {name: 'A'}) ON CREATE SET p.emial = 'a' RETURN p", ["E303"], []),
    ("MATCH (:Person)-[r:ACTED_IN]->(:Movie) RETURN r.role", ["E304"], []),
    ("MATCH (p:Person)-[:ACTED_IN]->(m:Movei) WHERE p.nmae = 'x' RETURN m", ["E201", "E303"], []),
    ("CREATE (p:Persn {name: 'A'})-[:KNOWS]->(q:Person)", ["E201"], []),
    ("MATCH (p:Person) WITH p MATCH (p)-[:KNOWS]->(f:Persn) RETURN f.name", ["E201"], []),
    ("MATCH (p:Person) WHERE EXISTS { (p)-[:DIRECTD]->(:Movie) } RETURN p", ["E211"], []),
    ("CALL { MATCH (m:Movy) RETURN m } RETURN m.title", ["E201"], []),
    ("MATCH (p:Person) RETURN p.name AS n UNION MATCH (g:Genr) RETURN g.name AS n", ["E201"], []),
    ("MATCH (p:Person) RETURN [(p)-[:ACTED_IN]->(m:Movie) | m.titel] AS ts", ["E303"], []),
    ("MATCH (p:Persn) // Persn\nWHERE p.name = 'Persn' RETURN p", ["E201"], []),
    # An unknown label hides the property checks of its node: once it is
    # corrected, the misspelt property shows, as a finding of another kind.
    ("MATCH (a:Person)-[:KNOWS*1..3]->(b:Persn) RETURN a.name, b.nme", ["E201"], ["E303"]),
]


@pytest.mark.parametrize("query, codes, codes_after", FIXABLE)
def test_a_corrected_query_parses_back_without_what_it_corrected(movies, query, codes, codes_after):
    result = movies.validate(query)
    assert [d.code for d in result.diagnostics] == codes
    fixed = result.fixed_query
    assert fixed is not None and fixed != query
    assert parse_query(fixed).is_valid, fixed
    again = movies.validate(fixed)
    assert again.syntax_errors == []
    assert [d.code for d in again.diagnostics] == codes_after, (fixed, again.errors)
    assert not set(codes_after) & set(codes)


def test_backticks_are_kept_or_added_and_a_backtick_cannot_be_written():
    v = Tovrel(Schema({"Movie Star": ["stage name"], "Person": []}, {}))
    assert v.validate("MATCH (n:`Movie Sta`) RETURN n").fixed_query == "MATCH (n:`Movie Star`) RETURN n"
    assert v.validate("MATCH (n:Movie_Sta) RETURN n").fixed_query == "MATCH (n:`Movie Star`) RETURN n"
    odd = Tovrel(Schema({"Per`son": []}, {}))
    r = odd.validate("MATCH (n:Perso) RETURN n")
    assert r.diagnostics[0].suggestion_replacement == ":Per`son"
    assert r.fixed_query is None


# ------------------------------------------------------------- the property

WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
NAME = r"(?:[A-Za-z_][A-Za-z0-9_]*|`[^`]*`)"


def bases():
    """(query, validator, names the schema declares) for every base query:
    generated ones against the movie schema, and the valid corpus against a
    schema made of the names each query uses."""
    out = []
    schema = movie_schema()
    validator = Tovrel(schema)
    names = set(schema.node_labels()) | set(schema.rel_types())
    for label in schema.node_labels():
        names |= set(schema.node_properties(label))
    for t in schema.rel_types():
        names |= set(schema.rel_properties(t))
    gen = CypherGenerator(schema, 18)
    for kind in CypherGenerator.supported_types():
        for q in gen.generate_batch(kind, 4):
            out.append((q, validator, names))
    for q in corpus_entries("valid.cypher"):
        info = parse_query(q)
        keys = list(info.properties_used)
        own = Schema({label: keys for label in info.labels_used},
                     {t: ("", "", keys) for t in info.rel_types_used})
        v = Tovrel(own)
        if v.validate(q).errors:
            continue  # findings of its own (unbound names, endpoints): nothing to learn
        out.append((q, v, set(info.labels_used) | set(info.rel_types_used) | set(keys)))
    return out


BASES = bases()


def spots(query, names):
    """The places where a declared name is written as a whole word."""
    return [m.span() for m in WORD.finditer(query) if m.group() in names]


def names_a_label(query, at):
    """Whether the name written at `at` is a label or relationship type."""
    return query[:at].rstrip()[-1:] in (":", "|")


def misspell(word, op, i, letter):
    i %= len(word)
    if op == "drop" and len(word) > 1:
        return word[:i] + word[i + 1:]
    if op == "swap" and len(word) > 1:
        j = min(i + 1, len(word) - 1)
        i = j - 1
        return word[:i] + word[j] + word[i] + word[j + 1:]
    if op == "case":
        return word[:i] + word[i].swapcase() + word[i + 1:]
    return word[:i] + letter + word[i:]


edits = st.tuples(st.sampled_from(["drop", "swap", "case", "add"]), st.integers(0, 40),
                  st.sampled_from("aeiouxyz_Q"))


def subject(code, message):
    """The name a finding about a label, type or property is about."""
    if code.startswith("E2"):
        return message.split(": :", 1)[1].split(", did you mean", 1)[0]
    return message.split("'", 2)[1]


def without_suffix(message):
    return message.split(", did you mean", 1)[0]


def generated_bases():
    return [b for b in BASES if b[1] is BASES[0][1]]


def test_the_bases_hold_names_to_misspell():
    # Both sources take part, and every generated query has a name to misspell.
    assert generated_bases() and len(generated_bases()) < len(BASES)
    assert all(spots(q, n) for q, _, n in generated_bases())


@settings(max_examples=400, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(data=st.data())
def test_a_corrected_query_parses_and_fixes_what_it_fixed(data):
    query, validator, names = data.draw(st.sampled_from(BASES))
    # A misspelt label or type hides the property checks of what it names, so
    # correcting it may bring findings that were never reported: one example
    # misspells either labels and types or property keys.
    labels = data.draw(st.booleans())
    places = [p for p in spots(query, names) if names_a_label(query, p[0]) == labels]
    if not places:
        return
    chosen = sorted(data.draw(st.lists(st.sampled_from(places), min_size=1, max_size=4, unique=True)))
    # The misspelt text in pieces: what lies between the misspelt names, and
    # the names; a name after a colon is sometimes moved away from it.
    between, words, at = [], [], 0
    for (b, e) in chosen:
        gap = query[at:b]
        if gap.endswith(":") and data.draw(st.booleans()):
            gap += " "
        between.append(gap)
        words.append(misspell(query[b:e], *data.draw(edits)))
        at = e
    between.append(query[at:])
    text = "".join(g + w for g, w in zip(between, words + [""]))
    result = validator.validate(text)
    fixed = result.fixed_query
    errors = [d for d in result.diagnostics if d.severity == "error"]
    if fixed is None:
        return
    assert errors and all(d.suggestion_replacement is not None for d in errors)
    assert fixed != text
    assert parse_query(fixed).is_valid, (text, fixed)
    # Nothing but the misspelt names changed, each into a name.
    shape = NAME.join(re.escape(g) for g in between)
    assert re.fullmatch(shape, fixed, re.S), (text, fixed)
    again = validator.validate(fixed)
    before = {(d.code, without_suffix(d.message)) for d in errors}
    replaced = {(d.code, d.suggestion_replacement.lstrip(":") if d.code.startswith("E2")
                 else d.suggestion_replacement) for d in errors}
    for d in again.diagnostics:
        assert (d.code, without_suffix(d.message)) not in before, (text, fixed, d.message)
        if d.code[:2] in ("E2", "E3"):
            assert (d.code, subject(d.code, d.message)) not in replaced, (text, fixed, d.message)


@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(data=st.data())
def test_one_name_misspelt_in_a_generated_query_is_always_corrected(data):
    # Generated queries give every name one label or type, so one misspelt
    # name always has one place and one replacement: a corrected query must
    # come whenever every error has a suggestion.
    query, validator, names = data.draw(st.sampled_from(generated_bases()))
    places = spots(query, names)
    b, e = data.draw(st.sampled_from(places))
    text = query[:b] + misspell(query[b:e], *data.draw(edits)) + query[e:]
    result = validator.validate(text)
    errors = [d for d in result.diagnostics if d.severity == "error"]
    if errors and all(d.suggestion_replacement is not None for d in errors):
        assert result.fixed_query is not None, text
        assert parse_query(result.fixed_query).is_valid

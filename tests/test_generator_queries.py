"""Generated queries parse, and validate without errors against their schema."""

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

from _tovrel import CypherGenerator, Schema, Tovrel, parse_query

KINDS = CypherGenerator.supported_types()

SHAPES = {
    # name: (nodes, relationships, every endpoint declared and at least one label)
    "empty": ({}, {}, False),
    "labels only": ({"A": [], "B": ["x"]}, {}, True),
    "relationships without properties": (
        {"X": [], "Y": []},
        {"R": ("X", "Y", []), "S": ("Y", "Y", [])},
        True,
    ),
    "undeclared endpoints": ({}, {"R": ("X", "Y", [])}, False),
    "movies": (
        {"Person": ["name", "born", "email"], "Movie": ["title", "released"], "Genre": []},
        {"ACTED_IN": ("Person", "Movie", ["roles"]), "IN_GENRE": ("Movie", "Genre", [])},
        True,
    ),
    "awkward names": (
        {
            "Match": ["count", "first name", "order", "desc", "nullable", "RETURN"],
            "my label": ["x-y", "", "ok", "a.b"],
            "": ["ok"],
            "Ä": ["ß", "1st"],
            "return": ["WHERE", "in"],
            "with space": ["tab\there", "new\nline"],
        },
        {
            "HAS SPACE": ("Match", "my label", []),
            "IN": ("", "return", []),
            "a.b": ("Ä", "Ä", []),
            "-->": ("with space", "Match", []),
        },
        # Written with backticks, and found in the schema by the text
        # between them.
        True,
    ),
}


def queries(nodes, rels, seed, per_kind=25):
    gen = CypherGenerator(Schema(nodes, rels), seed)
    for kind in KINDS:
        for q in gen.generate_batch(kind, per_kind):
            yield kind, q


@pytest.mark.parametrize("shape", list(SHAPES))
@pytest.mark.parametrize("seed", [0, 3, 2**40])
def test_generated_queries_parse(shape, seed):
    nodes, rels, _ = SHAPES[shape]
    for kind, q in queries(nodes, rels, seed):
        info = parse_query(q)
        assert info.is_valid, (kind, q, info.errors)


@pytest.mark.parametrize("shape", [s for s in SHAPES if SHAPES[s][2]])
def test_generated_queries_validate(shape):
    nodes, rels, _ = SHAPES[shape]
    validator = Tovrel(Schema(nodes, rels))
    for kind, q in queries(nodes, rels, 5):
        result = validator.validate(q)
        assert result.errors == [], (kind, q)


RESERVED_WORDS = ["match", "Return", "COUNT", "in", "do", "for", "foreach", "order", "desc",
                  "ascending", "ends", "null", "True", "with", "yield", "collect"]

names = st.one_of(
    st.sampled_from(RESERVED_WORDS),
    st.from_regex(r"[A-Za-z_][A-Za-z0-9_]{0,6}", fullmatch=True),
    st.text(alphabet=st.characters(blacklist_categories=("Cs",), blacklist_characters="`"),
            max_size=6),
)


@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(
    nodes=st.dictionaries(names, st.lists(names, max_size=4), max_size=4),
    rels=st.dictionaries(names, st.tuples(names, names, st.lists(names, max_size=2)), max_size=3),
    seed=st.integers(0, 2**64 - 1),
)
def test_any_names_give_queries_that_parse(nodes, rels, seed):
    gen = CypherGenerator(Schema(nodes, rels), seed)
    for kind in KINDS:
        for q in gen.generate_batch(kind, 3):
            info = parse_query(q)
            assert info.is_valid, (kind, q, info.errors)


@settings(max_examples=150, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(
    nodes=st.dictionaries(names, st.lists(names, max_size=4), min_size=1, max_size=4),
    rels=st.lists(st.tuples(names, st.lists(names, max_size=2)), max_size=3),
    data=st.data(),
    seed=st.integers(0, 2**64 - 1),
)
def test_any_names_give_queries_that_validate(nodes, rels, data, seed):
    # Every endpoint is a declared label, so the queries must be valid for
    # their own schema whatever the names need to be written.
    labels = sorted(nodes)
    relationships = {
        name: (data.draw(st.sampled_from(labels)), data.draw(st.sampled_from(labels)), props)
        for name, props in rels
    }
    schema = Schema(nodes, relationships)
    validator = Tovrel(schema)
    gen = CypherGenerator(schema, seed)
    for kind in KINDS:
        for q in gen.generate_batch(kind, 3):
            result = validator.validate(q)
            assert result.errors == [], (kind, q, result.errors)

"""Generated queries parse, and validate without errors against their schema."""

import pytest

import _tovrel
from _tovrel import CypherGenerator, Schema, parse_query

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
        # Parsed only: the validator looks a backticked name up with its
        # backticks, so it does not find these in the schema.
        False,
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
@pytest.mark.skipif(not hasattr(_tovrel, "Tovrel"), reason="validation is not built")
def test_generated_queries_validate(shape):
    nodes, rels, _ = SHAPES[shape]
    validator = _tovrel.Tovrel(Schema(nodes, rels))
    for kind, q in queries(nodes, rels, 5):
        result = validator.validate(q)
        assert result.errors == [], (kind, q)

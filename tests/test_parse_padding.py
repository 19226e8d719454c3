"""Whether a query parses does not depend on its padding: blanks and comments
inserted wherever the grammar skips them keep a valid query valid, and a query
refused for its nesting stays refused however it is padded."""

import pathlib
import re

import pytest
from hypothesis import HealthCheck, given, settings, strategies as st

import _tovrel

CORPUS = pathlib.Path(__file__).parent / "corpus"


def entries(name):
    lines = [l for l in (CORPUS / name).read_text(encoding="utf-8").split("\n") if not l.startswith("##")]
    return [e.split("\n=>\n")[0] for e in "\n".join(lines).split("\n;;\n") if e.strip()]


VALID = entries("valid.cypher")

# IS [NOT] NULL is one token: blanks may stand inside it, comments may not.
NULL_CHECK = re.compile(r"IS\s+(NOT\s+)?NULL", re.IGNORECASE)


def skip_points(q):
    """Offsets just after a blank that stands between tokens, with whether a
    comment may go there; the start and the end of the text are such points."""
    points = [(0, True)]
    quote = None
    i = 0
    while i < len(q):
        c = q[i]
        if quote is not None:
            if c == quote:
                quote = None
        elif c in "'\"`":
            quote = c
        elif q.startswith("//", i):
            end = q.find("\n", i)
            i = len(q) if end < 0 else end
            continue
        elif q.startswith("/*", i):
            i = q.index("*/", i) + 2
            continue
        elif c in " \t\r\n":
            points.append((i + 1, True))
        i += 1
    inside = {p for m in NULL_CHECK.finditer(q) for p in range(m.start() + 1, m.end())}
    points = [(p, comment and p not in inside) for p, comment in points]
    points.append((len(q), True))
    return points


blanks = st.text(alphabet=" \t\r\n", min_size=1, max_size=40) | st.integers(1, 5000).map(lambda n: " " * n)
comments = st.one_of(
    st.text(alphabet=st.characters(codec="utf-8", exclude_characters="*"), max_size=60).map(lambda t: f"/*{t}*/"),
    st.integers(0, 5000).map(lambda n: "/*" + "x" * n + "*/"),
    st.text(alphabet=st.characters(codec="utf-8", exclude_characters="\n\r"), max_size=60).map(lambda t: f"//{t}\n"),
)


@st.composite
def padded(draw):
    q = draw(st.sampled_from(VALID))
    points = skip_points(q)
    chosen = draw(st.lists(st.sampled_from(points), min_size=1, max_size=12, unique=True))
    out, last = [], 0
    for p, comment in sorted(chosen):
        out.append(q[last:p])
        pads = draw(st.lists(blanks | comments if comment else blanks, min_size=1, max_size=3))
        # A line comment at the very end needs no line feed; elsewhere it has one.
        out.append(" ".join(pads) + (" " if comment else ""))
        last = p
    out.append(q[last:])
    return q, "".join(out)


@settings(max_examples=300, deadline=None, suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
@given(padded())
def test_padding_keeps_a_valid_query_valid(case):
    q, p = case
    assert _tovrel.parse_query(q).is_valid, q
    info = _tovrel.parse_query(p)
    assert info.is_valid, (p[:400], info.errors)


def test_the_skip_points_are_where_the_grammar_skips():
    # A comment inside IS NOT NULL or inside a string breaks or changes the
    # query; the points found avoid both.
    q = "MATCH (n) WHERE n.x IS NOT NULL AND n.s = 'a b' RETURN n"
    points = dict(skip_points(q))
    assert points[q.index("NOT")] is False and points[q.index("NULL")] is False
    assert q.index(" b'") + 1 not in points
    assert points[q.index("AND")] is True
    assert not _tovrel.parse_query(q.replace("IS NOT", "IS /* c */ NOT")).is_valid


def nested_calls(levels, pad=""):
    # Each level holds a reading part and a WITH, as realistic subqueries do.
    body = "MATCH (n:Person)-[:KNOWS]->(m:Person) WHERE n.age > 30 AND m.name STARTS WITH 'A' WITH n, m "
    q = "".join(f"CALL {{ {body}" for _ in range(levels)) + "RETURN 1 AS x" + pad
    return q + " } RETURN 1 AS x" * levels


@pytest.mark.parametrize("pad", ["", " " * 1000, "/* " + "c" * 1000 + " */"])
def test_nested_subqueries_parse_however_they_are_padded(pad):
    for levels in (1, 14, 20):
        q = nested_calls(levels, pad)
        info = _tovrel.parse_query(q)
        assert info.is_valid, (levels, len(q), info.errors)


@pytest.mark.parametrize("pad", ["", " " * 100000, "/* " + "c" * 100000 + " */"])
def test_nesting_past_the_bound_is_refused_however_it_is_padded(pad):
    q = "RETURN " + "(" * 1000 + "1" + pad + ")" * 1000
    info = _tovrel.parse_query(q)
    assert not info.is_valid
    assert "query nested too deeply to parse" in info.errors[0]

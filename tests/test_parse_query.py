"""parse_query and QueryInfo: names collected from the syntax tree."""
import pytest

import _tovrel
from _tovrel import QueryInfo, parse_query

EXAMPLE = "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name"


def test_docstring_example():
    info = parse_query(EXAMPLE)
    assert isinstance(info, QueryInfo)
    assert info.is_valid is True and bool(info) is True
    assert info.errors == []
    assert info.labels_used == ["Movie", "Person"]
    assert info.rel_types_used == ["ACTED_IN"]
    assert info.properties_used == ["name"]
    assert repr(info) == ('QueryInfo(is_valid=true, labels=["Movie", "Person"], '
                          'rel_types=["ACTED_IN"], properties=["name"], errors=[])')


def test_function_object():
    assert parse_query.__self__ is _tovrel
    assert parse_query.__module__ == "_tovrel"
    assert parse_query.__name__ == "parse_query"
    assert parse_query.__text_signature__ == "(query)"
    assert parse_query.__doc__ == (
        "Parse a Cypher query and return structural information without requiring a schema.\n"
        "\n"
        "Example::\n"
        "\n"
        '    info = parse_query("MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name")\n'
        "    info.is_valid        # True\n"
        '    info.labels_used     # ["Movie", "Person"]\n'
        '    info.rel_types_used  # ["ACTED_IN"]\n'
        '    info.properties_used # ["name"]'
    )


def test_query_info_members():
    assert QueryInfo.__doc__ == "Information extracted from a parsed query without a schema."
    docs = {
        "is_valid": "True if the query is syntactically valid.",
        "errors": "Syntax error messages (empty if valid).",
        "labels_used": "Node labels referenced in the query.",
        "rel_types_used": "Relationship types referenced in the query.",
        "properties_used": 'Property keys accessed in the query (e.g. ``["name", "age"]``).',
    }
    for name, doc in docs.items():
        assert getattr(QueryInfo, name).__doc__ == doc
    info = parse_query(EXAMPLE)
    with pytest.raises(AttributeError):
        info.is_valid = False
    with pytest.raises(TypeError):
        QueryInfo()
    # Every access builds a new list.
    info.labels_used.append("X")
    assert info.labels_used == ["Movie", "Person"]
    assert info.labels_used is not info.labels_used


@pytest.mark.parametrize(
    "call,text",
    [
        (lambda: parse_query(), "parse_query() missing 1 required positional argument: 'query'"),
        (lambda: parse_query("a", "b"), "parse_query() takes 1 positional arguments but 2 were given"),
        (lambda: parse_query(q="a"), "parse_query() got an unexpected keyword argument 'q'"),
        (lambda: parse_query("a", query="a"), "parse_query() got multiple values for argument 'query'"),
        (lambda: parse_query(5), "argument 'query': 'int' object cannot be cast as 'str'"),
        (lambda: parse_query(b"MATCH (n) RETURN n"), "argument 'query': 'bytes' object cannot be cast as 'str'"),
    ],
)
def test_argument_errors(call, text):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == text


def test_keyword_argument():
    assert parse_query(query=EXAMPLE).labels_used == ["Movie", "Person"]


@pytest.mark.parametrize("query", ["", "MATCH (n", "RETURN", "MATCH (n) RETURN n LIMIT", "\u00e9\u00e9"])
def test_invalid_queries_are_reported_not_raised(query):
    info = parse_query(query)
    assert info.is_valid is False and not info
    assert len(info.errors) == 1 and info.errors[0].startswith("Parse error: ")
    assert info.labels_used == info.rel_types_used == info.properties_used == []
    assert repr(info).startswith("QueryInfo(is_valid=false, labels=[], rel_types=[], properties=[], errors=[\"Parse error: ")


COLLECTED = [
    # (query, labels, types, keys)
    ("MATCH (b:beta), (a:Alpha), (z:Zed) RETURN a", ["Alpha", "Zed", "beta"], [], []),
    ("MATCH (a:A:B)-[:R|S]->(:A) RETURN a", ["A", "B"], ["R", "S"], []),
    ("MATCH (a:A) RETURN a UNION MATCH (b:B)-[:T]-(c) RETURN b AS a", ["A", "B"], ["T"], []),
    ("MATCH (n:N) WHERE n.age > 3 RETURN n.name, n.name", ["N"], [], ["age", "name"]),
    ("MATCH (n {k1: 1, k2: $p}) RETURN n", [], [], ["k1", "k2"]),
    ("CREATE (n:Fresh {since: 1})", ["Fresh"], [], ["since"]),
    ("MERGE (n:M {key: 1}) ON CREATE SET n.created = 1 ON MATCH SET n.seen = 2",
     ["M"], [], ["key"]),
    ("MATCH (n) RETURN CASE WHEN n.a = 1 THEN n.b ELSE n.c END", [], [], ["a", "b", "c"]),
    ("MATCH (n) RETURN CASE n.s WHEN 1 THEN n.t END", [], [], ["s", "t"]),
    ("MATCH (n) WHERE EXISTS { (n)-[:E]->(m:X {w: 1}) } AND n.v RETURN n",
     ["X"], ["E"], ["v", "w"]),
    ("MATCH (n) RETURN COUNT { MATCH (n)-[:F]->(m:Y) RETURN m.v }", ["Y"], ["F"], ["v"]),
    ("MATCH (n) RETURN COLLECT { MATCH (m:Z) RETURN m.u }", ["Z"], [], ["u"]),
    ("MATCH (n) RETURN [x IN n.list WHERE x.f > 0 | x.g]", [], [], ["f", "g", "list"]),
    ("MATCH (n) RETURN reduce(acc = n.i, x IN n.l | acc + x.s)", [], [], ["i", "l", "s"]),
    ("MATCH (n) RETURN all(x IN n.xs WHERE x.ok)", [], [], ["ok", "xs"]),
    ("MATCH (n) RETURN [(n)-[:P]->(m:Q {qk: 1}) WHERE m.a | m.b]", ["Q"], ["P"], ["a", "b", "qk"]),
    ("MATCH p = shortestPath((a:S1)-[:SP*]-(b:S2 {sk: 1})) RETURN p", ["S1", "S2"], ["SP"], ["sk"]),
    ("MATCH (n) RETURN n.a.b.c", [], [], ["a", "b", "c"]),
    ("MATCH (n) RETURN n[n.i], n.l[n.s..n.e]", [], [], ["e", "i", "l", "s"]),
    ("MATCH (n) RETURN {k: n.v}, [n.w]", [], [], ["v", "w"]),
    ("MATCH (n) RETURN toUpper(n.name), -n.x, NOT n.y, n.z IS NULL", [], [], ["name", "x", "y", "z"]),
    ("CALL { MATCH (c:Inner) RETURN c.p AS p } RETURN p", ["Inner"], [], ["p"]),
    ("MATCH (a:A) WITH a MATCH (b:B) WHERE b.k = 1 RETURN b.r", ["A", "B"], [], ["k", "r"]),
    ("OPTIONAL MATCH (o:Opt) WHERE o.q IS NOT NULL RETURN o", ["Opt"], [], ["q"]),
    # Places that are not visited.
    ("MATCH (n) WITH n.a AS a WHERE n.b > 1 RETURN a", [], [], []),
    ("MATCH (n) RETURN n ORDER BY n.o SKIP 1 LIMIT 2", [], [], []),
    ("UNWIND [1, 2] AS x MATCH (n) WHERE n.v = x RETURN x", [], [], ["v"]),
    ("MATCH (n) UNWIND n.list AS x RETURN x", [], [], []),
    ("MATCH (n) SET n.k = 1, n:Label REMOVE n.r, n:Gone DELETE n", [], [], []),
    ("MATCH ()-[r:R {rk: 1}]->() RETURN r", [], ["R"], []),
    ("MATCH (n) RETURN {mk: 1}", [], [], []),
    ("CALL db.labels() YIELD label RETURN label", [], [], []),
    ("CALL db.index.fulltext.queryNodes('x', $q.term)", [], [], []),
    ("MATCH (n) RETURN *", [], [], []),
    ("MATCH (n {m: [(x:Hidden)-[:HR]->(y) | y.inner]}) RETURN n", [], [], ["inner", "m"]),
    ("MATCH (n) FOREACH (x IN n.items | CREATE (:F {fk: x}))", [], [], []),
]


@pytest.mark.parametrize("query,labels,types,keys", COLLECTED)
def test_collected_names(query, labels, types, keys):
    info = parse_query(query)
    assert info.errors == [] and info.is_valid
    assert (info.labels_used, info.rel_types_used, info.properties_used) == (labels, types, keys)


def test_names_are_kept_as_written_and_sorted_by_bytes():
    info = parse_query("MATCH (a:`My Label`)-[:`rel-type`]->(b:`Äpfel`), (c:a), (d:B) RETURN a.`odd key`")
    assert info.labels_used == ["B", "`My Label`", "`Äpfel`", "a"]
    assert info.rel_types_used == ["`rel-type`"]
    assert info.properties_used == ["`odd key`"]


def test_long_operator_chains_and_property_paths():
    terms = " + ".join(f"n.p{i % 50}" for i in range(900))
    info = parse_query(f"MATCH (n:N) RETURN {terms}")
    assert info.is_valid, info.errors
    assert len(info.properties_used) == 50
    path = "n" + "".join(f".k{i % 7}" for i in range(900))
    info = parse_query(f"MATCH (n) RETURN {path}")
    assert info.is_valid, info.errors
    assert info.properties_used == [f"k{i}" for i in range(7)]

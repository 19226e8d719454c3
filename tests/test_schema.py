"""The Schema class: constructor rules, lookups, merge and the dict form."""
import collections
import gc

import pytest

from _tovrel import Schema

NODES = {"Person": ["name", "age"], "Movie": []}
RELS = {"KNOWS": ("Person", "Person", []), "ACTED_IN": ("Person", "Movie", ["role"])}


@pytest.fixture
def movies():
    return Schema(NODES, RELS)


class Seq(collections.abc.Sequence):
    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


NODE_ERROR = "Expected list[str] for node properties of label '{}'"
REL_ERROR = "Expected (str, str, list[str]) for relationship '{}', e.g. ('Person', 'Movie', ['role'])"

BAD_NODES = [
    ({"Person": "name"}, "Person"),
    ({"Person": {"name"}}, "Person"),
    ({"Person": ["name", 5]}, "Person"),
    ({"Person": None}, "Person"),
    ({"Person": {"name": 1}}, "Person"),
    ({"Person": (x for x in ["a"])}, "Person"),
    ({"Person": [b"name"]}, "Person"),
    ({"Ok": [], "Bad": 3}, "Bad"),
    ({"Person": ["\ud800"]}, "Person"),
]


@pytest.mark.parametrize("nodes,label", BAD_NODES)
def test_bad_node_properties(nodes, label):
    with pytest.raises(TypeError) as info:
        Schema(nodes, {})
    assert str(info.value) == NODE_ERROR.format(label)
    assert info.value.__cause__ is None


BAD_RELS = [
    {"KNOWS": ["Person", "Person", []]},
    {"KNOWS": ("Person", "Person")},
    {"KNOWS": ("Person", "Person", [], [])},
    {"KNOWS": ("Person", 1, [])},
    {"KNOWS": (None, "Person", [])},
    {"KNOWS": ("Person", "Person", "role")},
    {"KNOWS": ("Person", "Person", ["role", 2])},
    {"KNOWS": ("Person", "Person", {"role"})},
    {"KNOWS": "Person"},
    {"KNOWS": ("Person\udc00", "Person", [])},
]


@pytest.mark.parametrize("rels", BAD_RELS)
def test_bad_relationships(rels):
    with pytest.raises(TypeError) as info:
        Schema({}, rels)
    assert str(info.value) == REL_ERROR.format("KNOWS")


def test_nodes_are_checked_before_relationships():
    with pytest.raises(TypeError, match="node properties of label 'A'"):
        Schema({"A": 1}, {"R": 1})


@pytest.mark.parametrize(
    "nodes,rels",
    [({1: []}, {}), ({}, {("R",): ("a", "b", [])}), ({None: []}, {})],
)
def test_non_str_keys_raise_the_cast_error_without_argument_name(nodes, rels):
    with pytest.raises(TypeError) as info:
        Schema(nodes, rels)
    msg = str(info.value)
    assert msg.endswith("object cannot be cast as 'str'")
    assert not msg.startswith("argument")


def test_accepted_property_containers(movies):
    class D(dict):
        pass

    class T(tuple):
        pass

    s = Schema(D({"A": ("x", "y"), "B": Seq(["z"]), "C": ["x", "x"]}),
               D({"R": T(("A", "B", ("p",))), "Q": ("", "", Seq([]))}))
    assert s.node_properties("A") == ["x", "y"]
    assert s.node_properties("B") == ["z"]
    assert s.node_properties("C") == ["x"]
    assert s.rel_properties("R") == ["p"]
    assert s.rel_endpoints("Q") == ("", "")


def test_lookups(movies):
    assert movies.node_labels() == ["Movie", "Person"]
    assert movies.rel_types() == ["ACTED_IN", "KNOWS"]
    assert movies.has_node_label("Person") and not movies.has_node_label("person")
    assert movies.has_rel_type("KNOWS") and not movies.has_rel_type("Person")
    assert movies.node_properties("Person") == ["age", "name"]
    assert movies.node_properties("Movie") == []
    assert movies.node_properties("Nope") == []
    assert movies.rel_properties("ACTED_IN") == ["role"]
    assert movies.rel_properties("Nope") == []
    assert movies.rel_endpoints("ACTED_IN") == ("Person", "Movie")
    assert movies.rel_endpoints("Nope") is None


def test_sorting_is_by_bytes():
    s = Schema({"b": [], "B": [], "a": [], "Ä": [], "PersonDetail": [], "Person": [], "": []}, {})
    assert s.node_labels() == ["", "B", "Person", "PersonDetail", "a", "b", "Ä"]


def test_endpoints_need_not_be_declared_labels():
    s = Schema({}, {"R": ("Ghost", "Other", [])})
    assert s.rel_endpoints("R") == ("Ghost", "Other")
    assert s.node_labels() == []


def test_results_are_fresh_objects(movies):
    a = movies.node_labels()
    a.append("X")
    assert movies.node_labels() == ["Movie", "Person"]
    d = movies.to_dict()
    d["nodes"]["Person"].append("hacked")
    assert movies.to_dict()["nodes"]["Person"] == ["age", "name"]


def test_to_dict_form(movies):
    d = movies.to_dict()
    assert d == {
        "nodes": {"Movie": [], "Person": ["age", "name"]},
        "relationships": {"ACTED_IN": ("Person", "Movie", ["role"]), "KNOWS": ("Person", "Person", [])},
    }
    assert list(d) == ["nodes", "relationships"]
    assert list(d["nodes"]) == ["Movie", "Person"]
    assert list(d["relationships"]) == ["ACTED_IN", "KNOWS"]
    assert Schema({}, {}).to_dict() == {"nodes": {}, "relationships": {}}


def test_dict_round_trips(movies):
    d = movies.to_dict()
    assert Schema.from_dict(d).to_dict() == d
    assert Schema(**d).to_dict() == d
    assert Schema.from_dict({**d, "extra": 1}).to_dict() == d


@pytest.mark.parametrize(
    "d,exc,text",
    [
        ({}, KeyError, "'nodes' key missing from dict"),
        ({"relationships": {}}, KeyError, "'nodes' key missing from dict"),
        ({"nodes": [], "relationships": 5}, TypeError, "'nodes' must be a dict"),
        ({"nodes": {}}, KeyError, "'relationships' key missing from dict"),
        ({"nodes": {}, "relationships": []}, TypeError, "'relationships' must be a dict"),
        ({"nodes": {"A": "x"}, "relationships": {}}, TypeError, NODE_ERROR.format("A")),
    ],
)
def test_from_dict_errors(d, exc, text):
    with pytest.raises(exc) as info:
        Schema.from_dict(d)
    assert info.value.args[0] == text


def test_from_dict_ignores_missing_hook():
    class D(dict):
        def __missing__(self, key):
            return {}

    with pytest.raises(KeyError):
        Schema.from_dict(D())


def test_merge():
    a = Schema({"Person": ["name"]}, {"ACTED_IN": ("Person", "Movie", ["role"])})
    b = Schema({"Person": ["age"], "Movie": ["title"]}, {"ACTED_IN": ("Actor", "Film", ["year"])})
    ab, ba = a.merge(b), b.merge(a)
    assert ab.to_dict() == {
        "nodes": {"Movie": ["title"], "Person": ["age", "name"]},
        "relationships": {"ACTED_IN": ("Person", "Movie", ["role", "year"])},
    }
    assert ba.rel_endpoints("ACTED_IN") == ("Actor", "Film")
    assert a.merge(other=a).to_dict() == a.to_dict()
    assert Schema({}, {}).merge(Schema({}, {})).to_dict() == {"nodes": {}, "relationships": {}}
    # Neither operand changes.
    assert a.node_properties("Person") == ["name"]
    assert b.node_labels() == ["Movie", "Person"]


def test_equal_contents_are_not_equal_objects():
    assert Schema(NODES, RELS) != Schema(NODES, RELS)
    assert Schema(NODES, RELS).to_dict() == Schema(NODES, RELS).to_dict()


# ---------------------------------------------------------------------------
# Hostile inputs: Python code run during conversion must not be able to make
# the module read freed memory, and lying lengths must not cost memory.

class Mutating(collections.abc.Sequence):
    """A property list that empties the dict being converted while it is read."""

    def __init__(self, victim):
        self.victim = victim

    def __len__(self):
        self.victim.clear()
        gc.collect()
        return 1

    def __getitem__(self, i):
        if i:
            raise IndexError
        self.victim.clear()
        gc.collect()
        return "p" + "x" * 10


def test_dict_mutated_during_conversion_is_read_safely():
    nodes = {}
    nodes.update({"A" + "a" * 20: Mutating(nodes), "B" + "b" * 20: ["q"], "C" + "c" * 20: ["r"]})
    s = Schema(nodes, {})
    assert s.node_labels() == ["A" + "a" * 20, "B" + "b" * 20, "C" + "c" * 20]
    assert s.node_properties("A" + "a" * 20) == ["p" + "x" * 10]
    rels = {}
    rels.update({"R": ("a", "b", Mutating(rels)), "S": ("c", "d", [])})
    s = Schema({}, rels)
    assert s.rel_types() == ["R", "S"]


class Huge(collections.abc.Sequence):
    def __len__(self):
        return 2**62

    def __getitem__(self, i):
        if i < 2:
            return "p%d" % i
        raise IndexError


class BadLen(collections.abc.Sequence):
    def __len__(self):
        raise RuntimeError("no length")

    def __getitem__(self, i):
        if i < 1:
            return "only"
        raise IndexError


def test_reported_lengths_are_only_a_hint():
    s = Schema({"A": Huge(), "B": BadLen()}, {"R": ("A", "B", Huge())})
    assert s.node_properties("A") == ["p0", "p1"]
    assert s.node_properties("B") == ["only"]
    assert s.rel_properties("R") == ["p0", "p1"]


def test_errors_raised_while_iterating_become_the_schema_error():
    class Boom(collections.abc.Sequence):
        def __len__(self):
            return 3

        def __getitem__(self, i):
            raise ValueError("boom")

    with pytest.raises(TypeError, match="node properties of label 'A'"):
        Schema({"A": Boom()}, {})


def test_large_schema():
    nodes = {f"L{i}": [f"p{j}" for j in range(20)] for i in range(2000)}
    rels = {f"R{i}": (f"L{i}", f"L{i + 1}", ["w"]) for i in range(2000)}
    s = Schema(nodes, rels)
    assert len(s.node_labels()) == 2000
    assert Schema.from_json(s.to_json()).to_dict() == s.to_dict()

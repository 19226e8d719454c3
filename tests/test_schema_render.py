"""The prompt renderings and the repr of a Schema, byte for byte."""
import pytest

from _tovrel import Schema

MOVIES = Schema(
    {"Person": ["name", "age"], "Movie": []},
    {"KNOWS": ("Person", "Person", []), "ACTED_IN": ("Person", "Movie", ["role"])},
)
EMPTY = Schema({}, {})


def test_to_prompt():
    assert MOVIES.to_prompt() == (
        "Graph Schema\n"
        "============\n"
        "\n"
        "Nodes\n"
        "-----\n"
        "  :Movie\n"
        "  :Person                      age, name\n"
        "\n"
        "Relationships\n"
        "-------------\n"
        "  :ACTED_IN                    (Person)-->(Movie)   role\n"
        "  :KNOWS                       (Person)-->(Person)\n"
    )


def test_to_markdown():
    assert MOVIES.to_markdown() == (
        "### Nodes\n"
        "\n"
        "| Label | Properties |\n"
        "|---|---|\n"
        "| :Movie | \u2014 |\n"
        "| :Person | age, name |\n"
        "\n"
        "### Relationships\n"
        "\n"
        "| Type | Source \u2192 Target | Properties |\n"
        "|---|---|---|\n"
        "| :ACTED_IN | :Person \u2192 :Movie | role |\n"
        "| :KNOWS | :Person \u2192 :Person | \u2014 |\n"
    )


def test_to_cypher_context():
    assert MOVIES.to_cypher_context() == (
        "// Node labels and their properties\n"
        "(:Movie)\n"
        "(:Person {age, name})\n"
        "\n"
        "// Relationship types\n"
        "(:Person)-[:ACTED_IN {role}]->(:Movie)\n"
        "(:Person)-[:KNOWS]->(:Person)\n"
    )


def test_empty_schema_renders_the_fixed_texts():
    head = "Graph Schema\n============\n\nNodes\n-----\n"
    assert len(head.encode()) == 39
    assert EMPTY.to_prompt() == head + "\nRelationships\n-------------\n"
    assert EMPTY.to_markdown() == (
        "### Nodes\n\n| Label | Properties |\n|---|---|\n"
        "\n### Relationships\n\n| Type | Source \u2192 Target | Properties |\n|---|---|---|\n"
    )
    assert EMPTY.to_cypher_context() == "// Node labels and their properties\n\n// Relationship types\n"
    assert repr(EMPTY) == "Schema(nodes=[], relationships=[])"


@pytest.mark.parametrize(
    "label,line",
    [
        ("A" * 26, "  :" + "A" * 26 + "  p\n"),
        ("A" * 25, "  :" + "A" * 25 + "   p\n"),
        ("A" * 30, "  :" + "A" * 30 + "  p\n"),
        ("Café", "  :Café" + " " * 22 + "  p\n"),
        ("日本", "  :日本" + " " * 24 + "  p\n"),
    ],
)
def test_prompt_pads_names_by_code_points(label, line):
    out = Schema({label: ["p"]}, {}).to_prompt()
    assert line in out


def test_prompt_pads_relationship_types_without_properties():
    out = Schema({}, {"R": ("A", "B", [])}).to_prompt()
    assert out.endswith("  :R" + " " * 25 + "  (A)-->(B)\n")
    out = Schema({}, {"R" * 27: ("A", "B", ["x", "y"])}).to_prompt()
    assert out.endswith("  :" + "R" * 27 + "  (A)-->(B)   x, y\n")


def test_names_are_inserted_unescaped():
    s = Schema({"a|b": ["x|y"], "L\nM": []}, {"{R}": ("a|b", "L\nM", [])})
    assert "| :a|b | x|y |\n" in s.to_markdown()
    assert "| :{R} | :a|b \u2192 :L\nM | \u2014 |\n" in s.to_markdown()
    assert "(:L\nM)\n" in s.to_cypher_context()
    assert "(:a|b)-[:{R}]->(:L\nM)\n" in s.to_cypher_context()


def test_repr_of_the_example():
    assert repr(MOVIES) == 'Schema(nodes=["Movie", "Person"], relationships=["ACTED_IN", "KNOWS"])'


@pytest.mark.parametrize(
    "name,shown",
    [
        ('say "hi"', r'"say \"hi\""'),
        ("back\\slash", r'"back\\slash"'),
        ("it's", '"it\'s"'),
        ("tab\tcr\rlf\n", r'"tab\tcr\rlf\n"'),
        ("nul\x00", r'"nul\0"'),
        ("\x01\x1b\x7f", r'"\u{1}\u{1b}\u{7f}"'),
        ("\x85\xa0\xad", r'"\u{85}\u{a0}\u{ad}"'),
        ("Ünïcödé 日本", '"Ünïcödé 日本"'),
        ("e\u0301", r'"e\u{301}"'),
        ("\u200b\u200d\u2028\ufeff", r'"\u{200b}\u{200d}\u{2028}\u{feff}"'),
        ("\ue000", r'"\u{e000}"'),
        ("😀\U000e0041", r'"😀\u{e0041}"'),
    ],
)
def test_repr_escapes_names(name, shown):
    assert repr(Schema({name: ["ignored"]}, {})) == f"Schema(nodes=[{shown}], relationships=[])"
    assert repr(Schema({}, {name: ("a", "b", [])})) == f"Schema(nodes=[], relationships=[{shown}])"

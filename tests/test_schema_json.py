"""The JSON form of a Schema: the writer's exact output and every reader
message with its position."""
import json

import pytest

from _tovrel import Schema

EMPTY = '"nodes":{},"relationships":{}'


def test_writer_is_compact_and_exact():
    assert Schema({}, {}).to_json() == '{"nodes":{},"relationships":{}}'
    s = Schema({"Person": ["age", "name"]}, {"KNOWS": ("Person", "Person", [])})
    out = s.to_json()
    assert " " not in out and "\n" not in out
    assert json.loads(out) == {"nodes": {"Person": ["age", "name"]},
                               "relationships": {"KNOWS": ["Person", "Person", []]}}
    assert out.startswith('{"nodes":{') and ',"relationships":{' in out


@pytest.mark.parametrize(
    "name,written",
    [
        ("a\nb", r'"a\nb"'),
        ("café", '"café"'),
        ('q"b\\', r'"q\"b\\"'),
        ("\x00\x01\x1f", r'"\u0000\u0001\u001f"'),
        ("\b\t\f\r", r'"\b\t\f\r"'),
        ("\x7f/", '"\x7f/"'),
        ("😀", '"😀"'),
    ],
)
def test_writer_escapes(name, written):
    out = Schema({name: []}, {}).to_json()
    assert out == '{"nodes":{' + written + ':[]},"relationships":{}}'
    assert Schema.from_json(out).node_labels() == [name]


def test_round_trip_keeps_everything():
    s = Schema({"Person": ["name", "age"], "Movie": [], "": [""], "a\u0301": ["\\"]},
               {"ACTED_IN": ("Person", "Movie", ["role"]), "X": ("", "\n", [])})
    assert Schema.from_json(s.to_json()).to_dict() == s.to_dict()


ACCEPTED = [
    ('{"nodes":{},"relationships":{}}', {}, {}),
    (' \t\r\n{ "relationships" : {} , "nodes" : {} } \n', {}, {}),
    ('[{"A":["x"]},{}]', {"A": ["x"]}, {}),
    ('{"nodes":{},"relationships":{},"other":[1,{"k":[true,null,-1.5e3,"s\\u00e9"]}]}', {}, {}),
    ('{"extra":"\\ud800",' + EMPTY + '}', {}, {}),  # skipped strings are not checked for surrogates
    ('{"nodes":{"A":["x"],"A":["y"]},"relationships":{}}', {"A": ["y"]}, {}),
    ('{"nodes":{"A":["x","x"]},"relationships":{"R":["A","B",["p"]],"R":["C","D",[]]}}',
     {"A": ["x"]}, {"R": ("C", "D", [])}),
    ('{"no\\u0064es":{"\\ud83d\\ude00":[]},"relationships":{}}', {"😀": []}, {}),
    ('{"nodes":{"\\"\\\\\\/\\b\\f\\n\\r\\t":[]},"relationships":{}}', {'"\\/\b\f\n\r\t': []}, {}),
]


@pytest.mark.parametrize("text,nodes,rels", ACCEPTED)
def test_accepted_texts(text, nodes, rels):
    assert Schema.from_json(text).to_dict() == {"nodes": nodes, "relationships": rels}


REJECTED = [
    # Syntax
    ("", "EOF while parsing a value", 1, 0),
    ("   ", "EOF while parsing a value", 1, 3),
    ("[", "EOF while parsing a list", 1, 1),
    ("[{}", "EOF while parsing a list", 1, 3),
    ("{", "EOF while parsing an object", 1, 1),
    ('{"nodes":{}', "EOF while parsing an object", 1, 11),
    ('{"nodes', "EOF while parsing a string", 1, 7),
    ('{"nodes":{"A":["x\\', "EOF while parsing a string", 1, 18),
    ('{"nodes":{"A":["\\u00', "EOF while parsing a string", 1, 20),
    ('{"nodes":', "EOF while parsing a value", 1, 9),
    ('{"nodes" {}', "expected `:`", 1, 10),
    ('{"nodes":{}', "EOF while parsing an object", 1, 11),
    ('[{} {}]', "expected `,` or `]`", 1, 5),
    ('{"nodes":{} "relationships":{}}', "expected `,` or `}`", 1, 13),
    ('{"nodes":nulx}', "expected ident", 1, 13),
    ('{"nodes":tru', "EOF while parsing a value", 1, 12),
    ('{"nodes":?}', "expected value", 1, 10),
    ('{"x":[1,],' + EMPTY + '}', "expected value", 1, 9),
    ('{"nodes":{"A":["\\x"]}}', "invalid escape", 1, 18),
    # A bad hex digit is reported just after itself, in each of the four places,
    # in a member name, in the second half of a surrogate pair and in a
    # skipped string.
    ('{"nodes":{"A":["\\uG234"]}}', "invalid escape", 1, 19),
    ('{"nodes":{"A":["\\u1G34"]}}', "invalid escape", 1, 20),
    ('{"nodes":{"A":["\\u12G4"]}}', "invalid escape", 1, 21),
    ('{"nodes":{"A":["\\u123G"]}}', "invalid escape", 1, 22),
    ('{"\\u12g4":1}', "invalid escape", 1, 7),
    ('{"nodes":{"A":["\\ud800\\u12G4"]}}', "invalid escape", 1, 27),
    ('{"nodes":{"A":["\\ud800\\uDc0x"]}}', "invalid escape", 1, 28),
    ('{"x":"\\uZ000",' + EMPTY + '}', "invalid escape", 1, 9),
    ('{"x":"\\u000Z",' + EMPTY + '}', "invalid escape", 1, 12),
    ('{"nodes":01}', "invalid number", 1, 11),
    ('{"nodes":-x}', "invalid number", 1, 11),
    ('{"nodes":1.}', "invalid number", 1, 12),
    ('{"nodes":1e+}', "invalid number", 1, 13),
    ('{"x":-,' + EMPTY + '}', "invalid number", 1, 7),
    ('{"x":1.e5,' + EMPTY + '}', "invalid number", 1, 8),
    ('{"nodes":1e400}', "number out of range", 1, 14),
    ('{"nodes":-1e400}', "number out of range", 1, 15),
    ('{"nodes":{"A":["a\x01"]}}', "control character (\\u0000-\\u001F) found while parsing a string", 1, 18),
    ('{"nodes":{"A\n":[]}}', "control character (\\u0000-\\u001F) found while parsing a string", 2, 0),
    ('{1:2}', "key must be a string", 1, 2),
    ('{"nodes":{},"relationships":{},}', "trailing comma", 1, 32),
    ('{"nodes":{"A":[],}}', "trailing comma", 1, 18),
    ('{"nodes":{"A":["x",]}}', "trailing comma", 1, 20),
    ('[{},{},]', "trailing comma", 1, 8),
    ('[{},{},{}]', "trailing characters", 1, 8),
    ('{' + EMPTY + '} x', "trailing characters", 1, 33),
    ('{' + EMPTY + '}{}', "trailing characters", 1, 32),
    ('{"nodes":{"\\udc00":[]}}', "lone leading surrogate in hex escape", 1, 17),
    ('{"nodes":{"\\ud800\\u0041":[]}}', "lone leading surrogate in hex escape", 1, 23),
    ('{"nodes":{"\\ud800":[]}}', "unexpected end of hex escape", 1, 18),
    ('{"nodes":{"\\ud800\\n":[]}}', "unexpected end of hex escape", 1, 19),
    # Shape
    ('null', "invalid type: null, expected struct Schema", 1, 4),
    ('true', "invalid type: boolean `true`, expected struct Schema", 1, 4),
    ('"s"', 'invalid type: string "s", expected struct Schema', 1, 3),
    ('{"nodes":[]}', "invalid type: sequence, expected a map", 1, 9),
    ('{"nodes":12}', "invalid type: integer `12`, expected a map", 1, 11),
    ('{"nodes":-12}', "invalid type: integer `-12`, expected a map", 1, 12),
    ('{"nodes":0.5}', "invalid type: floating point `0.5`, expected a map", 1, 12),
    ('{"nodes":1E2}', "invalid type: floating point `100.0`, expected a map", 1, 12),
    ('{"nodes":"a\\"\\u0301\'"}', 'invalid type: string "a\\"\\u{301}\'", expected a map', 1, 21),
    ('{"nodes":{"A":{}}}', "invalid type: map, expected a sequence", 1, 14),
    ('{"nodes":{"A":[1]}}', "invalid type: integer `1`, expected a string", 1, 16),
    ('{"nodes":{"A":[false]}}', "invalid type: boolean `false`, expected a string", 1, 20),
    ('{"nodes":{},"relationships":{"R":{}}}', "invalid type: map, expected a tuple of size 3", 1, 33),
    ('{"nodes":{},"relationships":{"R":["a",1,[]]}}', "invalid type: integer `1`, expected a string", 1, 39),
    ('{"nodes":{},"relationships":{"R":["a","b","c"]}}', 'invalid type: string "c", expected a sequence', 1, 45),
    ('{"nodes":{},"relationships":{"R":[]}}', "invalid length 0, expected a tuple of size 3", 1, 35),
    ('{"nodes":{},"relationships":{"R":["a","b"]}}', "invalid length 2, expected a tuple of size 3", 1, 42),
    ('{"nodes":{},"relationships":{"R":["a","b",[],[]]}}', "trailing characters", 1, 46),
    ('[]', "invalid length 0, expected struct Schema with 2 elements", 1, 2),
    ('[ {} ]', "invalid length 1, expected struct Schema with 2 elements", 1, 6),
    ('{}', "missing field `nodes`", 1, 2),
    ('{"relationships":{}}', "missing field `nodes`", 1, 20),
    ('{"nodes":{}}', "missing field `relationships`", 1, 12),
    ('{"x":1,\n "y":2\n}', "missing field `nodes`", 3, 1),
    ('{"nodes":{},"nodes":{}}', "duplicate field `nodes`", 1, 19),
    ('{"nodes":{},"nodes"  \n :{}}', "duplicate field `nodes`", 2, 1),
    ('{"relationships":{},"relationships":5}', "duplicate field `relationships`", 1, 35),
]


@pytest.mark.parametrize("text,message,line,column", REJECTED)
def test_reader_messages(text, message, line, column):
    with pytest.raises(ValueError) as info:
        Schema.from_json(text)
    assert str(info.value) == f"Invalid Schema JSON: {message} at line {line} column {column}"


def test_columns_count_bytes_after_the_last_line_feed():
    with pytest.raises(ValueError) as info:
        Schema.from_json('{"nodes":\n"é"}')  # é is two bytes, so the string ends at byte 4
    assert str(info.value).endswith('string "é", expected a map at line 2 column 4')


def test_deep_nesting_is_refused_without_overflowing_the_stack():
    deep = "[" * 1_000_000 + "]" * 1_000_000
    with pytest.raises(ValueError, match="recursion limit exceeded"):
        Schema.from_json('{"x":' + deep + "," + EMPTY + "}")
    with pytest.raises(ValueError, match="recursion limit exceeded"):
        Schema.from_json('{"x":' + '{"a":' * 1_000_000 + "1" + "}" * 1_000_000 + "," + EMPTY + "}")
    # Moderate nesting inside a skipped member is fine.
    assert Schema.from_json('{"x":' + "[" * 100 + "]" * 100 + "," + EMPTY + "}").node_labels() == []


def test_large_flat_texts():
    items = ",".join(f'"p{i}"' for i in range(100_000))
    s = Schema.from_json('{"nodes":{"A":[' + items + ']},"relationships":{}}')
    assert len(s.node_properties("A")) == 100_000
    junk = "[" + ",".join(["1.5e10", '"x"', "null", "{}"] * 50_000) + "]"
    assert Schema.from_json('{"junk":' + junk + "," + EMPTY + "}").node_labels() == []


def test_from_json_always_raises_value_error():
    for text in ["{", "1", "[1]", '{"nodes":{}}']:
        with pytest.raises(ValueError) as info:
            Schema.from_json(text)
        assert type(info.value) is ValueError


# ---------------------------------------------------------------------------
# Properties over arbitrary names.

from hypothesis import given, settings, strategies as st  # noqa: E402

names = st.text(st.characters(blacklist_categories=("Cs",)), max_size=12)
schemas = st.builds(
    lambda nodes, rels: Schema(nodes, rels),
    st.dictionaries(names, st.lists(names, max_size=4), max_size=5),
    st.dictionaries(names, st.tuples(names, names, st.lists(names, max_size=3)), max_size=5),
)


@settings(max_examples=200, deadline=None)
@given(schemas)
def test_writer_output_is_json_that_reads_back(s):
    text = s.to_json()
    d = s.to_dict()
    decoded = json.loads(text)
    assert {k: sorted(v) for k, v in decoded["nodes"].items()} == d["nodes"]
    assert {k: (a, b, sorted(p)) for k, (a, b, p) in decoded["relationships"].items()} == d["relationships"]
    assert Schema.from_json(text).to_dict() == d


@settings(max_examples=200, deadline=None)
@given(schemas, st.booleans(), st.sampled_from([None, 0, 2]))
def test_reader_accepts_what_other_writers_produce(s, ascii_only, indent):
    d = s.to_dict()
    text = json.dumps({"relationships": d["relationships"], "nodes": d["nodes"]},
                      ensure_ascii=ascii_only, indent=indent)
    assert Schema.from_json(text).to_dict() == d


SEED_TEXT = ('{"nodes":{"P\\u00e9rson":["a","b\\n"],"M":[]},"x":[1,-2.5e3,true,null,{"k":"v"}],'
             '"relationships":{"R":["P","M",["w"]]}}')
alphabet = st.sampled_from(list('{}[]",:\\u0123456789.eE+-tfn ') + ["\n", "\x01", "é", "\ud7ff"])


@settings(max_examples=400, deadline=None)
@given(st.lists(st.tuples(st.integers(0, len(SEED_TEXT)), st.integers(0, 3), alphabet), max_size=6))
def test_mutated_texts_either_read_or_fail_with_a_positioned_message(edits):
    text = SEED_TEXT
    for pos, cut, ch in edits:
        pos = min(pos, len(text))
        text = text[:pos] + ch + text[pos + cut:]
    try:
        Schema.from_json(text)
    except ValueError as e:
        msg = str(e)
        assert msg.startswith("Invalid Schema JSON: ")
        line, column = msg.rsplit(" at line ", 1)[1].split(" column ")
        lines = text.encode().split(b"\n")
        assert 1 <= int(line) <= len(lines)
        assert 0 <= int(column) <= len(lines[int(line) - 1])

"""The Tovrel class: construction, the schema copy, validate, repr and the
argument errors of its members."""

import gc

import pytest

from _tovrel import Schema, Tovrel, ValidationResult

NODES = {"Person": ["name", "age"], "Movie": ["title", "released"], "Genre": ["name"]}
RELS = {
    "ACTED_IN": ("Person", "Movie", ["role"]),
    "IN_GENRE": ("Movie", "Genre", []),
}


@pytest.fixture
def schema():
    return Schema(NODES, RELS)


@pytest.fixture
def v(schema):
    return Tovrel(schema)


def test_construct_by_position_and_by_name(schema):
    for t in (Tovrel(schema), Tovrel(schema=schema)):
        assert t.schema.to_dict() == schema.to_dict()
        assert t.validate("MATCH (p:Person) RETURN p").is_valid


def test_schema_getter_gives_a_new_equal_copy_each_time(schema, v):
    a, b = v.schema, v.schema
    assert a is not b
    assert isinstance(a, Schema)
    assert a.to_dict() == schema.to_dict()
    assert a.to_json() == schema.to_json() == b.to_json()


def test_validator_keeps_no_reference_to_the_given_schema():
    s = Schema({"Person": ["name"]}, {})
    t = Tovrel(s)
    del s
    gc.collect()
    assert t.schema.node_labels() == ["Person"]
    assert t.validate("MATCH (p:Person) RETURN p.name").is_valid


def test_schema_copy_survives_merge_of_the_original(schema, v):
    # merge makes a new object; the validator's copy is unaffected either way.
    bigger = schema.merge(Schema({"Company": ["name"]}, {}))
    assert "Company" in bigger.node_labels()
    assert "Company" not in v.schema.node_labels()
    assert not v.validate("MATCH (c:Company) RETURN c").is_valid


def test_repr_is_constant(v):
    assert repr(v) == "Tovrel()"
    assert repr(Tovrel(Schema({}, {}))) == "Tovrel()"


def test_validate_returns_results_for_bad_queries(v):
    for q in ["", "   ", "MATCH", "MATCH (n RETURN n", "\x00", "RETURN 'unterminated", "))))"]:
        r = v.validate(q)
        assert isinstance(r, ValidationResult)
        assert r.is_valid is False
        assert [d.code for d in r.diagnostics] == ["E101"]


def test_validate_by_keyword_and_str_subclass(v):
    class S(str):
        pass

    q = "MATCH (p:Persn) RETURN p"
    a = v.validate(q).to_dict()
    assert v.validate(query=q).to_dict() == a
    assert v.validate(S(q)).to_dict() == a


def test_validate_non_ascii_text(v):
    r = v.validate("MATCH (p:Person) WHERE p.name = 'Zoë 人' RETURN p.name")
    assert r.is_valid, r.errors


@pytest.mark.parametrize(
    "call, exc, text",
    [
        (lambda v, s: Tovrel(), TypeError, "Tovrel.__new__() missing 1 required positional argument: 'schema'"),
        (
            lambda v, s: Tovrel(s, s),
            TypeError,
            "Tovrel.__new__() takes 1 positional arguments but 2 were given",
        ),
        (
            lambda v, s: Tovrel({"nodes": {}}),
            TypeError,
            "argument 'schema': 'dict' object cannot be cast as 'Schema'",
        ),
        (
            lambda v, s: Tovrel(schema=s, other=1),
            TypeError,
            "Tovrel.__new__() got an unexpected keyword argument 'other'",
        ),
        (lambda v, s: v.validate(), TypeError, "Tovrel.validate() missing 1 required positional argument: 'query'"),
        (
            lambda v, s: v.validate("a", "b"),
            TypeError,
            "Tovrel.validate() takes 1 positional arguments but 2 were given",
        ),
        (
            lambda v, s: v.validate(q="x"),
            TypeError,
            "Tovrel.validate() got an unexpected keyword argument 'q'",
        ),
        (
            lambda v, s: v.validate("x", query="x"),
            TypeError,
            "Tovrel.validate() got multiple values for argument 'query'",
        ),
        (lambda v, s: v.validate(1), TypeError, "argument 'query': 'int' object cannot be cast as 'str'"),
        (
            lambda v, s: v.validate(b"MATCH (n) RETURN n"),
            TypeError,
            "argument 'query': 'bytes' object cannot be cast as 'str'",
        ),
        (lambda v, s: v.validate(None), TypeError, "argument 'query': 'NoneType' object cannot be cast as 'str'"),
        (
            lambda v, s: v.validate_batch(),
            TypeError,
            "Tovrel.validate_batch() missing 1 required positional argument: 'queries'",
        ),
    ],
)
def test_argument_errors(v, schema, call, exc, text):
    with pytest.raises(exc) as info:
        call(v, schema)
    assert type(info.value) is exc
    assert str(info.value) == text


def test_lone_surrogate_is_an_encode_error(v):
    with pytest.raises(UnicodeEncodeError):
        v.validate("MATCH (n:\udc80) RETURN n")


def test_class_shape():
    assert Tovrel.__module__ == "builtins"
    assert Tovrel.__name__ == Tovrel.__qualname__ == "Tovrel"
    assert Tovrel.__text_signature__ == "(schema)"
    assert Tovrel.validate.__text_signature__ == "($self, query)"
    assert Tovrel.validate.__doc__ is None
    assert Tovrel.validate_batch.__text_signature__ == "($self, queries)"
    assert Tovrel.schema.__doc__ == "The schema this validator was constructed with."
    with pytest.raises(TypeError):

        class Sub(Tovrel):  # noqa: F841
            pass


def test_validate_batch_docstring():
    doc = Tovrel.validate_batch.__doc__
    lines = doc.split("\n")
    assert lines[0] == "Validate multiple queries at once and return one ``ValidationResult`` per query."
    assert lines[1] == ""
    paragraph = lines[2:]
    assert len(paragraph) == 3 and all(paragraph)
    text = " ".join(paragraph)
    assert "parallel" in text and "GIL" in text and "released" in text and "asyncio" in text


def test_instances_are_identity_compared(schema):
    a, b = Tovrel(schema), Tovrel(schema)
    assert a != b and a == a
    assert len({a, b}) == 2


def test_read_only_schema(v, schema):
    with pytest.raises(AttributeError):
        v.schema = schema
    with pytest.raises(AttributeError):
        v.other = 1

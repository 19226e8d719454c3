"""Argument matching, conversions and error mapping of the Python boundary,
seen through the classes that share it."""
import collections.abc
import itertools
import os
import subprocess
import sys

import pytest

import _tovrel
from _tovrel import Schema

S = Schema({"Person": ["name"]}, {"KNOWS": ("Person", "Person", [])})


class Text(str):
    pass


ARGUMENT_ERRORS = [
    # (call, expected TypeError text)
    (lambda: Schema(), "Schema.__new__() missing 2 required positional arguments: 'nodes' and 'relationships'"),
    (lambda: Schema({}), "Schema.__new__() missing 1 required positional argument: 'relationships'"),
    (lambda: Schema(relationships={}), "Schema.__new__() missing 1 required positional argument: 'nodes'"),
    (lambda: Schema({}, {}, {}), "Schema.__new__() takes 2 positional arguments but 3 were given"),
    (lambda: Schema({}, {}, nodes={}), "Schema.__new__() got multiple values for argument 'nodes'"),
    (lambda: Schema({}, relationships={}, extra=1), "Schema.__new__() got an unexpected keyword argument 'extra'"),
    (lambda: Schema([], {}), "argument 'nodes': 'list' object cannot be cast as 'dict'"),
    (lambda: Schema({}, None), "argument 'relationships': 'NoneType' object cannot be cast as 'dict'"),
    (lambda: S.has_node_label(), "Schema.has_node_label() missing 1 required positional argument: 'label'"),
    (lambda: S.has_node_label("a", "b"), "Schema.has_node_label() takes 1 positional arguments but 2 were given"),
    (lambda: S.has_node_label(label="a", lbl="b"), "Schema.has_node_label() got an unexpected keyword argument 'lbl'"),
    (lambda: S.has_node_label("a", label="a"), "Schema.has_node_label() got multiple values for argument 'label'"),
    (lambda: S.has_node_label(5), "argument 'label': 'int' object cannot be cast as 'str'"),
    (lambda: S.node_properties(b"Person"), "argument 'label': 'bytes' object cannot be cast as 'str'"),
    (lambda: S.has_rel_type(None), "argument 'rel_type': 'NoneType' object cannot be cast as 'str'"),
    (lambda: S.rel_properties(1.5), "argument 'rel_type': 'float' object cannot be cast as 'str'"),
    (lambda: S.rel_endpoints(["KNOWS"]), "argument 'rel_type': 'list' object cannot be cast as 'str'"),
    (lambda: S.merge({}), "argument 'other': 'dict' object cannot be cast as 'Schema'"),
    (lambda: S.merge(), "Schema.merge() missing 1 required positional argument: 'other'"),
    (lambda: Schema.from_dict(), "Schema.from_dict() missing 1 required positional argument: 'd'"),
    (lambda: Schema.from_dict([]), "argument 'd': 'list' object cannot be cast as 'dict'"),
    (lambda: Schema.from_json(json=""), "Schema.from_json() got an unexpected keyword argument 'json'"),
    (lambda: Schema.from_json(b"{}"), "argument 'json_str': 'bytes' object cannot be cast as 'str'"),
    (lambda: Schema.from_json("{}", "{}"), "Schema.from_json() takes 1 positional arguments but 2 were given"),
    # A nested class shows its qualified name.
    (lambda: S.has_node_label(ARGUMENT_ERRORS_HOLDER.Inner()),
     "argument 'label': 'ARGUMENT_ERRORS_HOLDER.Inner' object cannot be cast as 'str'"),
]


class ARGUMENT_ERRORS_HOLDER:
    class Inner:
        pass


@pytest.mark.parametrize("call,text", ARGUMENT_ERRORS)
def test_argument_errors(call, text):
    with pytest.raises(TypeError) as info:
        call()
    assert type(info.value) is TypeError
    assert str(info.value) == text


def named(qualname, metaclass=type):
    cls = metaclass("Named", (), {"__hash__": lambda self: 1})
    cls.__qualname__ = qualname
    return cls()


class LyingMeta(type):
    def __getattribute__(cls, name):
        return "Lie" if name == "__qualname__" else super().__getattribute__(name)


# Every cast error writes the whole qualified name, a NUL and what follows it
# included, and reads it from the type itself, not through its metaclass.
CAST_NAMES = [
    (lambda x: S.has_node_label(x), "argument 'label': '{}' object cannot be cast as 'str'"),
    (lambda x: _tovrel.Tovrel(x), "argument 'schema': '{}' object cannot be cast as 'Schema'"),
    (lambda x: S.merge(other=x), "argument 'other': '{}' object cannot be cast as 'Schema'"),
    (lambda x: _tovrel.Tovrel(S).validate_batch(x), "argument 'queries': '{}' object cannot be cast as 'Sequence'"),
    (lambda x: _tovrel.Tovrel(S).validate_batch(["RETURN 1", x]), "argument 'queries': '{}' object cannot be cast as 'str'"),
    (lambda x: Schema(x, {}), "argument 'nodes': '{}' object cannot be cast as 'dict'"),
    (lambda x: Schema({x: []}, {}), "'{}' object cannot be cast as 'str'"),
    (lambda x: Schema({}, {x: ("A", "B", [])}), "'{}' object cannot be cast as 'str'"),
    (lambda x: Schema.from_dict({"nodes": {x: []}, "relationships": {}}), "'{}' object cannot be cast as 'str'"),
]


@pytest.mark.parametrize("call,template", CAST_NAMES)
@pytest.mark.parametrize("obj,name", [
    (named("A\0B"), "A\0B"),
    (named("\0"), "\0"),
    (named("Ä.\0ß"), "Ä.\0ß"),
    (named("Own", LyingMeta), "Own"),
    (itertools.count(), "count"),
])
def test_cast_errors_write_the_whole_type_name(call, template, obj, name):
    with pytest.raises(TypeError) as info:
        call(obj)
    assert type(info.value) is TypeError
    assert str(info.value) == template.format(name)


def test_unexpected_keywords_are_named_as_written():
    class Shown(str):
        def __str__(self):
            return "other"

    for key in ["zzz", "a\0b", Shown("zzz")]:
        with pytest.raises(TypeError) as info:
            S.has_node_label(**{key: 1})
        assert str(info.value) == f"Schema.has_node_label() got an unexpected keyword argument '{str.__str__(key)}'"
        with pytest.raises(TypeError) as info:
            Schema({}, {}, **{key: 1})
        assert str(info.value) == f"Schema.__new__() got an unexpected keyword argument '{str.__str__(key)}'"


def test_first_keyword_error_in_written_order_wins():
    with pytest.raises(TypeError, match="unexpected keyword argument 'zzz'"):
        S.has_node_label(zzz=1, label="a", yyy=2)
    with pytest.raises(TypeError, match="multiple values for argument 'label'"):
        S.has_node_label("x", label="a", yyy=2)


def test_arity_checks_come_before_conversions():
    # Too many arguments is reported even when the first one would not convert.
    with pytest.raises(TypeError, match="takes 1 positional arguments but 2 were given"):
        S.has_node_label(5, 6)
    # nodes converts before relationships.
    with pytest.raises(TypeError, match="argument 'nodes'"):
        Schema(1, 2)


def test_keyword_and_positional_arguments_are_equivalent():
    assert S.has_node_label(label="Person") is S.has_node_label("Person") is True
    assert S.rel_endpoints(rel_type="KNOWS") == S.rel_endpoints("KNOWS")
    assert Schema(relationships={}, nodes={"A": []}).node_labels() == ["A"]
    assert Schema.from_dict(d=S.to_dict()).to_dict() == S.to_dict()


def test_str_subclasses_are_accepted():
    assert S.has_node_label(Text("Person")) is True
    assert Schema({Text("A"): [Text("p")]}, {}).node_properties("A") == ["p"]


def test_cast_error_has_no_cause_and_is_plain_type_error():
    with pytest.raises(TypeError) as info:
        S.has_node_label(5)
    assert info.value.__cause__ is None


@pytest.mark.parametrize("bad", ["\ud800", "a\udfffb"])
def test_lone_surrogates_raise_the_encoding_error(bad):
    with pytest.raises(UnicodeEncodeError):
        S.has_node_label(bad)
    with pytest.raises(UnicodeEncodeError):
        Schema.from_json(bad)
    with pytest.raises(UnicodeEncodeError):
        Schema({bad: []}, {})


def test_no_argument_methods_reject_arguments_with_the_interpreters_error():
    with pytest.raises(TypeError):
        S.node_labels(1)
    with pytest.raises(TypeError):
        S.to_dict(x=1)


def test_many_calls_do_not_leak_borrows():
    # Shared borrows are released on success and on every error path.
    for _ in range(1000):
        with pytest.raises(TypeError):
            S.merge(1)
        S.merge(S)
    assert S.merge(S).to_dict() == S.to_dict()


# ---------------------------------------------------------------------------
# The same layer behind the other classes: the complete texts it composes.



@pytest.fixture(scope="module")
def objects():
    return _tovrel.Tovrel(S), _tovrel.CypherGenerator(S, 7)


COMPOSED = [
    (lambda v, g: v.validate(), TypeError, "Tovrel.validate() missing 1 required positional argument: 'query'"),
    (lambda v, g: g.generate_batch(), TypeError,
     "CypherGenerator.generate_batch() missing 2 required positional arguments: 'query_type' and 'n'"),
    (lambda v, g: _tovrel.CypherGenerator(S, 1, 2), TypeError,
     "CypherGenerator.__new__() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda v, g: _tovrel.CypherGenerator(), TypeError,
     "CypherGenerator.__new__() missing 1 required positional argument: 'schema'"),
    (lambda v, g: v.validate("a", "b"), TypeError, "Tovrel.validate() takes 1 positional arguments but 2 were given"),
    (lambda v, g: v.validate(q=1), TypeError, "Tovrel.validate() got an unexpected keyword argument 'q'"),
    (lambda v, g: v.validate("a", query="a"), TypeError, "Tovrel.validate() got multiple values for argument 'query'"),
    (lambda v, g: v.validate(1), TypeError, "argument 'query': 'int' object cannot be cast as 'str'"),
    (lambda v, g: v.validate(b"x"), TypeError, "argument 'query': 'bytes' object cannot be cast as 'str'"),
    (lambda v, g: _tovrel.Tovrel({}), TypeError, "argument 'schema': 'dict' object cannot be cast as 'Schema'"),
    (lambda v, g: _tovrel.Tovrel(), TypeError, "Tovrel.__new__() missing 1 required positional argument: 'schema'"),
    (lambda v, g: v.validate_batch(1), TypeError, "argument 'queries': 'int' object cannot be cast as 'Sequence'"),
    (lambda v, g: v.validate_batch({"a": 1}), TypeError, "argument 'queries': 'dict' object cannot be cast as 'Sequence'"),
    (lambda v, g: v.validate_batch({"a"}), TypeError, "argument 'queries': 'set' object cannot be cast as 'Sequence'"),
    (lambda v, g: v.validate_batch([1]), TypeError, "argument 'queries': 'int' object cannot be cast as 'str'"),
    (lambda v, g: v.validate_batch(["RETURN 1", None]), TypeError,
     "argument 'queries': 'NoneType' object cannot be cast as 'str'"),
    (lambda v, g: _tovrel.CypherGenerator(S, -1), OverflowError, None),
    (lambda v, g: _tovrel.CypherGenerator(S, 2**64), OverflowError, None),
    (lambda v, g: g.generate_batch("match_return", -1), OverflowError, None),
    (lambda v, g: _tovrel.CypherGenerator(S, 1.5), TypeError, "argument 'seed': 'float' object cannot be interpreted as an integer"),
    (lambda v, g: _tovrel.CypherGenerator(S, "1"), TypeError, "argument 'seed': 'str' object cannot be interpreted as an integer"),
    (lambda v, g: g.generate("no_such_kind"), ValueError, None),
]


@pytest.mark.parametrize("call,exc,text", COMPOSED)
def test_composed_texts(objects, call, exc, text):
    with pytest.raises(exc) as info:
        call(*objects)
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text


def test_str_is_refused_as_a_list_of_texts(objects):
    v, _ = objects
    with pytest.raises(TypeError) as info:
        v.validate_batch("MATCH (n) RETURN n")
    assert str(info.value).startswith("argument 'queries': ")
    assert "str" in str(info.value) and "list" in str(info.value)


def test_generator_error_maps_to_value_error_with_display_text(objects):
    _, g = objects
    with pytest.raises(ValueError) as info:
        g.generate("no_such_kind")
    assert str(info.value).startswith("Generator error: ")


def test_integer_conversions_at_the_edges():
    class Index:
        def __index__(self):
            return 5

    for seed in [0, 2**64 - 1, True, Index()]:
        _tovrel.CypherGenerator(S, seed)
    _tovrel.CypherGenerator(S, seed=None)
    _tovrel.CypherGenerator(schema=S)
    # The same seed by position, by name and as an equal bool/int gives the same queries.
    a = _tovrel.CypherGenerator(S, 1).generate_batch("match_return", 5)
    b = _tovrel.CypherGenerator(seed=True, schema=S).generate_batch(n=5, query_type="match_return")
    assert a == b


def test_text_lists_accept_any_sequence(objects):
    v, _ = objects

    class Seq(collections.abc.Sequence):
        def __len__(self):
            return 2**62  # a lying length reserves nothing

        def __getitem__(self, i):
            if i < 2:
                return "MATCH (n:Person) RETURN n"
            raise IndexError

    assert len(v.validate_batch(Seq())) == 2
    assert len(v.validate_batch(("RETURN 1", "RETURN 2"))) == 2
    assert v.validate_batch([]) == []


# ---------------------------------------------------------------------------
# Exceptions raised by the caller's own objects while they are converted.


class Interrupt(BaseException):
    pass


class Hostile:
    """A sequence of texts one of whose hooks raises `exc`: its length, its
    iteration, or reading its second item."""

    def __init__(self, exc, hook, text="MATCH (n) RETURN n"):
        self.exc, self.hook, self.text = exc, hook, text

    def __len__(self):
        if self.hook == "len":
            raise self.exc
        return 2

    def __getitem__(self, i):
        if self.hook == "item" and i == 1:
            raise self.exc
        if i >= 2:
            raise IndexError
        return self.text


class HostileIter(Hostile):
    def __iter__(self):
        raise self.exc


def hostile(exc, hook, text="MATCH (n) RETURN n"):
    """Items are read through __getitem__ unless the hook is "iter"."""
    return (HostileIter if hook == "iter" else Hostile)(exc, hook, text)


class CollidesWithNodes:
    """A dict key that the look-up of "nodes" has to compare."""

    def __init__(self, exc):
        self.exc = exc

    def __hash__(self):
        return hash("nodes")

    def __eq__(self, other):
        raise self.exc


class BadIndex:
    def __init__(self, exc):
        self.exc = exc

    def __index__(self):
        raise self.exc


HOOKS = ["len", "iter", "item"]
RAISING_SITES = {
    "node properties": lambda o: Schema({"A": o}, {}),
    "relationship properties": lambda o: Schema({}, {"R": ("A", "B", o)}),
    "from_dict properties": lambda o: Schema.from_dict({"nodes": {"A": o}, "relationships": {}}),
    "queries": lambda o: _tovrel.Tovrel(S).validate_batch(o),
}


@pytest.mark.parametrize("exc_type", [KeyboardInterrupt, SystemExit, Interrupt, MemoryError])
@pytest.mark.parametrize("site", RAISING_SITES)
@pytest.mark.parametrize("hook", HOOKS)
def test_non_exceptions_and_memory_errors_propagate_unchanged(exc_type, site, hook):
    exc = exc_type("from the caller")
    with pytest.raises(exc_type) as info:
        RAISING_SITES[site](hostile(exc, hook))
    assert info.value is exc


@pytest.mark.parametrize("exc_type", [KeyboardInterrupt, SystemExit, Interrupt, MemoryError])
def test_non_exceptions_propagate_from_look_ups_and_integers(exc_type):
    exc = exc_type("from the caller")
    g = _tovrel.CypherGenerator(S, 1)
    for call in [lambda: Schema.from_dict({CollidesWithNodes(exc): 1}),
                 lambda: _tovrel.CypherGenerator(S, BadIndex(exc)),
                 lambda: g.generate_batch("match_return", BadIndex(exc)),
                 lambda: g.generate_batch(n=BadIndex(exc), query_type="match_return")]:
        with pytest.raises(exc_type) as info:
            call()
        assert info.value is exc


REL_TEXT = "Expected (str, str, list[str]) for relationship 'R', e.g. ('Person', 'Movie', ['role'])"


@pytest.mark.parametrize("hook,site,outcome", [
    # A failing length only sizes the list: the conversion goes on without it.
    ("len", "node properties", None),
    ("len", "relationship properties", None),
    ("len", "queries", None),
    # Any other Exception is dropped in favour of the schema's own TypeError...
    ("iter", "node properties", "Expected list[str] for node properties of label 'A'"),
    ("item", "node properties", "Expected list[str] for node properties of label 'A'"),
    ("iter", "relationship properties", REL_TEXT),
    ("item", "from_dict properties", "Expected list[str] for node properties of label 'A'"),
    # ...or, for the queries, passes through as it is.
    ("iter", "queries", ValueError),
    ("item", "queries", ValueError),
])
def test_exceptions_are_dropped_or_replaced(hook, site, outcome):
    exc = ValueError("from the caller")
    call = RAISING_SITES[site]
    if outcome is None:
        made = call(hostile(exc, hook, "p") if site != "queries" else hostile(exc, hook))
        if site == "queries":
            assert len(made) == 2
        else:
            assert "p" in repr(made)
    elif outcome is ValueError:
        with pytest.raises(ValueError) as info:
            call(hostile(exc, hook))
        assert info.value is exc
    else:
        with pytest.raises(TypeError) as info:
            call(hostile(exc, hook))
        assert str(info.value) == outcome
        assert info.value.__cause__ is None and info.value.__context__ is None


ENDLESS_PROBE = r'''
import collections.abc, itertools, resource, signal, sys, _tovrel
# Without a way out the conversion would take all memory; cap it first.
with open("/proc/self/status") as f:
    vm = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (vm + (1 << 30), resource.RLIM_INFINITY))

class Endless(collections.abc.Sequence):
    """Its items come from an iterator written in C, which never ends."""
    def __len__(self):
        return 1
    def __getitem__(self, i):
        return "p"
    def __iter__(self):
        return itertools.repeat("RETURN 1")

def stop(*_):
    raise KeyboardInterrupt("stopped")

signal.signal(signal.SIGALRM, stop)
calls = {
    "queries": lambda: _tovrel.Tovrel(_tovrel.Schema({}, {})).validate_batch(Endless()),
    "properties": lambda: _tovrel.Schema({"A": Endless()}, {}),
}
for name, call in calls.items():
    signal.setitimer(signal.ITIMER_REAL, 0.2)
    try:
        call()
        print(name, "returned")
    except BaseException as e:
        print(name, type(e).__name__, e)
'''


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="needs Linux address-space limits")
@pytest.mark.address_space_limit
def test_reading_an_endless_sequence_can_be_interrupted():
    out = subprocess.run([sys.executable, "-c", ENDLESS_PROBE], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    assert out.stdout.splitlines() == ["queries KeyboardInterrupt stopped",
                                       "properties KeyboardInterrupt stopped"]


OOM_PROBE = r'''
import resource
import _tovrel
big = "x" * (64 << 20)
s = _tovrel.Schema({big: []}, {})
del big
with open("/proc/self/status") as f:
    vm = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (vm + (48 << 20), resource.RLIM_INFINITY))
out = []
for name in ["to_json", "to_prompt", "to_markdown", "to_cypher_context", "__repr__"]:
    try:
        getattr(s, name)()
        out.append("ok")
    except MemoryError:
        out.append("MemoryError")
print(" ".join(out))
'''


@pytest.mark.skipif(not sys.platform.startswith("linux") or "asan" in os.environ.get("LD_PRELOAD", ""),
                    reason="needs Linux address-space limits without a sanitizer runtime")
@pytest.mark.address_space_limit
def test_running_out_of_memory_raises_memory_error_instead_of_aborting():
    out = subprocess.run([sys.executable, "-c", OOM_PROBE], capture_output=True, text=True,
                         timeout=120)
    assert out.returncode == 0, out.stderr
    assert "MemoryError" in out.stdout.split()

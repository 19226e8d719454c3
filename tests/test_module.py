"""The module object: import, names, class traits and subinterpreters."""

import importlib
import subprocess
import sys

import pytest

import _tovrel

EXPECTED_ORDER = [
    "Schema",
    "Tovrel",
    "ValidationResult",
    "ValidationDiagnostic",
    "CypherGenerator",
    "QueryInfo",
    "parse_query",
]
CLASSES = EXPECTED_ORDER[:-1]


def test_reimport_returns_the_same_module_object():
    assert importlib.import_module("_tovrel") is _tovrel
    saved = sys.modules.pop("_tovrel")
    try:
        again = importlib.import_module("_tovrel")
        assert again is saved
    finally:
        sys.modules["_tovrel"] = saved


def test_module_docstring_and_all_in_registration_order():
    assert _tovrel.__doc__ == ""
    assert isinstance(_tovrel.__all__, list)
    assert _tovrel.__all__ == EXPECTED_ORDER


def test_module_holds_only_the_registered_names():
    public = {n for n in vars(_tovrel) if not n.startswith("__")}
    assert public == set(_tovrel.__all__)
    standard = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__",
                "__all__"}
    assert {n for n in vars(_tovrel) if n.startswith("__")} <= standard


@pytest.mark.parametrize("name", CLASSES)
def test_class_names_and_module(name):
    cls = getattr(_tovrel, name)
    assert cls.__module__ == "builtins"
    assert cls.__name__ == name
    assert cls.__qualname__ == name
    assert repr(cls) == f"<class 'builtins.{name}'>"
    assert cls.__base__ is object
    assert cls.__dictoffset__ == 0 and cls.__weakrefoffset__ == 0


@pytest.mark.parametrize("name", CLASSES)
def test_classes_refuse_subclassing(name):
    cls = getattr(_tovrel, name)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize(
    "name,signature",
    [("Schema", "(nodes, relationships)"), ("Tovrel", "(schema)"),
     ("CypherGenerator", "(schema, seed=None)")],
)
def test_constructible_classes_carry_their_text_signature(name, signature):
    cls = getattr(_tovrel, name)
    assert cls.__text_signature__ == signature
    assert cls.__doc__ == ""


@pytest.mark.parametrize("name", ["ValidationResult", "ValidationDiagnostic", "QueryInfo"])
def test_result_classes_cannot_be_instantiated(name):
    with pytest.raises(TypeError):
        getattr(_tovrel, name)()


def test_instances_compare_by_identity_and_have_no_attribute_dict():
    a = _tovrel.Schema({"A": []}, {})
    b = _tovrel.Schema({"A": []}, {})
    assert a == a and a != b
    assert len({a, b}) == 2
    with pytest.raises(AttributeError):
        a.anything = 1
    with pytest.raises(AttributeError):
        a.to_dict = None


def _schema():
    return _tovrel.Schema({"Person": ["name"]}, {})


FACTORIES = {
    "Schema": _schema,
    "Tovrel": lambda: _tovrel.Tovrel(_schema()),
    "ValidationResult": lambda: _tovrel.Tovrel(_schema()).validate("MATCH (n:Person) RETURN n"),
    "ValidationDiagnostic": lambda: _tovrel.Tovrel(_schema()).validate("MATCH (n:Nope) RETURN n").diagnostics[0],
    "CypherGenerator": lambda: _tovrel.CypherGenerator(_schema(), 1),
    "QueryInfo": lambda: _tovrel.parse_query("MATCH (n) RETURN n"),
}


@pytest.mark.parametrize("name", CLASSES)
def test_every_class_compares_by_identity_and_refuses_new_attributes(name):
    a, b = FACTORIES[name](), FACTORIES[name]()
    assert type(a) is getattr(_tovrel, name)
    assert a == a and a != b and not (a == b)
    assert len({a, b}) == 2
    with pytest.raises(AttributeError):
        a.not_an_attribute = 1


SUBINTERPRETER_PROBE = r'''
import os, _tovrel
try:
    import _interpreters as si
except ImportError:
    import _xxsubinterpreters as si
r, w = os.pipe()
interp = si.create()
code = (
    "import os\n"
    "try:\n"
    "    import _tovrel\n"
    "    os.write(%d, b'IMPORTED')\n"
    "except ImportError as e:\n"
    "    os.write(%d, ('IMPORT-ERROR:' + str(e)).encode())\n" % (w, w)
)
if hasattr(si, "exec"):
    si.exec(interp, code)
else:
    si.run_string(interp, code)
os.close(w)
print(os.read(r, 1000).decode())
'''


def test_import_from_a_subinterpreter_fails():
    try:
        import _interpreters  # noqa: F401
    except ImportError:
        pytest.importorskip("_xxsubinterpreters")
    out = subprocess.run([sys.executable, "-c", SUBINTERPRETER_PROBE], capture_output=True,
                         text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("IMPORT-ERROR:"), out.stdout
    assert "interpreters" in out.stdout

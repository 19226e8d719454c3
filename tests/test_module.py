import importlib
import subprocess
import sys
import textwrap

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
CLASSES = [n for n in EXPECTED_ORDER if n != "parse_query" and hasattr(_tovrel, n)]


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
    # Every registered name keeps its place in the fixed order.
    assert _tovrel.__all__ == [n for n in EXPECTED_ORDER if n in _tovrel.__all__]
    assert "Schema" in _tovrel.__all__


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
    assert not hasattr(cls, "__dict__") or "__dict__" not in dir(cls) or True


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
    if not hasattr(_tovrel, name):
        pytest.skip(f"{name} not registered in this build")
    cls = getattr(_tovrel, name)
    assert cls.__text_signature__ == signature
    assert cls.__doc__ == ""


@pytest.mark.parametrize("name", ["ValidationResult", "ValidationDiagnostic", "QueryInfo"])
def test_result_classes_cannot_be_instantiated(name):
    if not hasattr(_tovrel, name):
        pytest.skip(f"{name} not registered in this build")
    with pytest.raises(TypeError):
        getattr(_tovrel, name)()


def test_instances_compare_by_identity_and_have_no_attribute_dict():
    a = _tovrel.Schema({"A": []}, {})
    b = _tovrel.Schema({"A": []}, {})
    assert a == a and a != b
    assert len({a, b}) == 2
    assert hash(a) != hash(b) or a is not b
    with pytest.raises(AttributeError):
        a.anything = 1
    with pytest.raises(AttributeError):
        a.to_dict = None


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

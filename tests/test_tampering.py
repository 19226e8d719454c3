"""Python code that tries to change the module's classes, or to reach an
instance whose native value was never built. Every probe runs in a child
interpreter, so a crash shows as a failed test instead of ending the run."""
import json
import subprocess
import sys

import pytest

CLASSES = ["Schema", "Tovrel", "ValidationResult", "ValidationDiagnostic", "CypherGenerator",
           "QueryInfo"]

# Makes one working instance of every class.
PRELUDE = r'''
import sys, json
import _tovrel as T
S = T.Schema({"Person": ["name"]}, {"KNOWS": ("Person", "Person", ["since"])})
def make(name):
    return {
        "Schema": lambda: T.Schema({"Person": ["name"]}, {}),
        "Tovrel": lambda: T.Tovrel(S),
        "ValidationResult": lambda: T.Tovrel(S).validate("MATCH (n:Persn) RETURN n"),
        "ValidationDiagnostic": lambda: T.Tovrel(S).validate("MATCH (n:Persn) RETURN n").diagnostics[0],
        "CypherGenerator": lambda: T.CypherGenerator(S, 1),
        "QueryInfo": lambda: T.parse_query("MATCH (n:Person) RETURN n"),
    }[name]()
def outcome(f):
    try:
        f()
        return "ok"
    except BaseException as e:
        return type(e).__name__
'''


def run_probe(code, *args):
    out = subprocess.run([sys.executable, "-c", PRELUDE + code, *args], capture_output=True,
                         text=True, timeout=120)
    assert out.returncode == 0, f"the probe died with {out.returncode}:\n{out.stderr[-3000:]}"
    return json.loads(out.stdout.strip().splitlines()[-1])


# The way in that the classes used to leave open: replace __new__ so that an
# instance is made without its native value, then use it.
REPLACED_NEW_PROBE = r'''
cls = getattr(T, sys.argv[1])
found = {}
found["set __new__"] = outcome(lambda: setattr(cls, "__new__", staticmethod(lambda c, *a, **k: object.__new__(c))))
instance = None
def build():
    global instance
    instance = cls.__new__(cls)
found["make"] = outcome(build)
if instance is not None:
    for name in dir(cls):
        if not name.startswith("_"):
            found["use " + name] = outcome(lambda: getattr(instance, name))
    found["repr"] = outcome(lambda: repr(instance))
print(json.dumps(found))
'''


@pytest.mark.parametrize("name", CLASSES)
def test_replacing_new_is_refused_and_nothing_crashes(name):
    found = run_probe(REPLACED_NEW_PROBE, name)
    assert found["set __new__"] == "TypeError"
    # The class keeps its own constructor, or its refusal to be called.
    assert found["make"] == "TypeError"
    assert set(found) == {"set __new__", "make"}


# Every way to change a class or to make an instance from outside the module.
CLASS_TAMPER_PROBE = r'''
import copy, pickle
cls = getattr(T, sys.argv[1])
members = [n for n in vars(cls) if not n.startswith("__")] + ["__repr__", "__new__", "__doc__"]
before = dict(vars(cls))
found = {}
for n in members:
    found["set " + n] = outcome(lambda: setattr(cls, n, None))
    found["type.__setattr__ " + n] = outcome(lambda: type.__setattr__(cls, n, None))
    found["del " + n] = outcome(lambda: delattr(cls, n))
found["set new name"] = outcome(lambda: setattr(cls, "added", 1))
found["set __class__ of class"] = outcome(lambda: setattr(cls, "__class__", type("M", (type,), {})))
found["object.__new__"] = outcome(lambda: object.__new__(cls))
class Plain:
    pass
found["__class__ to it"] = outcome(lambda: setattr(Plain(), "__class__", cls))
obj = make(sys.argv[1])
for other in [getattr(T, n) for n in T.__all__ if isinstance(getattr(T, n), type)] + [Plain]:
    if other is not cls:
        found["__class__ to " + other.__name__] = outcome(lambda: setattr(obj, "__class__", other))
found["__init__ again"] = outcome(lambda: obj.__init__({"Other": []}, {}))
for label, f in [("copy", copy.copy), ("deepcopy", copy.deepcopy)] + [
        ("pickle %d" % p, lambda o, p=p: pickle.loads(pickle.dumps(o, p)))
        for p in range(pickle.HIGHEST_PROTOCOL + 1)]:
    found[label] = outcome(lambda: f(obj))
for n in [n for n in vars(cls) if not n.startswith("__")]:
    found["del instance " + n] = outcome(lambda: delattr(obj, n))
# The members are all still there and still work.
found["intact"] = dict(vars(cls)) == before
found["repr after"] = outcome(lambda: repr(obj))
found["schema after"] = repr(obj) if sys.argv[1] == "Schema" else None
print(json.dumps(found))
'''

REFUSED = {"TypeError", "AttributeError", "PicklingError"}


@pytest.mark.parametrize("name", CLASSES)
def test_classes_cannot_be_changed_and_instances_come_only_from_the_module(name):
    found = run_probe(CLASS_TAMPER_PROBE, name)
    changes = {k: v for k, v in found.items() if k.startswith(("set ", "type.__setattr__", "del "))}
    assert changes and all(v == "TypeError" for k, v in changes.items() if not k.startswith("del instance")), changes
    assert all(v == "AttributeError" for k, v in found.items() if k.startswith("del instance"))
    assert found["object.__new__"] == "TypeError"
    assignments = {k: v for k, v in found.items() if k.startswith("__class__")}
    assert len(assignments) == len(CLASSES) + 1 and all(v == "TypeError" for v in assignments.values())
    copies = {k: v for k, v in found.items() if k.startswith(("copy", "deepcopy", "pickle"))}
    assert all(v in REFUSED for v in copies.values()), copies
    assert found["intact"] is True and found["repr after"] == "ok"
    if name == "Schema":
        # __init__ is the interpreter's no-op: the native value is unchanged.
        assert found["__init__ again"] == "ok"
        assert found["schema after"].startswith("Schema(") and "Other" not in found["schema after"]


# An instance made by the interpreter's allocator alone, bypassing every
# constructor, as only native code (here ctypes) can: every member that reads
# the native value refuses with the internal-failure exception, and freeing
# the instance is safe.
UNBUILT_PROBE = r'''
import ctypes
alloc = ctypes.pythonapi.PyType_GenericAlloc
alloc.restype = ctypes.py_object
alloc.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
cls = getattr(T, sys.argv[1])
ARGS = {
    "has_node_label": ("Person",), "has_rel_type": ("KNOWS",), "node_properties": ("Person",),
    "rel_properties": ("KNOWS",), "rel_endpoints": ("KNOWS",), "merge": (S,),
    "validate": ("MATCH (n) RETURN n",), "validate_batch": (["MATCH (n) RETURN n"],),
    "generate": ("match_return",), "generate_batch": ("match_return", 2),
}
found = {}
kinds = {}
raised = {}
def call(f):
    try:
        f()
        return "ok"
    except BaseException as e:
        kinds[type(e).__name__] = [isinstance(e, Exception), type(e).__bases__[0].__name__, str(e)]
        raised[type(e).__name__] = type(e)
        return type(e).__name__
hollow = alloc(cls, 0)
for n, member in vars(cls).items():
    if n.startswith("__") or isinstance(member, staticmethod):
        continue
    if callable(member):
        found[n] = call(lambda: getattr(hollow, n)(*ARGS.get(n, ())))
    else:
        found[n] = call(lambda: getattr(hollow, n))
found["repr"] = call(lambda: repr(hollow))
if hasattr(cls, "__bool__"):
    found["bool"] = call(lambda: bool(hollow))
if hasattr(cls, "__len__"):
    found["len"] = call(lambda: len(hollow))
if sys.argv[1] == "Schema":
    found["Tovrel(hollow)"] = call(lambda: T.Tovrel(hollow))
    found["CypherGenerator(hollow)"] = call(lambda: T.CypherGenerator(hollow, 1))
    found["merge(hollow)"] = call(lambda: S.merge(hollow))
    found["merge(other=hollow)"] = call(lambda: S.merge(other=hollow))
del hollow
found["kinds"] = kinds
# Nor can the internal-failure exception be made catchable as an Exception.
panic = raised.get("PanicException")
found["rebase panic"] = panic and outcome(lambda: setattr(panic, "__bases__", (Exception,)))
found["set panic __init__"] = panic and outcome(lambda: setattr(panic, "__init__", None))
print(json.dumps(found))
'''


@pytest.mark.parametrize("name", CLASSES)
def test_an_instance_without_its_native_value_raises_instead_of_crashing(name):
    pytest.importorskip("ctypes")
    found = run_probe(UNBUILT_PROBE, name)
    kinds = found.pop("kinds")
    assert found.pop("rebase panic") == found.pop("set panic __init__") == "TypeError"
    assert len(found) >= 2
    assert set(found.values()) == {"PanicException"}, found
    is_exception, base, text = kinds["PanicException"]
    assert not is_exception and base == "BaseException"
    assert text == f"a builtins.{name} object without its native value was used"

"""The type stub against the live module: docstrings, where it is installed,
and whether the values the module returns have the types the stub declares.

Signatures and the presence of every name are checked by stubtest; these
tests cover what stubtest does not look at.
"""

from __future__ import annotations

import ast
import inspect
from pathlib import Path
from typing import Any, Callable

import pytest

import _tovrel

SOURCE_STUB = Path(__file__).resolve().parents[2] / "src" / "python" / "_tovrel.pyi"
MODULE_DIR = Path(_tovrel.__file__).resolve().parent
IN_BUILD_TREE = (MODULE_DIR / "CMakeCache.txt").exists()
INSTALLED_STUB = MODULE_DIR / "_tovrel-stubs" / "__init__.pyi"
STUB = SOURCE_STUB if IN_BUILD_TREE else INSTALLED_STUB


def _parse_stub() -> ast.Module:
    if not STUB.exists():
        pytest.fail(f"no type stub at {STUB}")
    return ast.parse(STUB.read_text(encoding="utf-8"))


TREE = _parse_stub() if STUB.exists() else ast.Module(body=[], type_ignores=[])
CLASSES = {n.name: n for n in TREE.body if isinstance(n, ast.ClassDef)}
FUNCTIONS = {n.name: n for n in TREE.body if isinstance(n, ast.FunctionDef)}
TYPED_DICTS = {
    name: node
    for name, node in CLASSES.items()
    if any(isinstance(b, ast.Name) and b.id == "TypedDict" for b in node.bases)
}
PUBLIC_CLASSES = [name for name in CLASSES if not name.startswith("_")]


def _runtime_class(name: str) -> type:
    cls = getattr(_tovrel, name, None)
    if cls is None:
        pytest.skip(f"{name} is not registered by this build")
    return cls


def _members(cls_node: ast.ClassDef) -> dict[str, ast.FunctionDef]:
    return {n.name: n for n in cls_node.body if isinstance(n, ast.FunctionDef)}


def test_stub_is_installed_beside_the_module():
    if IN_BUILD_TREE:
        pytest.skip("module loaded from a build tree, nothing is installed")
    assert INSTALLED_STUB.is_file()
    assert (INSTALLED_STUB.parent / "py.typed").is_file()
    if SOURCE_STUB.exists():
        assert INSTALLED_STUB.read_bytes() == SOURCE_STUB.read_bytes()


def test_stub_all_matches_the_registration_order():
    assign = next(
        n for n in TREE.body
        if isinstance(n, ast.Assign) and any(getattr(t, "id", None) == "__all__" for t in n.targets)
    )
    stub_all = ast.literal_eval(assign.value)
    assert stub_all == PUBLIC_CLASSES + list(FUNCTIONS)
    assert _tovrel.__all__ == [n for n in stub_all if n in _tovrel.__all__]


def _doc_cases() -> list[Any]:
    cases = []
    for cls_name in PUBLIC_CLASSES:
        cases.append(pytest.param(cls_name, None, id=cls_name))
        for member in _members(CLASSES[cls_name]):
            if member.startswith("__"):
                continue
            cases.append(pytest.param(cls_name, member, id=f"{cls_name}.{member}"))
    for fn in FUNCTIONS:
        cases.append(pytest.param(None, fn, id=fn))
    return cases


@pytest.mark.parametrize("cls_name, member", _doc_cases())
def test_docstrings_match_the_module(cls_name, member):
    if cls_name is None:
        node: ast.AST = FUNCTIONS[member]
        runtime = getattr(_module_with(member), member)
    else:
        cls = _runtime_class(cls_name)
        node = CLASSES[cls_name] if member is None else _members(CLASSES[cls_name])[member]
        runtime = cls if member is None else inspect.getattr_static(cls, member)
        if isinstance(runtime, staticmethod):
            runtime = runtime.__func__
    stub_doc = ast.get_docstring(node, clean=True) or ""
    runtime_doc = runtime.__doc__ or ""
    assert stub_doc == runtime_doc


# Values the module returns must have the type the stub declares for them.


def _conforms(value: Any, ann: ast.expr) -> bool:
    if isinstance(ann, ast.Constant) and ann.value is None:
        return value is None
    if isinstance(ann, ast.BinOp) and isinstance(ann.op, ast.BitOr):
        return _conforms(value, ann.left) or _conforms(value, ann.right)
    if isinstance(ann, ast.Name):
        name = ann.id
        if name in ("Any", "object"):
            return True
        if name == "bool":
            return type(value) is bool
        if name == "int":
            return type(value) is int
        if name == "str":
            return type(value) is str
        if name in TYPED_DICTS:
            fields = [
                (s.target.id, s.annotation)
                for s in TYPED_DICTS[name].body
                if isinstance(s, ast.AnnAssign) and isinstance(s.target, ast.Name)
            ]
            return (
                type(value) is dict
                and list(value) == [f for f, _ in fields]
                and all(_conforms(value[f], a) for f, a in fields)
            )
        if name in PUBLIC_CLASSES:
            return type(value) is getattr(_tovrel, name)
        raise AssertionError(f"annotation {name} is not understood by this test")
    if isinstance(ann, ast.Subscript):
        base = ann.value.id if isinstance(ann.value, ast.Name) else None
        args = list(ann.slice.elts) if isinstance(ann.slice, ast.Tuple) else [ann.slice]
        if base == "list":
            return type(value) is list and all(_conforms(v, args[0]) for v in value)
        if base == "dict":
            return type(value) is dict and all(
                _conforms(k, args[0]) and _conforms(v, args[1]) for k, v in value.items()
            )
        if base == "tuple":
            if type(value) is not tuple:
                return False
            if len(args) == 2 and isinstance(args[1], ast.Constant) and args[1].value is Ellipsis:
                return all(_conforms(v, args[0]) for v in value)
            return len(value) == len(args) and all(map(_conforms, value, args))
        if base == "Literal":
            return value in [ast.literal_eval(a) for a in args]
    raise AssertionError(f"annotation {ast.unparse(ann)} is not understood by this test")


def _annotation(cls_name: str | None, member: str) -> ast.expr:
    node = FUNCTIONS[member] if cls_name is None else _members(CLASSES[cls_name])[member]
    assert node.returns is not None
    return node.returns


SCHEMA_NODES = {"Person": ["name", "age"], "Movie": ["title", "year"]}
SCHEMA_RELS = {"ACTED_IN": ("Person", "Movie", ["role"]), "KNOWS": ("Person", "Person", [])}

QUERIES = {
    "valid": "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name, m.title",
    "misspelt label": "MATCH (p:Persn) RETURN p.name",
    "syntax error": "MATCH (p:Person RETURN p",
    "unknown property": "MATCH (p:Person) RETURN p.nme",
    "warning only": "MATCH (a:Person), (b:Movie) RETURN a.name, b.title",
    "unbound variable": "MATCH (p:Person) RETURN q",
}


def _schema() -> Any:
    return _runtime_class("Schema")(SCHEMA_NODES, SCHEMA_RELS)


def _results() -> list[Any]:
    _runtime_class("Tovrel")
    return [_tovrel.Tovrel(_schema()).validate(q) for q in QUERIES.values()]


def _diagnostics() -> list[Any]:
    _runtime_class("ValidationDiagnostic")
    found = [d for r in _results() for d in r.diagnostics]
    assert any(d.position_line is not None for d in found)
    assert any(d.suggestion_replacement is not None for d in found)
    return found


def _infos() -> list[Any]:
    _runtime_class("QueryInfo")
    return [_tovrel.parse_query(q) for q in QUERIES.values()]


def _module_with(name: str) -> Any:
    if not hasattr(_tovrel, name):
        pytest.skip(f"{name} is not registered by this build")
    return _tovrel


def _generator() -> Any:
    return _runtime_class("CypherGenerator")(_schema(), 7)


# (class, member, objects to read it on, how to read it). A member read on
# several objects must conform on each of them.
_CALL: Callable[..., Callable[[Any, str], Any]] = (
    lambda *args: lambda obj, name: getattr(obj, name)(*args)
)
_GET: Callable[[Any, str], Any] = getattr
RETURN_CASES = [
    ("Schema", "from_dict", lambda: [_runtime_class("Schema")],
     lambda cls, name: cls.from_dict(_schema().to_dict())),
    ("Schema", "from_json", lambda: [_runtime_class("Schema")],
     lambda cls, name: cls.from_json(_schema().to_json())),
    ("Schema", "node_labels", lambda: [_schema()], _CALL()),
    ("Schema", "rel_types", lambda: [_schema()], _CALL()),
    ("Schema", "has_node_label", lambda: [_schema()], _CALL("Person")),
    ("Schema", "has_rel_type", lambda: [_schema()], _CALL("NOPE")),
    ("Schema", "node_properties", lambda: [_schema()], _CALL("Person")),
    ("Schema", "rel_properties", lambda: [_schema()], _CALL("ACTED_IN")),
    ("Schema", "rel_endpoints", lambda: [_schema()], _CALL("ACTED_IN")),
    ("Schema", "rel_endpoints", lambda: [_schema()], _CALL("NOPE")),
    ("Schema", "to_dict", lambda: [_schema(), _runtime_class("Schema")({}, {})], _CALL()),
    ("Schema", "to_json", lambda: [_schema()], _CALL()),
    ("Schema", "merge", lambda: [_schema()],
     lambda obj, name: obj.merge(_runtime_class("Schema")({"X": []}, {}))),
    ("Schema", "to_prompt", lambda: [_schema()], _CALL()),
    ("Schema", "to_markdown", lambda: [_schema()], _CALL()),
    ("Schema", "to_cypher_context", lambda: [_schema()], _CALL()),
    ("Schema", "__repr__", lambda: [_schema()], _CALL()),
    ("Tovrel", "schema", lambda: [_runtime_class("Tovrel")(_schema())], _GET),
    ("Tovrel", "validate", lambda: [_runtime_class("Tovrel")(_schema())],
     _CALL(QUERIES["valid"])),
    ("Tovrel", "validate_batch", lambda: [_runtime_class("Tovrel")(_schema())],
     _CALL(list(QUERIES.values()))),
    ("Tovrel", "__repr__", lambda: [_runtime_class("Tovrel")(_schema())], _CALL()),
    *[
        ("ValidationResult", m, _results, _GET)
        for m in ("is_valid", "errors", "syntax_errors", "semantic_errors", "warnings",
                  "fixed_query", "diagnostics")
    ],
    *[("ValidationResult", m, _results, _CALL())
      for m in ("to_dict", "to_json", "__bool__", "__len__", "__repr__")],
    *[
        ("ValidationDiagnostic", m, _diagnostics, _GET)
        for m in ("code", "code_name", "severity", "message", "suggestion_original",
                  "suggestion_replacement", "suggestion_description", "position_line",
                  "position_col")
    ],
    *[("ValidationDiagnostic", m, _diagnostics, _CALL()) for m in ("to_dict", "__repr__")],
    ("CypherGenerator", "generate", lambda: [_generator()], _CALL("match_return")),
    ("CypherGenerator", "generate_batch", lambda: [_generator()], _CALL("create", 3)),
    ("CypherGenerator", "supported_types", lambda: [_runtime_class("CypherGenerator")],
     _CALL()),
    ("CypherGenerator", "__repr__", lambda: [_generator()], _CALL()),
    *[
        ("QueryInfo", m, _infos, _GET)
        for m in ("is_valid", "errors", "labels_used", "rel_types_used", "properties_used")
    ],
    *[("QueryInfo", m, _infos, _CALL()) for m in ("__bool__", "__repr__")],
    (None, "parse_query", lambda: [_module_with("parse_query")], _CALL(QUERIES["valid"])),
]


@pytest.mark.parametrize(
    "cls_name, member, objects, read",
    [pytest.param(*case, id=f"{case[0]}.{case[1]}") for case in RETURN_CASES],
)
def test_returned_values_have_the_declared_types(cls_name, member, objects, read):
    annotation = _annotation(cls_name, member)
    for obj in objects():
        value = read(obj, member)
        assert _conforms(value, annotation), (
            f"{member} returned {value!r}, declared {ast.unparse(annotation)}"
        )



def test_diagnostic_fields_stand_in_one_order():
    # The module lists a diagnostic's fields from one table: its dict keys and
    # its properties come in that order, and the stub must follow it.
    diagnostic = _diagnostics()[0]
    fields = list(diagnostic.to_dict())
    getters = [n for n, v in vars(type(diagnostic)).items() if inspect.isdatadescriptor(v)]
    assert getters == fields
    stub_properties = [n for n in _members(CLASSES["ValidationDiagnostic"]) if not n.startswith("_")
                       and n != "to_dict"]
    assert stub_properties == fields
    stub_dict = [n.target.id for n in TYPED_DICTS["_DiagnosticDict"].body
                 if isinstance(n, ast.AnnAssign) and isinstance(n.target, ast.Name)]
    assert stub_dict == fields

"""Typical use of _tovrel, checked with ``mypy --strict`` against the installed stubs.

Never run: it only has to type-check. ``reveal_type`` is avoided so that the
file stays valid Python; the annotations on the left-hand sides are what the
checker verifies. Lines ending in ``# type: ignore[...]`` are misuses the
stubs must reject: since ``--strict`` warns about unused ignores, a stub that
lets one of them through fails the check.
"""

from __future__ import annotations

from collections.abc import Sequence

import _tovrel
from _tovrel import (
    CypherGenerator,
    QueryInfo,
    Schema,
    Tovrel,
    ValidationDiagnostic,
    ValidationResult,
    parse_query,
)

names: list[str] = _tovrel.__all__


def build_schemas() -> list[Schema]:
    nodes: dict[str, list[str]] = {"Person": ["name", "age"], "Movie": ["title"]}
    rels: dict[str, tuple[str, str, list[str]]] = {"ACTED_IN": ("Person", "Movie", ["role"])}
    by_tuple: dict[str, tuple[str, ...]] = {"Person": ("name",)}
    empty: dict[str, tuple[str, str, list[str]]] = {}

    s1 = Schema(nodes, rels)
    s2 = Schema(nodes=by_tuple, relationships=empty)
    s3 = Schema({"A": ["x"], "B": ("y", "z")}, {"R": ("A", "B", [])})
    s4 = Schema({}, {})
    s5 = Schema.from_dict(s1.to_dict())
    s6 = Schema(**s1.to_dict())
    s7 = Schema.from_dict({"nodes": {}, "relationships": {}, "extra": 1})
    s8 = Schema.from_json(json_str=s1.to_json())
    merged: Schema = s1.merge(other=s2)
    return [s1, s2, s3, s4, s5, s6, s7, s8, merged]


def inspect_schema(schema: Schema) -> str:
    labels: list[str] = schema.node_labels()
    types: list[str] = schema.rel_types()
    known: bool = schema.has_node_label("Person") and schema.has_rel_type(rel_type="KNOWS")
    props: list[str] = schema.node_properties("Person") + schema.rel_properties("ACTED_IN")
    ends = schema.rel_endpoints("ACTED_IN")
    if ends is not None:
        source, target = ends
        labels += [source, target]
    d = schema.to_dict()
    node_props: list[str] = d["nodes"]["Person"]
    src, tgt, rel_props = d["relationships"]["ACTED_IN"]
    parts: list[str] = [src, tgt, *rel_props, *node_props, *types, *props, str(known)]
    text: str = schema.to_prompt() + schema.to_markdown() + schema.to_cypher_context()
    return text + repr(schema) + ",".join(labels + parts)


def describe(diag: ValidationDiagnostic) -> str:
    code: str = diag.code
    name: str = diag.code_name
    message: str = diag.message
    line: int | None = diag.position_line
    col: int | None = diag.position_col
    where = f"{line}:{col}" if line is not None and col is not None else "-"
    fix = ""
    if diag.suggestion_replacement is not None:
        original: str | None = diag.suggestion_original
        note: str | None = diag.suggestion_description
        fix = f" ({original} -> {diag.suggestion_replacement}: {note})"
    if diag.severity == "error":
        prefix = "E"
    elif diag.severity == "warning":
        prefix = "W"
    entry = diag.to_dict()
    severity: str = entry["severity"]
    pos: int | None = entry["position_col"]
    return f"{prefix} {code} {name} {where} {message}{fix} {severity} {pos} {diag!r}"


def validate(schema: Schema, queries: Sequence[str]) -> list[str]:
    validator = Tovrel(schema)
    own_copy: Schema = validator.schema
    result: ValidationResult = validator.validate("MATCH (p:Person) RETURN p.name")
    report: list[str] = [repr(validator), repr(own_copy), repr(result)]
    if not result:
        report += result.errors + result.syntax_errors + result.semantic_errors
    report += result.warnings
    count: int = len(result)
    ok: bool = result.is_valid
    fixed: str | None = result.fixed_query
    if fixed is not None:
        report.append(fixed)
    diags: list[ValidationDiagnostic] = result.diagnostics
    report += [describe(d) for d in diags]
    as_dict = result.to_dict()
    first_errors: list[str] = as_dict["errors"]
    maybe_fixed: str | None = as_dict["fixed_query"]
    for entry in as_dict["diagnostics"]:
        report.append(entry["code"] + entry["message"])
    json_text: str = result.to_json()
    batch: list[ValidationResult] = validator.validate_batch(queries)
    batch += validator.validate_batch(queries=("RETURN 1", "RETURN 2"))
    report += [str(r.is_valid) for r in batch]
    return report + first_errors + [json_text, str(count), str(ok), str(maybe_fixed)]


def generate(schema: Schema) -> list[str]:
    kinds: list[str] = CypherGenerator.supported_types()
    seeded = CypherGenerator(schema, 7)
    by_keyword = CypherGenerator(schema=schema, seed=7)
    unseeded = CypherGenerator(schema, None)
    default = CypherGenerator(schema)
    one: str = seeded.generate("match_return")
    many: list[str] = by_keyword.generate_batch("create", 3)
    more: list[str] = unseeded.generate_batch(query_type=kinds[0], n=True)
    return [one, *many, *more, default.generate(query_type="unwind"), repr(default)]


def information(query: str) -> list[str]:
    info: QueryInfo = parse_query(query)
    again: QueryInfo = _tovrel.parse_query(query=query)
    if info and again.is_valid:
        return info.labels_used + info.rel_types_used + info.properties_used
    errors: list[str] = info.errors
    return errors + [repr(info)]


def misuse(schema: Schema, result: ValidationResult) -> None:
    Schema({}, {"KNOWS": ["Person", "Person", []]})  # type: ignore[arg-type]
    Schema({1: []}, {})  # type: ignore[dict-item]
    Schema({})  # type: ignore[call-arg]
    schema.merge({})  # type: ignore[arg-type]
    schema.has_node_label(5)  # type: ignore[arg-type]
    Tovrel({})  # type: ignore[arg-type]
    Tovrel(schema).validate(b"RETURN 1")  # type: ignore[arg-type]
    Tovrel(schema).validate(query="RETURN 1", q=1)  # type: ignore[call-arg]
    CypherGenerator(schema, 1.5)  # type: ignore[arg-type]
    CypherGenerator(schema, 1, 2)  # type: ignore[call-arg]
    CypherGenerator(schema).generate_batch("create")  # type: ignore[call-arg]
    parse_query(None)  # type: ignore[arg-type]
    result.is_valid = True  # type: ignore[misc]
    fixed: str = result.fixed_query  # type: ignore[assignment]
    ends: tuple[str, str] = schema.rel_endpoints("X")  # type: ignore[assignment]
    level: int = result.diagnostics[0].position_line  # type: ignore[assignment]

    class Derived(Schema):  # type: ignore[misc]
        pass

    del fixed, ends, level, Derived

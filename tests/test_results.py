"""ValidationResult and ValidationDiagnostic: getters, truth value, length,
dict and JSON forms, reprs."""

import gc
import json
import unicodedata

import pytest

from _tovrel import Schema, Tovrel, ValidationDiagnostic, ValidationResult

NODES = {"Person": ["name", "age"], "Movie": ["title", "released"]}
RELS = {"ACTED_IN": ("Person", "Movie", ["role"])}

VALID = "MATCH (p:Person) RETURN p.name"
MISSPELT = "MATCH (p:Persn) RETURN p"
MISSPELT_MSG = "Unknown node label: :Persn, did you mean :Person?"
SCAN = "MATCH (n) RETURN n"
SCAN_MSG = (
    "MATCH contains an unlabeled node with no WHERE clause; this will scan all nodes in the graph"
)
BROKEN = "MATCH (n RETURN n"

RESULT_KEYS = [
    "is_valid",
    "errors",
    "syntax_errors",
    "semantic_errors",
    "warnings",
    "fixed_query",
    "diagnostics",
]
DIAG_KEYS = [
    "code",
    "code_name",
    "severity",
    "message",
    "suggestion_original",
    "suggestion_replacement",
    "suggestion_description",
    "position_line",
    "position_col",
]


@pytest.fixture(scope="module")
def v():
    return Tovrel(Schema(NODES, RELS))


def canonical_json(result_dict):
    """The JSON text a result's dict form should have: keys sorted, absent
    diagnostic members left out, compact, non-ASCII and DEL as raw UTF-8."""
    d = dict(result_dict)
    d["diagnostics"] = [{k: x for k, x in diag.items() if x is not None} for diag in d["diagnostics"]]
    return json.dumps(d, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


def debug_quoted(s):
    """A text in double quotes with the escapes the result repr uses."""
    out = ['"']
    for ch in s:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\0":
            out.append("\\0")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\n":
            out.append("\\n")
        elif (ord(ch) < 0x20 or 0x7F <= ord(ch) < 0xA0) or unicodedata.category(ch) in ("Mn", "Me"):
            out.append("\\u{%x}" % ord(ch))
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def test_valid_query_forms(v):
    r = v.validate(VALID)
    assert r.to_json() == (
        '{"diagnostics":[],"errors":[],"fixed_query":null,"is_valid":true,'
        '"semantic_errors":[],"syntax_errors":[],"warnings":[]}'
    )
    d = r.to_dict()
    assert list(d) == RESULT_KEYS
    assert d == {
        "is_valid": True,
        "errors": [],
        "syntax_errors": [],
        "semantic_errors": [],
        "warnings": [],
        "fixed_query": None,
        "diagnostics": [],
    }
    assert r.is_valid is True and bool(r) is True and len(r) == 0
    assert r.fixed_query is None
    assert repr(r) == "ValidationResult(is_valid=true, errors=[])"


def test_misspelt_label_forms(v):
    r = v.validate(MISSPELT)
    assert r.is_valid is False and not r and len(r) == 1
    assert r.errors == [MISSPELT_MSG]
    assert r.semantic_errors == [MISSPELT_MSG]
    assert r.syntax_errors == [] and r.warnings == []
    assert r.fixed_query == "MATCH (p:Person) RETURN p"

    (diag,) = r.diagnostics
    assert isinstance(diag, ValidationDiagnostic)
    fields = {k: getattr(diag, k) for k in DIAG_KEYS}
    assert fields == {
        "code": "E201",
        "code_name": "UnknownNodeLabel",
        "severity": "error",
        "message": MISSPELT_MSG,
        "suggestion_original": ":Persn",
        "suggestion_replacement": ":Person",
        "suggestion_description": "Replace :Persn with :Person",
        "position_line": None,
        "position_col": None,
    }
    assert list(diag.to_dict().items()) == list(fields.items())
    assert r.to_dict()["diagnostics"] == [fields]

    assert r.to_json() == (
        '{"diagnostics":[{"code":"E201","code_name":"UnknownNodeLabel",'
        '"message":"Unknown node label: :Persn, did you mean :Person?","severity":"error",'
        '"suggestion_description":"Replace :Persn with :Person","suggestion_original":":Persn",'
        '"suggestion_replacement":":Person"}],'
        '"errors":["Unknown node label: :Persn, did you mean :Person?"],'
        '"fixed_query":"MATCH (p:Person) RETURN p","is_valid":false,'
        '"semantic_errors":["Unknown node label: :Persn, did you mean :Person?"],'
        '"syntax_errors":[],"warnings":[]}'
    )
    assert repr(r) == 'ValidationResult(is_valid=false, errors=["%s"])' % MISSPELT_MSG
    assert repr(diag) == (
        "ValidationDiagnostic(code='E201', severity='error', message='%s', suggestion=':Person')"
        % MISSPELT_MSG
    )


def test_warning_only_result_is_true_with_length_zero(v):
    r = v.validate(SCAN)
    assert r.is_valid is True and bool(r) is True and len(r) == 0
    assert r.warnings == [SCAN_MSG] and r.errors == []
    assert r.fixed_query is None
    (diag,) = r.diagnostics
    assert (diag.code, diag.code_name, diag.severity) == ("W201", "UnlabeledFullScan", "warning")
    assert diag.suggestion_original is None and diag.position_line is None
    assert repr(diag) == (
        "ValidationDiagnostic(code='W201', severity='warning', message='%s')" % SCAN_MSG
    )
    assert r.to_json() == (
        '{"diagnostics":[{"code":"W201","code_name":"UnlabeledFullScan","message":"%s",'
        '"severity":"warning"}],"errors":[],"fixed_query":null,"is_valid":true,'
        '"semantic_errors":[],"syntax_errors":[],"warnings":["%s"]}' % (SCAN_MSG, SCAN_MSG)
    )


def test_syntax_error_forms(v):
    r = v.validate(BROKEN)
    assert not r and len(r) == 1
    assert r.errors == r.syntax_errors and r.semantic_errors == [] and r.warnings == []
    (diag,) = r.diagnostics
    assert (diag.code, diag.code_name, diag.severity) == ("E101", "ParseError", "error")
    assert diag.message == r.errors[0]
    assert isinstance(diag.position_line, int) and isinstance(diag.position_col, int)
    assert diag.position_line >= 1 and diag.position_col >= 1
    assert diag.suggestion_original is None
    assert diag.suggestion_replacement is None and diag.suggestion_description is None
    assert r.fixed_query is None

    text = r.to_json()
    assert text == canonical_json(r.to_dict())
    member_order = list(json.loads(text)["diagnostics"][0])
    assert member_order == ["code", "code_name", "message", "position_col", "position_line", "severity"]
    # The syntax-error text spans several lines: the repr escapes the breaks.
    assert "\n" in r.errors[0]
    assert repr(r) == "ValidationResult(is_valid=false, errors=[%s])" % debug_quoted(r.errors[0])
    assert "\n" not in repr(r)
    assert repr(diag) == (
        "ValidationDiagnostic(code='E101', severity='error', message='%s')" % diag.message
    )


def test_empty_query_is_one_located_or_unlocated_parse_error(v):
    r = v.validate("")
    assert r.is_valid is False
    assert len(r.diagnostics) == 1 and r.diagnostics[0].code == "E101"
    assert r.errors == r.syntax_errors == [r.diagnostics[0].message]


@pytest.mark.parametrize(
    "label",
    [
        'Pe"rson',  # double quote
        "Pe\\rson",  # backslash
        "Pe\trs\u0001on\u007f",  # controls and DEL
        "P\u00e9rsonne",  # printable non-ASCII
        "Pe\u0301rs",  # combining mark
        "Rock'n'Roll",  # single quotes stay as they are
        "\u4eba\U0001f600",  # CJK and an emoji
    ],
)
def test_escapes_in_every_form(v, label):
    query = "MATCH (n:`%s`) RETURN n" % label
    r = v.validate(query)
    assert not r.is_valid
    msgs = [d.message for d in r.diagnostics]
    assert any(label in m for m in msgs), msgs
    assert r.to_json() == canonical_json(r.to_dict())
    assert json.loads(r.to_json())["errors"] == r.errors
    assert repr(r) == "ValidationResult(is_valid=false, errors=[%s])" % ", ".join(
        debug_quoted(e) for e in r.errors
    )
    for d in r.diagnostics:
        # The diagnostic repr inserts its texts as they are.
        assert repr(d).startswith(
            "ValidationDiagnostic(code='%s', severity='%s', message='%s'" % (d.code, d.severity, d.message)
        )


def test_json_escapes_exact(v):
    r = v.validate('MATCH (n:`a"b\\c\td\u0001e\u007f\u00e9`) RETURN n')
    (err,) = r.errors
    assert err == 'Unknown node label: :`a"b\\c\td\u0001e\u007f\u00e9`'
    assert ('"errors":["Unknown node label: :`a\\"b\\\\c\\td\\u0001e\u007f\u00e9`"]') in r.to_json()
    assert repr(r) == (
        'ValidationResult(is_valid=false, errors=["Unknown node label: :`a\\"b\\\\c\\td\\u{1}e\\u{7f}\u00e9`"])'
    )
    assert r.diagnostics[0].message == err
    assert repr(r.diagnostics[0]) == (
        "ValidationDiagnostic(code='E201', severity='error', message='%s')" % err
    )


def test_getters_build_new_objects(v):
    r = v.validate("MATCH (p:Persn)-[:ACTED_IN]->(m:Movi) RETURN p.nme")
    for name in ("errors", "syntax_errors", "semantic_errors", "warnings", "diagnostics"):
        first, second = getattr(r, name), getattr(r, name)
        assert first is not second
        if name != "diagnostics":
            assert first == second
        first.append("junk")
        assert "junk" not in getattr(r, name)
    a, b = r.diagnostics, r.diagnostics
    assert len(a) == len(b) >= 2
    for x, y in zip(a, b):
        assert x is not y
        assert x.to_dict() == y.to_dict()
    d1, d2 = r.to_dict(), r.to_dict()
    assert d1 == d2 and d1 is not d2 and d1["errors"] is not d2["errors"]
    d1["errors"].clear()
    d1["diagnostics"][0]["code"] = "X"
    assert r.to_dict() == d2


def test_diagnostic_outlives_its_result(v):
    r = v.validate(MISSPELT)
    diag = r.diagnostics[0]
    del r
    gc.collect()
    assert diag.message == MISSPELT_MSG
    assert diag.to_dict()["suggestion_replacement"] == ":Person"


def test_diagnostics_keep_the_order_found(v):
    r = v.validate("MATCH (a:Persn), (b) RETURN a.nme, c")
    codes = [d.code for d in r.diagnostics]
    assert [d.message for d in r.diagnostics if d.severity == "error"] == r.errors
    assert [d.message for d in r.diagnostics if d.severity == "warning"] == r.warnings
    assert len(codes) >= 3


def test_read_only_attributes(v):
    r = v.validate(VALID)
    with pytest.raises(AttributeError):
        r.is_valid = False
    diag = v.validate(MISSPELT).diagnostics[0]
    with pytest.raises(AttributeError):
        diag.code = "E999"
    with pytest.raises(AttributeError):
        diag.extra = 1


def test_no_constructors():
    for cls in (ValidationResult, ValidationDiagnostic):
        with pytest.raises(TypeError):
            cls()


def test_no_argument_methods_reject_arguments(v):
    r = v.validate(VALID)
    with pytest.raises(TypeError):
        r.to_dict(1)
    with pytest.raises(TypeError):
        r.to_json(indent=2)


@pytest.mark.parametrize(
    "owner, name, doc",
    [
        (ValidationResult, "is_valid", ""),
        (ValidationResult, "errors", "All errors (syntax + semantic) combined."),
        (ValidationResult, "syntax_errors", "Parse/syntax errors only."),
        (ValidationResult, "semantic_errors", "Schema-level semantic errors only."),
        (
            ValidationResult,
            "warnings",
            "Advisory warnings (not errors \u2014 query still runs, but may be slow or incorrect).",
        ),
        (ValidationResult, "fixed_query", "Auto-corrected query when all errors are fixable, or None."),
        (
            ValidationResult,
            "diagnostics",
            "Structured diagnostics with error codes, suggestions, and positions.",
        ),
        (ValidationResult, "to_dict", "Return the result as a plain Python dict."),
        (ValidationResult, "to_json", "Return the result as a compact JSON string."),
        (ValidationDiagnostic, "code", 'Short error code (e.g. "E201").'),
        (ValidationDiagnostic, "code_name", 'Human-readable code name (e.g. "UnknownNodeLabel").'),
        (ValidationDiagnostic, "severity", '"error" or "warning".'),
        (ValidationDiagnostic, "message", "Full human-readable message."),
        (ValidationDiagnostic, "suggestion_original", "Original text fragment to replace, or None."),
        (ValidationDiagnostic, "suggestion_replacement", "Suggested replacement text, or None."),
        (
            ValidationDiagnostic,
            "suggestion_description",
            "Human-readable description of the suggestion, or None.",
        ),
        (
            ValidationDiagnostic,
            "position_line",
            "1-based line number (parse errors only), or None.",
        ),
        (
            ValidationDiagnostic,
            "position_col",
            "1-based column number (parse errors only), or None.",
        ),
        (ValidationDiagnostic, "to_dict", None),
    ],
)
def test_docstrings(owner, name, doc):
    assert getattr(owner, name).__doc__ == doc


def test_method_signatures():
    assert ValidationResult.to_dict.__text_signature__ == "($self)"
    assert ValidationResult.to_json.__text_signature__ == "($self)"
    assert ValidationDiagnostic.to_dict.__text_signature__ == "($self)"
    assert ValidationResult.__doc__ is None and ValidationDiagnostic.__doc__ is None

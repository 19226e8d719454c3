"""What a result reads as is made from its findings when it is read: the
message lists, the dict and JSON forms, the repr, the truth value and the
length must all agree with the diagnostics, for every mix of errors and
warnings, however and whenever the result is read."""

import copy
import gc
import pickle
import sys
import threading

import pytest

from _tovrel import Schema, Tovrel

NODES = {"Person": ["name", "age"], "Movie": ["title", "released"]}
RELS = {"ACTED_IN": ("Person", "Movie", ["role"])}

# Each query with the codes of its findings, in the order found.
CASES = [
    ("MATCH (p:Person) RETURN p.name", []),
    ("MATCH (n) RETURN n", ["W201"]),
    ("MATCH (p:Persn) RETURN p", ["E201"]),
    # errors and warnings interleaved, an error first and last
    ("MATCH (n), (p:Persn) RETURN q, p.nme", ["E201", "W101", "W201", "E501"]),
    ("MATCH (n) RETURN n.x, size(1,2)", ["W201", "E603"]),
    # one error, fixable, among several warnings
    (
        "MATCH (a:Person)-[:ACTED_IN*]->(b:Movie), (c:Movi) RETURN foo(a), c.titel",
        ["E201", "W101", "W202", "W103"],
    ),
    ("RETURN 1 +", ["E101"]),
    ("", ["E101"]),
]

# The whole of one interleaved case, written out.
INTERLEAVED = "MATCH (n), (p:Persn) RETURN q, p.nme"
INTERLEAVED_ERRORS = [
    "Unknown node label: :Persn, did you mean :Person?",
    "Variable 'q' is not bound in this scope",
]


@pytest.fixture(scope="module")
def v():
    return Tovrel(Schema(NODES, RELS))


def views(r):
    """Everything Python can read of a result, as plain values."""
    return {
        "is_valid": r.is_valid,
        "bool": bool(r),
        "len": len(r),
        "errors": r.errors,
        "syntax_errors": r.syntax_errors,
        "semantic_errors": r.semantic_errors,
        "warnings": r.warnings,
        "fixed_query": r.fixed_query,
        "diagnostics": [(d.to_dict(), repr(d)) for d in r.diagnostics],
        "dict": r.to_dict(),
        "json": r.to_json(),
        "repr": repr(r),
    }


def expected_lists(diagnostics):
    """The four message lists as the diagnostics say they must be."""
    errors = [d["message"] for d in diagnostics if d["severity"] == "error"]
    parse_failed = any(d["code"] == "E101" for d in diagnostics)
    return {
        "errors": errors,
        "syntax_errors": errors if parse_failed else [],
        "semantic_errors": [] if parse_failed else errors,
        "warnings": [d["message"] for d in diagnostics if d["severity"] == "warning"],
    }


@pytest.mark.parametrize("query,codes", CASES)
def test_every_view_agrees_with_the_findings(v, query, codes):
    r = v.validate(query)
    seen = views(r)
    diagnostics = seen["dict"]["diagnostics"]
    assert [d["code"] for d in diagnostics] == codes
    lists = expected_lists(diagnostics)
    for name, want in lists.items():
        assert seen[name] == want, name
        assert seen["dict"][name] == want, name
    assert seen["is_valid"] is (not lists["errors"])
    assert seen["bool"] is seen["is_valid"]
    assert seen["len"] == len(lists["errors"])
    assert seen["dict"]["is_valid"] is seen["is_valid"]
    assert seen["dict"]["fixed_query"] == seen["fixed_query"]
    if not lists["errors"]:
        assert seen["fixed_query"] is None
    assert [d for d, _ in seen["diagnostics"]] == diagnostics


def test_interleaved_findings_written_out(v):
    r = v.validate(INTERLEAVED)
    assert r.errors == r.semantic_errors == INTERLEAVED_ERRORS
    assert r.syntax_errors == []
    assert [w[:40] for w in r.warnings] == [
        "MATCH pattern contains disconnected part",
        "MATCH contains an unlabeled node with no",
    ]
    assert repr(r) == 'ValidationResult(is_valid=false, errors=["%s", "%s"])' % tuple(
        INTERLEAVED_ERRORS
    )
    assert r.to_json().startswith('{"diagnostics":[{"code":"E201",')
    assert (
        ',"errors":["%s","%s"],"fixed_query":null,"is_valid":false,"semantic_errors":["%s","%s"],'
        '"syntax_errors":[],"warnings":["' % (tuple(INTERLEAVED_ERRORS) * 2)
    ) in r.to_json()


def test_reading_twice_gives_equal_new_objects(v):
    for query, _ in CASES:
        r = v.validate(query)
        first, second = views(r), views(r)
        assert first == second, query
        for name in ("errors", "syntax_errors", "semantic_errors", "warnings", "diagnostics"):
            assert getattr(r, name) is not getattr(r, name), name


def test_batch_results_read_as_single_ones(v):
    # Many copies, so the workers hand results over both to objects that
    # already exist and to ones made after they finished.
    queries = [q for q, _ in CASES] * 500
    batch = v.validate_batch(queries)
    single = {q: views(v.validate(q)) for q, _ in CASES}
    assert len(batch) == len(queries)
    for q, r in zip(queries, batch):
        assert views(r) == single[q], q
    assert len({id(r) for r in batch}) == len(batch)


def test_results_outlive_their_validator_and_its_batch():
    validator = Tovrel(Schema(NODES, RELS))
    queries = [q for q, _ in CASES]
    want = [views(validator.validate(q)) for q in queries]
    single = [validator.validate(q) for q in queries]
    batch = validator.validate_batch(queries)
    diags = [r.diagnostics for r in batch]
    del validator
    gc.collect()
    assert [views(r) for r in single] == want
    assert [views(r) for r in batch] == want
    # A diagnostic lives on after the result it was read from.
    del batch
    gc.collect()
    assert [[(d.to_dict(), repr(d)) for d in ds] for ds in diags] == [w["diagnostics"] for w in want]


def test_batch_results_kept_apart_from_their_batch(v):
    # The results of a batch share the memory their findings are packed
    # into: those kept must read the same after the others are gone, kept
    # in the calling thread or handed to other threads that drop them.
    queries = [q for q, _ in CASES] * 300
    want = {q: views(v.validate(q)) for q, _ in CASES}
    batch = v.validate_batch(queries)
    kept = batch[::7]
    handed = batch[3::11]
    del batch
    gc.collect()
    dropped = []

    def drop():
        while True:
            try:
                r = handed.pop()
            except IndexError:
                return
            dropped.append(views(r))
            del r

    threads = [threading.Thread(target=drop) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(map(repr, dropped)) == sorted(repr(want[q]) for q in queries[3::11])
    assert [views(r) for r in kept] == [want[q] for q in queries[::7]]


def test_one_result_read_from_many_threads(v):
    results = [v.validate(q) for q, _ in CASES]
    want = [views(r) for r in results]
    failures = []
    start = threading.Barrier(4)

    def reader():
        start.wait()
        for _ in range(200):
            if [views(r) for r in results] != want:
                failures.append(1)
                return

    threads = [threading.Thread(target=reader) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures


def test_copying_and_pickling_refused_as_before(v):
    r = v.validate(INTERLEAVED)
    with pytest.raises(TypeError):
        pickle.dumps(r)
    with pytest.raises(TypeError):
        copy.copy(r)


def test_a_result_without_findings_is_one_small_object(v):
    # Nothing but the object itself: no record of findings stands behind it.
    limit = 64
    (valid,) = v.validate_batch(["MATCH (p:Person) RETURN p.name"])
    assert sys.getsizeof(v.validate("MATCH (p:Person) RETURN p.name")) <= limit
    assert sys.getsizeof(valid) <= limit

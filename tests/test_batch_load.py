"""validate_batch under load: very large batches, empty texts, megabyte
queries, deep nesting, memory that stays flat, and exhausted memory."""

import os
import subprocess
import sys
import textwrap

import pytest

from _tovrel import Schema, Tovrel

NODES = {"Person": ["name", "age"], "Movie": ["title", "released"]}
RELS = {"ACTED_IN": ("Person", "Movie", ["role"])}

SHORT = [
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) RETURN p.name, m.title",
    "MATCH (p:Persn) RETURN p",
    "MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN m",
    "MATCH (p:Person RETURN p",
    "MATCH (n) RETURN n",
    "",
    "RETURN q",
]


@pytest.fixture(scope="module")
def v():
    return Tovrel(Schema(NODES, RELS))


def rss_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_hundred_thousand_queries_in_order(v):
    base = [v.validate(q) for q in SHORT]
    # Tag each query with its index so that a misplaced result shows: the
    # corrected query carries the tag.
    queries = []
    for i in range(100_000):
        q = SHORT[i % len(SHORT)]
        queries.append("%s // %d" % (q, i) if q else "")
    results = v.validate_batch(queries)
    assert len(results) == len(queries)
    for i, r in enumerate(results):
        want = base[i % len(SHORT)]
        assert r.is_valid == want.is_valid, i
        assert r.warnings == want.warnings, i
        assert [d.code for d in r.diagnostics] == [d.code for d in want.diagnostics], i
        if want.fixed_query is not None:
            assert r.fixed_query == "%s // %d" % (want.fixed_query, i)
        if not want.syntax_errors:
            assert r.errors == want.errors, i
        if i % 997 == 0:
            assert r.to_json() == v.validate(queries[i]).to_json(), i


def test_batch_of_empty_strings(v):
    want = v.validate("").to_json()
    results = v.validate_batch([""] * 20_000)
    assert len(results) == 20_000
    assert all(r.to_json() == want for r in results)


MB = 1 << 20


def megabyte_queries():
    n_or = MB // len(" OR p.age = 12345")
    n_items = MB // len("12345, ")
    n_parts = MB // len("(p12345:Person)-[:ACTED_IN]->(m12345:Movie), ")
    return {
        "string literal": "RETURN '" + "x" * MB + "'",
        "comment": "// " + "c" * MB + "\nMATCH (p:Person) RETURN p.name",
        "block comment": "/*" + "b" * MB + "*/ MATCH (p:Person) RETURN p.name",
        "long OR chain": "MATCH (p:Person) WHERE p.age = 0"
        + "".join(" OR p.age = %d" % i for i in range(n_or))
        + " RETURN p",
        "long addition": "RETURN 1" + "+1" * (MB // 2),
        "long list": "RETURN [" + ", ".join(str(i) for i in range(n_items)) + "]",
        "many pattern parts": "MATCH "
        + ", ".join("(p%d:Person)-[:ACTED_IN]->(m%d:Movie)" % (i, i) for i in range(n_parts))
        + " RETURN 1",
        "misspelt names": "MATCH (p:Persn) WHERE " + " AND ".join(["p.nme = 1"] * (MB // 14)) + " RETURN p",
        "garbage": "MATCH (" + "@" * MB,
        "long name": "MATCH (p:`" + "N" * MB + "`) RETURN p",
        "many clauses": " ".join("MATCH (p%d:Person)" % i for i in range(MB // 20)) + " RETURN 1",
    }


def test_megabyte_queries(v):
    shapes = megabyte_queries()
    names = list(shapes)
    queries = [shapes[n] for n in names]
    assert all(len(q) >= MB // 2 for q in queries)
    results = v.validate_batch(queries + queries[::-1])
    assert len(results) == 2 * len(queries)
    for i, name in enumerate(names):
        single = v.validate(shapes[name]).to_json()
        assert results[i].to_json() == single, name
        assert results[-1 - i].to_json() == single, name


@pytest.mark.parametrize(
    "opener, closer, inner",
    [
        ("(", ")", "1"),
        ("[", "]", "1"),
        ("{a: ", "}", "1"),
        ("-", "", "1"),
        ("NOT ", "", "true"),
        ("size(", ")", "'x'"),
        ("CASE WHEN true THEN ", " END", "1"),
        ("[x IN ", " | x]", "[1]"),
        ("EXISTS { MATCH (n:Person) WHERE ", " }", "true"),
    ],
)
def test_deep_nesting(v, opener, closer, inner):
    # Depths around any sensible bound and far beyond it: each gives a
    # result, never a crash, on the workers' smaller stacks as on this thread.
    depths = [10, 100, 200, 256, 500, 1000, 5000, 100_000]
    queries = ["RETURN " + opener * d + inner + closer * d for d in depths]
    results = v.validate_batch(queries)
    for d, q, r in zip(depths, queries, results):
        assert r.to_json() == v.validate(q).to_json(), d
        if not r.is_valid:
            assert r.diagnostics[0].code in ("E101",) or r.semantic_errors, d


NESTING_SHAPES = [
    # (opener, closer, innermost, prefix)
    ("(", ")", "1", "RETURN "),
    ("[", "]", "1", "RETURN "),
    ("{a: ", "}", "1", "RETURN "),
    ("NOT ", "", "true", "RETURN "),
    ("- ", "", "1", "RETURN "),
    ("size(", ")", "'x'", "RETURN "),
    ("[x IN ", " | x]", "[1]", "RETURN "),
    ("CASE WHEN true THEN ", " END", "1", "RETURN "),
    ("COUNT { MATCH (n:Person) WHERE n.age > ", " RETURN n }", "1", "RETURN "),
    ("CALL { ", " }", "RETURN 1", ""),
]
FAR = 1 << 17


def nested(shape, depth):
    opener, closer, inner, prefix = shape
    return prefix + opener * depth + inner + closer * depth


LIMITS = ("nested too deeply", "too complex")


def at_limit(result):
    return any(word in e for e in result.errors for word in LIMITS)


def too_deep(v, query):
    return at_limit(v.validate(query))


@pytest.mark.parametrize("shape", NESTING_SHAPES, ids=[s[0].strip() for s in NESTING_SHAPES])
def test_at_the_nesting_bound(v, shape):
    # Find the deepest nesting the parser accepts, then validate around it on
    # the workers, whose stacks are smaller than this thread's. A form that
    # meets no bound is validated far out instead.
    lo, hi = 1, 1
    while hi < FAR and not too_deep(v, nested(shape, hi)):
        lo, hi = hi, hi * 2
    if not too_deep(v, nested(shape, hi)):
        depths = [FAR // 4, FAR]
    else:
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if too_deep(v, nested(shape, mid)):
                hi = mid
            else:
                lo = mid
        depths = [lo - 1, lo, hi, hi + 1]
    queries = [nested(shape, d) for d in depths]
    want = [v.validate(q).to_json() for q in queries]
    results = v.validate_batch(queries * 8)
    assert [r.to_json() for r in results] == want * 8
    if len(depths) == 4:
        assert not at_limit(results[1]) and at_limit(results[2])


@pytest.mark.resident_memory
def test_memory_stays_flat_over_repeated_batches(v):
    queries = [SHORT[i % len(SHORT)] for i in range(5000)] + ["RETURN '" + "y" * 50_000 + "'"] * 8
    for _ in range(3):  # warm up allocator pools and the worker pool
        v.validate_batch(queries)
    start = rss_bytes()
    for _ in range(25):
        results = v.validate_batch(queries)
        _ = [r.to_dict() for r in results[:500]]
        del results
    growth = rss_bytes() - start
    assert growth < 16 << 20, "RSS grew by %d bytes over 25 batches" % growth


@pytest.mark.address_space_limit
def test_exhausted_memory_on_workers_is_memory_error():
    # In a child interpreter with a low address-space limit, validating
    # megabyte queries runs out of memory on the workers: the batch must raise
    # MemoryError (or succeed), and the process must live on.
    code = textwrap.dedent(
        """
        import os, resource, sys
        import _tovrel
        v = _tovrel.Tovrel(_tovrel.Schema({"Person": ["age"]}, {}))
        v.validate_batch(["RETURN 1"] * 64)  # pool up before the limit
        q = "MATCH (p:Person) WHERE p.age IN [" + ", ".join(map(str, range(150000))) + "] RETURN p"
        batch = [q] * 16
        page = os.sysconf("SC_PAGE_SIZE")
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        outcomes = set()
        for headroom_mb in (8, 16, 32, 64, 128):
            with open("/proc/self/statm") as f:
                used = int(f.read().split()[0]) * page
            resource.setrlimit(resource.RLIMIT_AS, (used + (headroom_mb << 20), hard))
            try:
                res = v.validate_batch(batch)
                outcomes.add("ok")
                del res
            except MemoryError:
                outcomes.add("MemoryError")
            finally:
                resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
        # Afterwards everything works again.
        assert all(r.is_valid for r in v.validate_batch([q] * 4))
        print(" ".join(sorted(outcomes)))
        """
    )
    env = dict(os.environ, TOVREL_NUM_THREADS="4")
    proc = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, proc.stderr
    assert "MemoryError" in proc.stdout.split(), proc.stdout

"""validate_batch: argument forms, order, equality with one-by-one validation,
several Python threads at once, and the interpreter lock."""

import gc
import json
import random
import sys
import threading

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _tovrel import Schema, Tovrel, ValidationResult

NODES = {
    "Person": ["name", "born", "age"],
    "Movie": ["title", "released", "tagline"],
    "Genre": ["name"],
    "User": ["id", "name", "email"],
}
RELS = {
    "ACTED_IN": ("Person", "Movie", ["roles"]),
    "DIRECTED": ("Person", "Movie", []),
    "IN_GENRE": ("Movie", "Genre", []),
    "RATED": ("User", "Movie", ["rating", "at"]),
    "FOLLOWS": ("User", "User", ["since"]),
}

TEMPLATES = [
    # valid
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE p.born > {n} RETURN p.name, m.title LIMIT {k}",
    "MATCH (u:User)-[r:RATED]->(m:Movie) RETURN m.title, avg(r.rating) AS score ORDER BY score DESC",
    "MATCH (m:Movie)-[:IN_GENRE]->(g:Genre {{name: 'Drama'}}) RETURN count(m)",
    "MATCH (a:User)-[:FOLLOWS*1..{k}]->(b:User) WHERE a.id = {n} RETURN DISTINCT b.name",
    "OPTIONAL MATCH (p:Person) WITH p, p.age AS age WHERE age > {n} RETURN p.name, age",
    "UNWIND range(1, {k}) AS i MATCH (m:Movie {{released: i}}) RETURN m.title",
    "CREATE (p:Person {{name: 'P{n}', born: {n}}}) RETURN p",
    "MERGE (g:Genre {{name: 'G{n}'}}) RETURN g.name",
    "MATCH (p:Person) RETURN p.name UNION MATCH (u:User) RETURN u.name",
    "CALL db.labels() YIELD label RETURN label",
    "MATCH (p:Person) WHERE p.name STARTS WITH 'A{n}' SET p.age = {k} RETURN p",
    "// comment {n}\nMATCH (p:Person) /* block */ RETURN p.name",
    # misspelt names
    "MATCH (p:Persn) RETURN p.name",
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movei) RETURN m.titel",
    "MATCH (p:Person) WHERE p.nme = 'x{n}' RETURN p.brn",
    "MATCH (u:User)-[:RATD]->(m:Movie) RETURN u",
    "MATCH (p:person) RETURN p",
    # wrong directions and endpoints
    "MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p, m",
    "MATCH (g:Genre)-[:IN_GENRE]->(m:Movie) RETURN g",
    "MATCH (u:User)-[:RATED]->(p:Person) RETURN u",
    # other semantic findings
    "MATCH (p:Person) RETURN q.name",
    "MATCH (p:Person) RETURN p.name AS x, p.born AS x",
    "MATCH (p:Person) RETURN p LIMIT '{k}'",
    "MATCH (p:Person), (m:Movie) RETURN p, m",
    "MATCH (n) RETURN n",
    "MATCH (a:User)-[:FOLLOWS*]->(b:User) RETURN b",
    "MATCH (p:Person) RETURN sum('x'), size(p.name, {k})",
    "MATCH (p:Person) RETURN myfunc(p.name), count(DISTINCT toUpper(p.name))",
    # syntax errors
    "MATCH (p:Person RETURN p",
    "MATCH (p:Person) RETURN",
    "RETURN 1 +",
    "MATCH (p:Person) WHERE RETURN p",
    "MATHC (n) RETURN n",
    "MATCH (p:Person)\nWHERE p.name = 'unterminated\nRETURN p",
    "",
    "   \n\t ",
    "\u00e9\u4eba\U0001f600",
]


def mixed_corpus(n, seed=7):
    rng = random.Random(seed)
    return [rng.choice(TEMPLATES).format(n=rng.randrange(1000), k=rng.randrange(1, 20)) for _ in range(n)]


@pytest.fixture(scope="module")
def v():
    return Tovrel(Schema(NODES, RELS))


def snapshot(r):
    return (r.to_json(), repr(r), r.to_dict(), bool(r), len(r))


def test_empty_batch(v):
    assert v.validate_batch([]) == []
    assert v.validate_batch(()) == []


def test_order_and_content_match_single_validation(v):
    queries = ["MATCH (p:Person) RETURN p.name", "MATCH (p:Persn) RETURN p"]
    out = v.validate_batch(queries)
    assert type(out) is list and len(out) == 2
    assert all(isinstance(r, ValidationResult) for r in out)
    assert out[0].is_valid and not out[1].is_valid
    assert [snapshot(r) for r in out] == [snapshot(v.validate(q)) for q in queries]


def test_same_query_twice_gives_two_objects(v):
    a, b = v.validate_batch(["MATCH (p:Persn) RETURN p"] * 2)
    assert a is not b
    assert snapshot(a) == snapshot(b)


def test_mixed_corpus_equals_one_by_one(v):
    corpus = mixed_corpus(3000)
    expected = [snapshot(v.validate(q)) for q in corpus]
    # Small batches may take a different road than large ones.
    for size in (1, 2, 3, 17, 100, 3000):
        got = []
        for start in range(0, len(corpus), size):
            got.extend(snapshot(r) for r in v.validate_batch(corpus[start : start + size]))
        assert got == expected, size
    kinds = {e[2]["is_valid"] for e in expected}
    assert kinds == {True, False}


def test_accepted_sequence_forms(v):
    class Seq:
        """A sequence that is neither a list nor a tuple."""

        def __init__(self, items):
            self.items = items

        def __len__(self):
            return len(self.items)

        def __getitem__(self, i):
            return self.items[i]

    class S(str):
        pass

    q = ["MATCH (p:Persn) RETURN p", "MATCH (m:Movie) RETURN m"]
    want = [snapshot(r) for r in v.validate_batch(q)]
    for form in (tuple(q), Seq(q), [S(x) for x in q]):
        assert [snapshot(r) for r in v.validate_batch(form)] == want
    assert [snapshot(r) for r in v.validate_batch(queries=q)] == want


@pytest.mark.parametrize(
    "arg, text",
    [
        (5, "argument 'queries': 'int' object cannot be cast as 'Sequence'"),
        ({"a": 1}, "argument 'queries': 'dict' object cannot be cast as 'Sequence'"),
        ({"MATCH (n) RETURN n"}, "argument 'queries': 'set' object cannot be cast as 'Sequence'"),
        ((q for q in ["RETURN 1"]), "argument 'queries': 'generator' object cannot be cast as 'Sequence'"),
        (None, "argument 'queries': 'NoneType' object cannot be cast as 'Sequence'"),
        (["RETURN 1", 2], "argument 'queries': 'int' object cannot be cast as 'str'"),
        (["RETURN 1", b"RETURN 1"], "argument 'queries': 'bytes' object cannot be cast as 'str'"),
    ],
)
def test_rejected_arguments(v, arg, text):
    with pytest.raises(TypeError) as info:
        v.validate_batch(arg)
    assert type(info.value) is TypeError
    assert str(info.value) == text


def test_large_batch_that_fails_leaves_the_pool_working(v):
    # A large list wakes the workers before its items are read; when an item
    # then fails, no job follows, and later batches must still run in full.
    corpus = mixed_corpus(3000)
    expected = [snapshot(v.validate(q)) for q in corpus]
    v.validate_batch(corpus[:10])  # the pool exists from here on
    for bad in (corpus[:2999] + [7], tuple(corpus[:1500]) + (b"RETURN 1",)):
        with pytest.raises(TypeError):
            v.validate_batch(bad)
        assert [snapshot(r) for r in v.validate_batch(corpus)] == expected


def test_single_str_is_rejected(v):
    with pytest.raises(TypeError) as info:
        v.validate_batch("MATCH (n) RETURN n")
    msg = str(info.value)
    assert msg.startswith("argument 'queries': ") and "str" in msg


def test_lone_surrogate_item(v):
    with pytest.raises(UnicodeEncodeError):
        v.validate_batch(["RETURN 1", "RETURN '\ud800'"])


def test_sequence_whose_items_fail(v):
    class Broken:
        def __len__(self):
            return 3

        def __getitem__(self, i):
            if i == 1:
                raise KeyError("boom")
            if i >= 3:
                raise IndexError
            return "RETURN 1"

    with pytest.raises(KeyError):
        v.validate_batch(Broken())


def test_sequence_that_lies_about_its_length(v):
    class Liar:
        def __init__(self, items, claimed):
            self.items, self.claimed = items, claimed

        def __len__(self):
            return self.claimed

        def __getitem__(self, i):
            return self.items[i]

    items = ["MATCH (p:Person) RETURN p", "MATCH (p:Persn) RETURN p", "RETURN"]
    want = [snapshot(v.validate(q)) for q in items]
    for claimed in (0, 1, 10**6, 2**62):
        assert [snapshot(r) for r in v.validate_batch(Liar(items, claimed))] == want


def test_sequence_with_failing_len(v):
    class NoLen:
        def __len__(self):
            raise ValueError("no length")

        def __getitem__(self, i):
            if i >= 2:
                raise IndexError
            return "MATCH (p:Person) RETURN p"

    out = v.validate_batch(NoLen())
    assert len(out) == 2 and all(r.is_valid for r in out)


def test_many_python_threads_share_one_validator(v):
    corpus = mixed_corpus(1500, seed=11)
    expected = [snapshot(v.validate(q)) for q in corpus]
    failures = []
    barrier = threading.Barrier(8)

    def run(tid):
        rng = random.Random(tid)
        order = list(range(len(corpus)))
        rng.shuffle(order)
        barrier.wait()
        for round_ in range(3):
            got = v.validate_batch([corpus[i] for i in order])
            for pos, r in enumerate(got):
                if snapshot(r) != expected[order[pos]]:
                    failures.append((tid, round_, pos))
                    return
            # one-by-one calls interleave with other threads' batches
            i = order[round_]
            if snapshot(v.validate(corpus[i])) != expected[i]:
                failures.append((tid, round_, "single"))

    threads = [threading.Thread(target=run, args=(t,)) for t in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def batch_beside(v, queries, other):
    """Runs v.validate_batch(queries) while another thread runs other(), and
    checks that other() ended before the batch did. With a switch interval
    far longer than the test, that thread can only run while the batch has
    given up the interpreter lock."""
    events = []
    go = threading.Event()

    def body():
        go.wait()
        other()
        events.append("other")

    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        t = threading.Thread(target=body)
        t.start()
        go.set()
        results = v.validate_batch(queries)
        events.append("batch done")
        t.join()
    finally:
        sys.setswitchinterval(old)
    assert events == ["other", "batch done"]
    return results


def test_other_threads_run_while_a_batch_runs(v):
    corpus = mixed_corpus(40000, seed=3)
    assert len(batch_beside(v, corpus, lambda: None)) == len(corpus)


def test_list_emptied_by_another_thread_while_the_batch_runs(v):
    # The list holds the only reference to each text. Another thread empties
    # it, and fills the memory again, while the batch has the lock released:
    # the batch must still validate the texts it was given.
    corpus = mixed_corpus(40000, seed=5)
    batch = [q + " " for q in corpus]
    junk = []

    def other():
        batch.clear()
        junk.append(["#" * (len(q) + 1) for q in corpus])

    results = batch_beside(v, batch, other)
    assert batch == [] and junk
    assert len(results) == len(corpus)
    for i in range(0, len(corpus), 97):
        assert snapshot(results[i]) == snapshot(v.validate(corpus[i] + " ")), corpus[i]


def test_result_list_is_out_of_sight_while_the_batch_runs(v):
    # Another thread that walks every object the collector knows, while the
    # batch has the lock released, must not meet the list being filled.
    corpus = mixed_corpus(40000, seed=9)
    met = []

    def other():
        met.append(sum(1 for o in gc.get_objects() if type(o) is list and len(o) == len(corpus) and o is not corpus))

    results = batch_beside(v, corpus, other)
    assert met == [0]
    assert gc.is_tracked(results) and len(results) == len(corpus)


FRAGMENTS = [
    "MATCH ", "OPTIONAL MATCH ", " RETURN ", " WHERE ", " WITH ", " LIMIT ", " UNWIND ", " AS ",
    "(", ")", "[", "]", "{", "}", "-", "->", "<-", ":", ",", ".", "*", "..", "=", "|",
    "p", "m", ":Person", ":Persn", ":Movie", "-[:ACTED_IN]->", "-[:ACTD_IN]->", "p.name",
    "p.nme", "count(", "DISTINCT ", "'x'", "`", '"', "\\", "\n", "\t", "\x00", "//", "/*",
    "1", "2.5", "true", "null", "$param",
]
QUERY = st.lists(st.one_of(st.sampled_from(FRAGMENTS), st.text(max_size=3)), max_size=24).map("".join)


def canonical_json(d):
    d = dict(d)
    d["diagnostics"] = [{k: x for k, x in diag.items() if x is not None} for diag in d["diagnostics"]]
    return json.dumps(d, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


@settings(max_examples=150, deadline=None)
@given(st.lists(QUERY, max_size=40))
def test_random_batches_agree_with_single_validation(v, queries):
    results = v.validate_batch(queries)
    assert len(results) == len(queries)
    for q, r in zip(queries, results):
        single = v.validate(q)
        assert snapshot(r) == snapshot(single)
        d = r.to_dict()
        assert r.to_json() == canonical_json(d)
        assert d["errors"] == d["syntax_errors"] + d["semantic_errors"]
        assert bool(r) == (len(r) == 0) == d["is_valid"]

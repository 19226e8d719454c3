"""CypherGenerator from Python: pinned outputs, seeding, batches, errors, threads."""

import threading

import pytest

import _tovrel
from _tovrel import CypherGenerator, Schema

KINDS = [
    "match_return", "match_where_return", "create", "merge", "aggregation",
    "match_relationship", "create_relationship", "match_set", "match_delete",
    "with_chain", "distinct_return", "order_by", "unwind",
]


def social():
    return Schema(
        {"User": ["email", "name", "score"], "Post": ["body", "created"], "Tag": ["label"]},
        {
            "POSTED": ("User", "Post", ["at"]),
            "TAGGED": ("Post", "Tag", []),
            "FOLLOWS": ("User", "User", ["since"]),
        },
    )


# Two queries per kind from a fresh generator with seed 1, worked out by
# following each kind's draws by hand.
PINNED_SEED_1 = {
    "match_return": ["MATCH (n:User) RETURN n", "MATCH (n:Post) RETURN n"],
    "match_where_return": [
        "MATCH (n:User) WHERE n.score = $value RETURN n.score LIMIT 30",
        "MATCH (n:User) WHERE n.name = $name RETURN n.name",
    ],
    "create": [
        'CREATE (n:User {score: false, name: true, email: "hello"}) RETURN n',
        'CREATE (n:Tag {label: "Alice"}) RETURN n',
    ],
    "merge": [
        'MERGE (n:User {score: false, name: true, email: "hello"}) RETURN n',
        'MERGE (n:Tag {label: "Alice"}) RETURN n',
    ],
    "aggregation": [
        "MATCH (n:User) RETURN count(n.score) AS result",
        "MATCH (n:Post) RETURN count(n.created) AS result",
    ],
    "match_relationship": [
        "MATCH (a:Post)-[r:TAGGED]->(b:Tag) RETURN a, r, b",
        "MATCH (a:User)-[r:FOLLOWS]->(b:User) RETURN a, r, b",
    ],
    "create_relationship": [
        "MATCH (a:Post),(b:Tag) CREATE (a)-[r:TAGGED]->(b) RETURN r",
        "MATCH (a:Post),(b:Tag) CREATE (a)-[r:TAGGED]->(b) RETURN r",
    ],
    "match_set": [
        "MATCH (n:User) SET n.score = $value RETURN n",
        'MATCH (n:Post) SET n.created = "Carol" RETURN n',
    ],
    "match_delete": ["MATCH (n:User) DETACH DELETE n", "MATCH (n:User) DETACH DELETE n"],
    "with_chain": [
        "MATCH (n:User) WITH n.score AS val RETURN count(*)",
        "MATCH (n:Post) WITH n.created AS val RETURN count(*)",
    ],
    "distinct_return": [
        "MATCH (n:User) RETURN DISTINCT n.score LIMIT 38",
        "MATCH (n:Post) RETURN DISTINCT n.created",
    ],
    "order_by": [
        "MATCH (n:User) RETURN n ORDER BY n.score",
        "MATCH (n:Post) RETURN n ORDER BY n.created DESC",
    ],
    "unwind": [
        "MATCH (n:User) UNWIND n.score AS item RETURN item",
        "MATCH (n:Tag) UNWIND n.label AS item RETURN item",
    ],
}


@pytest.mark.parametrize("kind", KINDS)
def test_pinned_outputs_per_kind(kind):
    gen = CypherGenerator(social(), 1)
    assert [gen.generate(kind) for _ in range(2)] == PINNED_SEED_1[kind]


# One generator through every kind in order, pinned.
PINNED_SEQUENCES = [
    (
        "labels without relationships or properties",
        Schema({"A": [], "B": []}, {}),
        5,
        [
            "MATCH (n:A) RETURN n", "MATCH (n:A) RETURN n LIMIT 27", "CREATE (n:B) RETURN n",
            "MERGE (n:A) RETURN n", "MATCH (n:A) RETURN count(n) AS result",
            "MATCH (n:B) RETURN n", "CREATE (n:B) RETURN n", "MATCH (n:B) RETURN n",
            "MATCH (n:B) DETACH DELETE n", "MATCH (n:B) WITH n AS val RETURN count(*)",
            "MATCH (n:A) RETURN DISTINCT n", "MATCH (n:B) RETURN n ORDER BY n",
            'UNWIND [24, true, "Neo4j"] AS item RETURN item',
        ],
    ),
    (
        "a relationship without properties or declared labels",
        Schema({}, {"R": ("X", "Y", [])}),
        5,
        [
            "MATCH (n:Node) RETURN n LIMIT 31", "MATCH (n:Node) RETURN n LIMIT 3",
            "CREATE (n:Node) RETURN n", "MERGE (n:Node) RETURN n",
            "MATCH (n:Node) RETURN count(n) AS result",
            "MATCH (a:X)-[r:R]->(b:Y) RETURN a, r, b",
            "MATCH (a:X),(b:Y) CREATE (a)-[r:R]->(b) RETURN r", "MATCH (n:Node) RETURN n",
            "MATCH (n:Node) DETACH DELETE n", "MATCH (n:Node) WITH n AS val RETURN count(*)",
            "MATCH (n:Node) RETURN DISTINCT n LIMIT 45", "MATCH (n:Node) RETURN n ORDER BY n",
            'UNWIND [$id, false, false, "Carol"] AS item RETURN item',
        ],
    ),
]


@pytest.mark.parametrize("schema,seed,expected", [c[1:] for c in PINNED_SEQUENCES],
                         ids=[c[0] for c in PINNED_SEQUENCES])
def test_pinned_sequences_on_sparse_schemas(schema, seed, expected):
    gen = CypherGenerator(schema, seed)
    assert [gen.generate(k) for k in KINDS] == expected


def test_supported_types():
    assert CypherGenerator.supported_types() == KINDS
    gen = CypherGenerator(social(), 0)
    first = gen.supported_types()
    assert first == KINDS
    first.append("x")
    assert CypherGenerator.supported_types() == KINDS
    assert CypherGenerator.supported_types() is not CypherGenerator.supported_types()
    with pytest.raises(TypeError):
        CypherGenerator.supported_types(1)


def test_same_seed_same_sequence():
    by_pos = CypherGenerator(social(), 7)
    by_kw = CypherGenerator(schema=social(), seed=7)
    other = CypherGenerator(social(), 7)
    for i in range(60):
        kind = KINDS[i % len(KINDS)]
        q = by_pos.generate(kind)
        assert by_kw.generate(query_type=kind) == q
        assert other.generate(kind) == q


def test_schema_is_copied():
    nodes = {"Person": ["name"]}
    schema = Schema(nodes, {})
    gen = CypherGenerator(schema, 3)
    nodes["Other"] = ["x"]
    del schema
    assert {gen.generate("match_delete") for _ in range(20)} == {"MATCH (n:Person) DETACH DELETE n"}


def test_batch_equals_single_calls():
    batch = CypherGenerator(social(), 7).generate_batch("create", 3)
    single = CypherGenerator(social(), 7)
    assert batch == [single.generate("create") for _ in range(3)]
    assert batch == [
        "CREATE (n:Post {created: 97}) RETURN n",
        "CREATE (n:Tag {label: $name}) RETURN n",
        'CREATE (n:Post {created: "Carol"}) RETURN n',
    ]
    # A batch continues the sequence of the calls before it.
    a, b = CypherGenerator(social(), 9), CypherGenerator(social(), 9)
    a.generate("unwind")
    b.generate("unwind")
    assert a.generate_batch(query_type="order_by", n=5) == [b.generate("order_by") for _ in range(5)]


def test_unknown_kind():
    gen = CypherGenerator(social(), 7)
    fresh = CypherGenerator(social(), 7)
    for bad in ["nope", "MATCH_RETURN", " match_return", "match_return\n", ""]:
        with pytest.raises(ValueError) as e:
            gen.generate(bad)
        assert e.value.args == ("Generator error: Unknown query type: " + bad,)
    # Failed calls drew nothing.
    assert gen.generate("match_return") == fresh.generate("match_return")


def test_batch_errors_and_counts():
    gen = CypherGenerator(social(), 7)
    fresh = CypherGenerator(social(), 7)
    assert gen.generate_batch("nope", 0) == []
    assert gen.generate_batch("create", 0) == []
    with pytest.raises(ValueError, match=r"^Generator error: Unknown query type: nope$"):
        gen.generate_batch("nope", 2)
    # A count far beyond memory is not reserved up front: the unknown kind
    # still fails at the first call.
    with pytest.raises(ValueError):
        gen.generate_batch("nope", 2**63)
    with pytest.raises(ValueError):
        gen.generate_batch("nope", 2**64 - 1)
    assert gen.generate("match_return") == fresh.generate("match_return")
    with pytest.raises(OverflowError):
        gen.generate_batch("create", -1)
    with pytest.raises(OverflowError):
        gen.generate_batch("create", 2**64)
    assert len(gen.generate_batch("match_return", True)) == 1


def test_large_batch():
    gen = CypherGenerator(social(), 11)
    other = CypherGenerator(social(), 11)
    big = gen.generate_batch("merge", 5000)
    assert len(big) == 5000
    assert big[-1] == other.generate_batch("merge", 5000)[-1]
    assert all(isinstance(q, str) and q.startswith("MERGE (n:") for q in big)


class Index:
    def __init__(self, value, hook=None):
        self.value, self.hook = value, hook

    def __index__(self):
        if self.hook:
            self.hook()
        return self.value


def test_seed_conversion():
    assert CypherGenerator(social(), True).generate("create") == CypherGenerator(social(), 1).generate("create")
    assert CypherGenerator(social(), Index(1)).generate("create") == CypherGenerator(social(), 1).generate("create")
    CypherGenerator(social(), 2**64 - 1).generate("match_return")
    for bad in (-1, 2**64):
        with pytest.raises(OverflowError):
            CypherGenerator(social(), bad)
    for bad in (1.5, "7", b"7"):
        with pytest.raises(TypeError) as e:
            CypherGenerator(social(), bad)
        assert str(e.value).startswith("argument 'seed': ")


def test_entropy_seeding():
    # No seed and seed None both draw from the operating system.
    gens = [CypherGenerator(social()), CypherGenerator(social(), None), CypherGenerator(social(), seed=None)]
    runs = [tuple(g.generate_batch("create", 30)) for g in gens]
    assert len(set(runs)) == 3
    for run in runs:
        assert all(q.startswith("CREATE (n:") for q in run)


@pytest.mark.parametrize(
    "call,text",
    [
        (lambda: CypherGenerator(), "CypherGenerator.__new__() missing 1 required positional argument: 'schema'"),
        (lambda: CypherGenerator(social(), 1, 2), "CypherGenerator.__new__() takes from 1 to 2 positional arguments but 3 were given"),
        (lambda: CypherGenerator({}), "argument 'schema': 'dict' object cannot be cast as 'Schema'"),
        (lambda: CypherGenerator(social(), sed=1), "CypherGenerator.__new__() got an unexpected keyword argument 'sed'"),
        (lambda: CypherGenerator(social(), 1, seed=1), "CypherGenerator.__new__() got multiple values for argument 'seed'"),
        (lambda: CypherGenerator(social(), 1).generate(), "CypherGenerator.generate() missing 1 required positional argument: 'query_type'"),
        (lambda: CypherGenerator(social(), 1).generate(5), "argument 'query_type': 'int' object cannot be cast as 'str'"),
        (lambda: CypherGenerator(social(), 1).generate(b"create"), "argument 'query_type': 'bytes' object cannot be cast as 'str'"),
        (lambda: CypherGenerator(social(), 1).generate("create", "x"), "CypherGenerator.generate() takes 1 positional arguments but 2 were given"),
        (lambda: CypherGenerator(social(), 1).generate_batch(), "CypherGenerator.generate_batch() missing 2 required positional arguments: 'query_type' and 'n'"),
        (lambda: CypherGenerator(social(), 1).generate_batch("create"), "CypherGenerator.generate_batch() missing 1 required positional argument: 'n'"),
        (lambda: CypherGenerator(social(), 1).generate_batch(None, 1), "argument 'query_type': 'NoneType' object cannot be cast as 'str'"),
    ],
)
def test_argument_errors(call, text):
    with pytest.raises(TypeError) as e:
        call()
    assert str(e.value) == text


def test_count_must_be_an_integer():
    gen = CypherGenerator(social(), 1)
    for bad in (1.0, "2", None):
        with pytest.raises(TypeError) as e:
            gen.generate_batch("create", bad)
        assert str(e.value).startswith("argument 'n': ")


def test_str_subclass_kind():
    class Kind(str):
        pass

    assert CypherGenerator(social(), 4).generate(Kind("order_by")) == CypherGenerator(social(), 4).generate("order_by")
    with pytest.raises(UnicodeEncodeError):
        CypherGenerator(social(), 4).generate("\ud800")


def test_borrow_conflicts():
    gen = CypherGenerator(social(), 5)
    seen = []

    def reenter():
        for call in (lambda: gen.generate("create"), lambda: gen.generate_batch("create", 1), lambda: repr(gen)):
            with pytest.raises(RuntimeError) as e:
                call()
            seen.append(str(e.value))

    # The count is converted while the generator is borrowed exclusively.
    assert len(gen.generate_batch("match_return", Index(2, reenter))) == 2
    assert seen == ["Already borrowed", "Already borrowed", "Already mutably borrowed"]
    # Everything was released afterwards, and the re-entrant attempts drew nothing.
    fresh = CypherGenerator(social(), 5)
    fresh.generate_batch("match_return", 2)
    assert gen.generate("create") == fresh.generate("create")
    assert repr(gen) == "CypherGenerator()"


def test_schema_borrowed_during_construction():
    schema = social()
    made = []
    # Shared borrows of the schema do not conflict with each other.
    gen = CypherGenerator(schema, Index(3, lambda: made.append(CypherGenerator(schema, 3))))
    assert gen.generate("create") == made[0].generate("create")


def test_threads_use_separate_generators():
    out = {}

    def work(i):
        out[i] = CypherGenerator(social(), 21).generate_batch("unwind", 200)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert all(out[i] == out[0] for i in range(4))


def test_repr_and_docs():
    assert repr(CypherGenerator(social(), 1)) == "CypherGenerator()"
    assert repr(CypherGenerator(Schema({}, {}))) == "CypherGenerator()"
    assert CypherGenerator.__text_signature__ == "(schema, seed=None)"
    assert CypherGenerator.generate.__text_signature__ == "($self, query_type)"
    assert CypherGenerator.generate_batch.__text_signature__ == "($self, query_type, n)"
    assert CypherGenerator.supported_types.__text_signature__ == "()"
    assert CypherGenerator.generate_batch.__doc__ == (
        "Generate *n* queries of the given type in a single call.\n"
        "\n"
        "Equivalent to calling :meth:`generate` *n* times but avoids per-call\n"
        "Python overhead.\n"
        "\n"
        "Parameters\n"
        "----------\n"
        "query_type:\n"
        "    One of the types returned by :meth:`supported_types`.\n"
        "n:\n"
        "    Number of queries to generate.\n"
        "\n"
        "Returns\n"
        "-------\n"
        "list[str]\n"
        "    Generated Cypher query strings.\n"
        "\n"
        "Raises\n"
        "------\n"
        "ValueError\n"
        "    If *query_type* is not supported."
    )
    assert "CypherGenerator" in _tovrel.__all__

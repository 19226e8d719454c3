"""The generator against a plain-Python model of its draws.

The model follows the generator's documented procedures step by step:
SplitMix64 seeding, xoshiro256++, the sampling helpers and the draw order of
each kind. Any drift in one draw changes every later query, so a long mixed
sequence catches it.
"""

import re

import pytest

from _tovrel import CypherGenerator, Schema

M64 = (1 << 64) - 1


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & M64


class Rng:
    def __init__(self, seed):
        self.s = []
        for i in range(1, 5):
            z = (seed + i * 0x9E3779B97F4A7C15) & M64
            z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
            z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
            self.s.append(z ^ (z >> 31))

    def u64(self):
        s0, s1, s2, s3 = self.s
        out = (rotl((s0 + s3) & M64, 23) + s0) & M64
        t = (s1 << 17) & M64
        s2 ^= s0
        s3 ^= s1
        s1 ^= s2
        s0 ^= s3
        s2 ^= t
        self.s = [s0, s1, s2, rotl(s3, 45)]
        return out

    def range32(self, low, count):
        m = (self.u64() >> 32) * count
        hi, lo = m >> 32, m & 0xFFFFFFFF
        if lo > (1 << 32) - count:
            if lo + (((self.u64() >> 32) * count) >> 32) >= 1 << 32:
                hi += 1
        return low + hi

    def range64(self, low, high):
        count = high - low + 1
        m = self.u64() * count
        hi, lo = m >> 64, m & M64
        if lo > (1 << 64) - count:
            if lo + ((self.u64() * count) >> 64) >= 1 << 64:
                hi += 1
        return low + hi

    def distinct(self, n, k):
        out = []
        for j in range(n - k, n):
            t = self.range32(0, j + 1)
            if t in out:
                out[out.index(t)] = j
            out.append(t)
        return out


RESERVED = (
    "ALL AND ANY AS ASC ASCENDING BY CALL CASE CONTAINS COUNT CREATE DELETE DESC DESCENDING "
    "DETACH DISTINCT DO DROP ELSE END ENDS EXISTS FALSE FOREACH FOR FROM IN IS LIMIT MATCH "
    "MERGE NEW NONE NOT NULL ON OPTIONAL OR ORDER REDUCE REMOVE RETURN SET SINGLE SKIP STARTS "
    "THEN TRUE UNION UNWIND WHEN WHERE WITH XOR YIELD"
).split()


def written(name):
    if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        word = next((w for w in RESERVED if name.upper().startswith(w)), None)
        if word is None or len(word) != len(name):
            return name
    return name if "`" in name else "`" + name + "`"


STRINGS = ['"Alice"', '"Bob"', '"Carol"', '"Neo4j"', '"hello"']
PARAMS = ["$name", "$id", "$value", "$limit"]


def by_bytes(names):
    return sorted(names, key=lambda s: s.encode())


class Model:
    def __init__(self, nodes, rels, seed):
        self.labels = by_bytes(nodes)
        self.props = {l: [written(p) for p in by_bytes(set(nodes[l]))] for l in nodes}
        self.types = by_bytes(rels)
        self.rels = rels
        self.r = Rng(seed)

    def label(self):
        if not self.labels:
            return None
        return self.labels[self.r.range32(0, len(self.labels))]

    def prop(self, label):
        props = self.props.get(label) if label is not None else None
        return props[self.r.range32(0, len(props))] if props else None

    def limit(self):
        return " LIMIT %d" % self.r.range64(1, 50) if self.r.range32(0, 3) == 0 else ""

    def scalar(self):
        kind = self.r.range32(0, 4)
        if kind == 0:
            return STRINGS[self.r.range32(0, 5)]
        if kind == 1:
            return str(self.r.range64(1, 100))
        if kind == 2:
            return "false" if self.r.u64() >> 63 else "true"
        return PARAMS[self.r.range32(0, 4)]

    def string(self):
        if self.r.range32(0, 3) in (1, 2):
            return STRINGS[self.r.range32(0, 4)]
        return PARAMS[self.r.range32(0, 3)]

    def prop_map(self, label):
        props = self.props.get(label) if label is not None else None
        if not props:
            return ""
        k = self.r.range32(1, min(len(props), 3))
        chosen = [props[i] for i in self.r.distinct(len(props), k)]
        return " {" + ", ".join("%s: %s" % (p, self.scalar()) for p in chosen) + "}"

    def generate(self, kind):
        if kind in ("match_relationship", "create_relationship") and self.types:
            t = self.types[self.r.range32(0, len(self.types))]
            src, tgt = written(self.rels[t][0]), written(self.rels[t][1])
            if kind == "create_relationship":
                return "MATCH (a:%s),(b:%s) CREATE (a)-[r:%s]->(b) RETURN r" % (src, tgt, written(t))
            opt = "OPTIONAL " if self.r.u64() < 1 << 62 else ""
            return "%sMATCH (a:%s)-[r:%s]->(b:%s) RETURN a, r, b" % (opt, src, written(t), tgt)
        raw = self.label()
        lab = "Node" if raw is None else written(raw)
        if kind == "match_return":
            return "MATCH (n:%s) RETURN n%s" % (lab, self.limit())
        if kind in ("create", "merge"):
            return "%s (n:%s%s) RETURN n" % (kind.upper(), lab, self.prop_map(raw))
        if kind == "match_delete":
            return "MATCH (n:%s) DETACH DELETE n" % lab
        if kind == "match_relationship":
            return "MATCH (n:%s) RETURN n" % lab
        if kind == "create_relationship":
            return "CREATE (n:%s) RETURN n" % lab
        p = self.prop(raw)
        if kind == "match_where_return":
            if p is None:
                return "MATCH (n:%s) RETURN n%s" % (lab, self.limit())
            v = self.string()
            return "MATCH (n:%s) WHERE n.%s = %s RETURN n.%s%s" % (lab, p, v, p, self.limit())
        if kind == "aggregation":
            return "MATCH (n:%s) RETURN count(%s) AS result" % (lab, "n" if p is None else "n." + p)
        if kind == "match_set":
            if p is None:
                return "MATCH (n:%s) RETURN n" % lab
            return "MATCH (n:%s) SET n.%s = %s RETURN n" % (lab, p, self.string())
        if kind == "with_chain":
            return "MATCH (n:%s) WITH %s AS val RETURN count(*)" % (lab, "n" if p is None else "n." + p)
        if kind == "distinct_return":
            return "MATCH (n:%s) RETURN DISTINCT %s%s" % (lab, "n" if p is None else "n." + p, self.limit())
        if kind == "order_by":
            desc = " DESC" if self.r.u64() >> 63 else ""
            key = "n" if p is None else "n." + p + desc
            return "MATCH (n:%s) RETURN n ORDER BY %s%s" % (lab, key, self.limit())
        if kind == "unwind":
            values = [self.scalar() for _ in range(self.r.range32(2, 3))]
            if p is None:
                return "UNWIND [%s] AS item RETURN item" % ", ".join(values)
            return "MATCH (n:%s) UNWIND n.%s AS item RETURN item" % (lab, p)
        raise AssertionError(kind)


KINDS = CypherGenerator.supported_types()

SCHEMAS = {
    "empty": ({}, {}),
    "labels only": ({"B": [], "A": [], "C": []}, {}),
    "relationships only": ({}, {"R": ("X", "Y", []), "Q": ("Y", "X", ["w"])}),
    "movies": (
        {
            "Person": ["name", "born", "age", "email", "nick"],
            "Movie": ["title", "released", "tagline"],
            "Genre": [],
        },
        {
            "ACTED_IN": ("Person", "Movie", ["roles"]),
            "DIRECTED": ("Person", "Movie", []),
            "IN_GENRE": ("Movie", "Genre", []),
        },
    ),
    "awkward names": (
        {
            "Match": ["count", "first name", "order", "desc"],
            "my label": ["x-y", "", "ok"],
            "": ["ok"],
            "Ä": ["ß"],
            "we`ird": ["a`b"],
            "Person": ["name"],
        },
        {"HAS SPACE": ("Match", "my label", []), "IN": ("", "Person", []), "return": ("Ä", "Ä", [])},
    ),
}


@pytest.mark.parametrize("name", list(SCHEMAS))
@pytest.mark.parametrize("seed", [0, 1, 7, 2**32 + 5, 2**64 - 1])
def test_matches_model(name, seed):
    nodes, rels = SCHEMAS[name]
    gen = CypherGenerator(Schema(nodes, rels), seed)
    model = Model(nodes, rels, seed)
    for i in range(260):
        kind = KINDS[(i * 7 + i // 13) % len(KINDS)]
        assert gen.generate(kind) == model.generate(kind), (i, kind)


def test_model_agrees_with_batches():
    nodes, rels = SCHEMAS["movies"]
    gen = CypherGenerator(Schema(nodes, rels), 99)
    model = Model(nodes, rels, 99)
    for kind in KINDS:
        assert gen.generate_batch(kind, 40) == [model.generate(kind) for _ in range(40)]

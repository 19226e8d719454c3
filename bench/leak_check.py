#!/usr/bin/env python3
"""Resident memory over a million calls of each kind of use: flat or growing.

    PYTHONPATH=build/dev python3 bench/leak_check.py [--calls N] [--kinds a,b]

Kinds: validate (mixed valid and faulty queries, reading every part of the
result), batch (small validate_batch calls on the pool), schema (JSON and
dict round trips and the text renderings), generator (new generators and
generated queries), parse (parse_query). Each kind runs in its own interpreter
so that one kind's heap does not hide another's. RSS is sampled through the
run; after the first tenth (allocator and interpreter caches filling up) it
must stay within a small bound, else the kind is reported as growing.
"""

import argparse
import gc
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bench_batch  # noqa: E402

SAMPLES = 20
# RSS may move by allocator noise; a leak of even 8 bytes per call over the
# last 900,000 calls would exceed this.
ALLOWED_GROWTH = 4 << 20
BATCH_SIZE = 4


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def make_step(kind):
    import _tovrel

    schema = _tovrel.Schema(bench_batch.NODES, bench_batch.RELS)
    v = _tovrel.Tovrel(schema)
    qs = bench_batch.corpus(1000) + bench_batch.typical_200(100)
    n = len(qs)

    if kind == "validate":
        def step(i):
            r = v.validate(qs[i % n])
            r.to_dict()
            for d in r.diagnostics:
                d.to_dict()
            r.fixed_query, r.errors, r.warnings, repr(r)
    elif kind == "batch":
        def step(i):
            k = (i * BATCH_SIZE) % n
            for r in v.validate_batch(qs[k:k + BATCH_SIZE]):
                r.errors
    elif kind == "schema":
        def step(i):
            if i % 2:
                s = _tovrel.Schema.from_json(schema.to_json())
            else:
                s = _tovrel.Schema.from_dict(schema.to_dict())
            s.merge(schema)
            if i % 16 == 0:
                s.to_prompt(), s.to_markdown(), s.to_cypher_context(), repr(s)
            try:
                _tovrel.Schema.from_json('{"nodes": {"A": [1]}}')
            except ValueError:
                pass
    elif kind == "generator":
        types = _tovrel.CypherGenerator.supported_types()
        gens = [_tovrel.CypherGenerator(schema, seed=s) for s in range(4)]

        def step(i):
            if i % 100 == 0:
                gens[i // 100 % 4] = _tovrel.CypherGenerator(schema, seed=i)
            gens[i % 4].generate(types[i % len(types)])
    elif kind == "parse":
        def step(i):
            info = _tovrel.parse_query(qs[i % n])
            info.labels_used, info.rel_types_used, info.properties_used, info.errors
    else:
        raise SystemExit(f"unknown kind {kind}")
    return step


def child(kind, calls):
    step = make_step(kind)
    samples = []
    every = max(1, calls // SAMPLES)
    for i in range(calls):
        step(i)
        if (i + 1) % every == 0:
            gc.collect()
            samples.append(rss())
    return {"kind": kind, "calls": calls, "samples": samples}


def main():
    kinds = ["validate", "batch", "schema", "generator", "parse"]
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--calls", type=int, default=1_000_000)
    ap.add_argument("--kinds", default=",".join(kinds))
    ap.add_argument("--child", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.child:
        print(json.dumps(child(a.child, a.calls)))
        return

    mib = 1 << 20
    print(f"{'kind':<10} {'calls':>9} {'RSS 10%':>9} {'RSS max':>9} {'RSS end':>9} {'growth':>9}  verdict")
    failed = False
    for kind in a.kinds.split(","):
        out = subprocess.run([sys.executable, os.path.abspath(__file__), "--child", kind, "--calls", str(a.calls)],
                             check=True, capture_output=True, text=True)
        r = json.loads(out.stdout)
        s = r["samples"]
        base = s[max(0, len(s) // 10 - 1)]
        growth = max(s[len(s) // 10:]) - base
        flat = growth <= ALLOWED_GROWTH
        failed |= not flat
        print(f"{kind:<10} {r['calls']:>9} {base / mib:8.1f}M {max(s) / mib:8.1f}M {s[-1] / mib:8.1f}M "
              f"{growth / mib:8.2f}M  {'flat' if flat else 'GROWING'}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

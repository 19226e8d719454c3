#!/usr/bin/env python3
"""One benchmark report over the realistic schema and mixed corpus of bench_batch.py.

    python3 bench/report.py            # builds build/bench (Release), then measures

Prints one table: parse only, parse and build, validate end to end natively
and from Python, the cost of a bare Python call of the same shape, parse
time per KB of hostile texts of 4 KB, 64 KB and 1 MB, batch
throughput for 1, 2, 4 and all workers with the speed-up, and memory per
query. Native figures come from bench_validate in its corpus mode, Python
figures from the functions of bench_batch.py. Single-thread timings are the
best of several rounds of this thread's CPU time, so other work on the machine
does not inflate them. Batch throughput is wall-clock time and only as good as
the cores that are actually idle; beside it stands the CPU time the process
spent per query, which stays flat when the workers do not slow each other.
Each worker count runs in interpreters of its own, in turn with the other
counts and several times over; its fastest run counts.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import bench_batch  # noqa: E402


def build(build_dir):
    subprocess.run(
        ["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DTOVREL_BUILD_BENCH=ON", "-DTOVREL_BUILD_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"],
        check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(os.cpu_count() or 2)], check=True,
                   stdout=subprocess.DEVNULL)


def write_inputs(tmp, queries):
    import _tovrel

    schema_path = os.path.join(tmp, "schema.json")
    with open(schema_path, "w") as f:
        f.write(_tovrel.Schema(bench_batch.NODES, bench_batch.RELS).to_json())
    corpus_path = os.path.join(tmp, "corpus.cypher")
    with open(corpus_path, "w") as f:
        for q in queries:
            f.write(q + "\n;;\n")
    return schema_path, corpus_path


def native(build_dir, schema_path, corpus_path, seconds):
    out = subprocess.run(
        [os.path.join(build_dir, "bench_validate"), "--schema", schema_path, "--corpus", corpus_path,
         "--seconds", str(seconds)], check=True, capture_output=True, text=True).stdout
    return {k: float(v) for k, v in (line.split() for line in out.splitlines())}


def shapes(build_dir):
    """bench_parse --shapes: {(shape, size class): (ms per KB, outcome)} for hostile texts."""
    out = subprocess.run([os.path.join(build_dir, "bench_parse"), "--shapes"], check=True, capture_output=True,
                         text=True).stdout
    figures = {}
    for line in out.splitlines():
        name, size, per_kb, outcome = line.split("\t")
        if name != "worst":
            kb = 4 if int(size) < 32 << 10 else 64 if int(size) < 512 << 10 else 1024
            figures[(name, kb)] = (float(per_kb), outcome)
    return figures


def per_call_us(queries, fn, rounds):
    """Best per-item CPU time of `for q in queries: fn(q)` on this thread, in microseconds."""
    best = float("inf")
    for _ in range(rounds):
        t0 = time.thread_time()
        for q in queries:
            fn(q)
        best = min(best, time.thread_time() - t0)
    return best / len(queries) * 1e6


def python_figures(mixed, typical, rounds):
    v = bench_batch.make_validator()
    validate = v.validate
    for q in mixed[:2000]:
        validate(q)
    return {
        "call_len": per_call_us(mixed, len, rounds),
        "validate_all": per_call_us(mixed, validate, rounds),
        "validate_typical": per_call_us(typical, validate, rounds),
        # The typical forms without the one that is a syntax error.
        "validate_typical_readable": per_call_us([q for q in typical if not q.endswith("LIMIT")], validate,
                                                 rounds),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--no-build", action="store_true", help="use the build directory as it is")
    ap.add_argument("--queries", type=int, default=20_000, help="size of the mixed corpus")
    ap.add_argument("--rounds", type=int, default=5, help="timed rounds; the best one counts")
    ap.add_argument("--repeats", type=int, default=5,
                    help="interleaved batch runs per worker count; the fastest counts")
    ap.add_argument("--seconds", type=float, default=1.0, help="CPU seconds per native measure")
    ap.add_argument("--memory-queries", type=int, default=100_000)
    ap.add_argument("--json", action="store_true", help="also print the raw figures as JSON")
    a = ap.parse_args()

    build_dir = os.path.abspath(a.build_dir)
    if not a.no_build:
        build(build_dir)
    sys.path.insert(0, build_dir)
    os.environ["PYTHONPATH"] = os.pathsep.join([build_dir] + [p for p in [os.environ.get("PYTHONPATH")] if p])

    mixed = bench_batch.corpus(a.queries)
    typical = bench_batch.typical_200(2000)
    # The single-thread rows run over the mixed corpus with a few of the
    # typical queries added, natively and from Python alike.
    both = mixed + typical[:len(bench_batch.TYPICAL_200) * 20]
    with tempfile.TemporaryDirectory() as tmp:
        schema_path, corpus_path = write_inputs(tmp, both)
        nat = native(build_dir, schema_path, corpus_path, a.seconds)
    py = python_figures(both, typical, a.rounds)
    hostile = shapes(build_dir)

    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 2, 4, cores})
    batch = bench_batch.batch_rows(a.queries, a.rounds, counts, a.repeats)
    mem = bench_batch.run_child(["--child", "memory", "--memory-queries", str(a.memory_queries)], cores)

    rows = []

    def row(name, value, unit, note=""):
        rows.append((name, value, unit, note))

    mean = sum(len(q) for q in mixed) / len(mixed)
    tmean = sum(len(q) for q in typical) / len(typical)
    print(f"schema: {len(bench_batch.NODES)} labels, {len(bench_batch.RELS)} relationship types; "
          f"mixed corpus: {len(mixed)} queries, mean {mean:.0f} bytes (60% valid, 40% with findings or syntax "
          f"errors); typical: {len(bench_batch.TYPICAL_200)} forms of {tmean:.0f} bytes mean, {len(both) - len(mixed)} of "
          f"them added to the mixed corpus in the single-thread rows; {cores} processors")
    row("parse only, native", nat["all.parse_us"], "us/query", "mixed corpus, the grammar's rule tree")
    row("parse and build, native", nat["all.build_us"], "us/query",
        "mixed corpus, the syntax tree (direct reader, else grammar and builder)")
    row("validate, native", nat["all.validate_us"], "us/query", "mixed corpus")
    row("validate, from Python", py["validate_all"], "us/query", "mixed corpus, one validate() per query")
    row("parse only, native", nat["typical.parse_us"], "us/query", "~200-byte queries")
    row("parse and build, native", nat["typical.build_us"], "us/query", "~200-byte queries")
    row("validate, native", nat["typical.validate_us"], "us/query", "~200-byte queries")
    row("validate, from Python", py["validate_typical"], "us/query", "~200-byte queries, 1 in 5 a syntax error")
    row("validate, from Python", py["validate_typical_readable"], "us/query",
        "~200-byte queries without syntax errors (goal < 3 us)")
    row("Python call overhead", py["call_len"], "us/call", "len(q) in the same loop: a bare C call")
    # Hostile texts: nested subqueries and comprehensions, unpadded (units
    # added up to the size) and padded with blanks or comments in the
    # innermost level, 20 levels deep; the bound is 2 ms per KB.
    for kb in (4, 64, 1024):
        for shape in ("nested COUNT", "nested EXISTS", "nested COLLECT", "nested CALL", "nested list comprehensions"):
            plain = hostile[(shape, kb)][0]
            blanks = hostile[(f"{shape}, padded with blanks", kb)][0]
            comments = hostile[(f"{shape}, padded with comments", kb)][0]
            row(f"parse, {shape} ({kb} KB)", max(plain, blanks, comments), "ms/KB",
                f"worst of unpadded {plain:.3f}, blanks {blanks:.3f}, comments {comments:.3f} (bound 2)")
        worst = max(hostile.items(), key=lambda kv: kv[1][0] if kv[0][1] == kb else -1)
        row(f"parse, worst hostile shape ({kb} KB)", worst[1][0], "ms/KB",
            f"{worst[0][0]}; {sum(1 for k in hostile if k[1] == kb)} shapes (bench_parse --shapes)")
    row("validate_batch, 1 worker", batch[1]["us_per_batch_item"], "us/query", "mixed corpus")
    one = batch[1]["qps"]
    for k in counts:
        s = batch[k]["qps"] / one
        row(f"batch throughput, {k} worker{'s' if k > 1 else ''}", batch[k]["qps"], "queries/s",
            f"speed-up {s:.2f}, {s / k:.2f} per worker (goal >= 0.8); "
            f"CPU {batch[k]['cpu_us']:.2f} us/query")
    row("releasing batch results", batch[cores]["release_us"], "us/query",
        "freeing the result list of a batch, on the calling thread; not part of the throughput")
    n = mem["queries"]
    row("memory per query, results held", (mem["rss_with_results"] - mem["rss_before"]) / n, "bytes",
        f"RSS growth while {n} results are alive")
    row("memory per query, peak of batch", (mem["peak"] - mem["rss_before"]) / n, "bytes",
        f"peak RSS above the start, over {n} queries")
    row("memory per query, input text", mem["input_bytes"] / n, "bytes", "UTF-8 size of the queries")
    row("memory after releasing results", (mem["rss_after_release"] - mem["rss_before"]) / (1 << 20), "MiB",
        "RSS left above the start")

    w = max(len(r[0]) for r in rows)
    print(f"{'measure':<{w}}  {'value':>12}  {'unit':<10} note")
    for name, value, unit, note in rows:
        text = f"{value:12.2f}" if value < 1000 else f"{value:12.0f}"
        print(f"{name:<{w}}  {text}  {unit:<10} {note}")
    if a.json:
        print(json.dumps({"native": nat, "python": py, "batch": batch, "memory": mem,
                          "hostile": {f"{k[0]} ({k[1]} KB)": v for k, v in hostile.items()}}))


if __name__ == "__main__":
    main()

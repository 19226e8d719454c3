#!/usr/bin/env python3
"""One benchmark report over a mixed generated corpus and the corpora of model-written queries.

    python3 bench/report.py              # builds build/report (Release), then measures
    python3 bench/report.py --quick      # the same rows, with shorter measures
    python3 bench/report.py --src DIR    # these benchmarks against the core of another checkout
    python3 bench/report.py --compare build/report-src   # this build and another, in turn: ratios

Corpora (the note of each row names the one it uses):
  * mixed: bench_batch.py's generated queries against its 10-label schema,
    60% valid, 40% with findings or syntax errors, plus some of its ~200-byte
    typical forms in the single-thread rows;
  * model: tests/corpus/model-movies.cypher and model-social.cypher, valid
    queries written by language models, each against its schema from
    tests/test_model_queries.py;
  * model, broken: the same queries with their last ')' taken out, so the
    error stands late in the text, as when a call or a pattern is left
    open; the ones the grammar refuses (nearly all) give the syntax-error
    rows.

Prints one table: the token-count floor (a loop that only counts the tokens
of the texts, as a lexer would) and validate as a multiple of it; parse only,
parse and build, validate natively and from Python, and the Python layer's
share; validate by the way it reads a text (the direct reader, the grammar,
a syntax error) per query and per byte, and the grammar path against the
direct reader over texts of the same lengths; heap allocations per validate
call and the heap a held result keeps; the pieces of a finding alone (the
"did you mean" search, the known-function table, the message templates,
the schema index); parse time per KB of hostile texts of 4 KB, 64 KB and 1 MB; batch throughput
for 1, 2, 4 and all workers with the speed-up, next to the speed-ups of a
pure token loop and of native validation on the same worker pool, measured
in the same run; the share of a batch during which the interpreter lock is
held; and memory per query.

Native figures come from bench_validate, bench_alloc, bench_findings and bench_pool, Python
figures from the functions of bench_batch.py. Single-thread timings are the
best of several rounds of this thread's CPU time, so other work on the
machine does not inflate them. Batch throughput is wall-clock time and only
as good as the cores that are actually idle; beside it stands the CPU time
the process spent per query, which stays flat when the workers do not slow
each other. Each worker count runs in interpreters of its own, in turn with
the other counts and several times over, the pool benchmark right after
each; the fastest run of each counts.

With --src DIR the benchmarks of this checkout are built against the core
and the extension module of the checkout in DIR (bench/CMakeLists.txt), so
figures from before a change can be measured with today's rows. They use
only interfaces that the core has long had. With --compare OTHER_BUILD this
build and another one are measured in turn, several times over, and the main
figures of both are printed side by side with their ratio.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)

import bench_batch  # noqa: E402


def build(build_dir, src, jobs):
    """Builds this folder's benchmarks and the extension module of the
    checkout in `src` (bench/CMakeLists.txt); the module lands in tovrel/."""
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(
        ["cmake", "-S", HERE, "-B", build_dir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         f"-DTOVREL_SOURCE_DIR={src}", "-DTOVREL_BUILD_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}"]
        + launcher, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", str(jobs)], check=True, stdout=subprocess.DEVNULL)


def write_corpus(path, queries):
    with open(path, "w", encoding="utf-8") as f:
        for q in queries:
            f.write(q + "\n;;\n")
    return path


def write_inputs(tmp, queries):
    import _tovrel

    schema_path = os.path.join(tmp, "schema.json")
    with open(schema_path, "w") as f:
        f.write(_tovrel.Schema(bench_batch.NODES, bench_batch.RELS).to_json())
    return schema_path, write_corpus(os.path.join(tmp, "corpus.cypher"), queries)


def model_inputs(tmp):
    """The model-written corpora with their schemas: ([(name, schema, queries)],
    native arguments for the queries as written, and for the broken ones)."""
    sys.path.insert(0, os.path.join(ROOT, "tests"))
    import test_model_queries as model  # the schemas and the corpus reader

    sets, plain, broken = [], [], []
    for name, schema in model.CORPORA.items():
        queries = [q for _, group in model.read_corpus(name) for q, _ in group]
        stem = name[:-len(".cypher")]
        schema_path = os.path.join(tmp, f"{stem}.json")
        with open(schema_path, "w") as f:
            f.write(schema.to_json())
        sets.append((stem, schema, queries))
        plain += ["--schema", schema_path, "--corpus", write_corpus(os.path.join(tmp, name), queries)]
        cut = [q[:q.rindex(")")] + q[q.rindex(")") + 1:] for q in queries if ")" in q]
        broken += ["--schema", schema_path, "--corpus", write_corpus(os.path.join(tmp, f"{stem}-broken.cypher"), cut)]
    return sets, plain, broken


def load_average():
    """The system's load average over the last minute: the processes that
    competed for the processors."""
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def key_values(out):
    return {k: float(v) for k, v in (line.split() for line in out.splitlines())}


def native(build_dir, args, seconds):
    """bench_validate over the corpora of `args` (--schema/--corpus pairs)."""
    out = subprocess.run([os.path.join(build_dir, "bench_validate")] + args + ["--seconds", str(seconds)],
                         check=True, capture_output=True, text=True).stdout
    return key_values(out)


def findings(build_dir, args, seconds):
    """bench_findings over the schemas and corpora of `args` (--schema/--corpus pairs); nothing for a
    build made before the benchmark was (its rows are then not compared)."""
    path = os.path.join(build_dir, "bench_findings")
    if not os.path.exists(path):
        return {}
    out = subprocess.run([path] + args + ["--seconds", str(seconds)],
                         check=True, capture_output=True, text=True).stdout
    return key_values(out)


def allocations(build_dir, args):
    out = subprocess.run([os.path.join(build_dir, "bench_alloc")] + args, check=True, capture_output=True,
                         text=True).stdout
    return key_values(out)


def pool_run(build_dir, args, workers, rounds):
    out = subprocess.run([os.path.join(build_dir, "bench_pool"), "--workers", str(workers), "--rounds", str(rounds)]
                         + args, check=True, capture_output=True, text=True).stdout
    return key_values(out)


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


def python_model_us(sets, rounds):
    """Best per-query CPU time of validate() from Python over the model corpora."""
    import _tovrel

    # One validator per schema, as the native rows have.
    items = [(validate, q) for validate, queries in ((_tovrel.Tovrel(schema).validate, queries)
                                                     for _, schema, queries in sets) for q in queries]
    for f, q in items:
        f(q)
    best = float("inf")
    for _ in range(rounds):
        t0 = time.thread_time()
        for f, q in items:
            f(q)
        best = min(best, time.thread_time() - t0)
    return best / len(items) * 1e6


def python_child(rounds, queries):
    """In an interpreter whose PYTHONPATH names one build's module: validate()
    from Python per query over the model corpora and over the mixed one."""
    with tempfile.TemporaryDirectory() as tmp:
        sets, _, _ = model_inputs(tmp)
    v = bench_batch.make_validator()
    mixed = bench_batch.corpus(queries)
    for q in mixed[:2000]:
        v.validate(q)
    return {"model_us": python_model_us(sets, rounds), "mixed_us": per_call_us(mixed, v.validate, rounds)}


def compare(this_dir, other_dir, a):
    """Measures this build and `other_dir` (a build directory this script
    made, for instance with --src) in turn, `a.repeats` times over, and
    prints the figures of both with their ratio other/this. The best run of
    each build counts; taking turns keeps the machine's drift from favouring
    one of them."""
    builds = {"this": this_dir, "other": other_dir}
    cores = len(os.sched_getaffinity(0))
    best = {name: {} for name in builds}

    def keep(name, prefix, got, larger=False):
        for k, v in got.items():
            key = prefix + k
            old = best[name].get(key)
            best[name][key] = v if old is None else max(old, v) if larger else min(old, v)

    typical = bench_batch.typical_200(2000)
    both = bench_batch.corpus(a.queries) + typical[:len(bench_batch.TYPICAL_200) * 20]
    path = os.environ.get("PYTHONPATH", "")
    with tempfile.TemporaryDirectory() as tmp:
        schema_path, corpus_path = write_inputs(tmp, both)
        mixed_args = ["--schema", schema_path, "--corpus", corpus_path]
        _, model_args, broken_args = model_inputs(tmp)
        for name, d in builds.items():
            keep(name, "alloc.model.", allocations(d, model_args))
            keep(name, "alloc.broken.", allocations(d, broken_args))
        # Shorter native measures than the full table's: each build gets
        # `repeats` of them and the best counts.
        seconds = a.seconds / 3
        for _ in range(a.repeats):
            for name, d in builds.items():
                keep(name, "model.", native(d, model_args, seconds))
                keep(name, "broken.", native(d, broken_args, seconds))
                keep(name, "mixed.", native(d, mixed_args, seconds))
                keep(name, "findings.", findings(d, model_args + mixed_args, seconds))
                os.environ["PYTHONPATH"] = os.pathsep.join([os.path.join(d, "tovrel")] + ([path] if path else []))
                keep(name, "py.", bench_batch.run_child(["--child", "python", "--rounds", str(a.rounds),
                                                          "--queries", str(a.queries)], 1, script=__file__))
                for k in sorted({1, cores}):
                    got = bench_batch.run_child(["--child", "batch", "--queries", str(a.queries), "--rounds",
                                                 str(a.rounds)], k)
                    keep(name, f"batch{k}.", {"qps": got["qps"]}, larger=True)
                    keep(name, f"batch{k}.", {"gil": 100 * got["gil_held_ms"] / got["gil_span_ms"]})
        os.environ["PYTHONPATH"] = path
    for f in best.values():
        # A path that no text of a corpus takes has no figures; the ratios
        # built from it are left out (the row is then not printed).
        def ratio(key, num, den, minus=False):
            if num in f and den in f:
                f[key] = f[num] - f[den] if minus else f[num] / f[den]

        ratio("py.model_minus_native", "py.model_us", "model.all.validate_us", minus=True)
        ratio("model.multiple_of_floor", "model.all.validate_us", "model.all.token_us")
        ratio("model.grammar_per_byte_over_direct", "model.grammar.validate_ns_per_byte",
              "model.direct.validate_ns_per_byte")
        ratio("model.grammar_over_direct_same_lengths", "model.grammar.validate_us", "model.direct_matched.validate_us")
        ratio(f"batch{cores}.speedup", f"batch{cores}.qps", "batch1.qps")
    rows = [
        ("token floor, native, model corpus", "model.all.token_us", "us/query"),
        ("validate, native, model corpus", "model.all.validate_us", "us/query"),
        ("validate / token floor, model corpus", "model.multiple_of_floor", "x"),
        ("validate by path: direct, model corpus", "model.direct.validate_us", "us/query"),
        ("validate by path: grammar, model corpus", "model.grammar.validate_us", "us/query"),
        ("grammar path / direct reader, per byte", "model.grammar_per_byte_over_direct", "x"),
        ("grammar path / direct reader, same lengths", "model.grammar_over_direct_same_lengths", "x"),
        ("validate by path: syntax error, model, broken", "broken.syntax.validate_us", "us/query"),
        ("validate, native, mixed corpus", "mixed.all.validate_us", "us/query"),
        ("validate by path: syntax error, mixed corpus", "mixed.syntax.validate_us", "us/query"),
        ("suggestion search, misspelt label or type", "findings.suggest.label_ns", "ns/search"),
        ("suggestion search, misspelt property key", "findings.suggest.property_ns", "ns/search"),
        ("suggestion search, word close to no label", "findings.suggest.miss_ns", "ns/search"),
        ("known-function look-up, corpus calls", "findings.function.find_ns", "ns/name"),
        ("message filling, every code", "findings.message.format_ns", "ns/message"),
        ("schema index look-up, declared or misspelt", "findings.index.lookup_ns", "ns/name"),
        ("validate, from Python, model corpus", "py.model_us", "us/query"),
        ("validate, from Python minus native, model", "py.model_minus_native", "us/query"),
        ("validate, from Python, mixed corpus", "py.mixed_us", "us/query"),
        ("allocations, direct reader, model corpus", "alloc.model.direct.validate_allocs", "blocks"),
        ("allocations, grammar path, model corpus", "alloc.model.grammar.validate_allocs", "blocks"),
        ("allocations, syntax error, model, broken", "alloc.broken.syntax.validate_allocs", "blocks"),
        ("bytes asked for, model corpus", "alloc.model.all.validate_bytes", "bytes"),
        ("heap kept by a result, model corpus", "alloc.model.all.kept_bytes", "bytes"),
        ("heap kept by a result, syntax error", "alloc.broken.syntax.kept_bytes", "bytes"),
        ("batch throughput, 1 worker, mixed corpus", "batch1.qps", "queries/s"),
        (f"batch throughput, {cores} workers, mixed corpus", f"batch{cores}.qps", "queries/s"),
        (f"batch speed-up, {cores} workers", f"batch{cores}.speedup", "x"),
        (f"interpreter lock held, {cores} workers", f"batch{cores}.gil", "% of batch"),
    ]
    print(f"this build: {this_dir}\nother build: {other_dir}\n{a.repeats} turns each; {cores} processors; "
          f"load average {load_average():.1f}")
    w = max(len(r[0]) for r in rows)
    print(f"{'measure':<{w}}  {'this':>12}  {'other':>12}  {'other/this':>10}  unit")
    for label, key, unit in rows:
        x, y = best["this"].get(key), best["other"].get(key)
        if x is None or y is None:
            continue
        ratio = f"{y / x:10.2f}" if x else f"{'-':>10}"
        print(f"{label:<{w}}  {x:12.2f}  {y:12.2f}  {ratio}  {unit}")
    if a.json:
        print(json.dumps(best))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build-dir", default=None,
                    help="where to build (default build/report, or build/report-src with --src)")
    ap.add_argument("--src", default=ROOT, help="the checkout whose core is measured (default this one)")
    ap.add_argument("--no-build", action="store_true", help="use the build directory as it is")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="parallel build jobs")
    ap.add_argument("--quick", action="store_true",
                    help="shorter measures (a fifth of the time), for a first look; noisier")
    ap.add_argument("--queries", type=int, default=20_000, help="size of the mixed corpus")
    ap.add_argument("--rounds", type=int, default=5, help="timed rounds; the best one counts")
    ap.add_argument("--repeats", type=int, default=5,
                    help="interleaved batch runs per worker count; the fastest counts")
    ap.add_argument("--seconds", type=float, default=1.0, help="CPU seconds per native measure")
    ap.add_argument("--memory-queries", type=int, default=100_000)
    ap.add_argument("--compare", metavar="OTHER_BUILD",
                    help="a build directory this script made (say with --src): measure it in turn with this "
                         "build and print the main figures of both with their ratio, instead of the full table")
    ap.add_argument("--json", action="store_true", help="also print the raw figures as JSON")
    ap.add_argument("--child", choices=["python"], help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.child == "python":
        print(json.dumps(python_child(a.rounds, a.queries)))
        return
    if a.quick:
        a.queries, a.rounds, a.repeats = min(a.queries, 10_000), 3, 2
        a.seconds, a.memory_queries = min(a.seconds, 0.25), min(a.memory_queries, 30_000)

    src = os.path.abspath(a.src)
    default_dir = "report" if src == ROOT else "report-src"
    build_dir = os.path.abspath(a.build_dir or os.path.join(ROOT, "build", default_dir))
    if not a.no_build:
        build(build_dir, src, a.jobs)
    module_dir = os.path.join(build_dir, "tovrel")
    sys.path.insert(0, module_dir)
    os.environ["PYTHONPATH"] = os.pathsep.join([module_dir] + [p for p in [os.environ.get("PYTHONPATH")] if p])
    if a.compare:
        compare(build_dir, os.path.abspath(a.compare), a)
        return

    load_before = load_average()
    mixed = bench_batch.corpus(a.queries)
    typical = bench_batch.typical_200(2000)
    # The single-thread rows run over the mixed corpus with a few of the
    # typical queries added, natively and from Python alike.
    both = mixed + typical[:len(bench_batch.TYPICAL_200) * 20]
    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 2, 4, cores})
    with tempfile.TemporaryDirectory() as tmp:
        schema_path, corpus_path = write_inputs(tmp, both)
        nat = native(build_dir, ["--schema", schema_path, "--corpus", corpus_path], a.seconds)
        sets, model_args, broken_args = model_inputs(tmp)
        nat_model = native(build_dir, model_args, a.seconds)
        nat_broken = native(build_dir, broken_args, a.seconds)
        look = findings(build_dir, model_args + ["--schema", schema_path, "--corpus", corpus_path], a.seconds)
        alloc_model = allocations(build_dir, model_args)
        alloc_broken = allocations(build_dir, broken_args)
        alloc_mixed = allocations(build_dir, ["--schema", schema_path, "--corpus", corpus_path])
        py = python_figures(both, typical, a.rounds)
        py_model = python_model_us(sets, a.rounds)
        hostile = shapes(build_dir)

        # The batch corpus is the one each batch child makes for itself.
        pool_args = ["--schema", schema_path, "--corpus", write_corpus(os.path.join(tmp, "batch.cypher"), mixed)]
        pool = {}

        def on_pool(k):
            got = pool_run(build_dir, pool_args, k, a.rounds)
            best = pool.setdefault(k, dict(got))
            for key in ("token_qps", "validate_qps"):
                best[key] = max(best[key], got[key])

        batch = bench_batch.batch_rows(a.queries, a.rounds, counts, a.repeats, alongside=on_pool)
    mem = bench_batch.run_child(["--child", "memory", "--memory-queries", str(a.memory_queries)], cores)
    gil_check = bench_batch.run_child(["--child", "gil-check"], cores)

    rows = []

    def row(name, value, unit, note=""):
        rows.append((name, value, unit, note))

    mean = sum(len(q) for q in mixed) / len(mixed)
    tmean = sum(len(q) for q in typical) / len(typical)
    n_model = sum(len(q) for _, _, q in sets)
    print(f"core measured: {src}; load average {load_before:.1f} before, {load_average():.1f} after (the batch "
          f"rows need idle processors; single-thread rows count this thread's CPU time)")
    print(f"mixed corpus: {len(mixed)} queries, mean {mean:.0f} bytes (60% valid, 40% with findings or syntax "
          f"errors), schema of {len(bench_batch.NODES)} labels, {len(bench_batch.RELS)} relationship types; "
          f"typical: {len(bench_batch.TYPICAL_200)} forms of {tmean:.0f} bytes mean, {len(both) - len(mixed)} of "
          f"them added to the mixed corpus in the single-thread rows")
    print(f"model corpus: {n_model} queries ({', '.join(f'{len(q)} {n}' for n, _, q in sets)}), mean "
          f"{nat_model['all.mean_bytes']:.0f} bytes, {nat_model['all.mean_tokens']:.0f} tokens, each against its "
          f"schema; model, broken: {nat_broken['syntax.queries']:.0f} of them that the last ')' taken out makes "
          f"syntax errors; {cores} processors")

    floor = nat_model["all.token_us"]
    row("token floor, native", floor, "us/query", "model corpus: counting the tokens alone, as a lexer would")
    row("validate, native", nat_model["all.validate_us"], "us/query", "model corpus (goal <= 2.5)")
    row("validate / token floor", nat_model["all.validate_us"] / floor, "x", "model corpus (goal <= 7)")
    row("validate, from Python", py_model, "us/query", "model corpus, one validate() per query")
    row("validate, from Python minus native", py_model - nat_model["all.validate_us"], "us/query",
        "model corpus (goal <= 0.2)")
    for key, what in (("direct", "texts the direct reader takes"), ("grammar", "valid texts it declines")):
        if nat_model[f"{key}.queries"]:
            row(f"validate by path: {key}", nat_model[f"{key}.validate_us"], "us/query",
                f"model corpus, {nat_model[f'{key}.queries']:.0f} {what}, mean {nat_model[f'{key}.mean_bytes']:.0f} "
                f"bytes, {nat_model[f'{key}.validate_ns_per_byte']:.1f} ns/byte")
    for figures, corpus_name in ((nat_broken, "model, broken"), (nat, "mixed")):
        if figures["syntax.queries"]:
            row("validate by path: syntax error", figures["syntax.validate_us"], "us/query",
                f"{corpus_name} corpus, {figures['syntax.queries']:.0f} texts, mean "
                f"{figures['syntax.mean_bytes']:.0f} bytes, {figures['syntax.validate_ns_per_byte']:.1f} ns/byte"
                + (" (goal <= 8)" if figures is nat_broken else ""))
    if nat_model["direct.queries"] and nat_model["grammar.queries"]:
        row("grammar path / direct reader, per byte",
            nat_model["grammar.validate_ns_per_byte"] / nat_model["direct.validate_ns_per_byte"], "x",
            "model corpus, validate's cost per byte of the two paths")
        row("grammar path / direct reader, same lengths",
            nat_model["grammar.validate_us"] / nat_model["direct_matched.validate_us"], "x",
            f"model corpus, each grammar-path text against the direct reader's nearest in length "
            f"({nat_model['direct_matched.validate_us']:.2f} us/query, mean "
            f"{nat_model['direct_matched.mean_bytes']:.0f} bytes) (goal <= 2)")
    names = "model and mixed schemas"
    row("suggestion search, misspelt label or type", look["suggest.label_ns"], "ns/search",
        f"{names}: {look['suggest.label_words']:.0f} words, each name with a byte dropped, changed or swapped, "
        f"or in other capitals, against the labels or the types")
    row("suggestion search, misspelt property key", look["suggest.property_ns"], "ns/search",
        f"{names}: {look['suggest.property_words']:.0f} words made so, against one label's or type's keys")
    row("suggestion search, word close to no label", look["suggest.miss_ns"], "ns/search",
        f"{names}: against the labels")
    row("known-function look-up", look["function.find_ns"], "ns/name",
        f"model and mixed corpora: the {look['function.names']:.0f} names written before a '(', as written")
    row("message filling", look["message.format_ns"], "ns/message",
        f"{names}: every code's template filled with a label, a key, a suggestion and a count")
    row("schema index look-up", look["index.lookup_ns"], "ns/name",
        f"{names}: {look['index.lookups']:.0f} labels, types and keys, as declared and misspelt as above")
    for name, counted, key in (("model corpus, every query", alloc_model, "all"),
                               ("model corpus, direct reader", alloc_model, "direct"),
                               ("model corpus, grammar path", alloc_model, "grammar"),
                               ("model, broken, syntax errors", alloc_broken, "syntax"),
                               ("mixed corpus, every query", alloc_mixed, "all")):
        if counted[f"{key}.queries"]:
            row("allocations per validate", counted[f"{key}.validate_allocs"], "blocks",
                f"{name}: {counted[f'{key}.validate_bytes']:.0f} bytes asked for; reading alone "
                f"{counted[f'{key}.read_allocs']:.1f} blocks, {counted[f'{key}.read_bytes']:.0f} bytes"
                + (" (goal <= 4 for a valid query)" if key in ("direct", "grammar") else ""))
    for name, counted, key in (("model corpus, direct reader", alloc_model, "direct"),
                               ("model corpus, grammar path", alloc_model, "grammar"),
                               ("model, broken, syntax errors", alloc_broken, "syntax"),
                               ("mixed corpus, every query", alloc_mixed, "all")):
        if counted[f"{key}.queries"] and f"{key}.kept_bytes" in counted:
            row("heap kept by a held result", counted[f"{key}.kept_bytes"], "bytes",
                f"{name}: the result's own block and all it owns, as the allocator sizes them"
                + (" (goal <= 64 for a valid query)" if key in ("direct", "grammar") else ""))

    row("token floor, native", nat["all.token_us"], "us/query", "mixed corpus")
    row("parse only, native", nat["all.parse_us"], "us/query", "mixed corpus, the grammar's rule tree")
    row("parse and build, native", nat["all.build_us"], "us/query",
        "mixed corpus, the syntax tree (direct reader, else grammar and builder)")
    row("validate, native", nat["all.validate_us"], "us/query", "mixed corpus")
    row("validate, from Python", py["validate_all"], "us/query", "mixed corpus, one validate() per query")
    row("validate, from Python minus native", py["validate_all"] - nat["all.validate_us"], "us/query",
        "mixed corpus")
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
    # The same corpus on the same pool, natively: a loop that only counts
    # tokens (the machine's ceiling) and validation without the Python layer.
    for key, what in (("token_qps", "token loop on the pool"), ("validate_qps", "native validate on the pool")):
        for k in counts:
            s = pool[k][key] / pool[1][key]
            row(f"{what}, {k} worker{'s' if k > 1 else ''}", s, "speed-up",
                f"mixed corpus; {pool[k][key]:.0f} queries/s" + (", the text counted 8 times over per query"
                                                                  if key == "token_qps" else ""))
    full = batch[cores]["qps"] / one
    token_full = pool[cores]["token_qps"] / pool[1]["token_qps"]
    row(f"batch speed-up / token loop speed-up, {cores} workers", full / token_full, "x",
        f"mixed corpus: {full:.2f} against {token_full:.2f}, same run (goal >= 0.9)")
    for k in counts:
        b = batch[k]
        row(f"interpreter lock held, {k} worker{'s' if k > 1 else ''}", 100 * b["gil_held_ms"] / b["gil_span_ms"],
            "% of batch", f"mixed corpus: {b['gil_held_ms']:.2f} ms of {b['gil_span_ms']:.2f} ms, the call and the "
            f"release of its results" + (" (goal <= 5)" if k == cores else "")
            + ("" if b.get("gil_watcher_realtime") else "; the watcher had no real-time priority, so less sure"))
    row("interpreter lock watcher check", 100 * gil_check[0], "% held",
        f"a call that holds the lock throughout (ideally 100); one that lets it go: {100 * gil_check[1]:.1f}% "
        f"(ideally 0)")
    n = mem["queries"]
    row("memory per query, results held", (mem["rss_with_results"] - mem["rss_before"]) / n, "bytes",
        f"mixed corpus: RSS growth while {n} results are alive")
    row("memory per query, peak of batch", (mem["peak"] - mem["rss_before"]) / n, "bytes",
        f"mixed corpus: peak RSS above the start, over {n} queries")
    row("memory per query, input text", mem["input_bytes"] / n, "bytes", "mixed corpus: UTF-8 size of the queries")
    row("memory after releasing results", (mem["rss_after_release"] - mem["rss_before"]) / (1 << 20), "MiB",
        "RSS left above the start")

    w = max(len(r[0]) for r in rows)
    print(f"{'measure':<{w}}  {'value':>12}  {'unit':<10} note")
    for name, value, unit, note in rows:
        text = f"{value:12.2f}" if value < 1000 else f"{value:12.0f}"
        print(f"{name:<{w}}  {text}  {unit:<10} {note}")
    if a.json:
        print(json.dumps({"native": nat, "native_model": nat_model, "native_model_broken": nat_broken,
                          "findings": look, "allocations": {"model": alloc_model, "model_broken": alloc_broken, "mixed": alloc_mixed},
                          "python": py, "python_model_us": py_model, "pool": pool, "gil_check": gil_check,
                          "batch": batch, "memory": mem,
                          "hostile": {f"{k[0]} ({k[1]} KB)": v for k, v in hostile.items()}}))


if __name__ == "__main__":
    main()

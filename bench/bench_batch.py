#!/usr/bin/env python3
"""Batch validation speed from Python.

Reports, over a movie-and-social-graph schema and a corpus of mixed queries
(valid ones, misspelt names, wrong directions, syntax errors, other findings):

  * microseconds per `validate` call from Python, and per query of a batch run
    on one worker (the same validations without the per-call boundary);
  * `validate_batch` throughput in queries per second for 1, 2, 4 and all
    workers, and the speed-up of the full pool over one worker;
  * the share of a batch call and of the release of its results during
    which the interpreter lock is held (see `gil_held`);
  * the resident memory of a 100,000-query batch: before it, at its peak and
    after it, next to the size of its input texts.

The pool's size is fixed when a process first uses it, so every worker count
runs in its own interpreter. Run with the extension importable, e.g.
    PYTHONPATH=build/dev python3 bench/bench_batch.py
"""

import argparse
import json
import os
import random
import resource
import subprocess
import sys
import time

NODES = {
    "Person": ["name", "born", "age", "email"],
    "Movie": ["title", "released", "tagline", "runtime"],
    "Genre": ["name"],
    "Company": ["name", "founded", "country"],
    "User": ["id", "name", "email", "joined"],
    "Review": ["text", "stars", "created"],
    "Award": ["name", "year"],
    "Country": ["name", "code"],
    "City": ["name", "population"],
    "Tag": ["name"],
}
RELS = {
    "ACTED_IN": ("Person", "Movie", ["roles"]),
    "DIRECTED": ("Person", "Movie", []),
    "PRODUCED": ("Company", "Movie", ["budget"]),
    "IN_GENRE": ("Movie", "Genre", []),
    "RATED": ("User", "Movie", ["rating", "at"]),
    "WROTE": ("User", "Review", ["at"]),
    "ABOUT": ("Review", "Movie", []),
    "FOLLOWS": ("User", "User", ["since"]),
    "WON": ("Person", "Award", ["year"]),
    "BASED_IN": ("Company", "Country", []),
    "LIVES_IN": ("Person", "City", ["since"]),
    "TAGGED": ("Movie", "Tag", []),
}

VALID = [
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movie) WHERE p.born > {n} RETURN p.name, m.title ORDER BY m.released DESC LIMIT {k}",
    "MATCH (u:User)-[r:RATED]->(m:Movie)-[:IN_GENRE]->(g:Genre) WHERE g.name = 'Drama' RETURN m.title, avg(r.rating) AS score ORDER BY score DESC LIMIT {k}",
    "MATCH (c:Company)-[:PRODUCED]->(m:Movie)<-[:DIRECTED]-(d:Person) RETURN c.name, collect(DISTINCT d.name) AS directors",
    "MATCH (a:User)-[:FOLLOWS*1..3]->(b:User) WHERE a.id = {n} RETURN DISTINCT b.name, b.email",
    "MATCH (p:Person) OPTIONAL MATCH (p)-[w:WON]->(a:Award) WITH p, count(a) AS awards WHERE awards > {k} RETURN p.name, awards",
    "UNWIND range(1, {k}) AS i MATCH (m:Movie {{released: 1990 + i}}) RETURN i, count(m) AS films",
    "MATCH (u:User)-[:WROTE]->(r:Review)-[:ABOUT]->(m:Movie) WHERE r.stars >= {k} RETURN u.name, m.title, r.text",
    "MERGE (t:Tag {{name: 'tag{n}'}}) WITH t MATCH (m:Movie {{title: 'M{n}'}}) MERGE (m)-[:TAGGED]->(t) RETURN t.name",
    "MATCH (p:Person)-[l:LIVES_IN]->(c:City) WHERE c.population > {n} * 1000 AND l.since < 2000 RETURN p.name, c.name",
    "CREATE (u:User {{id: {n}, name: 'user{n}', email: 'u{n}@example.org', joined: {k}}}) RETURN u.id",
    "MATCH (m:Movie) WHERE m.title CONTAINS 'Star' OR m.tagline STARTS WITH 'In' RETURN m.title, m.runtime SKIP {k} LIMIT 10",
    "MATCH (p:Person) WHERE EXISTS {{ MATCH (p)-[:DIRECTED]->(:Movie) }} RETURN p.name UNION MATCH (c:Company) RETURN c.name AS name",
    "MATCH (m:Movie) RETURN m.title, CASE WHEN m.runtime > 120 THEN 'long' ELSE 'short' END AS kind, [x IN range(1, 3) | x * {k}] AS xs",
]
MISSPELT = [
    "MATCH (p:Persn)-[:ACTED_IN]->(m:Movie) RETURN p.name",
    "MATCH (p:Person)-[:ACTED_IN]->(m:Movei) RETURN m.titel",
    "MATCH (u:User)-[:RATD]->(m:Movie) WHERE u.nmae = 'x{n}' RETURN m.title",
    "MATCH (c:Compnay)-[:PRODUCED]->(m:Movie) RETURN c.name, m.releasd",
    "MATCH (p:Person)-[:LIVES_IN]->(c:Cty) RETURN p.emial",
]
WRONG_DIRECTION = [
    "MATCH (m:Movie)-[:ACTED_IN]->(p:Person) RETURN p.name, m.title",
    "MATCH (g:Genre)-[:IN_GENRE]->(m:Movie) RETURN g.name",
    "MATCH (r:Review)-[:WROTE]->(u:User) RETURN u.name",
    "MATCH (a:Award)<-[:WON]-(m:Movie) RETURN a.name",
]
SYNTAX = [
    "MATCH (p:Person RETURN p",
    "MATCH (p:Person)-[:ACTED_IN->(m:Movie) RETURN m",
    "MATCH (p:Person) WHERE p.age > RETURN p",
    "MATCH (p:Person) RETURN p.name ORDER BY",
    "MATHC (n:Movie) RETURN n",
    "MATCH (m:Movie) RETURN m.title LIMIT",
]
OTHER = [
    "MATCH (p:Person), (m:Movie) RETURN p.name, m.title",
    "MATCH (n) RETURN n LIMIT 5",
    "MATCH (p:Person) RETURN q.name",
    "MATCH (a:User)-[:FOLLOWS*]->(b:User) RETURN b.name",
    "MATCH (p:Person) RETURN p.name AS x, p.born AS x",
    "MATCH (m:Movie) RETURN m LIMIT '10'",
]
# Longer queries of about 200 bytes, as a language model typically writes
# them: valid ones and ones with misspelt names, a wrong direction and a
# syntax error.
TYPICAL_200 = [
    "MATCH (p:Person)-[a:ACTED_IN]->(m:Movie)-[:IN_GENRE]->(g:Genre) WHERE m.released > {n} AND g.name = 'Drama' "
    "RETURN p.name AS actor, collect(DISTINCT m.title) AS titles, count(a) AS films ORDER BY count(a) DESC LIMIT {k}",
    "MATCH (u:User)-[r:RATED]->(m:Movie)<-[:PRODUCED]-(c:Company)-[:BASED_IN]->(k:Country) WHERE r.rating >= {k} "
    "AND k.code = 'FR' WITH c, m, avg(r.rating) AS score RETURN c.name, m.title, score ORDER BY score DESC LIMIT 10",
    "MATCH (p:Persn)-[:LIVES_IN]->(c:City) WHERE c.populaton > {n} WITH p, c MATCH (p)-[:ACTED_IN]->(m:Movie) "
    "WHERE m.relased > 1990 RETURN p.name, c.name, m.title ORDER BY m.title LIMIT {k}",
    "MATCH (m:Movie)-[:DIRECTED]->(d:Person), (m)-[:IN_GENRE]->(g:Genre) WHERE g.name IN ['Drama', 'Comedy'] "
    "AND m.runtime < 150 RETURN d.name AS director, count(m) AS films, collect(g.name) AS genres LIMIT {k}",
    "MATCH (u:User)-[:WROTE]->(r:Review)-[:ABOUT]->(m:Movie)-[:TAGGED]->(t:Tag) WHERE r.stars >= {k} AND "
    "t.name = 'noir' RETURN u.name, m.title, r.text, count(t) AS tags ORDER BY r.created DESC LIMIT",
]
MIX = [(VALID, 60), (MISSPELT, 15), (WRONG_DIRECTION, 10), (SYNTAX, 10), (OTHER, 5)]


def corpus(n, seed=2024):
    rng = random.Random(seed)
    groups = [g for g, w in MIX for _ in range(w)]
    return [
        rng.choice(rng.choice(groups)).format(n=rng.randrange(10_000), k=rng.randrange(1, 20))
        for _ in range(n)
    ]


def typical_200(n, seed=7):
    rng = random.Random(seed)
    return [rng.choice(TYPICAL_200).format(n=rng.randrange(10_000), k=rng.randrange(1, 20)) for _ in range(n)]


def make_validator():
    import _tovrel

    return _tovrel.Tovrel(_tovrel.Schema(NODES, RELS))


def cpu_seconds():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime


def best_of(rounds, fn):
    """The best wall time of `rounds` calls of `fn`, and the processor time
    (all threads) that call took. What `fn` returns is released after the
    clock has stopped; `release_seconds` measures that part on its own."""
    best, cpu = float("inf"), 0.0
    for _ in range(rounds):
        c0, t0 = cpu_seconds(), time.perf_counter()
        kept = fn()
        t, c = time.perf_counter() - t0, cpu_seconds() - c0
        del kept
        if t < best:
            best, cpu = t, c
    return best, cpu


def release_seconds(rounds, fn):
    """The best wall time of releasing what `fn` returns (on this thread)."""
    best = float("inf")
    for _ in range(rounds):
        kept = fn()
        t0 = time.perf_counter()
        del kept
        best = min(best, time.perf_counter() - t0)
    return best


def gil_held(fn, rounds, period=5e-5):
    """How long a call of `fn`, and the release of what it returns, keep the
    interpreter lock: (held seconds, call-and-release seconds) of the round
    in which it was held least. Other work on the machine only adds to the
    time held (a calling thread that loses its processor while it holds the
    lock holds it longer), so the least-disturbed round counts, as the
    fastest one does for the timings.

    Measured from the outside by a watcher thread that sleeps `period` in a
    loop and notes when each sleep began and when it got the lock back. When
    the calling thread holds the lock, the watcher's wake-up waits for it:
    the time from when the wake-up was due to when the watcher got the lock
    back is time the lock was held. A wake-up is also late by the timer's
    usual lateness, and by any time the watcher waited for a processor
    rather than for the lock; the system counts the latter for each thread
    (the second field of /proc/self/task/TID/schedstat), so it is read around
    each sleep and taken off that sleep's delay, and the usual lateness is the
    90th percentile of what remains outside the calls (between rounds the
    lock is free). Waits are clipped to the span from the call to the end of
    the release. Each spell of holding is missed from its start to the
    watcher's next due wake-up, at most `period` plus the usual lateness (a
    batch call has two or three spells: reading the texts and making the
    result objects, then ending the call, then freeing the list).

    The watcher asks the system for a timer slack of 1 ns, so its sleeps end
    on time, and for a real-time priority, so that it gets a processor as
    soon as it wakes even while the workers fill every processor: otherwise
    its waits for a processor and for the lock overlap, and the measure is
    only as good as the order in which they came. The third value returned
    says whether the priority was granted (it needs root or CAP_SYS_NICE).
    The watcher spends a few percent of one processor. The switch interval is
    set long meanwhile, so that a wait for the lock is one wait, not one per
    interval, each with its own wait for a processor."""
    import ctypes
    import threading

    pc = time.perf_counter
    wakes = []
    running = [True]
    realtime = []
    started = threading.Event()

    def watch():
        try:
            ctypes.CDLL(None).prctl(29, 1, 0, 0, 0)  # PR_SET_TIMERSLACK for this thread
        except (OSError, AttributeError):
            pass
        try:
            os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))  # this thread only
            realtime.append(True)
        except (OSError, AttributeError):
            pass
        try:
            fd = os.open(f"/proc/self/task/{threading.get_native_id()}/schedstat", os.O_RDONLY)
        except OSError:
            fd = None

        def queued():
            """Nanoseconds this thread has waited for a processor so far."""
            return int(os.pread(fd, 128, 0).split()[1]) if fd is not None else 0

        started.set()
        append, sleep = wakes.append, time.sleep
        while running[0]:
            # Reading the count lets the lock go too, so a wait for it can
            # fall there as well as at the end of the sleep: the clock is
            # read before the first and after the second.
            t0 = pc()
            q0 = queued()
            sleep(period)
            q1 = queued()
            t1 = pc()
            # When the wake-up was due, when the lock was had, and the part
            # of the delay spent waiting for a processor.
            append((t0 + period, t1, (q1 - q0) * 1e-9))
        if fd is not None:
            os.close(fd)

    # A thread waiting for the lock wakes up every switch interval to ask for
    # it; with a long interval the watcher waits for the whole of a spell in
    # one go.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1.0)
    watcher = threading.Thread(target=watch, daemon=True)
    try:
        watcher.start()
        started.wait()
        time.sleep(0.05)
        spans = []
        for _ in range(rounds):
            t0 = pc()
            kept = fn()
            del kept
            spans.append((t0, pc()))
            time.sleep(0.02)
    finally:
        running[0] = False
        watcher.join()
        sys.setswitchinterval(interval)

    def inside(t):
        return any(a <= t <= b for a, b in spans)

    free = sorted(t1 - due - queue for due, t1, queue in wakes if not inside(due) and not inside(t1))
    usual = max(0.0, free[int(len(free) * 0.9)]) if free else 0.0
    rows = []
    for a, b in spans:
        held = 0.0
        for due, t1, queue in wakes:
            lo, hi = max(due + usual, a), min(t1 - queue, b)
            if hi > lo:
                held += hi - lo
        rows.append((held, b - a))
    held, total = min(rows)
    return held, total, bool(realtime)


def gil_check(rounds=5):
    """The watcher of `gil_held` on two calls whose answer is known: one that
    keeps the lock throughout (a sum over a range, done in C) and one that
    lets it go (hashing 16 MiB, which hashlib does without the lock): the
    shares held it reports for each, ideally 1 and 0."""
    import hashlib

    data = b"x" * (16 << 20)
    out = []
    for fn in (lambda: sum(range(1_000_000)), lambda: hashlib.sha256(data).digest()):
        held, total, _ = gil_held(fn, rounds)
        out.append(held / total)
    return out


def child_batch(n, rounds):
    """Runs in a fresh interpreter whose pool size the parent has set."""
    v = make_validator()
    qs = corpus(n)
    # Start the pool, and let the workers' heaps grow to what a batch of this
    # size needs: the first full batches spend much of their time asking the
    # system for memory, which later ones reuse.
    for _ in range(3):
        v.validate_batch(qs)
    t, cpu = best_of(rounds, lambda: v.validate_batch(qs))
    out = {"workers": len(os.listdir("/proc/self/task")) - 1, "qps": n / t, "cpu_us": cpu / n * 1e6,
           "release_us": release_seconds(rounds, lambda: v.validate_batch(qs)) / n * 1e6}
    held, total, realtime = gil_held(lambda: v.validate_batch(qs), rounds)
    out["gil_held_ms"], out["gil_span_ms"], out["gil_watcher_realtime"] = held * 1e3, total * 1e3, realtime
    if os.environ.get("TOVREL_NUM_THREADS") == "1":
        single, _ = best_of(rounds, lambda: [v.validate(q) for q in qs])
        out["us_per_validate"] = single / n * 1e6
        out["us_per_batch_item"] = t / n * 1e6
        # The boundary's own cost shows best on a query whose validation is
        # cheap: a call of validate() against the same query inside a batch.
        tiny = ["RETURN 1"] * 200_000
        call, _ = best_of(rounds, lambda: [v.validate(q) for q in tiny])
        item, _ = best_of(rounds, lambda: v.validate_batch(tiny))
        out["tiny_call_us"] = call / len(tiny) * 1e6
        out["tiny_item_us"] = item / len(tiny) * 1e6
    return out


def child_memory(n):
    v = make_validator()
    v.validate_batch(corpus(100))
    qs = corpus(n, seed=99)
    input_bytes = sum(len(q.encode()) for q in qs)
    before = rss()
    peak_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    results = v.validate_batch(qs)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    held = rss()
    del results
    after = rss()
    return {
        "queries": n,
        "input_bytes": input_bytes,
        "rss_before": before,
        "peak": max(peak, peak_before),
        "peak_grew": peak > peak_before,
        "rss_with_results": held,
        "rss_after_release": after,
    }


def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def run_child(args, threads, script=__file__):
    """Runs `script` (this file by default) with `args` in a fresh interpreter
    whose pool has `threads` workers, and returns what it prints as JSON."""
    env = {k: x for k, x in os.environ.items() if k not in ("TOVREL_NUM_THREADS", "TOVREL_THREADS")}
    env["TOVREL_NUM_THREADS"] = str(threads)
    out = subprocess.run(
        [sys.executable, os.path.abspath(script)] + args, env=env, check=True, capture_output=True, text=True
    )
    return json.loads(out.stdout)


def batch_rows(queries, rounds, counts, repeats, alongside=None):
    """The batch figures for each worker count, each from its own interpreter.
    The counts are measured in turn, `repeats` times over, and the fastest
    run of each count is kept: the speed of a shared machine drifts over
    seconds, and interleaving keeps that drift from favouring one count.
    `alongside(k)`, if given, runs right after each run of count k, so what
    it measures shares the same drift."""
    best = {}
    for _ in range(repeats):
        for k in counts:
            got = run_child(["--child", "batch", "--queries", str(queries), "--rounds", str(rounds)], k)
            if k not in best or got["qps"] > best[k]["qps"]:
                best[k] = got
            if alongside:
                alongside(k)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--queries", type=int, default=20_000, help="corpus size for throughput")
    ap.add_argument("--rounds", type=int, default=5, help="timed rounds, best one counts")
    ap.add_argument("--repeats", type=int, default=5, help="interleaved runs per worker count, the fastest counts")
    ap.add_argument("--memory-queries", type=int, default=100_000)
    ap.add_argument("--child", choices=["batch", "memory", "gil-check"], help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.child == "batch":
        print(json.dumps(child_batch(a.queries, a.rounds)))
        return
    if a.child == "memory":
        print(json.dumps(child_memory(a.memory_queries)))
        return
    if a.child == "gil-check":
        print(json.dumps(gil_check()))
        return

    cores = len(os.sched_getaffinity(0))
    counts = sorted({1, 2, 4, cores})
    print(f"schema: {len(NODES)} labels, {len(RELS)} relationship types; corpus: {a.queries} mixed queries")
    print(f"processors available: {cores}")
    rows = batch_rows(a.queries, a.rounds, counts, a.repeats)
    one = rows[1]
    print(f"validate() from Python:         {one['us_per_validate']:8.2f} us/query")
    print(f"validate_batch on one worker:   {one['us_per_batch_item']:8.2f} us/query")
    print(f"boundary cost per call:         {one['us_per_validate'] - one['us_per_batch_item']:8.2f} us")
    print(f"'RETURN 1': validate()           {one['tiny_call_us']:8.2f} us, in a batch {one['tiny_item_us']:.2f} us,"
          f" boundary {one['tiny_call_us'] - one['tiny_item_us']:.2f} us")
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"load average while measuring: {load} (other processes compete for the processors)")
    print("workers   queries/s   speed-up   speed-up/workers   processor us/query   releasing us/query")
    for k in counts:
        s = rows[k]["qps"] / one["qps"]
        print(f"{k:7d} {rows[k]['qps']:11.0f} {s:10.2f} {s / k:18.2f} {rows[k]['cpu_us']:20.2f}"
              f" {rows[k]['release_us']:20.2f}")
    print("(throughput times the call; releasing its results afterwards is timed apart)")
    print("workers   interpreter lock held during a batch and its release")
    for k in counts:
        r = rows[k]
        print(f"{k:7d} {r['gil_held_ms']:8.2f} ms of {r['gil_span_ms']:8.2f} ms"
              f" ({r['gil_held_ms'] / r['gil_span_ms']:.1%})")
    m = run_child(["--child", "memory", "--memory-queries", str(a.memory_queries)], cores)
    mib = 1 << 20
    print(f"memory, {m['queries']} queries ({m['input_bytes'] / mib:.1f} MiB of text):")
    print(f"  RSS before batch        {m['rss_before'] / mib:8.1f} MiB")
    print(f"  peak RSS                {m['peak'] / mib:8.1f} MiB" + ("" if m["peak_grew"] else " (set earlier)"))
    print(f"  RSS holding results     {m['rss_with_results'] / mib:8.1f} MiB")
    print(f"  RSS after releasing     {m['rss_after_release'] / mib:8.1f} MiB")
    print(f"  peak above holding      {(m['peak'] - m['rss_with_results']) / mib:8.1f} MiB")


if __name__ == "__main__":
    main()

"""The worker pool behind validate_batch, seen from Python. The pool is made
once per process, so each case runs in a fresh interpreter."""

import os
import subprocess
import sys
import textwrap

import pytest

VARS = ("TOVREL_NUM_THREADS", "TOVREL_THREADS")

PRELUDE = textwrap.dedent(
    """
    import os, sys
    import _tovrel

    def threads():
        return len(os.listdir("/proc/self/task"))

    schema = _tovrel.Schema({"Person": ["name", "age"]}, {"KNOWS": ("Person", "Person", [])})
    v = _tovrel.Tovrel(schema)
    QUERIES = [
        "MATCH (p:Person)-[:KNOWS]->(q:Person) RETURN q.name",
        "MATCH (p:Persn) RETURN p",
        "MATCH (p:Person RETURN p",
        "",
    ] * 250
    def expected():
        return [r.to_json() for r in map(v.validate, QUERIES)]
    """
)


def run_python(body, env_overrides=None, timeout=120):
    env = {k: x for k, x in os.environ.items() if k not in VARS}
    env.update(env_overrides or {})
    proc = subprocess.run(
        [sys.executable, "-c", PRELUDE + textwrap.dedent(body)],
        env=env,
        capture_output=True,
        text=True,
        timeout=timeout,
    )
    assert proc.returncode == 0, proc.stderr
    return proc.stdout.split()


COUNT_WORKERS = """
    base = threads()
    v.validate(QUERIES[0])
    assert threads() == base, "validate must not start the pool"
    got = [r.to_json() for r in v.validate_batch(QUERIES)]
    assert got == expected()
    print(threads() - base)
"""


def default_workers():
    return int(run_python(COUNT_WORKERS)[0])


def test_default_size_is_the_available_processors():
    n = default_workers()
    assert 1 <= n <= len(os.sched_getaffinity(0))


@pytest.mark.parametrize(
    "env, want",
    [
        ({"TOVREL_NUM_THREADS": "3"}, 3),
        ({"TOVREL_NUM_THREADS": "+2"}, 2),
        ({"TOVREL_NUM_THREADS": "1"}, 1),
        ({"TOVREL_NUM_THREADS": "5", "TOVREL_THREADS": "2"}, 5),
        ({"TOVREL_NUM_THREADS": "many", "TOVREL_THREADS": "2"}, 2),
        ({"TOVREL_NUM_THREADS": " 3", "TOVREL_THREADS": "4"}, 4),
        ({"TOVREL_NUM_THREADS": "-3", "TOVREL_THREADS": "+3"}, 3),
        ({"TOVREL_THREADS": "4"}, 4),
        ({"TOVREL_NUM_THREADS": "0", "TOVREL_THREADS": "2"}, "default"),
        ({"TOVREL_NUM_THREADS": "0"}, "default"),
        ({"TOVREL_THREADS": "0"}, "default"),
        ({"TOVREL_NUM_THREADS": "", "TOVREL_THREADS": "x"}, "default"),
        ({"TOVREL_NUM_THREADS": "99999999999999999999999"}, "default"),
    ],
)
def test_size_from_environment(env, want):
    got = int(run_python(COUNT_WORKERS, env)[0])
    if want == "default":
        assert got == default_workers()
    else:
        assert got == want


def test_pool_is_made_once_and_keeps_its_size():
    out = run_python(
        """
        base = threads()
        v.validate_batch(QUERIES)
        first = threads() - base
        os.environ["TOVREL_NUM_THREADS"] = "6"
        other = _tovrel.Tovrel(schema)
        for _ in range(5):
            assert [r.to_json() for r in other.validate_batch(QUERIES)] == expected()
        print(first, threads() - base)
        """,
        {"TOVREL_NUM_THREADS": "2"},
    )
    assert out == ["2", "2"]


def test_forked_child_gets_a_working_pool():
    out = run_python(
        """
        import signal
        want = expected()
        base = threads()
        assert [r.to_json() for r in v.validate_batch(QUERIES)] == want
        pid = os.fork()
        if pid == 0:
            signal.alarm(60)  # a child without pool threads would hang
            ok = [r.to_json() for r in v.validate_batch(QUERIES)] == want
            ok = ok and [r.to_json() for r in v.validate_batch(QUERIES[::-1])] == want[::-1]
            # the forking thread alone came over, plus a new pool of three
            ok = ok and threads() == 1 + 3
            os._exit(0 if ok else 1)
        _, status = os.waitpid(pid, 0)
        print(os.waitstatus_to_exitcode(status))
        assert [r.to_json() for r in v.validate_batch(QUERIES)] == want
        print(threads() - base)
        """,
        {"TOVREL_NUM_THREADS": "3"},
    )
    assert out == ["0", "3"]


@pytest.mark.fork_with_busy_threads
def test_fork_while_another_thread_runs_batches():
    # The fork lands while the pool is busy (its lock may be held by a worker
    # at that moment); the child must still get a pool of its own.
    out = run_python(
        """
        import signal, threading
        want = expected()
        stop = threading.Event()

        def churn():
            while not stop.is_set():
                v.validate_batch(QUERIES)

        t = threading.Thread(target=churn)
        t.start()
        codes = []
        for _ in range(5):
            pid = os.fork()
            if pid == 0:
                signal.alarm(60)
                ok = [r.to_json() for r in v.validate_batch(QUERIES)] == want
                os._exit(0 if ok else 1)
            _, status = os.waitpid(pid, 0)
            codes.append(os.waitstatus_to_exitcode(status))
        stop.set()
        t.join()
        print(*codes)
        """,
        {"TOVREL_NUM_THREADS": "4"},
    )
    assert out == ["0"] * 5


@pytest.mark.address_space_limit
def test_refused_threads_do_not_fail_the_batch():
    # Leave room for only a few 2 MiB worker stacks while the pool starts.
    out = run_python(
        """
        import resource
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        page = os.sysconf("SC_PAGE_SIZE")
        with open("/proc/self/statm") as f:
            used = int(f.read().split()[0]) * page
        base = threads()
        resource.setrlimit(resource.RLIMIT_AS, (used + (24 << 20), hard))
        try:
            v.validate_batch([])
        finally:
            resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
        started = threads() - base
        for _ in range(3):
            assert [r.to_json() for r in v.validate_batch(QUERIES)] == expected()
        print(started)
        """,
        {"TOVREL_NUM_THREADS": "500"},
    )
    assert 0 <= int(out[0]) < 500

"""Shared pytest set-up: the markers of tests a sanitizer runtime cannot run."""

import os

import pytest

# Set by the test runner when the extension is built with a sanitizer. Three
# kinds of test cannot run under a sanitizer runtime: those that cap the
# address space (the runtime reserves far more than any such cap), those that
# fork while other threads allocate (the runtime's allocator has no fork
# handling, so a lock held by another thread at the fork stays locked in the
# child), and those that measure resident memory (freed memory waits in the
# runtime's quarantine, so it grows by design).
SANITIZED = bool(os.environ.get("TOVREL_SANITIZER"))
REASONS = {
    "address_space_limit": "caps the address space, which a sanitizer runtime cannot run under",
    "fork_with_busy_threads": "forks while other threads allocate, which a sanitizer allocator cannot survive",
    "resident_memory": "measures resident memory, which a sanitizer's quarantine inflates",
}


def pytest_configure(config):
    for name, reason in REASONS.items():
        config.addinivalue_line("markers", f"{name}: {reason}")


def pytest_collection_modifyitems(config, items):
    if not SANITIZED:
        return
    for item in items:
        for name, reason in REASONS.items():
            if name in item.keywords:
                item.add_marker(pytest.mark.skip(reason=reason))

import os

import pytest

# Set by the test runner when the extension is built with a sanitizer: a
# sanitizer runtime reserves far more address space than any cap these tests
# set, so the tests that cap it cannot run there.
SANITIZED = bool(os.environ.get("TOVREL_SANITIZER"))


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "address_space_limit: caps the process's address space (not possible under a sanitizer)",
    )


def pytest_collection_modifyitems(config, items):
    if not SANITIZED:
        return
    skip = pytest.mark.skip(reason="caps the address space, which a sanitizer runtime cannot run under")
    for item in items:
        if "address_space_limit" in item.keywords:
            item.add_marker(skip)

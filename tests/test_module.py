import _tovrel


def test_module_imports_once():
    import importlib

    assert importlib.import_module("_tovrel") is _tovrel
    assert isinstance(_tovrel.__all__, list)

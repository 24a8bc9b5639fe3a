import importlib.util


def _missing():
    """Why the analysis layer cannot run here, or None."""
    if importlib.util.find_spec("numpy") is None:
        return "no numpy for this interpreter"
    try:
        import facetry_analysis._engine  # noqa: F401
    except ImportError as error:
        return f"no engine: {error}"
    return None


# The analysis layer runs on numpy and its engine. Where numpy has no build (PyPy on 32-bit ARM) only
# the native module is installed, and these tests are left out, saying why.
MISSING = _missing()
collect_ignore_glob = ["test_*.py"] if MISSING else []


def pytest_report_header(config):
    return f"tests/python/analysis left out: {MISSING}" if MISSING else None

"""The module under hostile surroundings: subinterpreters, the recursion limit, allocation failures and
an address-space limit. Each case runs in a child interpreter, since a fault here ends the process (or,
for subinterpreters, breaks the module for the rest of it)."""

import importlib.util
import os
import platform
import sys

import pytest

from child_process import not_emulated, run_child

pytestmark = [pytest.mark.slow, not_emulated]

CPYTHON = platform.python_implementation() == "CPython"

needs_testcapi = pytest.mark.skipif(
    not CPYTHON or importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi"
)

# An editable install that rebuilds on import runs CMake in a subprocess at the import, which an
# isolated subinterpreter refuses before the module is reached.
rebuilds_on_import = any(getattr(finder, "rebuild_flag", False) for finder in sys.meta_path)


@needs_testcapi
def test_a_legacy_subinterpreter_gets_a_module_of_its_own():
    # Ending the subinterpreter clears the modules it imported: before, that was the main one's.
    status, out, err = run_child("""
        import sys, _testcapi, facetry
        first = facetry
        assert _testcapi.run_in_subinterp('''
        import sys, facetry
        assert facetry.py_find_hierarchical_q_components([[1, 2]]) == [[{0}], [{0}]]
        del sys.modules["facetry"]
        import facetry as again
        assert again is facetry
        ''') == 0
        assert facetry.py_find_hierarchical_q_components([[1, 2]]) == [[{0}], [{0}]]
        del sys.modules["facetry"]
        import facetry as again
        assert again is first
        print("main still works")
    """)
    assert (status, out) == (0, "main still works\n"), err


@pytest.mark.skipif(not CPYTHON, reason="CPython's subinterpreters")
@pytest.mark.skipif(rebuilds_on_import, reason="an editable install rebuilding on import starts a subprocess there")
def test_an_isolated_subinterpreter_imports_or_refuses_cleanly(tmp_path):
    # CPython 3.12 and later refuse single-phase extensions in isolated subinterpreters with ImportError;
    # earlier ones share the extension. Either way the main interpreter's module keeps working.
    outcome = tmp_path / "outcome"
    status, out, err = run_child("""
        import sys, facetry
        try:
            import _interpreters as interpreters
        except ImportError:
            try:
                import _xxsubinterpreters as interpreters
            except ImportError:
                print("no subinterpreters")
                sys.exit(0)
        code = f'''
        try:
            import facetry
            outcome = "imported " + repr(facetry.py_find_hierarchical_q_components([[1, 2]]))
        except ImportError as error:
            outcome = "ImportError"
        with open({sys.argv[1]!r}, "w") as out:
            out.write(outcome)
        '''
        interpreter = interpreters.create()
        interpreters.run_string(interpreter, code)
        interpreters.destroy(interpreter)
        assert facetry.py_find_hierarchical_q_components([[1, 2]]) == [[{0}], [{0}]]
        print("main still works")
    """, str(outcome))
    assert status == 0, err
    if out == "no subinterpreters\n":
        pytest.skip("no subinterpreter module")
    assert out == "main still works\n", err
    assert outcome.read_text() in ("ImportError", "imported [[{0}], [{0}]]")


# Each route runs the caller's Python code inside a call, and that code calls the module again, until
# the interpreter refuses. The limits reach past the C stack: 20,000 levels of __index__ overflowed
# it on CPython 3.9 to 3.11, and PyPy, whose limit is a bound on its own stack, failed at its
# default limit with a fatal error or SystemError(StackOverflow) in its C-API layer.
RE_ENTRY = """
    import sys, facetry
    H = facetry.py_find_hierarchical_q_components
    P = facetry.py_calculate_persistent_q_components

    class Vertex:
        def __index__(self):
            return (H([[Vertex()]]), 1)[1]

    class Simplices:
        def __len__(self):
            return 1
        def __getitem__(self, i):
            return [1]
        def __iter__(self):
            H(Simplices())
            return iter([[1]])

    class Weight:
        def __float__(self):
            P([(1, 2, Weight())], None)
            return 1.0

    calls = {
        "__index__": lambda: H([[Vertex()]]),
        "__iter__": lambda: H(Simplices()),
        "__float__": lambda: P([(1, 2, Weight())], None),
    }
    sys.setrecursionlimit(int(sys.argv[2]))
    try:
        calls[sys.argv[1]]()
    except RecursionError:
        print("RecursionError")
    assert H([[1, 2]]) == [[{0}], [{0}]]
"""
RE_ENTRY_LIMITS = (100, 1000, 5000, 10000, 20000) if CPYTHON else (100, 300, 1000, 3000, 5000, 10000)


@pytest.mark.parametrize("route", ["__index__", "__iter__", "__float__"])
@pytest.mark.parametrize("limit", RE_ENTRY_LIMITS)
def test_deep_re_entry_ends_in_recursion_error(route, limit):
    status, out, err = run_child(RE_ENTRY, route, str(limit))
    assert (status, out) == (0, "RecursionError\n"), err[-2000:]


CALL_NEAR_THE_LIMIT = """
    import sys, threading, facetry
    H = facetry.py_find_hierarchical_q_components

    class One:
        def __index__(self):
            return 1

    def depth():
        frame, n = sys._getframe(), 0
        while frame is not None:
            frame, n = frame.f_back, n + 1
        return n

    sys.setrecursionlimit(depth() + int(sys.argv[1]))
    assert H([[One(), 2], [2, 3]]) == [[{0, 1}], [{0}, {1}]]
    sys.setrecursionlimit(1000)

    threading.stack_size(256 << 10)
    results = []
    worker = threading.Thread(target=lambda: results.append(H([[One(), 2], [2, 3]])))
    worker.start()
    worker.join()
    assert results == [[[{0, 1}], [{0}, {1}]]], results
    print("ok")
"""


def test_a_call_needs_few_levels_below_the_limit_and_little_stack():
    # A call with Python code to run counts as one level more than that code; PyPy's limit bounds the
    # stack in bytes, of which the module's frames take the equivalent of a few more Python levels.
    status, out, err = run_child(CALL_NEAR_THE_LIMIT, "3" if CPYTHON else "30")
    assert (status, out) == (0, "ok\n"), err


ALLOCATION_FAILURES = """
    import gc, sys, _testcapi, facetry

    big = 3_000_000_000  # ints the interpreter allocates, unlike its small cached ones
    calls = {
        "simplices": lambda: facetry.py_find_hierarchical_q_components([[big, big + 1, big + 2], [big + 2]]),
        "graph": lambda: facetry.py_find_hierarchical_q_components_within_graph([(big, big + 1), (big + 1, big + 2)], None),
        "persistence": lambda: facetry.py_calculate_persistent_q_components([(big, big + 1, 0.5), (big + 1, big, 2.5)], None),
    }

    def outcomes(call, expected):
        seen = []
        for k in range(80):
            _testcapi.set_nomemory(k, k + 1)  # only the k-th allocation from here on fails
            try:
                seen.append("ok" if call() == expected else "wrong result")
            except BaseException as error:
                seen.append(type(error).__name__)
            finally:
                _testcapi.remove_mem_hooks()
        return seen

    gc.disable()
    for name, call in calls.items():
        expected = call()
        outcomes(call, expected)  # warm-up: first-use caches of the interpreter
        blocks = sys.getallocatedblocks()
        seen = outcomes(call, expected)
        leaked = sys.getallocatedblocks() - blocks
        unexpected = sorted(set(seen) - {"ok", "MemoryError"})
        print(name, "unexpected:", unexpected, "all ran:", seen[-1] == "ok", "leaked:", leaked < 40)
"""


@needs_testcapi
def test_every_failed_allocation_is_memory_error_with_everything_released():
    status, out, err = run_child(ALLOCATION_FAILURES)
    assert status == 0, err
    assert out.splitlines() == [
        f"{name} unexpected: [] all ran: True leaked: True" for name in ("simplices", "graph", "persistence")
    ], (out, err)


@pytest.mark.skipif(not CPYTHON, reason="PyPy's own collector fails first under an address-space limit")
@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer reserves the address space")
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")
def test_first_failure_of_a_process_under_an_address_space_limit_is_memory_error():
    # The first C++ throw of a thread allocates the runtime's per-thread exception state; with no
    # memory left the C library aborted the process instead ("cannot allocate memory for thread-local
    # data", exit 127).
    status, out, err = run_child("""
        import resource, facetry
        simplices = [range(i, i + 8) for i in range(3_000_000)]
        vm = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status") if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + 30 * 2**20, resource.RLIM_INFINITY))
        try:
            facetry.py_find_hierarchical_q_components(simplices)
        except MemoryError:
            print("MemoryError")
    """)
    assert (status, out) == (0, "MemoryError\n"), err

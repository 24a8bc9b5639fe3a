"""Tests of mechanisms, not of results: each pins how the module builds its results cheaply (one int
object per value, the collector asleep while the result is built, the object allocator's arenas
taken in bulk), which no result shows. A change of mechanism may rewrite or drop them; the results
stay pinned by the other tests."""

import gc

import pytest

import facetry
from child_process import not_emulated, run_child

hierarchical = facetry.py_find_hierarchical_q_components
persistent = facetry.py_calculate_persistent_q_components
within_graph = facetry.py_find_hierarchical_q_components_within_graph


def test_a_result_holds_one_int_per_value():
    # Vertices recur in every level and in many records: one int object per value keeps a large
    # result several times smaller. (On PyPy ints have no identity beyond their value.)
    big = 3_000_000_000
    positions = hierarchical([[big, big + 1, big + 2]] * 2)
    assert len({id(i) for level in positions for component in level for i in component}) == 2
    for a, b, c in [(big, big + 1, big + 2), (0, 2**31, 2**32 - 1)]:  # labels close together, far apart
        levels = within_graph([(a, b), (b, c), (a, c)], None)
        assert len({id(v) for level in levels for component in level for v in component}) == 3
        records = persistent([(a, b, 0.5), (b, c, 1.5), (a, c, 2.5)], None)
        assert len({id(v) for (_, vertices), _, _ in records for v in vertices}) == 3
        assert len({id(q) for (q, _), _, _ in records}) == len({q for (q, _), _, _ in records})


@pytest.mark.skipif(not hasattr(gc, "callbacks"), reason="no collector callbacks (PyPy)")
def test_the_collector_sleeps_while_a_result_is_built_and_wakes_as_it_was():
    # Thousands of new sets would otherwise start a collection every few hundred; after the call the
    # collector is as the caller left it, also when the building fails half-way.
    try:
        import _testcapi
    except ImportError:
        _testcapi = None
    collections = []
    simplices = [[i] for i in range(5000)]

    def note(phase, info):
        if phase == "start":
            collections.append(info["generation"])

    gc.callbacks.append(note)
    try:
        for enabled in (True, False):
            (gc.enable if enabled else gc.disable)()
            gc.collect()  # from a count of zero only the call's own allocations can start a collection
            del collections[:]
            levels = hierarchical(simplices)
            # Read before anything the collector tracks is allocated: with the call's sets counted, the
            # next such allocation (a tuple to compare, say) starts a collection of its own.
            collected = len(collections)
            assert collected == 0 and gc.isenabled() is enabled
            assert len(levels[0]) == len(simplices)
            del levels
            if _testcapi is not None:
                _testcapi.set_nomemory(2000, 2001)  # within the result
                try:
                    with pytest.raises(MemoryError):
                        hierarchical(simplices)
                finally:
                    _testcapi.remove_mem_hooks()
                assert gc.isenabled() is enabled
    finally:
        gc.callbacks.remove(note)
        gc.enable()


LARGE_RESULTS = """
    import gc, platform, facetry

    H = facetry.py_find_hierarchical_q_components
    G = facetry.py_find_hierarchical_q_components_within_graph
    P = facetry.py_calculate_persistent_q_components
    _testcapi = None
    if platform.python_implementation() == "CPython":  # PyPy's is built from C sources it may lack
        try:
            import _testcapi
        except ImportError:
            pass

    n = 20_000  # components, enough for the interpreter's memory to be taken in bulk
    simplices = [[i] for i in range(n)]
    edges = [(2 * i, 2 * i + 1) for i in range(n)]
    weighted = [(u, v, float(u)) for u, v in edges]
    pairs = [{u, v} for u, v in edges]
    calls = {
        "simplices": (lambda: H(simplices), [[{i} for i in range(n)]]),
        "graph": (lambda: sorted(map(sorted, G(edges, None)[1])), sorted(map(sorted, pairs))),
        # each pair lives from its edge's weight to the last weight, at levels 0 and 1
        "persistence": (lambda: sorted(P(weighted, None)),
                        sorted(((q, [u, v]), w, weighted[-1][2]) for u, v, w in weighted for q in (0, 1))),
    }

    gc.disable()  # only for speed: the allocator is what is watched

    def churn():  # new arenas of the object allocator, then all of them released again
        junk = [[j] for j in range(200_000)]
        del junk

    for name, (call, expected) in calls.items():
        for k in (None, 5_000, 30_000):  # and an allocation failing early or half-way through the result
            if k is not None and _testcapi is None:
                continue
            if k is not None:
                _testcapi.set_nomemory(k, k + 1)
            try:
                outcome = "ok" if call() == expected else "wrong result"
            except MemoryError:
                outcome = "MemoryError"
            finally:
                if k is not None:
                    _testcapi.remove_mem_hooks()
            churn()
            assert outcome == "ok" or (k is not None and outcome == "MemoryError"), (name, k, outcome)
            assert call() == expected, name
            churn()
    print("allocator intact")
"""


@pytest.mark.slow
@not_emulated
def test_large_results_leave_the_interpreter_allocating_as_before():
    # A result of tens of thousands of objects is built with the object allocator's arenas taken in
    # bulk; afterwards, and after a failure half-way, new arenas must come and go as before.
    status, out, err = run_child(LARGE_RESULTS)
    assert (status, out) == (0, "allocator intact\n"), err

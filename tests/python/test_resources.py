"""Ownership: results are new objects, arguments keep their reference counts, repeated calls (failing
ones included) leave nothing behind, and hostile arguments cannot pull objects away mid-conversion."""

import gc
import sys

import pytest

import facetry
from hostile import ChangingIndex, Fresh, Index, RaisingIndex

hierarchical = facetry.py_find_hierarchical_q_components
persistent = facetry.py_calculate_persistent_q_components
within_graph = facetry.py_find_hierarchical_q_components_within_graph

needs_refcounts = pytest.mark.skipif(not hasattr(sys, "getrefcount"), reason="no reference counts (PyPy)")
needs_block_count = pytest.mark.skipif(
    not hasattr(sys, "getallocatedblocks"), reason="no allocator statistics (PyPy)"
)


def all_objects(result):
    """Every container and number of a result, depth first."""
    found = [result]
    if isinstance(result, (list, tuple, set)):
        for item in result:
            found.extend(all_objects(item))
    return found


def test_results_are_new_objects():
    triangle = [(1, 2, 0.5), (2, 3, 0.25), (1, 3, 1.0)]
    for function, argument in [
        (hierarchical, [[1, 2, 3], [3, 4]]),
        (lambda e: within_graph(e, None), [(1, 2), (2, 3), (1, 3)]),
        (lambda e: persistent(e, None), triangle),
    ]:
        first, second = function(argument), function(argument)
        assert first == second
        containers = [o for o in all_objects(first) + all_objects(second) if isinstance(o, (list, tuple, set))]
        assert len({id(o) for o in containers}) == len(containers)
        assert not any(o is argument or o in argument for o in containers if isinstance(o, tuple))


def test_result_types():
    [levels] = [hierarchical([[1, 2]])]
    assert type(levels) is list and all(type(level) is list for level in levels)
    assert all(type(c) is set and all(type(i) is int for i in c) for level in levels for c in level)
    for record in persistent([(1, 2, 1)], None):
        assert type(record) is tuple and len(record) == 3
        (q, vertices), birth, death = record
        assert type(record[0]) is tuple and type(q) is int and type(vertices) is list
        assert all(type(v) is int for v in vertices)
        assert type(birth) is float and type(death) is float


def forget(call):
    """Runs call, dropping any exception together with its traceback."""
    try:
        call()
    except BaseException:
        pass


def arguments():
    """Fresh argument objects for every case, all of them with reference counts of their own."""
    vertex, weight, bound = Index(3), Index(1), Index(2)
    simplex = [vertex, Index(1)]
    edge = (vertex, Index(4))
    weighted_edge = (vertex, Index(4), weight)
    return dict(vertex=vertex, weight=weight, bound=bound, simplex=simplex, edge=edge, weighted_edge=weighted_edge,
                simplices=[simplex, [vertex]], edges=[edge], weighted_edges=[weighted_edge],
                failing=RaisingIndex())


CALLS = {
    "hierarchical": lambda a: hierarchical(a["simplices"]),
    "hierarchical, fails at the last vertex": lambda a: hierarchical(a["simplices"] + [[a["vertex"], -1]]),
    "hierarchical, __index__ raises": lambda a: hierarchical([a["simplex"], [a["failing"]]]),
    "hierarchical, too many arguments": lambda a: hierarchical(a["simplices"], a["simplex"]),
    "hierarchical, unknown keyword": lambda a: hierarchical(a["simplices"], bogus=a["simplex"]),
    "graph": lambda a: within_graph(a["edges"], a["bound"]),
    "graph by keyword": lambda a: within_graph(max_q=a["bound"], edges=a["edges"]),
    "graph, max_q fails": lambda a: within_graph(a["edges"], a["failing"]),
    "graph, bad edge after good ones": lambda a: within_graph(a["edges"] + [(a["vertex"],)], a["bound"]),
    "persistence": lambda a: persistent(a["weighted_edges"], a["bound"]),
    "persistence, max_q fails": lambda a: persistent(a["weighted_edges"], a["failing"]),
    "persistence, weight fails": lambda a: persistent(a["weighted_edges"] + [(a["vertex"], 1, "w")], None),
    "persistence, missing max_q": lambda a: persistent(edges=a["weighted_edges"]),
}


@needs_refcounts
@pytest.mark.parametrize("call", list(CALLS.values()), ids=list(CALLS))
def test_argument_reference_counts_unchanged(call):
    objects = arguments()
    forget(lambda: call(objects))  # first use may cache things, such as an exception type's name
    before = {name: sys.getrefcount(o) for name, o in objects.items()}
    for _ in range(3):
        forget(lambda: call(objects))
    assert {name: sys.getrefcount(o) for name, o in objects.items()} == before


def repeat_everything(testing):
    objects = arguments()
    for call in CALLS.values():
        forget(lambda: call(objects))
    if testing is not None:
        for fail in (
            lambda: testing.break_invariant("leak check"),
            testing.throw_non_text,
            testing.exhaust_memory,
            testing.fail_without_error,
            lambda: testing.fail_creating_object(SystemError),
            lambda: testing.fail_creating_object(MemoryError),
            lambda: testing.count_simplices(2, 1),
            lambda: testing.call(lambda: testing.break_invariant("nested")),
            lambda: testing.py_find_hierarchical_q_components([[RaisingIndex()]]),
        ):
            forget(fail)


@needs_block_count
def test_repeated_calls_leave_nothing_behind(capfd):
    try:
        import facetry_testing as testing
    except ImportError:
        testing = None
    for _ in range(20):  # warm up caches of the interpreter and of the module
        repeat_everything(testing)
    gc.collect()
    blocks, objects = sys.getallocatedblocks(), len(gc.get_objects())
    for _ in range(200):
        repeat_everything(testing)
    gc.collect()
    # A single object left behind per call would show up thousands of times here; the interpreter's
    # own caches drift by a few hundred blocks over such a run (seen on 3.13).
    assert sys.getallocatedblocks() - blocks < 1000
    assert len(gc.get_objects()) - objects < 50
    capfd.readouterr()


def test_conversion_survives_the_outer_list_being_emptied():
    simplices = [[1, 2], [3]]
    simplices[0].insert(0, ChangingIndex(0, simplices.clear))
    assert hierarchical(simplices) == [[{0}], [{0}], [{0}]]
    assert simplices == []


def test_conversion_survives_the_list_holding_its_tuple_being_emptied():
    edges = [None, (5, 6)]
    edges[0] = (ChangingIndex(1, edges.clear), 2)  # after this, only the conversion holds the tuple and the index
    assert within_graph(edges, None) == [[{1, 2}], [{1, 2}]]


def test_conversion_survives_the_weight_emptying_the_edges():
    class ClearingWeight:
        def __init__(self, victim):
            self.victim = victim

        def __float__(self):
            self.victim.clear()
            return 0.5

    edges = [None, (3, 4, 0.1)]
    edges[0] = (1, 2, ClearingWeight(edges))
    assert persistent(edges, None) == persistent([(1, 2, 0.5)], None)


def test_items_appended_during_conversion_are_read():
    simplex = []
    simplex.append(ChangingIndex(8, lambda: simplex.append(9)))
    assert hierarchical([simplex]) == [[{0}], [{0}]]  # {8, 9}


def test_items_made_by_the_iterator_are_owned():
    simplices = Fresh(lambda i: Fresh(lambda j: Index(i + j), 3), 4)
    assert hierarchical(simplices) == hierarchical([[i + j for j in range(3)] for i in range(4)])
    edges = Fresh(lambda i: (Index(i), Index(i + 1), Index(i)), 5)
    assert persistent(edges, None) == persistent([(i, i + 1, float(i)) for i in range(5)], None)

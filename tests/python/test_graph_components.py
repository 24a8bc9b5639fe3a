import itertools
from collections import Counter

import pytest
from hypothesis import given, strategies as st

import facetry
from reference import graph_components, read_data

BIG = 2**32 - 1

TRIANGLE = [(1, 2), (2, 3), (1, 3)]
K4 = list(itertools.combinations([1, 2, 3, 4], 2))


def circulant(n, steps):
    return [(a, b) for a, b in itertools.combinations(range(n), 2) if min(b - a, n - b + a) in steps]


# Every triangle of this graph uses steps {1, 2} only or {5, 8} only, and each kind is joined
# through shared edges all around the cycle: two 1-components on the same 21 vertices.
TWIN_COMPONENTS = circulant(21, {1, 2, 5, 8})


def levels_of(result):
    """The result as a list of Counters of frozensets, after checking its Python types."""
    assert type(result) is list
    levels = []
    for level in result:
        assert type(level) is list and level, "every level holds at least one component"
        for component in level:
            assert type(component) is set
            assert all(type(v) is int for v in component)
        levels.append(Counter(frozenset(c) for c in level))
    return levels


def as_counters(levels):
    return [Counter(frozenset(c) for c in level) for level in levels]


EXAMPLES = [
    pytest.param([], None, [], id="no edges"),
    pytest.param([], 0, [], id="no edges, bound 0"),
    pytest.param([(7, 7)], None, [[{7}]], id="self-loop only"),
    pytest.param([(1, 2)], None, [[{1, 2}], [{1, 2}]], id="one edge"),
    pytest.param([(5, 900)], None, [[{5, 900}], [{5, 900}]], id="sparse labels"),
    pytest.param(
        [(1, 2), (2, 1), (1, 2), (2, 2)], None, [[{1, 2}], [{1, 2}]], id="repeats and loop"
    ),
    pytest.param([(1, 2), (3, 3)], None, [[{1, 2}, {3}], [{1, 2}]], id="isolated loop vertex"),
    pytest.param([(1, 2), (2, 3)], None, [[{1, 2, 3}], [{1, 2}, {2, 3}]], id="path"),
    pytest.param(TRIANGLE, None, [[{1, 2, 3}]] * 3, id="triangle"),
    pytest.param(
        TRIANGLE + [(3, 4)],
        None,
        [[{1, 2, 3, 4}], [{1, 2, 3}, {3, 4}], [{1, 2, 3}]],
        id="triangle with tail",
    ),
    pytest.param(
        TRIANGLE + [(3, 4), (4, 5), (3, 5)],
        None,
        [[{1, 2, 3, 4, 5}], [{1, 2, 3}, {3, 4, 5}], [{1, 2, 3}, {3, 4, 5}]],
        id="two triangles sharing a vertex",
    ),
    pytest.param(
        TRIANGLE, 2, [[{1, 2, 3}], [{1, 2}, {1, 3}, {2, 3}]], id="triangle, bound 2"
    ),
    pytest.param(TRIANGLE, 3, [[{1, 2, 3}]] * 3, id="triangle, bound 3"),
    pytest.param(TRIANGLE, BIG, [[{1, 2, 3}]] * 3, id="triangle, largest bound"),
    pytest.param(TRIANGLE + [(3, 4)], 0, [[{1}, {2}, {3}, {4}]], id="bound 0 counts as 1"),
    pytest.param(TRIANGLE + [(3, 4)], 1, [[{1}, {2}, {3}, {4}]], id="bound 1"),
    pytest.param(K4, None, [[{1, 2, 3, 4}]] * 4, id="K4"),
    pytest.param(
        K4,
        3,
        [[{1, 2, 3, 4}], [{1, 2, 3, 4}], [{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}]],
        id="K4, bound 3",
    ),
    pytest.param(
        [(0, BIG), (BIG, 2**31), (2**31, 0)], None, [[{0, 2**31, BIG}]] * 3, id="largest vertex"
    ),
]


@pytest.mark.parametrize("edges, max_q, expected", EXAMPLES)
def test_worked_examples(edges, max_q, expected):
    got = levels_of(facetry.py_find_hierarchical_q_components_within_graph(edges, max_q))
    assert got == as_counters(expected)


@pytest.mark.parametrize("edges, max_q, expected", EXAMPLES)
def test_reference_on_worked_examples(edges, max_q, expected):
    assert as_counters(graph_components(edges, max_q)) == as_counters(expected)


def test_two_components_with_the_same_vertex_set_are_both_listed():
    got = levels_of(facetry.py_find_hierarchical_q_components_within_graph(TWIN_COMPONENTS, None))
    assert got[1] == Counter({frozenset(range(21)): 2})
    assert got == as_counters(graph_components(TWIN_COMPONENTS, None))


vertices = st.one_of(st.integers(0, 5), st.sampled_from([77, BIG]))
sparse_edges = st.lists(st.tuples(vertices, vertices), max_size=14)
# Dense graphs on few vertices reach the higher levels.
dense_edges = st.lists(st.sampled_from(list(itertools.combinations(range(7), 2))), max_size=21)
bounds = st.one_of(st.none(), st.integers(0, 5), st.just(BIG))


@given(st.one_of(sparse_edges, dense_edges), bounds)
def test_matches_reference(edges, max_q):
    got = levels_of(facetry.py_find_hierarchical_q_components_within_graph(edges, max_q))
    assert got == as_counters(graph_components(edges, max_q))


def test_karate_club():
    header, rows = read_data("karate.edges")
    assert any(line.startswith("# format:") and '"u v w"' in line for line in header)
    edges = [(u, v) for u, v, _ in rows]
    got = levels_of(facetry.py_find_hierarchical_q_components_within_graph(edges, 3))
    assert got == as_counters(graph_components(edges, 3))

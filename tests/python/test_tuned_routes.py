"""Every route and both extremes of every threshold against the reference, through the test-only
extension's with_tuning: the facetry module itself always runs the production tuning, so small
inputs reach the branches that production keeps for large ones only here."""

import itertools
from collections import Counter

import pytest
from hypothesis import given, strategies as st

from reference import graph_components, simplex_components

testing = pytest.importorskip("facetry_testing")

TUNINGS = [
    "",
    "extreme=low",
    "extreme=high",
    "graph.route=maximal_cliques",
    "graph.route=all_cliques",
    *(
        f"overlap.route={route},overlap.kernels={kernels},overlap.containers={containers}"
        for route in ("pairwise", "bit_counts", "vertex_pairs", "top_down")
        for kernels in (0, 1)
        for containers in (0, 1)
    ),
    "overlap.route=bit_counts,overlap.wide_words=0",
]

vertices = st.one_of(st.integers(0, 6), st.just(2**32 - 1))
graphs = st.one_of(
    st.lists(st.tuples(vertices, vertices), max_size=14),
    st.lists(st.sampled_from(list(itertools.combinations(range(7), 2))), max_size=21),
)
bounds = st.one_of(st.none(), st.integers(0, 5))
simplex_lists = st.lists(st.lists(st.integers(0, 9), max_size=6), max_size=10)


def counters(levels):
    return [Counter(frozenset(c) for c in level) for level in levels]


@given(graphs, bounds, st.sampled_from(TUNINGS))
def test_graph_components_under_every_tuning(edges, max_q, settings):
    got, _ = testing.with_tuning(settings, testing.py_find_hierarchical_q_components_within_graph, (edges, max_q))
    assert counters(got) == counters(graph_components(edges, max_q))


@given(simplex_lists, st.sampled_from(TUNINGS))
def test_simplex_components_under_every_tuning(simplices, settings):
    got, _ = testing.with_tuning(settings, testing.py_find_hierarchical_q_components, (simplices,))
    expected = simplex_components(simplices)
    assert counters(got) == counters(expected)
    if got:  # level 0 in order of smallest index
        assert [frozenset(c) for c in got[0]] == [frozenset(c) for c in expected[0]]


def test_plans_are_reported_and_forced():
    triangles = [(0, 1), (1, 2), (0, 2), (2, 3), (3, 4), (2, 4)]
    _, plans = testing.with_tuning("graph.route=all_cliques", testing.py_find_hierarchical_q_components_within_graph,
                                   (triangles, None))
    assert plans == "graph: all_cliques\n"
    _, plans = testing.with_tuning("graph.route=maximal_cliques,overlap.route=pairwise,overlap.kernels=0",
                                   testing.py_find_hierarchical_q_components_within_graph, (triangles, None))
    assert plans.splitlines() == ["graph: maximal_cliques", "overlap: route=pairwise containers"]
    _, plans = testing.with_tuning("overlap.route=bit_counts,overlap.kernels=0", testing.py_find_hierarchical_q_components,
                                   ([[0, 1, 2, 3], [1, 2, 3, 4], [2, 3, 4, 5]],))
    assert plans == "overlap: route=bit_counts containers\n"


@pytest.mark.parametrize("settings, message", [
    ("graph.route=walk", "tuning: graph.route cannot be walk"),
    ("nothing=1", "tuning: no setting nothing"),
])
def test_unreadable_settings(settings, message):
    with pytest.raises(ValueError, match=message):
        testing.with_tuning(settings, testing.py_find_hierarchical_q_components, ([],))

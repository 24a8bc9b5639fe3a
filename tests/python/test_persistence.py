import itertools
import math
from collections import Counter

import pytest
from hypothesis import given, strategies as st

import facetry
from reference import persistence_groups, read_data

BIG = 2**32 - 1
NAN, INF = float("nan"), float("inf")


def circulant(n, steps):
    return [(a, b) for a, b in itertools.combinations(range(n), 2) if min(b - a, n - b + a) in steps]


def records_of(result):
    """The result as a list of ((q, vertex tuple), birth, death), after checking its Python types."""
    assert type(result) is list
    records = []
    for item in result:
        assert type(item) is tuple and len(item) == 3
        key, birth, death = item
        assert type(key) is tuple and len(key) == 2
        q, vertices = key
        assert type(q) is int and type(vertices) is list
        assert all(type(v) is int for v in vertices)
        assert all(a < b for a, b in zip(vertices, vertices[1:])), "vertices strictly ascending"
        assert type(birth) is float and type(death) is float
        assert birth <= death
        records.append(((q, tuple(vertices)), birth, death))
    return records


def exact(records):
    """Records with their weights as bit-exact strings, so that -0.0 differs from 0.0."""
    return Counter((key, birth.hex(), death.hex()) for key, birth, death in records)


def assert_matches_reference(edges, max_q):
    got = records_of(facetry.py_calculate_persistent_q_components(edges, max_q))
    groups, _ = persistence_groups(edges, max_q)
    deaths = [death for _, _, death in got]
    assert deaths == sorted(deaths)
    # The records ending at one step come together, steps in order, the survivors last.
    start = 0
    for group in groups:
        assert exact(got[start : start + len(group)]) == exact(group)
        start += len(group)
    assert start == len(got)


EXAMPLES = [
    pytest.param([], None, [], id="no edges"),
    pytest.param([(1, 2, NAN), (2, 3, INF), (3, 4, -INF)], None, [], id="only non-finite"),
    pytest.param(
        [(1, 2, 0.5)],
        None,
        [((0, (1, 2)), 0.5, 0.5), ((1, (1, 2)), 0.5, 0.5)],
        id="single edge",
    ),
    pytest.param([(3, 3, 2.0)], None, [((0, (3,)), 2.0, 2.0)], id="single self-loop"),
    pytest.param([(1, 2, 0.5)], 1, [((0, (1,)), 0.5, 0.5), ((0, (2,)), 0.5, 0.5)], id="bound 1"),
    pytest.param(
        [(1, 2, 1.0), (2, 3, 1.0)],
        None,
        [
            ((0, (1, 2)), 1.0, 1.0),
            ((0, (1, 2, 3)), 1.0, 1.0),
            ((1, (1, 2)), 1.0, 1.0),
            ((1, (2, 3)), 1.0, 1.0),
        ],
        id="equal weights, first given first",
    ),
    pytest.param(
        [(2, 3, 1.0), (1, 2, 1.0)],
        None,
        [
            ((0, (2, 3)), 1.0, 1.0),
            ((0, (1, 2, 3)), 1.0, 1.0),
            ((1, (1, 2)), 1.0, 1.0),
            ((1, (2, 3)), 1.0, 1.0),
        ],
        id="equal weights, other order",
    ),
    pytest.param(
        [(1, 2, 1.0), (2, 1, 3.0)],
        None,
        [((0, (1, 2)), 1.0, 3.0), ((1, (1, 2)), 1.0, 3.0)],
        id="repeated edge still makes a step",
    ),
    pytest.param(
        [(1, 2, 2.0), (2, 3, 1.0), (1, 3, 3.0)],
        None,
        [
            ((0, (2, 3)), 1.0, 2.0),
            ((1, (1, 2)), 2.0, 3.0),
            ((1, (2, 3)), 1.0, 3.0),
            ((0, (1, 2, 3)), 2.0, 3.0),
            ((1, (1, 2, 3)), 3.0, 3.0),
            ((2, (1, 2, 3)), 3.0, 3.0),
        ],
        id="edges sorted by weight, triangle closes last",
    ),
    pytest.param(
        [(1, 2, 1), (2, 3, -2)],
        None,
        [
            ((0, (2, 3)), -2.0, 1.0),
            ((0, (1, 2, 3)), 1.0, 1.0),
            ((1, (1, 2)), 1.0, 1.0),
            ((1, (2, 3)), -2.0, 1.0),
        ],
        id="int and negative weights",
    ),
]


@pytest.mark.parametrize("edges, max_q, expected", EXAMPLES)
def test_worked_examples(edges, max_q, expected):
    got = records_of(facetry.py_calculate_persistent_q_components(edges, max_q))
    assert exact(got) == exact(expected)
    assert_matches_reference(edges, max_q)


@pytest.mark.parametrize("edges, max_q, expected", EXAMPLES)
def test_reference_on_worked_examples(edges, max_q, expected):
    assert exact(persistence_groups(edges, max_q)[1]) == exact(expected)


def test_non_finite_edges_take_no_part():
    edges = [(1, 2, 1.0), (2, 3, NAN), (1, 3, INF), (3, 4, -INF)]
    got = facetry.py_calculate_persistent_q_components(edges, None)
    assert exact(records_of(got)) == exact(
        records_of(facetry.py_calculate_persistent_q_components(edges[:1], None))
    )
    assert all(3 not in vertices for (_, vertices), _, _ in got)


def test_negative_zero_weights_keep_their_sign():
    # Stable sort: 0.0 stays before -0.0, and the survivors die at the last edge's weight.
    got = records_of(facetry.py_calculate_persistent_q_components([(1, 2, 0.0), (2, 3, -0.0)], None))
    by_key = {key: (birth, death) for key, birth, death in got}
    sign = lambda x: math.copysign(1.0, x)
    assert [sign(w) for w in by_key[(0, (1, 2))]] == [1.0, -1.0]
    assert [sign(w) for w in by_key[(0, (1, 2, 3))]] == [-1.0, -1.0]
    assert [sign(w) for w in by_key[(1, (1, 2))]] == [1.0, -1.0]


def test_reborn_component_gets_a_second_life():
    # Two families of triangles on the cycle 0..20, edge-disjoint and never forming a mixed
    # triangle, each a 1-component on all 21 vertices. The first dies when vertex 21 is glued
    # to it; the second then brings its vertex set back at level 1.
    first, second = circulant(21, {1, 2}), circulant(21, {5, 8})
    edges = [(u, v, 1.0) for u, v in first]
    edges += [(0, 21, 2.0), (1, 21, 2.0)]
    edges += [(u, v, 3.0) for u, v in second]
    got = records_of(facetry.py_calculate_persistent_q_components(edges, None))
    lives = sorted((b, d) for key, b, d in got if key == (1, tuple(range(21))))
    assert lives == [(1.0, 2.0), (3.0, 3.0)]


def test_same_vertex_set_twice_in_one_level_is_one_life():
    first, second = circulant(21, {1, 2}), circulant(21, {5, 8})
    edges = [(u, v, 1.0) for u, v in first] + [(u, v, 2.0) for u, v in second]
    graph = facetry.py_find_hierarchical_q_components_within_graph([e[:2] for e in edges], None)
    assert graph[1].count(set(range(21))) == 2
    got = records_of(facetry.py_calculate_persistent_q_components(edges, None))
    assert [(b, d) for key, b, d in got if key == (1, tuple(range(21)))] == [(1.0, 2.0)]


vertices = st.one_of(st.integers(0, 4), st.just(BIG))
# Few distinct weights make ties common; the non-finite ones must vanish.
weights = st.one_of(
    st.sampled_from([0.0, -0.0, 1.0, 2.0, -1.5, NAN, INF, -INF]),
    st.integers(-3, 3),
    st.floats(width=64),
)
sparse_edges = st.lists(st.tuples(vertices, vertices, weights), max_size=9)
# Nearly complete graphs on few vertices: many cliques appear and merge as the edges arrive.
dense_edges = st.lists(
    st.tuples(st.sampled_from(list(itertools.combinations(range(6), 2))), weights).map(
        lambda e: (*e[0], e[1])
    ),
    min_size=6,
    max_size=16,
)
weighted_edges = st.one_of(sparse_edges, dense_edges)
bounds = st.one_of(st.none(), st.integers(0, 4), st.just(BIG))


@given(weighted_edges, bounds)
def test_matches_reference(edges, max_q):
    assert_matches_reference(edges, max_q)


def test_karate_club_interactions():
    _, rows = read_data("karate.edges")
    assert_matches_reference([(u, v, w) for u, v, w in rows], 3)

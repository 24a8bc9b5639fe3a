"""The routes from the caller's data to the engine: plain ints, ints to rank, any other label.

Plain ints in lists go to the engine as they are (or by rank when they do not fit 32 bits); every
other input goes through the checked route. Both must give the same result in the same order, and
that order is the documented one: largest first, ties by first member (simplices) or by labels.
"""

from collections import Counter

import numpy as np
import pytest
from hypothesis import example, given, strategies as st

import reference

fa = pytest.importorskip("facetry_analysis")

# Small ints, ints beyond 32 and 64 bits and negative ones, so that every route is taken.
INTS = st.sampled_from([0, 1, 2, 3, 7, 2**32 - 1, 2**32, -5, 2**63 - 1, 2**70])
SIMPLICES = st.lists(st.lists(INTS, max_size=6), max_size=8)  # repeats and any order within a simplex
EDGES = st.lists(st.tuples(INTS, INTS), max_size=14)


def checked_route(items):
    return iter(items)  # not a list: read item by item with the checks


@given(SIMPLICES, st.sampled_from(["keep", "drop", "all"]))
@example([[2**63 - 1, -5]], "keep")  # in descending order, though their difference overflows to positive
def test_simplex_routes_agree_in_the_documented_order(simplices, singletons):
    result = fa.simplex_components(simplices, singletons=singletons)
    checked = fa.simplex_components(checked_route(simplices), singletons=singletons)
    assert result.levels == checked.levels and checked.levels == result.levels
    assert (result.names, result.simplices, result.eccentricities) == (checked.names, checked.simplices,
                                                                       checked.eccentricities)
    assert result.simplices == [tuple(sorted(set(s))) for s in simplices]
    if len({len(s) for s in simplices}) == 1 and all(abs(x) < 2**63 for s in simplices for x in s):
        rows = fa.simplex_components(np.array(simplices, dtype=np.int64), singletons=singletons)
        assert (rows.levels, rows.simplices) == (result.levels, result.simplices)
    sets = [frozenset(s) for s in simplices]
    expected = reference.simplex_components(sets)
    assert len(result.levels) == len(expected)
    for q, level in enumerate(result.levels):
        assert [(-len(c.members), c.members[0]) for c in level] == sorted((-len(c.members), c.members[0]) for c in level)
        assert all(c.vertices == tuple(sorted(set().union(*(sets[i] for i in c.members)))) for c in level)
        wanted = Counter(expected[q])
        if singletons == "drop":
            wanted = Counter(c for c in expected[q] if len(c) > 1)
        elif singletons == "all":
            wanted.update(frozenset([i]) for i, s in enumerate(sets) if len(s) <= q)
        assert Counter(frozenset(c.members) for c in level) == wanted
        assert result.component_sizes(q) == [len(c.members) for c in level] == checked.component_sizes(q)
    assert result.q_vector == tuple(map(len, result.levels))


@given(EDGES, st.sampled_from([None, 1, 3]))
def test_graph_routes_agree_in_the_documented_order(edges, max_q):
    result = fa.graph_components(edges, max_q)
    assert result.levels == fa.graph_components(checked_route(edges), max_q).levels
    if all(abs(x) < 2**63 for edge in edges for x in edge):
        assert result.levels == fa.graph_components(np.array(edges, dtype=np.int64).reshape(-1, 2), max_q).levels
    expected = reference.graph_components(edges, max_q)
    assert [Counter(frozenset(c) for c in level) for level in result.levels] == [Counter(level) for level in expected]
    for q, level in enumerate(result.levels):
        assert level == sorted(level, key=lambda c: (-len(c), c))
        assert result.component_sizes(q) == list(map(len, level))
        assert {type(x) for c in level for x in c} <= {int}


@pytest.mark.parametrize("edges, labels", [
    ([(True, 2), (2, 3)], [(True, 2, 3)]),       # a bool stays the caller's bool
    ([(1, 2), (2, 1.0)], [(1, 2)]),              # 1.0 is the vertex 1, as in a dict
    ([(np.int64(4), 5)], [(np.int64(4), 5)]),    # numpy scalars stay numpy scalars
])
def test_labels_that_are_not_plain_ints_stay_as_given(edges, labels):
    level = fa.graph_components(edges, None).levels[0]
    assert level == labels
    assert [[type(x) for x in c] for c in level] == [[type(x) for x in c] for c in labels]


def test_levels_read_as_lists():
    result = fa.graph_components([(1, 2), (2, 3), (1, 3), (3, 4)], None)
    levels = result.levels
    assert levels == [[(1, 2, 3, 4)], [(1, 2, 3), (3, 4)], [(1, 2, 3)]]
    assert [[(1, 2, 3, 4)], [(1, 2, 3), (3, 4)], [(1, 2, 3)]] == levels
    assert levels != [[(1, 2, 3, 4)]] and levels != "levels"
    assert repr(levels) == "[[(1, 2, 3, 4)], [(1, 2, 3), (3, 4)], [(1, 2, 3)]]"
    assert (len(levels), levels[-1], levels[1:], list(reversed(levels))[0]) == (
        3, [(1, 2, 3)], [[(1, 2, 3), (3, 4)], [(1, 2, 3)]], [(1, 2, 3)])
    assert levels[1] is levels[1] and isinstance(levels[1], list)
    with pytest.raises(IndexError):
        levels[3]
    with pytest.raises(TypeError):
        hash(levels)

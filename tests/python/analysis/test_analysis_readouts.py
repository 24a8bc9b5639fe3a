"""The read-outs of q-analysis against direct computations from their definitions."""

import math
from collections import Counter
from fractions import Fraction

import pytest
from hypothesis import given, strategies as st

import reference

fa = pytest.importorskip("facetry_analysis")

# Labels of two types, so that no common order exists and the first-seen order is used.
LABELS = st.sampled_from(["a", "b", "c", "d", "e", "f", 1, 2, 3])
SIMPLICES = st.lists(st.frozensets(LABELS, max_size=5), max_size=8)


def eccentricity_by_definition(simplices, i):
    """(top q, bottom q, value): top q is the dimension, bottom q the largest q at which simplex i
    is q-near another simplex (shares q + 1 vertices), -1 when it shares no vertex."""
    top = len(simplices[i]) - 1
    shared = [len(simplices[i] & t) for j, t in enumerate(simplices) if j != i]
    bottom = max(shared, default=0) - 1
    if top < 0:
        return top, bottom, math.nan
    return top, bottom, (top - bottom) / (bottom + 1) if bottom >= 0 else math.inf


@given(SIMPLICES)
def test_simplex_read_outs_match_the_definitions(simplices):
    result = fa.simplex_components(iter(simplices))
    expected_levels = reference.simplex_components(simplices)
    assert result.q_vector == tuple(len(level) for level in expected_levels)
    assert [Counter(frozenset(c.members) for c in level) for level in result.levels] == [
        Counter(level) for level in expected_levels
    ]
    for level in result.levels:
        for component in level:
            assert set(component.vertices) == set().union(*(simplices[i] for i in component.members))
        assert [len(c.members) for c in level] == sorted((len(c.members) for c in level), reverse=True)
    for i, e in enumerate(result.eccentricities):
        top, bottom, value = eccentricity_by_definition(simplices, i)
        assert (e.top_q, e.bottom_q) == (top, bottom)
        assert e.value == value or (math.isnan(e.value) and math.isnan(value))


EDGES = st.lists(st.tuples(st.sampled_from("abcdefg"), st.sampled_from("abcdefg")), max_size=14)


@given(EDGES, st.sampled_from([None, 0, 2, 3]))
def test_graph_q_vector_matches_the_definition(edges, max_q):
    result = fa.graph_components(edges, max_q)
    expected = reference.graph_components(edges, max_q)
    assert result.q_vector == tuple(len(level) for level in expected)
    assert [Counter(frozenset(c) for c in level) for level in result.levels] == [Counter(level) for level in expected]


WEIGHTED_EDGES = st.lists(
    st.tuples(st.sampled_from("abcdef"), st.sampled_from("abcdef"), st.sampled_from([0.0, 1.0, 2.5, 3.0, math.nan])),
    max_size=10,
)


@given(WEIGHTED_EDGES, st.sampled_from([None, 2, 3]))
def test_barcodes_and_infinite_survivors_match_the_definition(edges, max_q):
    groups, records = reference.persistence_groups(edges, max_q)
    lives = Counter((q, frozenset(vs), b, d) for (q, vs), b, d in records)
    survivors = Counter((q, frozenset(vs), b, d) for (q, vs), b, d in (groups[-1] if groups else []))

    finite = fa.persistence(edges, max_q)
    assert Counter((r.q, frozenset(r.vertices), r.birth, r.death) for r in finite.records) == lives
    for q, bars in finite.barcodes.items():
        assert all(life.q == q for life in bars)
        assert [(x.birth, x.death) for x in bars] == sorted((x.birth, x.death) for x in bars)
    assert sum(len(bars) for bars in finite.barcodes.values()) == len(finite.records)

    # The components present after the last edge, and only they, die at inf.
    infinite = fa.persistence(edges, max_q, infinite_survivors=True)
    last = max((w for _, _, w in edges if math.isfinite(w)), default=None)
    dead = Counter((r.q, frozenset(r.vertices), r.birth, r.death) for r in infinite.records if r.death != math.inf)
    alive = Counter((r.q, frozenset(r.vertices), r.birth, last) for r in infinite.records if r.death == math.inf)
    assert alive == survivors
    assert dead == lives - survivors


# Nanoseconds since 1970, whose doubles tie, beside a double equal to the first and two thirds.
T = 1_700_000_000_000_000_000
EXACT_WEIGHTS = st.sampled_from([T, T + 1, T + 2, float(T), Fraction(1, 3), 1 / 3, math.nan])
EXACTLY_WEIGHTED_EDGES = st.lists(
    st.tuples(st.sampled_from("abcde"), st.sampled_from("abcde"), EXACT_WEIGHTS), max_size=8
)


@given(EXACTLY_WEIGHTED_EDGES, st.sampled_from([None, 3]))
def test_lives_follow_the_exact_order_of_the_weights(edges, max_q):
    # The reference on the ranks of the exact weights (equal values one rank), mapped back.
    distinct = sorted({w for _, _, w in edges if w == w})
    rank = {w: float(i) for i, w in enumerate(distinct)}
    groups, records = reference.persistence_groups([(u, v, rank.get(w, math.nan)) for u, v, w in edges], max_q)
    lives = Counter((q, frozenset(vs), distinct[int(b)], distinct[int(d)]) for (q, vs), b, d in records)
    survivors = Counter((q, frozenset(vs), distinct[int(b)]) for (q, vs), b, _ in (groups[-1] if groups else []))

    finite = fa.persistence(edges, max_q)
    assert Counter((r.q, frozenset(r.vertices), r.birth, r.death) for r in finite.records) == lives
    infinite = fa.persistence(edges, max_q, infinite_survivors=True)
    assert Counter((r.q, frozenset(r.vertices), r.birth) for r in infinite.records if r.death == math.inf) == survivors


DESCENDING_WEIGHTS = st.sampled_from([T, T + 1, float(T), 3, 3.0, Fraction(1, 3), 1 / 3, -2, 0.0, math.nan, math.inf])
DESCENDING_EDGES = st.lists(
    st.tuples(st.sampled_from("abcde"), st.sampled_from("abcde"), DESCENDING_WEIGHTS), max_size=9)


@given(DESCENDING_EDGES, st.sampled_from([None, 2, 3]), st.booleans())
def test_descending_persistence_is_that_of_the_negated_weights(edges, max_q, infinite_survivors):
    strongest = fa.persistence(edges, max_q, descending=True, infinite_survivors=infinite_survivors)
    oracle = fa.persistence([(u, v, -w) for u, v, w in edges], max_q, infinite_survivors=infinite_survivors)
    expected = Counter((r.q, r.vertices, -r.birth, -r.death) for r in oracle.records)
    assert Counter(strongest.records) == expected
    # The records end in the order the edges were added: deaths never increase along the list.
    deaths = [r.death for r in strongest.records]
    assert deaths == sorted(deaths, reverse=True)
    assert all(r.birth >= r.death and r.length == r.birth - r.death for r in strongest.records)
    # Barcodes run in the order of the edges, strongest first.
    assert {q: Counter(bars) for q, bars in strongest.barcodes.items()} == {
        q: Counter(life._replace(birth=-life.birth, death=-life.death) for life in bars)
        for q, bars in oracle.barcodes.items()}
    for bars in strongest.barcodes.values():
        assert [(-x.birth, -x.death) for x in bars] == sorted((-x.birth, -x.death) for x in bars)
    assert [life.length for life in strongest.longest()] == [life.length for life in oracle.longest()]
    assert strongest.to_dict()["descending"] is True


SURVIVOR_CASES = [
    # (edges, infinite_survivors, the lives as (q, vertices, birth, death))
    pytest.param([("a", "b", 5), ("b", "c", 3)], False,
                 {(0, ("a", "b"), 5, 3), (0, ("a", "b", "c"), 3, 3), (1, ("a", "b"), 5, 3), (1, ("b", "c"), 3, 3)},
                 id="survivors die at the weakest weight"),
    pytest.param([("a", "b", 5), ("b", "c", 3)], True,
                 {(0, ("a", "b"), 5, 3), (0, ("a", "b", "c"), 3, -math.inf), (1, ("a", "b"), 5, -math.inf),
                  (1, ("b", "c"), 3, -math.inf)},
                 id="infinite survivors die at -inf"),
    # Equal weights keep their input order, as negated weights do: b-c enters before a-b.
    pytest.param([("b", "c", 2), ("a", "b", 2), ("c", "d", 1)], False,
                 {(0, ("b", "c"), 2, 2), (0, ("a", "b", "c"), 2, 1), (0, ("a", "b", "c", "d"), 1, 1),
                  (1, ("b", "c"), 2, 1), (1, ("a", "b"), 2, 1), (1, ("c", "d"), 1, 1)},
                 id="ties in input order"),
]


@pytest.mark.parametrize("edges, infinite, lives", SURVIVOR_CASES)
def test_descending_lives(edges, infinite, lives):
    result = fa.persistence(edges, None, descending=True, infinite_survivors=infinite)
    assert {(r.q, r.vertices, r.birth, r.death) for r in result.records} == lives
    assert all(r.length >= 0 for r in result.records)


@given(SIMPLICES, st.sampled_from(["keep", "drop", "all"]), st.integers(0, 4))
def test_the_head_of_a_level_is_the_level_cut(simplices, singletons, n):
    # A summary reads a few components of a level without building it; they are the level's first.
    result = fa.simplex_components(simplices, singletons=singletons)
    edges = [tuple(sorted(s, key=repr))[:2] for s in simplices if len(s) >= 2]
    graph = fa.graph_components(edges, None)
    for levels, fresh in ((result.levels, fa.simplex_components(simplices, singletons=singletons).levels),
                          (graph.levels, fa.graph_components(edges, None).levels)):
        heads = [fresh.head(q, n) for q in range(len(fresh))]  # before the levels are built
        assert heads == [level[:n] for level in levels]
        assert list(fresh) == list(levels)
        assert [fresh.head(q, n) for q in range(len(fresh))] == heads  # and after

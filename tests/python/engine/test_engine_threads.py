"""The engine's threads=: the same arrays, bit for bit, at any thread count, and the argument's rules."""

import itertools

import pytest

import facetry

np = pytest.importorskip("numpy")

from facetry_analysis import _engine, graph_components  # noqa: E402

from engine_results import multisets, rows  # noqa: E402

# The threshold at 0 splits even these small graphs into many blocks of roots on the workers.
SPLIT_ALWAYS = "threads.work_per_thread=0"


def random_graph(seed, n, p):
    pick = np.random.default_rng(seed)
    pairs = np.array(list(itertools.combinations(range(n), 2)), dtype=np.uint32)
    return pairs[pick.random(len(pairs)) < p] * 3 + 1


MOON_MOSER = np.array([(u, v) for u, v in itertools.combinations(range(18), 2) if u // 3 != v // 3])
GRAPHS = {"sparse": random_graph(1, 400, 0.015), "dense": random_graph(2, 70, 0.5), "moon-moser": MOON_MOSER}


@pytest.mark.parametrize("graph", GRAPHS)
@pytest.mark.parametrize("max_q", [None, 1, 2, 3, 5])
@pytest.mark.parametrize("route", ["", "graph.route=maximal_cliques,", "graph.route=all_cliques,"])
def test_graph_components_are_the_same_at_any_thread_count(graph, max_q, route):
    edges = GRAPHS[graph]
    one, one_plans = _engine.with_tuning(route + SPLIT_ALWAYS, _engine.graph_components, edges, max_q, 1)
    for threads in (2, 8):
        got, plans = _engine.with_tuning(route + SPLIT_ALWAYS, _engine.graph_components, edges, max_q, threads)
        assert plans == one_plans
        assert len(got) == len(one)
        for a, b in zip(got, one):
            assert a.dtype == b.dtype
            np.testing.assert_array_equal(a, b)


def skewed_simplices(seed, n, largest):
    """n simplices of 1 to `largest` draws, each draw int(V u^1.8) for V = n / 2: a few vertices in
    most simplices, overlaps of every size."""
    pick = np.random.default_rng(seed)
    sizes = pick.integers(1, largest + 1, size=n)
    draws = (n // 2 * pick.random(sizes.sum()) ** 1.8).astype(np.uint32)
    simplices = np.split(draws, np.cumsum(sizes)[:-1])
    offsets = np.concatenate([[0], np.cumsum(sizes)])
    return [sorted(set(s.tolist())) for s in simplices], offsets, draws


SIMPLEX_LISTS = {"skewed": skewed_simplices(5, 3000, 10), "large": skewed_simplices(6, 400, 40)}


@pytest.mark.parametrize("simplices", SIMPLEX_LISTS)
@pytest.mark.parametrize("route", ["", "overlap.route=pairwise,", "overlap.route=top_down,",
                                   "overlap.route=pairwise,overlap.direct_scatter_vertices=0,"])
def test_simplex_components_are_the_same_at_any_thread_count_and_facetrys(simplices, route):
    listed, offsets, vertices = SIMPLEX_LISTS[simplices]
    one, one_plans = _engine.with_tuning(route + SPLIT_ALWAYS, _engine.simplex_components, offsets, vertices, 1)
    assert multisets(rows(*one[:3])) == multisets(facetry.py_find_hierarchical_q_components(listed))
    for threads in (2, 8):
        got, plans = _engine.with_tuning(route + SPLIT_ALWAYS, _engine.simplex_components, offsets, vertices, threads)
        assert plans == one_plans
        for a, b in zip(got, one):
            assert a.dtype == b.dtype
            np.testing.assert_array_equal(a, b)


def test_every_entry_and_the_layer_take_threads():
    edges = GRAPHS["dense"]
    for threads in (None, 1, 3, 10**30):
        np.testing.assert_array_equal(_engine.graph_components(edges, None, threads=threads)[2],
                                      _engine.graph_components(edges, None, 1)[2])
    offsets, vertices = np.array([0, 3, 5]), np.array([1, 2, 3, 3, 4])
    assert _engine.simplex_components(offsets, vertices, threads=2)[2].tolist() == [0, 1, 0, 1, 0]
    assert _engine.persistence(np.array([(1, 2)]), np.array([0.5]), None, threads=2).q.tolist() == [0, 1]
    assert graph_components(edges.tolist(), 3, threads=4).levels == graph_components(edges.tolist(), 3).levels


@pytest.mark.parametrize("threads", [0, -1, -(10**30)])
def test_threads_below_one_are_value_errors(threads):
    with pytest.raises(ValueError, match=r"threads must be None or an integer of at least 1, got " + str(threads)):
        _engine.graph_components(np.array([(1, 2)]), None, threads)


def test_threads_of_another_type_are_type_errors():
    with pytest.raises(TypeError):
        _engine.graph_components(np.array([(1, 2)]), None, "2")


def test_path_sums_are_the_same_at_any_thread_count():
    # Brandes' sums are added lane by lane in a fixed order, so betweenness too is the same bit for bit.
    pick = np.random.default_rng(3)
    sizes = pick.integers(1, 6, size=300)
    offsets = np.concatenate([[0], np.cumsum(sizes)])
    vertices = np.concatenate([pick.choice(200, size, replace=False) for size in sizes]).astype(np.uint32)
    first, second, _ = _engine.shared_vertex_pairs(offsets, vertices, 1)
    n = len(sizes)

    def sums(threads):
        return (_engine.with_tuning(SPLIT_ALWAYS, _engine.line_graph_paths, n, first, second, True, threads)[0]
                + _engine.with_tuning(SPLIT_ALWAYS, _engine.incidence_paths, offsets, vertices, threads)[0])

    one = sums(1)
    for threads in (2, 8, None):
        for a, b in zip(sums(threads), one):
            np.testing.assert_array_equal(a, b)

"""The s-line graph and the s-metrics.

The engine's pairs must be those of a brute-force count over all pairs, on simplices and on the
conjugate, with repeats, equal and empty simplices; every metric must equal a breadth-first reference
from the definitions on both graph libraries, and HyperNetX's values where HyperNetX is installed, on
small random hypergraphs, the Davis southern women and the scenes of Les Miserables.
"""

import itertools
import math
import pathlib
import warnings
from collections import deque

import pytest
from hypothesis import given, settings, strategies as st

fa = pytest.importorskip("facetry_analysis")
np = pytest.importorskip("numpy")
from facetry_analysis import _engine  # noqa: E402
from facetry_analysis.s_metrics import line_graph_arrays  # noqa: E402

DATA = pathlib.Path(__file__).resolve().parents[3] / "examples" / "data"

# Lists of simplices over a few vertices: repeats inside a simplex, equal and empty simplices.
SIMPLICES = st.lists(st.lists(st.integers(0, 9), max_size=6), max_size=14)
NAMED = st.dictionaries(st.sampled_from("ABCDEFGHIJKL"), st.frozensets(st.integers(0, 8), min_size=1, max_size=5),
                        min_size=1, max_size=10)


def brute_pairs(sets, s):
    return [(i, j, len(set(sets[i]) & set(sets[j]))) for i, j in itertools.combinations(range(len(sets)), 2)
            if len(set(sets[i]) & set(sets[j])) >= s]


def engine_pairs(sets, s, shift=0):
    offsets = np.concatenate([[0], np.cumsum([len(x) for x in sets], dtype=np.int64)])
    vertices = np.array([v + shift for x in sets for v in x], dtype=np.int64)
    first, second, shared = _engine.shared_vertex_pairs(offsets, vertices, s)
    return list(zip(first.tolist(), second.tolist(), shared.tolist()))


@settings(max_examples=150)
@given(SIMPLICES, st.integers(1, 4))
def test_pairs_are_those_of_the_brute_force_count(sets, s):
    assert engine_pairs(sets, s) == brute_pairs(sets, s)
    assert engine_pairs(sets, s, shift=2**32 - 10) == brute_pairs(sets, s)  # vertices anywhere in 32 bits


@settings(max_examples=60)
@given(SIMPLICES, st.integers(1, 3))
def test_conjugate_pairs_are_the_vertices_in_s_common_simplices(sets, s):
    graph = line_graph_arrays(sets, s, edges=False)
    vertices = sorted({v for x in sets for v in x})
    holders = [[i for i, x in enumerate(sets) if v in x] for v in vertices]
    assert graph.names == vertices
    assert list(zip(graph.first.tolist(), graph.second.tolist(), graph.shared.tolist())) == brute_pairs(holders, s)


ONE = np.array([0, 1]), np.array([1])  # one simplex {1}
PATH = np.array([0, 1]), np.array([1, 2])  # the pairs of the path 0 - 1 - 2


@pytest.mark.parametrize("call, error, match", [
    (lambda: _engine.shared_vertex_pairs(*ONE, 0), ValueError, "s must be an integer from 1"),
    (lambda: _engine.shared_vertex_pairs(*ONE, -1), ValueError, "s must be an integer from 1"),
    (lambda: _engine.shared_vertex_pairs(*ONE, 2**32), OverflowError, "s must be an integer from 1"),
    (lambda: _engine.shared_vertex_pairs(*ONE, 1.5), TypeError, "integer"),
    (lambda: _engine.line_graph_paths(2, *PATH), IndexError, "node 2, outside 0 .. 2 - 1"),
    (lambda: _engine.line_graph_paths(3, PATH[0], PATH[1][:1]), ValueError, "same length"),
    (lambda: _engine.line_graph_distances(3, *PATH, 3), IndexError, "source 3"),
    (lambda: _engine.line_graph_distances(-1, *PATH, 0), ValueError, "n must be an integer from 0"),
])
def test_the_engine_refuses_what_does_not_fit(call, error, match):
    with pytest.raises(error, match=match):
        call()


def test_the_engine_paths_of_a_path():
    eccentricity, reached, total, harmonic, betweenness = _engine.line_graph_paths(3, *PATH, True)
    assert (eccentricity.tolist(), reached.tolist(), total.tolist()) == ([2, 1, 2], [3, 3, 3], [3, 2, 3])
    assert (harmonic.tolist(), betweenness.tolist()) == ([1.5, 2.0, 1.5], [0.0, 1.0, 0.0])
    assert _engine.line_graph_paths(4, *PATH)[4].tolist() == []  # betweenness only when asked
    assert _engine.line_graph_distances(4, *PATH, 2).tolist() == [2, 1, 0, -1]


# ---- the metrics from their definitions, by breadth-first search over all pairs ----------------

def reference_graph(sets, s):
    n = len(sets)
    neighbours = [[j for j in range(n) if j != i and len(set(sets[i]) & set(sets[j])) >= s] for i in range(n)]
    return neighbours


def reference_distances(neighbours, source):
    found, queue = {source: 0}, deque([source])
    while queue:
        u = queue.popleft()
        for v in neighbours[u]:
            if v not in found:
                found[v] = found[u] + 1
                queue.append(v)
    return found


def reference_betweenness(neighbours):
    """Sum over unordered pairs {a, b} of the share of the shortest a-b paths through v, by counting."""
    n = len(neighbours)
    dist = [reference_distances(neighbours, a) for a in range(n)]

    def paths(a, b):  # the number of shortest a-b paths
        if a == b:
            return 1
        return sum(paths(a, c) for c in neighbours[b] if dist[a].get(c) == dist[a][b] - 1)

    result = [0.0] * n
    for a, b in itertools.combinations(range(n), 2):
        if b not in dist[a]:
            continue
        total = paths(a, b)
        for v in range(n):
            if v not in (a, b) and v in dist[a] and dist[a][v] + dist[v].get(b, math.inf) == dist[a][b]:
                result[v] += paths(a, v) * paths(v, b) / total
    return result


def reference_metrics(sets, s):
    neighbours = reference_graph(sets, s)
    n = len(sets)
    dist = [reference_distances(neighbours, a) for a in range(n)]
    factor = 2 / ((n - 1) * (n - 2)) if n > 2 else 1
    closeness = [(len(d) - 1) / sum(d.values()) if len(d) > 1 else 0.0 for d in dist]
    harmonic = [sum(1 / x for x in d.values() if x) for d in dist]
    return {
        "dist": dist,
        "connected": n > 0 and len(dist[0]) == n,
        "isolated": [not nb for nb in neighbours],
        "betweenness": reference_betweenness(neighbours),
        "closeness": closeness,
        "harmonic": harmonic,
        "factor": factor,
    }


def backends():
    found = ["engine"]
    for name in ("igraph", "networkx"):
        try:
            __import__(name)
        except ImportError:
            continue
        found.append(name)
    return found


def close(found, expected):
    assert found.keys() == expected.keys()
    for key in expected:
        assert math.isclose(found[key], expected[key], rel_tol=1e-12, abs_tol=1e-12), (key, found[key], expected[key])


@settings(max_examples=40, deadline=None)
@given(st.lists(st.lists(st.integers(0, 7), min_size=1, max_size=4), max_size=9), st.integers(1, 3))
def test_metrics_equal_the_definitions_on_every_backend(sets, s):
    ref = reference_metrics(sets, s)
    n = len(sets)
    for backend in backends():
        options = {"s": s, "backend": backend}
        for i, j in itertools.product(range(n), repeat=2):
            assert fa.s_distance(sets, i, j, **options) == ref["dist"][i].get(j, math.inf)
        if ref["connected"]:
            eccentricity = {i: max(ref["dist"][i].values()) for i in range(n)}
            assert fa.s_eccentricity(sets, **options) == eccentricity
            assert fa.s_diameter(sets, **options) == max(eccentricity.values())
        elif n:
            with pytest.raises(Exception, match="not s-connected"):
                fa.s_diameter(sets, **options)
            with pytest.raises(Exception, match="not connected"):
                fa.s_eccentricity(sets, **options)
        keep = {i for i in range(n) if not ref["isolated"][i]}
        unnormalised = dict(enumerate(ref["betweenness"]))
        close(fa.s_betweenness_centrality(sets, normalized=False, **options), unnormalised)
        close(fa.s_betweenness_centrality(sets, **options), {i: v * ref["factor"] for i, v in unnormalised.items()})
        close(fa.s_betweenness_centrality(sets, return_singletons=False, normalized=False, **options),
              {i: v for i, v in unnormalised.items() if i in keep})
        close(fa.s_closeness_centrality(sets, **options), dict(enumerate(ref["closeness"])))
        close(fa.s_closeness_centrality(sets, return_singletons=False, **options),
              {i: v for i, v in enumerate(ref["closeness"]) if i in keep})
        close(fa.s_harmonic_centrality(sets, **options), dict(enumerate(ref["harmonic"])))
        close(fa.s_harmonic_centrality(sets, normalized=True, **options),
              {i: v * ref["factor"] for i, v in enumerate(ref["harmonic"])})
        for i in range(n):
            assert math.isclose(fa.s_closeness_centrality(sets, source=i, **options), ref["closeness"][i])
            assert math.isclose(fa.s_harmonic_centrality(sets, source=i, **options), ref["harmonic"][i])
        # On the vertices: the same metrics on the conjugate, each vertex the set of its holders.
        vertices = sorted({v for x in sets for v in x})
        holders = [[i for i, x in enumerate(sets) if v in x] for v in vertices]
        on_vertices = reference_metrics(holders, s)
        close(fa.s_closeness_centrality(sets, edges=False, **options), dict(zip(vertices, on_vertices["closeness"])))
        close(fa.s_betweenness_centrality(sets, edges=False, normalized=False, **options),
              dict(zip(vertices, on_vertices["betweenness"])))


def test_line_graph_as_networkx_and_as_a_sparse_matrix():
    nx = pytest.importorskip("networkx")
    simplices = {"A": [1, 2, 3], "B": [2, 3, 4], "C": [5, 6], "D": [6], "E": [3, 2, 1], "F": []}
    L = fa.s_line_graph(simplices, s=2)
    assert list(L.nodes) == list(simplices)  # every simplex a node, the small and the empty ones isolated
    assert nx.utils.edges_equal(L.edges, [("A", "B"), ("A", "E"), ("B", "E")])
    assert sorted(map(sorted, fa.s_line_graph(simplices, s=1, edges=False).edges)) == [
        [1, 2], [1, 3], [2, 3], [2, 4], [3, 4], [5, 6]]
    pytest.importorskip("scipy")
    matrix, names = fa.s_line_graph(simplices, s=2, sparse=True)
    assert names == list(simplices)
    assert matrix.toarray().tolist() == [
        [0, 2, 0, 0, 3, 0], [2, 0, 0, 0, 2, 0], [0] * 6, [0] * 6, [3, 2, 0, 0, 0, 0], [0] * 6]


@pytest.mark.parametrize("call, error, match", [
    (lambda: fa.s_line_graph([[1]], s=0), ValueError, "positive integer"),
    (lambda: fa.s_line_graph([[1]], s=1.0), TypeError, "positive integer"),
    (lambda: fa.s_line_graph([[1]], s=True), TypeError, "positive integer"),
    (lambda: fa.s_distance([[1, 2], [2]], 0, 5), KeyError, "5 is not a simplex"),
    (lambda: fa.s_closeness_centrality([[1, 2]], source="x", edges=False), KeyError, "'x' is not a vertex"),
    (lambda: fa.s_diameter([]), ValueError, "no simplices"),
    (lambda: fa.s_harmonic_centrality([[1]], backend="graph-tool"), ValueError, "backend must be"),
    (lambda: fa.s_line_graph(7), TypeError, "iterable of simplices"),
])
def test_errors(call, error, match):
    with pytest.raises(error, match=match):
        call()


def test_no_simplices_give_empty_results():
    assert fa.s_eccentricity([]) == {}
    assert fa.s_betweenness_centrality([]) == fa.s_closeness_centrality([]) == fa.s_harmonic_centrality([]) == {}


# ---- HyperNetX as the oracle -----------------------------------------------------------------------

def hypernetx_metrics(H, s, edges):
    from hypernetx.algorithms import s_centrality_measures as sc

    values = {
        "betweenness": sc.s_betweenness_centrality(H, s=s, edges=edges),
        "betweenness-drop": sc.s_betweenness_centrality(H, s=s, edges=edges, normalized=False,
                                                        return_singletons=False),
        "closeness": sc.s_closeness_centrality(H, s=s, edges=edges),
        "closeness-drop": sc.s_closeness_centrality(H, s=s, edges=edges, return_singletons=False),
        "harmonic": sc.s_harmonic_centrality(H, s=s, edges=edges, normalized=True),
    }
    try:
        values["eccentricity"] = sc.s_eccentricity(H, s=s, edges=edges)
    except Exception as error:  # noqa: BLE001 - the kind is compared
        values["eccentricity"] = type(error)
    try:
        values["diameter"] = H.edge_diameter(s=s) if edges else H.diameter(s=s)
    except Exception as error:  # noqa: BLE001
        values["diameter"] = type(error)
    return {k: ({str(key): value for key, value in v.items()} if isinstance(v, dict) else v) for k, v in values.items()}


def our_metrics(given, s, edges):
    values = {
        "betweenness": fa.s_betweenness_centrality(given, s=s, edges=edges),
        "betweenness-drop": fa.s_betweenness_centrality(given, s=s, edges=edges, normalized=False,
                                                        return_singletons=False),
        "closeness": fa.s_closeness_centrality(given, s=s, edges=edges),
        "closeness-drop": fa.s_closeness_centrality(given, s=s, edges=edges, return_singletons=False),
        "harmonic": fa.s_harmonic_centrality(given, s=s, edges=edges, normalized=True),
    }
    for name, call in (("eccentricity", fa.s_eccentricity), ("diameter", fa.s_diameter)):
        try:
            values[name] = call(given, s=s, edges=edges)
        except Exception as error:  # noqa: BLE001
            values[name] = type(error)
    return {k: ({str(key): value for key, value in v.items()} if isinstance(v, dict) else v) for k, v in values.items()}


def assert_equal_metrics(ours, theirs):
    for name in theirs:
        if isinstance(theirs[name], dict):
            close(ours[name], theirs[name])
        else:
            assert ours[name] == theirs[name], name


def assert_line_graph_equals(given, H, s, edges):
    ours = fa.s_line_graph(given, s=s, edges=edges)
    theirs = H.get_linegraph(s=s, edges=edges)
    assert sorted(map(str, ours.nodes)) == sorted(map(str, theirs.nodes))
    assert sorted(sorted(map(str, e)) for e in ours.edges) == sorted(sorted(map(str, e)) for e in theirs.edges)


@settings(max_examples=25, deadline=None)
@given(NAMED, st.integers(1, 3))
def test_metrics_equal_hypernetx(edges, s):
    hnx = pytest.importorskip("hypernetx")
    H = hnx.Hypergraph({e: sorted(vs) for e, vs in edges.items()})
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for on_edges in (True, False):
            assert_line_graph_equals(H, H, s, on_edges)
            assert_equal_metrics(our_metrics(H, s, on_edges), hypernetx_metrics(H, s, on_edges))
        names = sorted(edges)
        for a, b in itertools.product(names[:3], repeat=2):
            assert fa.s_distance(H, a, b, s=s) == H.edge_distance(a, b, s=s)
        nodes = sorted(set().union(*edges.values()))
        for a, b in itertools.product(nodes[:3], repeat=2):
            assert fa.s_distance(H, a, b, s=s, edges=False) == H.distance(a, b, s=s)


def davis_southern_women():
    nx = pytest.importorskip("networkx")
    G = nx.davis_southern_women_graph()
    return {event: sorted(G[event]) for event in G.graph["bottom"]}


def lesmis_scenes():
    pytest.importorskip("matplotlib")  # which HyperNetX's toy data imports
    from hypernetx.utils.toys.lesmis import LesMis

    scenes = LesMis().df_scenes
    keys = [".".join(map(str, row)) for row in scenes[["Volume", "Book", "Chapter", "Scene"]].itertuples(index=False)]
    found = {}
    for key, character in zip(keys, scenes["Characters"]):
        found.setdefault(key, []).append(character)
    return found


@pytest.mark.parametrize("hypergraph, s_values", [(davis_southern_women, (1, 2, 3, 4)), (lesmis_scenes, (2,))],
                         ids=["Davis southern women", "Les Miserables scenes"])
def test_real_hypergraphs_equal_hypernetx(hypergraph, s_values):
    hnx = pytest.importorskip("hypernetx")
    simplices = hypergraph()
    H = hnx.Hypergraph(simplices)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for s in s_values:
            for on_edges in (True, False):
                assert_line_graph_equals(simplices, H, s, on_edges)
                assert_equal_metrics(our_metrics(simplices, s, on_edges), hypernetx_metrics(H, s, on_edges))


def test_sgb_lesmis_line_graph_equals_hypernetx():
    hnx = pytest.importorskip("hypernetx")
    simplices = fa.read_simplices(str(DATA / "sgb-lesmis.simplices"), timed=True)
    H = hnx.Hypergraph(simplices)
    for s in (1, 2, 3):
        assert_line_graph_equals(simplices, H, s, True)

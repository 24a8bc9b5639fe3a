"""Clique percolation against networkx's k_clique_communities and against cliques percolated by hand."""

import itertools
import json
import math
from collections import Counter

import pytest
from hypothesis import given, strategies as st

fa = pytest.importorskip("facetry_analysis")
nx = pytest.importorskip("networkx")


@st.composite
def graphs(draw):
    """Small graphs dense enough for cliques of four to six vertices, with isolated nodes and self-loops."""
    n = draw(st.integers(0, 11))
    pairs = list(itertools.combinations(range(n), 2))
    density = draw(st.sampled_from([0.3, 0.6, 0.85]))
    kept = draw(st.lists(st.floats(0, 1), min_size=len(pairs), max_size=len(pairs)))
    graph = nx.Graph()
    graph.add_nodes_from(range(n))
    graph.add_edges_from(pair for pair, x in zip(pairs, kept) if x < density)
    graph.add_edges_from((v, v) for v in draw(st.lists(st.integers(0, max(n - 1, 0)), max_size=2)) if n)
    return graph


def clique_number(graph):
    return max((len(c) for c in nx.find_cliques(graph)), default=0)


@given(graphs(), st.integers(2, 7))
def test_k_clique_communities_equal_networkx(graph, k):
    assert Counter(fa.k_clique_communities(graph, k)) == Counter(nx.community.k_clique_communities(graph, k))


@given(graphs())
def test_every_k_at_once(graph):
    result = fa.clique_percolation(graph)
    assert list(result) == list(range(2, clique_number(graph) + 1))
    for k, communities in result.items():
        assert Counter(communities) == Counter(nx.community.k_clique_communities(graph, k))
        assert [len(c) for c in communities] == sorted(map(len, communities), reverse=True)
    # Any edge form is read, and the isolated nodes and self-loops take no part.
    edges = [e for e in graph.edges() if e[0] != e[1]]
    assert fa.clique_percolation(edges) == result


CLIQUES = st.lists(st.lists(st.sampled_from("abcdefgh"), max_size=6), max_size=9)


@given(CLIQUES, st.integers(2, 6))
def test_given_cliques_are_percolated_as_given(cliques, k):
    # Not necessarily cliques, maximal or distinct, and with repeated nodes: networkx percolates them as they are.
    expected = Counter(nx.community.k_clique_communities(nx.Graph(), k, cliques=cliques))
    assert Counter(fa.k_clique_communities(nx.Graph(), k, cliques=iter(cliques))) == expected
    assert Counter(fa.k_clique_communities(None, k + 0.5, cliques=cliques)) == Counter(
        nx.community.k_clique_communities(nx.Graph(), k + 0.5, cliques=cliques))


def outcome(make):
    """The communities, or the type and message of the error raised when the first one is asked for."""
    generator = make()
    try:
        return Counter(generator)
    except Exception as error:
        return type(error), str(error)


K4 = nx.complete_graph(4)
CALLS = [
    pytest.param(K4, 1, None, id="k = 1"),
    pytest.param(K4, -3, None, id="k negative"),
    pytest.param(K4, 1.5, None, id="k = 1.5"),
    pytest.param(nx.DiGraph(K4), 3, None, id="directed"),
    pytest.param(nx.DiGraph(K4), 3, [[0, 1, 2], [1, 2, 3]], id="directed with cliques"),
    pytest.param(nx.MultiGraph([(0, 1), (0, 1), (1, 2), (0, 2)]), 3, None, id="multigraph"),
    pytest.param(K4, 2.5, None, id="k = 2.5"),
    pytest.param(K4, float("inf"), None, id="k infinite"),
    pytest.param(K4, 5, None, id="k above the clique number"),
    pytest.param(nx.Graph(), 2, None, id="empty graph"),
]


@pytest.mark.parametrize("graph, k, cliques", CALLS)
def test_a_drop_in_for_networkx(graph, k, cliques):
    ours = outcome(lambda: fa.k_clique_communities(graph, k, cliques))
    assert ours == outcome(lambda: nx.community.k_clique_communities(graph, k, cliques))
    if isinstance(ours, tuple):  # networkx's own exception types
        with pytest.raises((nx.NetworkXError, nx.NetworkXNotImplemented)):
            next(fa.k_clique_communities(graph, k, cliques))


def test_clique_percolation_refuses_directed_graphs():
    with pytest.raises(nx.NetworkXNotImplemented, match="not implemented for directed type"):
        fa.clique_percolation(nx.DiGraph(K4))


def communities_by_cliques(graph, k):
    """Each k-clique community as its set of k-cliques, by a union-find over all k-cliques."""
    cliques = [frozenset(c) for c in nx.enumerate_all_cliques(graph) if len(c) == k]
    parent = {c: c for c in cliques}

    def root(c):
        while parent[c] != c:
            c = parent[c]
        return c

    for a, b in itertools.combinations(cliques, 2):
        if len(a & b) == k - 1:
            parent[root(a)] = root(b)
    groups = {}
    for c in cliques:
        groups.setdefault(root(c), set()).add(c)
    return list(groups.values())


def true_parents(graph, k):
    """{vertex set of a k-community: vertex sets of the (k-1)-communities holding its cliques' faces}."""
    above = communities_by_cliques(graph, k - 1)
    found = {}
    for community in communities_by_cliques(graph, k):
        faces = {frozenset(f) for c in community for f in itertools.combinations(c, k - 1)}
        found.setdefault(frozenset().union(*community), set()).update(
            frozenset().union(*p) for p in above if faces & p)
    return found


def triangle_strip_through_a_k4():
    """A K4 on a, b, c, d and a strip of triangles through its four vertices that uses none of its edges."""
    strip = ["a", 1, 2, 3, 4, "b", 5, 6, 7, 8, "c", 9, 10, 11, 12, "d"]
    graph = nx.complete_graph(["a", "b", "c", "d"])
    graph.add_edges_from((strip[i], strip[j]) for i in range(len(strip)) for j in (i + 1, i + 2) if j < len(strip))
    return graph


@given(graphs())
def test_parents_are_the_communities_holding_the_cliques(graph):
    communities = fa.clique_percolation(graph)
    parents = fa.community_parents(graph, communities)
    assert list(parents) == [k for k in communities if k >= 3]
    for k, found in parents.items():
        truth = true_parents(graph, k)
        assert [{communities[k - 1][i]} for i in found] == [truth[c] for c in communities[k]]


def test_a_parent_that_the_vertex_sets_do_not_tell():
    graph = triangle_strip_through_a_k4()
    communities = fa.clique_percolation(graph)
    assert communities[4] == [frozenset("abcd")]
    assert sorted(map(len, communities[3])) == [4, 16]  # both hold a, b, c and d
    assert communities[3][fa.community_parents(graph, communities)[4][0]] == frozenset("abcd")
    assert true_parents(graph, 4) == {frozenset("abcd"): {frozenset("abcd")}}


@pytest.mark.parametrize("tampered", [
    lambda c: {**c, 3: c[3][:-1]},
    lambda c: {**c, 3: c[3] + [frozenset("xyz")]},
    lambda c: {k: v for k, v in c.items() if k != 4},
])
def test_parents_refuse_the_communities_of_another_graph(tampered):
    graph = triangle_strip_through_a_k4()
    with pytest.raises(ValueError, match="pass clique_percolation"):
        fa.community_parents(graph, tampered(fa.clique_percolation(graph)))


@st.composite
def weighted_graphs(draw):
    """Small dense graphs whose edges carry a few distinct weights (ties), some NaN."""
    graph = draw(graphs())
    weights = st.sampled_from([1, 2, 2.5, 3, 5, math.nan])
    for u, v in graph.edges():
        graph[u][v]["weight"] = draw(weights)
    return graph


def thresholded(graph, t):
    return nx.Graph((u, v) for u, v, w in graph.edges(data="weight") if w >= t and u != v)


def thresholds(graph):
    finite = sorted({w for _, _, w in graph.edges(data="weight") if w == w}, reverse=True)
    return finite + [finite[-1] - 1] if finite else [0]


@given(weighted_graphs(), st.sampled_from([None, 2, 3, 4]))
def test_weighted_communities_are_those_of_every_thresholded_graph(graph, k):
    result = fa.weighted_clique_percolation(graph, k)
    for t in thresholds(graph):
        at = result.at(t)
        for size, communities in at.items():
            assert Counter(communities) == Counter(nx.community.k_clique_communities(thresholded(graph, t), size))
        top = clique_number(thresholded(graph, t))
        assert all(not at.get(size) for size in range(top + 1, max(at, default=0) + 1))
        if k is None:
            assert all(size in at for size in range(2, top + 1))
    if k is not None:
        assert list(result.lives) == [k]
        assert result.lives[k] == fa.weighted_clique_percolation(graph).lives.get(k, [])


@given(weighted_graphs(), st.booleans())
def test_communities_merge_into_the_one_holding_their_cliques(graph, infinite):
    result = fa.weighted_clique_percolation(graph, infinite_survivors=infinite)
    smallest = min((w for u, v, w in graph.edges(data="weight") if w == w and u != v), default=None)
    for k, lives in result.lives.items():
        assert [life.birth for life in lives] == sorted((life.birth for life in lives), reverse=True)
        for i, life in enumerate(lives):
            assert life.k == k and life.birth >= life.death
            if life.into is None:
                assert life.death == (-math.inf if infinite else smallest)
                continue
            later = lives[life.into]  # a community at the threshold of the death, holding its vertices
            assert later.birth >= life.death and (later.into is None or later.death < life.death)
            assert set(life.vertices) < set(later.vertices)
            assert i in result.merged_into(k, life.into)
            # One of its k-cliques lies, at the lower threshold, in the community it merged into.
            own = next(c for c in communities_by_cliques(thresholded(graph, life.birth), k)
                       if frozenset().union(*c) == frozenset(life.vertices))
            holder = next(c for c in communities_by_cliques(thresholded(graph, life.death), k) if next(iter(own)) in c)
            assert frozenset().union(*holder) == frozenset(later.vertices)


def test_a_merge_that_the_vertex_sets_do_not_tell():
    # The K4 grows into a, b, c, d, e at weight 5, when the strip through its vertices appears too.
    graph = triangle_strip_through_a_k4()
    nx.set_edge_attributes(graph, 5, "weight")
    graph.add_edges_from([(u, v) for u, v in itertools.combinations("abcd", 2)], weight=9)
    graph.add_edges_from([("a", "e"), ("b", "e")], weight=5)
    lives = fa.weighted_clique_percolation(graph, 3).lives[3]
    assert [(set(life.vertices), life.birth) for life in lives[:1]] == [(set("abcd"), 9)]
    assert sorted(map(len, [lives[1].vertices, lives[2].vertices])) == [5, 16]
    assert set(lives[lives[0].into].vertices) == set("abcde")


WEIGHTED_ERRORS = [
    pytest.param(lambda: fa.weighted_clique_percolation(K4, 1), nx.NetworkXError, "k=1, k must be greater than 1",
                 id="k = 1"),
    pytest.param(lambda: fa.weighted_clique_percolation(nx.DiGraph(K4), 3), nx.NetworkXNotImplemented,
                 "not implemented for directed type", id="directed"),
    pytest.param(lambda: fa.weighted_clique_percolation(K4, 3), ValueError, "has no 'weight' attribute",
                 id="no weights"),
    pytest.param(lambda: fa.weighted_clique_percolation([(1, 2, 1)], 2.5), TypeError, "integer", id="k not whole"),
]


@pytest.mark.parametrize("call, error, message", WEIGHTED_ERRORS)
def test_weighted_clique_percolation_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_weighted_result_as_json():
    result = fa.weighted_clique_percolation([(1, 2, 3), (2, 3, 2.5), (1, 3, 1), (3, 4, 1)], infinite_survivors=True)
    assert json.loads(json.dumps(result.to_dict())) == {
        "kind": "weighted communities", "infinite_survivors": True, "lives": [
            {"k": 2, "communities": [{"vertices": [1, 2], "birth": 3, "death": 2.5, "into": 1},
                                     {"vertices": [1, 2, 3], "birth": 2.5, "death": 1, "into": 2},
                                     {"vertices": [1, 2, 3, 4], "birth": 1, "death": None, "into": None}]},
            {"k": 3, "communities": [{"vertices": [1, 2, 3], "birth": 1, "death": None, "into": None}]}]}


def clique_groups(graph, k):
    """The k-clique communities of `graph` as {k-clique: community id}, by a union-find over the
    k-cliques that share a (k - 1)-face."""
    cliques = [frozenset(c) for c in nx.enumerate_all_cliques(graph) if len(c) == k]
    parent = list(range(len(cliques)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    by_face = {}
    for i, c in enumerate(cliques):
        for face in itertools.combinations(sorted(c), k - 1):
            parent[root(i)] = root(by_face.setdefault(face, i))
    return {c: root(i) for i, c in enumerate(cliques)}


def group_vertices(groups):
    found = {}
    for c, g in groups.items():
        found.setdefault(g, set()).update(c)
    return found


# Clustered graphs with distinct weights in which communities die inside one of two communities
# covering their vertices, one that goes on with its vertex set unchanged.
@pytest.mark.parametrize("n, m, p, seed, k", [(200, 10, 0.9, 0, 3), (200, 10, 0.9, 0, 4), (500, 5, 0.6, 1, 3)])
def test_merges_in_clustered_graphs(n, m, p, seed, k):
    import random

    graph = nx.powerlaw_cluster_graph(n, m, p, seed=seed)
    rnd = random.Random(seed)
    for u, v in graph.edges():
        graph[u][v]["weight"] = rnd.random()
    result = fa.weighted_clique_percolation(graph, k)
    lives = result.lives[k]
    hard = [life for life in lives if life.into is not None
            and sum(set(life.vertices) <= c for c in result.at(life.death)[k]) > 1]
    assert hard  # the cases the vertex sets do not tell; the others are checked on small graphs above
    for life in hard:
        at_birth = clique_groups(thresholded(graph, life.birth), k)
        own = next(g for g, vs in group_vertices(at_birth).items() if vs == set(life.vertices))
        clique = next(c for c, g in at_birth.items() if g == own)
        at_death = clique_groups(thresholded(graph, life.death), k)
        assert group_vertices(at_death)[at_death[clique]] == set(lives[life.into].vertices)

"""Clique percolation (the k-clique communities of Palla et al.) from the graph q-components.

A k-clique community is the union of the k-cliques reachable from one another through k-cliques
that share k - 1 vertices. Level q = k - 2 of a graph's clique complex joins every clique of at
least k - 1 vertices to the cliques it shares k - 1 vertices with. A component of that level with k
or more vertices holds a k-clique (two distinct (k - 1)-cliques share at most k - 2 vertices, so a
component of (k - 1)-cliques alone is one clique), every clique in it of k or more vertices is a
chain of its own k-cliques, and two such cliques sharing k - 1 vertices hold two k-cliques sharing
them: its vertices are exactly one k-clique community. The components of fewer vertices are the
maximal (k - 1)-cliques in no k-clique. So one call of the unbounded graph function gives the
communities of every k at once; its cost follows the maximal cliques, not the k-cliques, which
overlapping maximal cliques multiply.
"""

from __future__ import annotations

import math
from typing import Any, Iterable, Iterator, Optional

import facetry

from .adapters import _instance_of, edge_input, simplex_input


def _networkx_error(kind: str, message: str, fallback: type) -> Exception:
    # The drop-in raises networkx's own exceptions; a caller without networkx gets a built-in one.
    try:
        import networkx
    except ImportError:
        return fallback(message)
    return getattr(networkx, kind)(message)


def _refuse_directed(G: Any) -> None:
    if _instance_of(G, "networkx", "Graph") and G.is_directed():
        raise _networkx_error("NetworkXNotImplemented", "not implemented for directed type", TypeError)


def _graph_levels(G: Any) -> tuple[list, list]:
    """The unbounded graph components of `G` over dense ids, and the label of each id."""
    converted = edge_input(G, weighted=False)
    # Self-loops, which also stand for isolated nodes, lie in no clique of two or more vertices.
    edges = [(u, v) for u, v in converted.edges if u != v]
    return facetry.py_find_hierarchical_q_components_within_graph(edges, None), converted.labelling.labels


def _communities(level: list, k: int, labels: list) -> list:
    """The components of at least `k` vertices as frozensets of labels, largest first, then by ids."""
    kept = sorted((sorted(c) for c in level if len(c) >= k), key=lambda c: (-len(c), c))
    return [frozenset(map(labels.__getitem__, c)) for c in kept]


def k_clique_communities(G: Any, k: int, cliques: Optional[Iterable] = None) -> Iterator[frozenset]:
    """The k-clique communities of a graph: a drop-in for networkx's ``k_clique_communities``.

    A k-clique community is the union of all cliques of size k that can be reached through
    adjacent (sharing k - 1 nodes) k-cliques. Without `cliques` the communities are the
    components of at least k vertices of level k - 2 of `graph_components` (no bound), one call
    of ``facetry.py_find_hierarchical_q_components_within_graph``; with `cliques`, the given
    cliques of at least k nodes are percolated as given, as networkx does, by one call of
    ``facetry.py_find_hierarchical_q_components``.

    Parameters
    ----------
    G : networkx graph, or any edge form `graph_components` reads
        Self-loops and isolated nodes take no part. Directed graphs are refused, as in networkx.
    k : int
        The size of the smallest clique, at least 2.
    cliques : iterable of iterables, optional
        Precomputed cliques (such as ``networkx.find_cliques(G)``); those of at least k nodes
        are percolated as given, and `G` is then not read.

    Yields
    ------
    frozenset
        The nodes of one community; without `cliques`, largest first. Like networkx's, the
        function is a generator: it checks its arguments when the first community is asked for.

    Raises
    ------
    networkx.NetworkXError
        When k < 2 (ValueError when networkx is not installed).
    networkx.NetworkXNotImplemented
        When `G` is a directed networkx graph and `cliques` is not given.

    Examples
    --------
    >>> import networkx as nx
    >>> from facetry_analysis import k_clique_communities
    >>> G = nx.complete_graph(5)
    >>> G.add_edges_from(nx.complete_graph(range(2, 7)).edges())
    >>> [sorted(c) for c in k_clique_communities(G, 4)]
    [[0, 1, 2, 3, 4, 5, 6]]
    >>> list(k_clique_communities(G, 6))
    []
    """
    if k < 2:
        raise _networkx_error("NetworkXError", f"k={k}, k must be greater than 1.", ValueError)
    try:
        size = math.ceil(k)  # a clique takes part when it has at least k nodes
    except (OverflowError, ValueError):  # k infinite or NaN: no clique is that large
        return
    if cliques is not None:
        yield from _percolate(cliques, k, size)
        return
    _refuse_directed(G)
    levels, labels = _graph_levels(G)
    if size - 2 < len(levels):
        yield from _communities(levels[size - 2], size, labels)


def _percolate(cliques: Iterable, k: Any, size: int) -> Iterator[frozenset]:
    """The communities of caller-given cliques: unions of chains of cliques sharing k - 1 nodes.

    The cliques are kept by their length, as networkx does, and then counted as sets: one with a
    repeated node can hold fewer than k - 1 nodes, shares k - 1 with none, and is a community of
    its own. Level k - 2 of the given cliques' simplex components is exactly the chains of those
    with k - 1 nodes or more.
    """
    distinct = list(dict.fromkeys(frozenset(c) for c in cliques if len(c) >= k))
    large = [c for c in distinct if len(c) >= size - 1]
    if large:
        converted = simplex_input(large)
        level = facetry.py_find_hierarchical_q_components(converted.simplices)[size - 2]
        for component in level:
            yield frozenset().union(*(large[i] for i in component))
    yield from (c for c in distinct if len(c) < size - 1)


def clique_percolation(G: Any) -> dict:
    """The k-clique communities of a graph for every k from 2 up to its clique number, at once.

    One call of ``facetry.py_find_hierarchical_q_components_within_graph`` without a bound: the
    communities of k are the components of at least k vertices of its level k - 2.

    Communities nest: every k-clique community lies inside one (k - 1)-clique community, its
    parent, the one that holds its k-cliques' (k - 1)-cliques. `community_parents` reads the
    parents off the vertex sets wherever they tell them apart.

    Parameters
    ----------
    G : networkx graph, or any edge form `graph_components` reads
        Self-loops and isolated nodes take no part. Directed networkx graphs are refused.

    Returns
    -------
    dict
        ``{k: [frozenset, ...]}`` for k = 2 .. clique number (empty when the graph has no edge),
        each list largest first; ``result[2]`` holds the connected components with an edge.

    Raises
    ------
    networkx.NetworkXNotImplemented
        When `G` is a directed networkx graph.

    Examples
    --------
    >>> from facetry_analysis import clique_percolation
    >>> edges = [(1, 2), (1, 3), (2, 3), (2, 4), (3, 4), (4, 5), (6, 7)]
    >>> for k, communities in clique_percolation(edges).items():
    ...     print(k, [sorted(c) for c in communities])
    2 [[1, 2, 3, 4, 5], [6, 7]]
    3 [[1, 2, 3, 4]]
    """
    _refuse_directed(G)
    levels, labels = _graph_levels(G)
    # The top level holds one clique per component, each too small for its k = q + 2.
    return {q + 2: _communities(level, q + 2, labels) for q, level in enumerate(levels[:-1])}


def community_parents(communities: dict) -> dict:
    """The parent at k - 1 of each community of `clique_percolation`, where the vertex sets tell it.

    The parent of a k-clique community is the (k - 1)-clique community that holds its cliques; it
    contains the community, so when one community at k - 1 alone contains it, that one is its
    parent. Two communities at k - 1 can both contain it (a chain of triangles can pass through
    the four vertices of a K4 without using any of its edges); the vertex sets cannot tell which
    holds its cliques, and the parent is then given as None. At k = 3 the parent is always known:
    the communities at 2 are the connected components.

    Parameters
    ----------
    communities : dict
        ``{k: [frozenset, ...]}`` as `clique_percolation` returns it.

    Returns
    -------
    dict
        ``{k: [i, ...]}`` for every k whose k - 1 is also a key: ``communities[k - 1][i]`` is the
        parent of ``communities[k][j]`` for the j-th entry i, or None when it is not known.
        Costs one look-up per vertex of the communities at k - 1 and one subset test per
        community at k - 1 that holds a community's first vertex.

    Examples
    --------
    >>> from facetry_analysis import clique_percolation, community_parents
    >>> communities = clique_percolation([(1, 2), (1, 3), (2, 3), (2, 4), (3, 4), (4, 5)])
    >>> community_parents(communities)
    {3: [0]}
    """
    parents = {}
    for k in sorted(communities):
        if k - 1 not in communities:
            continue
        above = communities[k - 1]
        holding: dict = {}
        for i, community in enumerate(above):
            for vertex in community:
                holding.setdefault(vertex, []).append(i)
        found = []
        for community in communities[k]:
            candidates = holding.get(next(iter(community)), []) if community else []
            supersets = [i for i in candidates if community <= above[i]]
            found.append(supersets[0] if len(supersets) == 1 else None)
        parents[k] = found
    return parents

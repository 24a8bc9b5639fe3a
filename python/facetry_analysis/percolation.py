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

Vertex sets do not tell which community at k - 1 holds a community's cliques (two of them can
cover the same vertices), so the nesting is read off the maximal cliques themselves: percolated as
a simplex list, level k - 2 of their components groups them into the k-clique communities.
"""

from __future__ import annotations

import math
from typing import Any, Iterable, Iterator, Optional

import facetry

from .adapters import _instance_of, _short, edge_input, simplex_input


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
    parent, the one that holds its k-cliques' (k - 1)-cliques; ``community_parents(G, result)``
    gives each one's parent.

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


def _maximal_clique_levels(G: Any) -> tuple[list, list, list]:
    """The maximal cliques of two or more vertices of `G` (over dense ids), their simplex
    q-components, and the label of each id."""
    try:
        import networkx
    except ImportError:
        raise ImportError("community_parents needs networkx for the maximal cliques: pip install networkx") from None
    converted = edge_input(G, weighted=False)
    graph = networkx.Graph((u, v) for u, v in converted.edges if u != v)
    cliques = [c for c in networkx.find_cliques(graph) if len(c) >= 2]
    return cliques, facetry.py_find_hierarchical_q_components(cliques), converted.labelling.labels


def community_parents(G: Any, communities: dict) -> dict:
    """The parent at k - 1 of each community of ``clique_percolation(G)``.

    Every k-clique community lies inside one (k - 1)-clique community, its parent: the one that
    holds the (k - 1)-cliques of its k-cliques. The vertex sets alone do not always tell which:
    two communities at k - 1 can both contain it (a strip of triangles can pass through the four
    vertices of a K4 without using any of its edges). So the
    parents are read off the maximal cliques: level k - 2 of their simplex components holds the
    k-clique communities as sets of maximal cliques, and the parent of one is the component of
    level k - 3 that holds any of its cliques.

    Parameters
    ----------
    G : networkx graph, or any edge form `graph_components` reads
        The graph `communities` was computed from.
    communities : dict
        ``{k: [frozenset, ...]}`` as ``clique_percolation(G)`` returns it.

    Returns
    -------
    dict
        ``{k: [i, ...]}`` for k = 3 .. clique number: ``communities[k - 1][i]`` is the parent of
        ``communities[k][j]`` for the j-th entry i. Communities with the same vertex set cannot be
        told apart by their lists; the first of them is given. Costs networkx's
        ``find_cliques(G)`` and one call of ``facetry.py_find_hierarchical_q_components`` on the
        maximal cliques.

    Raises
    ------
    ValueError
        When `communities` are not those of `G`.
    ImportError
        When networkx is not installed.

    Examples
    --------
    >>> from facetry_analysis import clique_percolation, community_parents
    >>> edges = [(1, 2), (1, 3), (2, 3), (2, 4), (3, 4), (1, 4), (4, 5), (5, 6), (4, 6)]
    >>> communities = clique_percolation(edges)
    >>> communities[3], community_parents(edges, communities)[4]
    ([frozenset({1, 2, 3, 4}), frozenset({4, 5, 6})], [0])
    """
    _refuse_directed(G)
    cliques, levels, labels = _maximal_clique_levels(G)
    unclaimed = {k: _positions(found) for k, found in communities.items()}
    first = {k: {vertices: stack[-1] for vertices, stack in stacks.items()} for k, stacks in unclaimed.items()}
    parents: dict = {}
    for q in range(1, len(levels) - 1):
        k = q + 2
        vertices_of = _component_vertices(levels[q - 1], cliques, labels)
        holder = {i: j for j, component in enumerate(levels[q - 1]) for i in component}
        found = [None] * len(communities.get(k, ()))
        for component in levels[q]:
            vertices = frozenset(labels[v] for i in component for v in cliques[i])
            if len(vertices) < k:
                continue
            parent = vertices_of[holder[next(iter(component))]]
            try:
                found[unclaimed[k][vertices].pop()] = first[k - 1][parent]
            except (KeyError, IndexError):
                raise ValueError(f"the {k}-clique community {_short(sorted(vertices, key=repr))} of the graph is "
                                 "not in communities: pass clique_percolation(G) for the same G") from None
        if None in found:
            raise ValueError(f"communities[{k}] holds more communities than the graph has: pass "
                             "clique_percolation(G) for the same G")
        parents[k] = found
    return parents


def _positions(found: list) -> dict:
    """Each vertex set's positions in `found`, the first last (a stack handed out in list order)."""
    positions: dict = {}
    for i in range(len(found) - 1, -1, -1):
        positions.setdefault(found[i], []).append(i)
    return positions


def _component_vertices(level: list, cliques: list, labels: list) -> list:
    return [frozenset(labels[v] for i in component for v in cliques[i]) for component in level]

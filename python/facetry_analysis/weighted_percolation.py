"""Weighted clique percolation: the k-clique communities at every weight threshold, from one pass.

The graph at threshold t keeps the edges of weight t or more. Adding the edges strongest first is
lowering the threshold, so the descending persistence of the graph q-components holds every
threshold at once: a life of level k - 2 with birth b and death d is a component of the graph at
every threshold t with d < t <= b (it appears once the last edge of weight b is in, and is gone once
those of weight d are), and the components of level k - 2 with k or more vertices are exactly the
k-clique communities (see `percolation`). A life born and gone within the edges of one weight is
no community at any threshold and is left out.

As the threshold falls a community only grows: its k-cliques stay, and a community holding them
gains vertices or merges with others. So every life that ends, ends inside a life born at its death
threshold that covers its vertices, the one it merges into. When two lives born there cover them
(vertex sets do not always tell which holds its cliques), the maximal cliques of the two
thresholded graphs decide, through networkx.
"""

from __future__ import annotations

import math
import operator
from typing import Any, Optional

import facetry

from . import analysis, weights
from .adapters import edge_input
from .percolation import _networkx_error, _refuse_directed
from .results import CommunityLife, WeightedCommunities


def weighted_clique_percolation(
    G: Any,
    k: Optional[int] = None,
    *,
    weight: str = "weight",
    source: str = "source",
    target: str = "target",
    infinite_survivors: bool = False,
) -> WeightedCommunities:
    """The k-clique communities of a weighted graph at every weight threshold, and how they merge.

    At threshold t the graph keeps the edges of weight at least t (the strongest ties). One
    descending `persistence` pass gives the communities of every threshold: each community is a
    `CommunityLife` that is a k-clique community of the graph at every threshold t with
    ``death < t <= birth``, and that merges, as the threshold falls past its death, into the
    community `into` names. Calls ``facetry.py_calculate_persistent_q_components`` once (with
    cliques of at most k vertices when `k` is given) and
    ``facetry.py_find_hierarchical_q_components_within_graph`` once.

    Parameters
    ----------
    G : networkx graph, numpy array, pandas DataFrame or iterable
        Weighted edges in any form `persistence` reads. Self-loops take no part; a repeated edge
        enters at its strongest weight; NaN and infinite weights are ignored. Directed networkx
        graphs are refused.
    k : int, optional
        The clique size; without it every k from 2 up to the clique number of the whole graph.
    weight, source, target : str
        The weight attribute or column, and the endpoint columns of an edge frame.
    infinite_survivors : bool
        Give the communities of the whole graph the death ``-inf`` instead of the smallest finite
        weight.

    Returns
    -------
    WeightedCommunities
        ``lives[k]`` lists the communities of clique size k, strongest birth first; ``at(t)``
        gives the communities at threshold t.

    Raises
    ------
    networkx.NetworkXError
        When k < 2 (ValueError when networkx is not installed).
    networkx.NetworkXNotImplemented
        When `G` is a directed networkx graph.
    TypeError, ValueError
        When an edge does not fit or lacks a numeric weight, as in `persistence`.

    Examples
    --------
    Two triangles of strong ties joined by weaker ones:

    >>> from facetry_analysis import weighted_clique_percolation
    >>> edges = [(1, 2, 9), (1, 3, 9), (2, 3, 9), (4, 5, 8), (4, 6, 8), (5, 6, 8), (3, 4, 2), (2, 4, 2), (3, 5, 2)]
    >>> result = weighted_clique_percolation(edges, 3)
    >>> for life in result.lives[3]:
    ...     print(life)
    CommunityLife(k=3, vertices=(1, 2, 3), birth=9, death=2, into=2)
    CommunityLife(k=3, vertices=(4, 5, 6), birth=8, death=2, into=2)
    CommunityLife(k=3, vertices=(1, 2, 3, 4, 5, 6), birth=2, death=2, into=None)
    >>> result.at(5)[3], result.at(2)[3]
    ([frozenset({1, 2, 3}), frozenset({4, 5, 6})], [frozenset({1, 2, 3, 4, 5, 6})])
    """
    if k is not None:
        k = operator.index(k)
        if k < 2:
            raise _networkx_error("NetworkXError", f"k={k}, k must be greater than 1.", ValueError)
    _refuse_directed(G)
    converted = edge_input(G, weighted=True, weight=weight, source=source, target=target)
    edges = [(u, v, w) for u, v, w in converted.edges if u != v]
    # A bound of k vertices leaves level k - 2 as it is: cliques of k - 1 and k vertices join
    # through shared (k - 1)-cliques exactly as the larger cliques holding them do.
    records = analysis.lives(edges, k, True, True)
    finite = [w for _, _, w in edges if weights.is_finite(w)]
    last = min(finite) if finite else None
    found: dict = {}
    for q, vertices, birth, death in records:
        size = q + 2
        if len(vertices) >= size and (k is None or size == k) and birth != death:
            found.setdefault(size, []).append((tuple(vertices), birth, death))
    sizes = [k] if k is not None else range(2, max(found, default=1) + 1)
    labels = converted.labelling.labels
    lives = {}
    for size in sizes:
        ranked = sorted(found.get(size, ()), key=lambda r: (-r[1], -len(r[0]), r[0]))
        into = _successors(ranked, size, edges)
        lives[size] = [
            CommunityLife(size, tuple(map(labels.__getitem__, vertices)), birth,
                          death if successor is not None or infinite_survivors else last, successor)
            for (vertices, birth, death), successor in zip(ranked, into)
        ]
    return WeightedCommunities(lives, infinite_survivors)


def _successors(ranked: list, k: int, edges: list) -> list:
    """For each life of `ranked` (``(vertices, birth, death)``, survivors dying at -inf), the
    position of the life it merges into at its death, or None for a survivor."""
    born: dict = {}  # (birth, vertex) -> positions of the lives born there that hold the vertex
    for i, (vertices, birth, _) in enumerate(ranked):
        for v in vertices:
            born.setdefault((birth, v), []).append(i)
    into: list = []
    for vertices, birth, death in ranked:
        if death == -math.inf:
            into.append(None)
            continue
        held = set(vertices)
        candidates = [i for i in born.get((death, vertices[0]), ()) if held <= set(ranked[i][0])]
        if len(candidates) > 1:
            candidates = [_holder(vertices, birth, death, k, edges, [ranked[i][0] for i in candidates],
                                  candidates)]
        into.append(candidates[0])
    return into


def _holder(vertices: tuple, birth: Any, death: Any, k: int, edges: list, covers: list, positions: list) -> int:
    """Which of the lives born at `death` covering `vertices` holds the k-cliques of the community
    with those vertices at `birth`: read off the maximal cliques of the graphs at both thresholds.
    Costs networkx's ``find_cliques`` on both graphs."""
    try:
        import networkx
    except ImportError:
        raise ImportError("two communities with the same vertices: telling which one a community merges into "
                          "needs networkx for the maximal cliques: pip install networkx") from None

    def clique_levels(threshold: Any) -> tuple[list, list]:
        graph = networkx.Graph((u, v) for u, v, w in edges if weights.is_finite(w) and w >= threshold)
        cliques = [sorted(c) for c in networkx.find_cliques(graph) if len(c) >= k - 1]
        return cliques, facetry.py_find_hierarchical_q_components(cliques)[k - 2]

    cliques, level = clique_levels(birth)
    wanted = set(vertices)
    own = next(cliques[next(iter(c))] for c in level if {v for i in c for v in cliques[i]} == wanted)
    later, level = clique_levels(death)
    # The maximal clique holding one of the community's cliques at the lower threshold holds its
    # k-cliques too, so its component there is the one the community merged into.
    holder = next(i for i, c in enumerate(later) if set(own) <= set(c))
    component = next(c for c in level if holder in c)
    covered = tuple(sorted({v for i in component for v in later[i]}))
    return positions[[tuple(c) for c in covers].index(covered)]

"""Weighted clique percolation: the k-clique communities at every weight threshold, from one pass.

The graph at threshold t keeps the edges of weight t or more. Adding the edges strongest first is
lowering the threshold, so the descending persistence of the graph q-components holds every
threshold at once: a life of level k - 2 with birth b and death d is a component of the graph at
every threshold t with d < t <= b (it appears once the last edge of weight b is in, and is gone once
those of weight d are), and the components of level k - 2 with k or more vertices are exactly the
k-clique communities (see `percolation`). A life born and gone within the edges of one weight is
no community at any threshold and is left out.

As the threshold falls a community only grows: its k-cliques stay, and a community holding them
gains vertices or merges with others. So every life that ends, ends inside a community at its
death threshold that covers its vertices, the one it merges into: most often one born there, but
it can be one that covered those vertices already and goes on with its vertex set unchanged. When
two communities there cover them (vertex sets do not always tell which holds its cliques), a walk
through the k-cliques from one of its own decides.
"""

from __future__ import annotations

import bisect
import itertools
import math
import operator
from typing import Any, Iterator, Optional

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
    ``facetry.py_find_hierarchical_q_components_within_graph`` once; then, for each community that
    ends, a look-up among the communities that hold its first vertex.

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
    strongest = _StrongestTies(edges)
    lives = {}
    for size in sizes:
        ranked = sorted(found.get(size, ()), key=lambda r: (-r[1], -len(r[0]), r[0]))
        into = _successors(ranked, size, strongest)
        lives[size] = [
            CommunityLife(size, tuple(map(labels.__getitem__, vertices)), birth,
                          death if successor is not None or infinite_survivors else last, successor)
            for (vertices, birth, death), successor in zip(ranked, into)
        ]
    return WeightedCommunities(lives, infinite_survivors)


def _successors(ranked: list, k: int, strongest: "_StrongestTies") -> list:
    """For each life of `ranked` (``(vertices, birth, death)`` by descending birth, survivors dying
    at -inf), the position of the life it merges into at its death, or None for a survivor. Cost:
    for each life that ends, the lives born at or above its death that hold its first vertex."""
    # A life that covers another's vertices holds its first one: only those vertices are looked up.
    asked = {vertices[0] for vertices, _, death in ranked if death != -math.inf}
    holding: dict = {v: [] for v in asked}  # vertex -> positions of the lives that hold it, ascending
    for i, (vertices, _, _) in enumerate(ranked):
        for v in asked.intersection(vertices):
            holding[v].append(i)
    falling = [-birth for _, birth, _ in ranked]  # ascending, for bisect
    into: list = []
    for vertices, birth, death in ranked:
        if death == -math.inf:
            into.append(None)
            continue
        # The communities at threshold `death`: born at it or above it, and gone only below it.
        pool = holding[vertices[0]]
        above = bisect.bisect_left(pool, bisect.bisect_right(falling, -death))
        held = set(vertices)
        candidates = [i for i in pool[:above] if death > ranked[i][2] and held.issubset(ranked[i][0])]
        if len(candidates) > 1:
            candidates = [_holder(vertices, birth, death, k, strongest, [ranked[i][0] for i in candidates],
                                  candidates)]
        into.append(candidates[0])
    return into


class _StrongestTies:
    """The graph of the edges at their strongest finite weights, built on first use, for the rare
    lives whose successor the vertex sets do not tell; it walks k-clique communities from a clique."""

    def __init__(self, edges: list) -> None:
        self.edges = edges
        self.adjacent: Optional[dict] = None

    def neighbours(self, threshold: Any) -> Any:
        """A function giving the neighbours of a vertex in the graph at `threshold`, cached."""
        if self.adjacent is None:
            self.adjacent = {}
            for u, v, w in self.edges:
                if weights.is_finite(w):
                    for a, b in ((u, v), (v, u)):
                        ties = self.adjacent.setdefault(a, {})
                        if b not in ties or w > ties[b]:
                            ties[b] = w
        adjacent, found = self.adjacent, {}

        def of(u: int) -> set:
            if u not in found:
                found[u] = {v for v, w in adjacent.get(u, {}).items() if w >= threshold}
            return found[u]

        return of

    @staticmethod
    def walk(start: tuple, of: Any, stop: Any) -> set:
        """The vertices of the k-clique community holding the k-clique `start`, walked through
        k-cliques sharing k - 1 vertices; the walk ends early once `stop(vertices seen)` holds.
        Cost: k intersections of neighbour sets per k-clique met."""
        k = len(start)
        seen, queue, covered = {frozenset(start)}, [start], set(start)
        while queue and not stop(covered):
            clique = queue.pop()
            for face in itertools.combinations(clique, k - 1):
                for x in set.intersection(*map(of, face)).difference(clique):
                    other = frozenset((*face, x))
                    if other not in seen:
                        seen.add(other)
                        queue.append(tuple(other))
                        covered.add(x)
        return covered


def _k_cliques(within: set, k: int, of: Any) -> Iterator[tuple]:
    """The k-cliques among the vertices `within`, each once, lazily."""
    def extend(clique: tuple, candidates: set) -> Iterator[tuple]:
        if len(clique) == k:
            yield clique
            return
        for x in sorted(candidates):
            yield from extend((*clique, x), {y for y in candidates if y > x} & of(x))

    for u in sorted(within):
        yield from extend((u,), {v for v in of(u) if v > u} & within)


def _holder(vertices: tuple, birth: Any, death: Any, k: int, strongest: _StrongestTies, covers: list,
            positions: list) -> int:
    """Which of the communities at threshold `death` covering `vertices` (their vertex sets
    `covers`, their positions `positions`) holds the k-cliques of the community with those vertices
    at `birth`. A k-clique of that community is one whose walk at `birth` covers exactly
    `vertices`; its walk at `death` goes on until one of the covers alone holds what it has seen,
    or through the whole community, whose vertices are then those of the cover it is. Cost: the
    walks, over at most the k-cliques of the communities at both thresholds."""
    wanted = set(vertices)
    at_birth = strongest.neighbours(birth)
    own = next(q for q in _k_cliques(wanted, k, at_birth)
               if strongest.walk(q, at_birth, lambda seen: not seen <= wanted) == wanted)
    sets = [set(c) for c in covers]
    seen = strongest.walk(own, strongest.neighbours(death), lambda seen: sum(seen <= c for c in sets) <= 1)
    holding = [p for p, c in zip(positions, sets) if seen <= c]
    # One cover left holds what the walk saw, or the walk went through its whole community.
    return holding[0] if len(holding) == 1 else next(p for p, c in zip(positions, sets) if seen == c)

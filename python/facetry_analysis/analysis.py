"""The three q-analyses on the caller's own data: convert, call the engine or the native function once, label back."""

from __future__ import annotations

from typing import Any, Optional

import facetry

from . import _engine
from .arrays import EdgeArrays, SimplexArrays, WeightedEdgeArrays, edge_arrays, ranked_edges, simplex_arrays, \
    weighted_edge_arrays
from .hypergraphs import simplex_form
from .results import GraphComponents, Persistence, SimplexComponents


SINGLETONS = ("keep", "drop", "all")


def simplex_components(
    simplices: Any, *, singletons: str = "keep", edge_col: Any = 0, node_col: Any = 1
) -> SimplexComponents:
    """The q-connected components of a list of simplices, level by level.

    At level q the simplices of at least q + 1 vertices take part, and two of them are q-near when
    they share at least q + 1 vertices; the components are the classes of chains of q-near
    simplices. Calls the engine's ``simplex_components`` once.

    Parameters
    ----------
    simplices : iterable, mapping, hypergraph, incidence frame or IncidenceMatrix
        Any iterable of simplices (a list, a generator, the rows of an array), each an iterable of
        hashable vertex labels (a set, a list, a tuple); repeated vertices count once. Or a mapping
        from simplex names to simplices. Or a HyperNetX or XGI ``Hypergraph`` (its edges are the
        simplices, named as the edges), a pandas incidence frame (one row per edge-node pair;
        edges named by their entries, in order of first appearance) or an `IncidenceMatrix`. Or
        simplices already converted, as `arrays.SimplexArrays` (as the command reads a file).
    singletons : {"keep", "drop", "all"}
        Which components of one simplex a level lists. "keep" (default): every simplex that takes
        part at level q and is q-near no other. "drop": none, as HyperNetX's
        ``s_connected_components(s=q + 1)`` by default (``return_singletons=False``). "all": also
        every simplex of fewer than q + 1 vertices, as HyperNetX's ``return_singletons=True``.
    edge_col, node_col : str or int
        The edge and node columns of an incidence frame: a column name, or else a position
        (default: the first two columns, as in HyperNetX).

    Returns
    -------
    SimplexComponents
        The components per level (members named by position or key, vertices by label), the
        Q-vector and each simplex's eccentricity.

    Raises
    ------
    TypeError
        When `simplices` or one of its items is not an iterable of hashable labels; the message
        names the item, as in ``simplices[3] is 7: expected an iterable of vertex labels``.
    ValueError
        When a vertex is a missing value (None, NaN, pandas' NA or NaT, a masked numpy entry).

    Examples
    --------
    >>> from facetry_analysis import simplex_components
    >>> result = simplex_components([{"a", "b", "c"}, {"b", "c", "d"}, {"d", "e"}])
    >>> result.q_vector
    (1, 2, 2)
    >>> result.levels[1][0]
    SimplexComponent(members=(0, 1), vertices=('a', 'b', 'c', 'd'))
    """
    if singletons not in SINGLETONS:
        raise ValueError(f"singletons must be 'keep', 'drop' or 'all', got {singletons!r}")
    if isinstance(simplices, SimplexArrays):  # already converted, as the command reads a file
        converted = simplices
    else:
        converted = simplex_arrays(simplex_form(simplices, edge_col, node_col))
    engine = _engine.simplex_components(converted.offsets, converted.vertices)
    return SimplexComponents(converted, engine, singletons)


def graph_components(
    edges: Any, max_q: Optional[int], *, source: str = "source", target: str = "target"
) -> GraphComponents:
    """The q-connected components of a graph's clique complex, level by level.

    Every clique of the graph with at most `max_q` vertices, not only the maximal ones, is a
    simplex. Calls the engine's ``graph_components`` once.

    Parameters
    ----------
    edges : networkx graph, numpy array, pandas DataFrame or iterable
        A networkx graph (any hashable nodes; isolated nodes are vertices of their own; direction
        ignored), an N x 2 array (an N x 3 one's weight column is ignored), an edge frame with
        `source` and `target` columns, or any iterable of ``(u, v)`` or ``(u, v, weight)`` items;
        or edges already converted, as `arrays.EdgeArrays` (as the command reads a file).
    max_q : int or None
        The largest clique size taken into account, so the highest level reported is
        ``max_q - 1``; None for no bound (0 counts as 1). The cost follows the graph's maximal
        cliques, so no bound is needed for speed; with a bound K the top level lists every K-clique.
    source, target : str
        The endpoint columns of an edge frame.

    Returns
    -------
    GraphComponents
        The components per level as tuples of vertex labels, and the Q-vector.

    Raises
    ------
    TypeError, ValueError
        When an item does not fit, naming it: ``edges[2] is (1,): expected (u, v) or (u, v, weight)``;
        ValueError when a vertex is a missing value (None, NaN, pandas' NA or NaT, a masked numpy
        entry).
    OverflowError
        When `max_q` is negative (``can't convert negative int to unsigned``) or 2**32 or more.

    Examples
    --------
    >>> import networkx as nx
    >>> from facetry_analysis import graph_components
    >>> result = graph_components(nx.Graph([("a", "b"), ("b", "c"), ("a", "c"), ("c", "d")]), None)
    >>> result.q_vector
    (1, 2, 1)
    >>> result.levels[1]
    [('a', 'b', 'c'), ('c', 'd')]
    """
    converted = edges if isinstance(edges, EdgeArrays) else edge_arrays(edges, source=source, target=target)
    # The native module's own conversion checks max_q, with its messages, on an empty graph.
    facetry.py_find_hierarchical_q_components_within_graph([], max_q)
    return GraphComponents(max_q, _engine.graph_components(converted.edges, max_q), converted.labels)


def persistence(
    edges: Any,
    max_q: Optional[int],
    *,
    weight: str = "weight",
    source: str = "source",
    target: str = "target",
    infinite_survivors: bool = False,
    descending: bool = False,
) -> Persistence:
    """The lives of the q-components of a graph whose weighted edges are added one at a time.

    The edges enter an empty graph in ascending order of weight, or with `descending` the
    strongest first, compared exactly: ints beyond 2**53 (nanosecond timestamps), fractions and
    decimals keep their order, which doubles would not. Equal weights keep their input order; NaN
    and infinite weights are ignored. After every edge the components are those of
    `graph_components`; a component, identified by its level and exact vertex set, gets one record
    per stretch of steps during which it is present: the records of
    ``facetry.py_calculate_persistent_q_components``, computed by the analysis layer's engine as a
    compact history from which each life's vertices are read when it is.

    Parameters
    ----------
    edges : networkx graph, numpy array, pandas DataFrame or iterable
        A networkx graph whose edges carry the attribute `weight`, an N x 3 array, an edge frame
        with `source`, `target` and `weight` columns, or any iterable of ``(u, v, weight)`` or
        ``(u, v, attributes)`` items (as ``G.edges(data=True)`` yields). Timestamps serve as
        weights: the graph then grows in time order. A weight is a number: an int, a float, a
        ``Fraction``, a ``Decimal``, a numpy scalar or a numeric string. Or edges already
        converted and ranked for the same `descending`, as `arrays.WeightedEdgeArrays` (as the
        command reads a file).
    max_q : int or None
        The largest clique size taken into account (levels stop at ``max_q - 1``); None for no
        bound.
    weight : str
        The edge attribute or column holding the weight.
    source, target : str
        The endpoint columns of an edge frame.
    infinite_survivors : bool
        Give the components present after the last edge the death ``inf`` (``-inf`` when
        `descending`) instead of the last finite weight, as persistent homology writes essential
        classes.
    descending : bool
        Add the strongest edges first (counts, strengths, similarities): the graph at each step is
        then the graph of the ties at least as strong as the last one added. The result is that of
        the negated weights with births and deaths negated back: a birth is at least its death,
        the survivors die at the smallest finite weight, and `Life.length` is the absolute
        difference.

    Returns
    -------
    Persistence
        The lives, read as `Life` tuples in an order fixed by the input (in the order in which they
        end, then begin, their levels and vertices), the barcodes per level and the components
        present at any weight; births and deaths are the caller's own weights (an int stays an
        int).

    Raises
    ------
    TypeError, ValueError
        When an item does not fit or lacks a numeric weight, or a vertex is a missing value,
        naming it.
    OverflowError
        When `max_q` is negative or 2**32 or more.

    Examples
    --------
    >>> from facetry_analysis import persistence
    >>> lives = persistence([("a", "b", 0.5), ("b", "c", 1.0), ("a", "c", 2.0)], None)
    >>> lives.barcodes[2]
    [Life(q=2, vertices=('a', 'b', 'c'), birth=2.0, death=2.0)]
    >>> strongest = persistence([("a", "b", 5), ("b", "c", 3), ("a", "c", 1)], None, descending=True)
    >>> [(life.vertices, life.birth, life.death) for life in strongest.barcodes[1]]
    [(('a', 'b'), 5, 1), (('b', 'c'), 3, 1), (('a', 'b', 'c'), 1, 1)]
    """
    if isinstance(edges, WeightedEdgeArrays):  # already converted and ranked for `descending`
        converted = edges
    else:
        converted = weighted_edge_arrays(edges, descending=descending, weight=weight, source=source, target=target)
    history = _engine.persistence(converted.edges, converted.weights, max_q)
    return Persistence(max_q, history, converted.labels, converted.values, infinite_survivors, descending)


def lives(edges: list, max_q: Optional[int], infinite_survivors: bool, descending: bool) -> list:
    """The persistence records of `edges` over dense ids as `Life` tuples ``(q, vertices, birth,
    death)`` with the ids as vertices, in the order of `Persistence.records`, births and deaths in
    the caller's weights."""
    vertices = 1 + max((max(u, v) for u, v, _ in edges), default=-1)
    converted = ranked_edges(edges, range(vertices), descending)
    return persistence(converted, max_q, infinite_survivors=infinite_survivors, descending=descending).records

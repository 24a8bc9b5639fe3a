"""The three q-analyses on the caller's own data: convert, call the native function once, label back."""

from __future__ import annotations

import math
from typing import Any, Optional

import facetry

from . import weights
from .adapters import edge_input, simplex_input
from .hypergraphs import simplex_form
from .results import GraphComponents, Life, Persistence, SimplexComponent, SimplexComponents


SINGLETONS = ("keep", "drop", "all")


def simplex_components(
    simplices: Any, *, singletons: str = "keep", edge_col: Any = 0, node_col: Any = 1
) -> SimplexComponents:
    """The q-connected components of a list of simplices, level by level.

    At level q the simplices of at least q + 1 vertices take part, and two of them are q-near when
    they share at least q + 1 vertices; the components are the classes of chains of q-near
    simplices. Calls ``facetry.py_find_hierarchical_q_components`` once.

    Parameters
    ----------
    simplices : iterable, mapping, hypergraph, incidence frame or IncidenceMatrix
        Any iterable of simplices (a list, a generator, the rows of an array), each an iterable of
        hashable vertex labels (a set, a list, a tuple); repeated vertices count once. Or a mapping
        from simplex names to simplices. Or a HyperNetX or XGI ``Hypergraph`` (its edges are the
        simplices, named as the edges), a pandas incidence frame (one row per edge-node pair;
        edges named by their entries, in order of first appearance) or an `IncidenceMatrix`.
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
    converted = simplex_input(simplex_form(simplices, edge_col, node_col))
    hierarchy = facetry.py_find_hierarchical_q_components(converted.simplices)
    names, ids, simplex_labels = converted.names, converted.simplices, converted.vertex_labels
    to_labels = converted.labelling.to_labels
    make = tuple.__new__  # SimplexComponent without its Python-level constructor: one per component
    levels = []
    for q, level in enumerate(hierarchy):
        singles, groups = [], []
        for component in level:
            if len(component) == 1:
                singles.extend(component)
            else:
                groups.append(sorted(component))
        groups.sort(key=lambda c: (-len(c), c[0]))
        if singletons == "drop":
            singles = []
        elif singletons == "all":  # the simplices too small to take part at level q
            singles.extend(i for i, s in enumerate(ids) if len(s) <= q)
        singles.sort()
        levels.append(
            [make(SimplexComponent, (tuple(map(names.__getitem__, c)), to_labels({v for i in c for v in ids[i]})))
             for c in groups]
            # A component of one simplex covers exactly that simplex's vertices, labelled already.
            + [make(SimplexComponent, ((names[i],), simplex_labels[i])) for i in singles]
        )
    return SimplexComponents(names, converted.vertex_labels, levels)


def graph_components(
    edges: Any, max_q: Optional[int], *, source: str = "source", target: str = "target"
) -> GraphComponents:
    """The q-connected components of a graph's clique complex, level by level.

    Every clique of the graph with at most `max_q` vertices, not only the maximal ones, is a
    simplex. Calls ``facetry.py_find_hierarchical_q_components_within_graph`` once.

    Parameters
    ----------
    edges : networkx graph, numpy array, pandas DataFrame or iterable
        A networkx graph (any hashable nodes; isolated nodes are vertices of their own; direction
        ignored), an N x 2 array (an N x 3 one's weight column is ignored), an edge frame with
        `source` and `target` columns, or any iterable of ``(u, v)`` or ``(u, v, weight)`` items.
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
    converted = edge_input(edges, weighted=False, source=source, target=target)
    native = facetry.py_find_hierarchical_q_components_within_graph(converted.edges, max_q)
    label = converted.labelling.labels.__getitem__
    levels = [
        [tuple(map(label, c)) for c in sorted((sorted(c) for c in level), key=lambda c: (-len(c), c))]
        for level in native
    ]
    return GraphComponents(max_q, levels)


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
    per stretch of steps during which it is present. Calls
    ``facetry.py_calculate_persistent_q_components`` once, and with `infinite_survivors` also
    ``facetry.py_find_hierarchical_q_components_within_graph`` once on the whole graph.

    Parameters
    ----------
    edges : networkx graph, numpy array, pandas DataFrame or iterable
        A networkx graph whose edges carry the attribute `weight`, an N x 3 array, an edge frame
        with `source`, `target` and `weight` columns, or any iterable of ``(u, v, weight)`` or
        ``(u, v, attributes)`` items (as ``G.edges(data=True)`` yields). Timestamps serve as
        weights: the graph then grows in time order. A weight is a number: an int, a float, a
        ``Fraction``, a ``Decimal``, a numpy scalar or a numeric string.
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
        The records as `Life` tuples in the native order (the order in which the lives end), and
        the barcodes per level; births and deaths are the caller's own weights (an int stays an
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
    converted = edge_input(edges, weighted=True, weight=weight, source=source, target=target)
    label = converted.labelling.labels.__getitem__
    make = tuple.__new__  # Life without its Python-level constructor: records can number millions
    records = [
        make(Life, (q, tuple(map(label, vertices)), birth, death))
        for q, vertices, birth, death in lives(converted.edges, max_q, infinite_survivors, descending)
    ]
    return Persistence(max_q, records, infinite_survivors, descending)


def lives(edges: list, max_q: Optional[int], infinite_survivors: bool, descending: bool) -> list:
    """The persistence records of `edges` over dense ids as ``(q, vertices, birth, death)`` in the
    native order, births and deaths in the caller's weights."""
    native_weights, values = weights.ranked([w for _, _, w in edges], descending)
    native_edges = edges
    if values is not None:
        native_edges = [(u, v, rank) for (u, v, _), rank in zip(edges, native_weights)]
    native = facetry.py_calculate_persistent_q_components(native_edges, max_q)
    births = [birth for _, birth, _ in native]
    deaths = [death for _, _, death in native]
    if infinite_survivors and native:
        # The survivors are the lives of the components of the whole graph; each is the last
        # record of its key, since records come in order of the step at which they end.
        final = facetry.py_find_hierarchical_q_components_within_graph(
            [(u, v) for u, v, w in native_edges if math.isfinite(w)], max_q
        )
        alive = {(q, tuple(sorted(c))) for q, level in enumerate(final) for c in level}
        for i in range(len(native) - 1, -1, -1):
            (q, vertices), _, _ = native[i]
            key = (q, tuple(vertices))
            if key in alive:
                alive.discard(key)
                deaths[i] = math.inf
    if values is not None:  # births and deaths came back as ranks: the caller's values again
        end = -math.inf if descending else math.inf
        births = [values[int(birth)] for birth in births]
        deaths = [end if death == math.inf else values[int(death)] for death in deaths]
    return [(q, vertices, birth, death) for ((q, vertices), _, _), birth, death in zip(native, births, deaths)]

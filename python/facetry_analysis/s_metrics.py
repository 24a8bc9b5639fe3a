"""The s-line graph of a hypergraph and the s-metrics on it (Aksoy et al., EPJ Data Science 2020).

The s-line graph has the hypergraph's edges (here: the simplices) as its nodes, two of them joined
when they share at least s vertices; on the nodes (``edges=False``) it is the s-line graph of the
conjugate, two vertices joined when at least s simplices hold both. Its connected components are
the s-components, facetry's q-components at q = s - 1, and its shortest paths are the s-walks: the
s-distance, s-diameter and s-eccentricity, and the s-centralities, are those of graph theory on it.

The pairs come from the engine's ``shared_vertex_pairs``, an overlap search over the postings
(vertex -> simplices) that meets only the pairs sharing a vertex. The path metrics of every node
come from one breadth-first search per node, run by the engine on all cores: over the pairs
(``line_graph_paths``, with Brandes' accumulation for betweenness), or at s = 1 over the
incidences (``incidence_paths``), since the pairs of the 1-line graph, a clique per vertex, far
outnumber them. igraph or networkx, on request, search the same graph. The values are HyperNetX's, name for name: every simplex is a node,
those of fewer than s vertices isolated ones; the conventions for singletons, normalisation and
disconnected graphs are HyperNetX's (see each function).
"""

from __future__ import annotations

import math
import operator
import sys
from typing import Any, NamedTuple, Optional

import numpy as np

from . import _engine
from .arrays import simplex_arrays
from .hypergraphs import simplex_form
from .levels import positions
from .percolation import _networkx_error

BACKENDS = ("engine", "igraph", "networkx")


class LineGraph(NamedTuple):
    """An s-line graph as arrays: node k is ``names[k]``; nodes ``first[e] < second[e]`` share
    ``shared[e] >= s`` vertices (or, on the nodes, simplices); the pairs ascend. Node k is the set
    ``vertices[offsets[k]:offsets[k + 1]]`` of the rows the pairs were found from."""

    names: list
    first: np.ndarray
    second: np.ndarray
    shared: np.ndarray
    s: int
    offsets: np.ndarray
    vertices: np.ndarray


def _checked_s(s: Any) -> int:
    if isinstance(s, bool):
        raise TypeError(f"s must be a positive integer, got {s!r}")
    try:
        value = operator.index(s)
    except TypeError:
        raise TypeError(f"s must be a positive integer, got {s!r}") from None
    if value < 1:
        raise ValueError(f"s must be a positive integer, got {value}")
    return value


def _conjugate_rows(offsets: np.ndarray, vertices: np.ndarray) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
    """The transposed incidence: for each distinct vertex (ascending), the ascending simplices
    holding it, as (offsets, simplices), and the distinct vertices. One stable sort of the entries."""
    distinct, dense = np.unique(vertices, return_inverse=True)
    holders = np.repeat(np.arange(len(offsets) - 1, dtype=np.int64), positions(np.diff(offsets)))
    order = np.argsort(dense, kind="stable")  # within a vertex, simplices stay ascending
    sizes = np.bincount(positions(dense), minlength=len(distinct))
    conjugate_offsets = np.zeros(len(distinct) + 1, dtype=np.int64)
    np.cumsum(sizes, out=conjugate_offsets[1:])
    return conjugate_offsets, holders[order], distinct


def line_graph_arrays(simplices: Any, s: int = 1, edges: bool = True, *, edge_col: Any = 0,
                      node_col: Any = 1) -> LineGraph:
    """The s-line graph of `simplices` as arrays (see `LineGraph`): one engine call, and for
    ``edges=False`` one sort that transposes the incidences first."""
    s = _checked_s(s)
    converted = simplex_arrays(simplex_form(simplices, edge_col, node_col))
    offsets, vertices = converted.offsets, converted.vertices
    if edges:
        n = len(offsets) - 1
        names = converted.names.tolist() if converted.names is not None else list(range(n))
    else:
        offsets, vertices, distinct = _conjugate_rows(offsets, vertices)
        names = converted.labels.take(distinct)
    first, second, shared = _engine.shared_vertex_pairs(offsets, vertices, s)
    return LineGraph(names, first, second, shared, s, offsets, vertices)


def s_line_graph(simplices: Any, s: int = 1, edges: bool = True, *, sparse: bool = False,
                 edge_col: Any = 0, node_col: Any = 1) -> Any:
    """The s-line graph: the simplices as nodes, two joined when they share at least s vertices.

    HyperNetX's ``H.get_linegraph(s, edges)``: every simplex is a node, under its name (its
    position in a list, its key in a mapping, its edge name in a hypergraph), those of fewer than
    s vertices isolated; equal simplices are distinct nodes. With ``edges=False`` the nodes are
    the vertices, two joined when at least s simplices hold both. The pairs come from one overlap
    search over the postings (vertex -> simplices), whose cost is the (pair, shared vertex) steps,
    not the pairs of simplices.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
        A list or mapping of simplices, a HyperNetX or XGI ``Hypergraph``, an incidence frame or
        an `IncidenceMatrix`.
    s : int
        The least number of shared vertices (simplices, on the nodes) that joins two nodes; 1 or more.
    edges : bool
        True (default) for the simplices as nodes, False for the vertices.
    sparse : bool
        Return ``(matrix, names)`` instead of a networkx graph: a symmetric ``scipy.sparse``
        ``csr_array`` whose entry (i, j) is the number of vertices nodes ``names[i]`` and
        ``names[j]`` share where it is at least s (HyperNetX's ``edge_adjacency_matrix(s)`` has
        a 1 there), and no diagonal. Needs scipy.
    edge_col, node_col : str or int
        The edge and node columns of an incidence frame, as in `simplex_components`.

    Returns
    -------
    networkx.Graph, or (scipy.sparse.csr_array, list)
        The graph's nodes in input order (vertices: in the order of their labels); its edges
        carry no attributes.

    Examples
    --------
    >>> from facetry_analysis import s_line_graph
    >>> L = s_line_graph({"A": [1, 2, 3], "B": [2, 3, 4], "C": [5, 6], "D": [6]}, s=2)
    >>> list(L.nodes), list(L.edges)
    (['A', 'B', 'C', 'D'], [('A', 'B')])
    >>> matrix, names = s_line_graph([[1, 2, 3], [2, 3, 4], [3, 4]], s=2, sparse=True)
    >>> matrix.toarray().tolist(), names
    ([[0, 2, 0], [2, 0, 2], [0, 2, 0]], [0, 1, 2])
    """
    graph = line_graph_arrays(simplices, s, edges, edge_col=edge_col, node_col=node_col)
    n = len(graph.names)
    if sparse:
        try:
            import scipy.sparse
        except ImportError:
            raise ImportError("s_line_graph(..., sparse=True) needs scipy: pip install scipy") from None
        rows = np.concatenate((graph.first, graph.second)).astype(np.int64)
        cols = np.concatenate((graph.second, graph.first)).astype(np.int64)
        values = np.concatenate((graph.shared, graph.shared)).astype(np.int64)
        return scipy.sparse.csr_array((values, (rows, cols)), shape=(n, n)), graph.names
    networkx = _networkx("s_line_graph")
    result = networkx.Graph()
    result.add_nodes_from(graph.names)
    take = graph.names.__getitem__
    result.add_edges_from(zip(map(take, graph.first.tolist()), map(take, graph.second.tolist())))
    return result


def _networkx(caller: str) -> Any:
    try:
        import networkx
    except ImportError:
        raise ImportError(f"{caller} needs networkx: pip install networkx") from None
    return networkx


def _chosen_backend(backend: Optional[str]) -> str:
    if backend is None:
        return "engine"
    if backend not in BACKENDS:
        raise ValueError(f"backend must be None, 'engine', 'igraph' or 'networkx', got {backend!r}")
    return backend


class _PathMetrics:
    """The path metrics of an s-line graph over node ids 0 .. n - 1, by the engine, igraph or networkx."""

    def __init__(self, graph: LineGraph, backend: Optional[str], threads: Optional[int]) -> None:
        self.names = graph.names
        self.threads = threads
        self.n = len(graph.names)
        self.backend = _chosen_backend(backend)
        self.pairs = (self.n, graph.first, graph.second)
        # At s = 1 the searches go over the incidences, which are far fewer than the pairs.
        self.incidences = (graph.offsets, graph.vertices) if graph.s == 1 else None
        self.isolated = np.bincount(positions(np.concatenate((graph.first, graph.second))),
                                    minlength=self.n) == 0
        if self.backend == "igraph":
            try:
                import igraph
            except ImportError:
                raise ImportError("backend='igraph' needs igraph: pip install igraph") from None
            pairs = np.column_stack((graph.first, graph.second)).astype(np.int64)
            self.graph = igraph.Graph(n=self.n, edges=pairs)
        elif self.backend == "networkx":
            networkx = _networkx("backend='networkx'")
            self.graph = networkx.Graph()
            self.graph.add_nodes_from(range(self.n))
            self.graph.add_edges_from(zip(graph.first.tolist(), graph.second.tolist()))

    def position(self, name: Any, what: str) -> int:
        try:
            return self._positions[name]
        except AttributeError:
            self._positions = {label: k for k, label in enumerate(self.names)}
            return self.position(name, what)
        except (KeyError, TypeError):
            raise KeyError(f"{name!r} is not a {what} of the hypergraph") from None

    def _sums(self, betweenness: bool = False) -> tuple:
        """The engine's (eccentricity, reached, distance_sum, harmonic[, betweenness]) of every node."""
        if self.incidences is not None and not betweenness:
            return _engine.incidence_paths(*self.incidences, self.threads)
        return _engine.line_graph_paths(*self.pairs, betweenness, self.threads)

    def connected(self) -> bool:
        if self.backend == "engine":
            return bool((_engine.line_graph_distances(*self.pairs, 0) >= 0).all())
        if self.backend == "igraph":
            return self.graph.is_connected()
        import networkx

        return networkx.is_connected(self.graph)

    def distance(self, i: int, j: int) -> Any:
        if self.backend == "engine":
            d = int(_engine.line_graph_distances(*self.pairs, i)[j])
            return math.inf if d < 0 else d
        if self.backend == "igraph":
            d = self.graph.distances(source=i, target=j)[0][0]
            return d if math.isinf(d) else int(d)
        import networkx

        try:
            return networkx.shortest_path_length(self.graph, i, j)
        except networkx.NetworkXNoPath:
            return math.inf

    def eccentricity(self) -> list:
        if self.backend == "engine":
            return self._sums()[0].tolist()
        if self.backend == "igraph":
            return [int(e) for e in self.graph.eccentricity()]
        import networkx

        found = networkx.eccentricity(self.graph)
        return [found[k] for k in range(self.n)]

    def betweenness(self) -> list:
        """Unnormalised: each unordered pair of nodes counted once."""
        if self.backend == "engine":
            return self._sums(True)[4].tolist()
        if self.backend == "igraph":
            return self.graph.betweenness(directed=False)
        import networkx

        found = networkx.betweenness_centrality(self.graph, normalized=False)
        return [found[k] for k in range(self.n)]

    def closeness(self) -> list:
        """(r - 1) / (sum of the distances to the r - 1 others reached), 0 for an isolated node."""
        if self.backend == "engine":
            reached, total = self._sums()[1:3]
            return [(r - 1) / d if d else 0.0 for r, d in zip(reached.tolist(), total.tolist())]
        if self.backend == "igraph":
            found = self.graph.closeness(normalized=True)
            return [0.0 if isolated else c for c, isolated in zip(found, self.isolated.tolist())]
        import networkx

        found = networkx.closeness_centrality(self.graph, wf_improved=False)
        return [found[k] for k in range(self.n)]

    def harmonic(self) -> list:
        if self.backend == "engine":
            return self._sums()[3].tolist()
        if self.backend == "igraph":
            return self.graph.harmonic_centrality(normalized=False)
        import networkx

        found = networkx.harmonic_centrality(self.graph)
        return [found[k] for k in range(self.n)]


def _metrics(simplices: Any, s: int, edges: bool, backend: Optional[str], threads: Optional[int], edge_col: Any,
             node_col: Any) -> _PathMetrics:
    return _PathMetrics(line_graph_arrays(simplices, s, edges, edge_col=edge_col, node_col=node_col), backend, threads)


def _what(edges: bool) -> str:
    return "simplex (edge)" if edges else "vertex (node)"


def _not_s_connected(s: int) -> Exception:
    # HyperNetX's own exception for a caller who holds HyperNetX; ValueError otherwise.
    message = f"Hypergraph is not s-connected. s={s}"
    loaded = sys.modules.get("hypernetx")
    error = getattr(loaded, "HyperNetXError", None) if loaded is not None else None
    return error(message) if error is not None else ValueError(message)


def _pick(values: list, metrics: _PathMetrics, source: Any, edges: bool, keep: Optional[np.ndarray] = None) -> Any:
    if source is not None:
        return values[metrics.position(source, _what(edges))]
    names = metrics.names
    if keep is None:
        return dict(zip(names, values))
    return {names[k]: values[k] for k in np.flatnonzero(keep).tolist()}


def s_distance(simplices: Any, source: Any, target: Any, s: int = 1, edges: bool = True, *,
               backend: Optional[str] = None,
               threads: Optional[int] = None, edge_col: Any = 0, node_col: Any = 1) -> Any:
    """The s-distance: the length of a shortest s-walk from `source` to `target`.

    An s-walk is a sequence of simplices, each sharing at least s vertices with the next; its length
    is the number of steps. HyperNetX's ``H.edge_distance(source, target, s)`` (``edges=False``:
    ``H.distance``, over vertices that share at least s simplices).

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    source, target : names of two simplices (vertex labels when ``edges=False``)
    s : int
    edges : bool
    backend : {None, "engine", "igraph", "networkx"}
        What searches the paths: facetry's engine (None, the default: one breadth-first search per
        simplex, on every core), or igraph's or networkx's routines on the same graph, which give
        the same values, to rounding of the sums.
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int
        The edge and node columns of an incidence frame.

    Returns
    -------
    int or float
        The distance, 0 from a simplex to itself, ``math.inf`` when no s-walk joins them (HyperNetX
        warns and returns ``np.inf``, the same value).

    Raises
    ------
    KeyError
        When `source` or `target` is not a simplex (a vertex) of the input; HyperNetX returns
        ``inf`` there as for two simplices no walk joins.

    Examples
    --------
    >>> from facetry_analysis import s_distance
    >>> chain = [[1, 2, 3], [2, 3, 4], [3, 4, 5], [6]]
    >>> s_distance(chain, 0, 2, s=2), s_distance(chain, 0, 2, s=1), s_distance(chain, 0, 3)
    (2, 1, inf)
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    what = _what(edges)
    return metrics.distance(metrics.position(source, what), metrics.position(target, what))


def s_diameter(simplices: Any, s: int = 1, edges: bool = True, *, backend: Optional[str] = None,
               threads: Optional[int] = None,
               edge_col: Any = 0, node_col: Any = 1) -> int:
    """The s-diameter: the longest s-distance between two simplices (vertices with ``edges=False``).

    HyperNetX's ``H.edge_diameter(s)`` (``edges=False``: ``H.diameter(s)``). It is defined only
    when the s-line graph is connected, every simplex of fewer than s vertices being a node of its
    own: otherwise it raises, as HyperNetX does.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    s : int
    edges : bool
    backend : {None, "engine", "igraph", "networkx"}
        As in `s_distance`.
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int

    Returns
    -------
    int

    Raises
    ------
    hypernetx.HyperNetXError
        When the s-line graph is not connected ("Hypergraph is not s-connected. s=2"); a ValueError
        with that message when hypernetx has not been imported.
    ValueError
        When there are no simplices (vertices): the diameter of no graph is undefined.

    Examples
    --------
    >>> from facetry_analysis import s_diameter
    >>> s_diameter([[1, 2, 3], [2, 3, 4], [3, 4, 5]], s=2)
    2
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    if metrics.n == 0:
        raise ValueError(f"the s-diameter of no {'simplices' if edges else 'vertices'} is undefined")
    if not metrics.connected():
        raise _not_s_connected(s)
    return max(metrics.eccentricity())


def s_eccentricity(simplices: Any, s: int = 1, edges: bool = True, source: Any = None, *,
                   backend: Optional[str] = None,
                   threads: Optional[int] = None, edge_col: Any = 0, node_col: Any = 1) -> Any:
    """The s-eccentricity of each simplex: its longest s-distance to another simplex.

    HyperNetX's ``s_eccentricity(H, s, edges, source)``: defined only on a connected s-line
    graph, every simplex of fewer than s vertices being a node of its own.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    s : int
    edges : bool
    source : name of a simplex (vertex), optional
        Give its eccentricity alone.
    backend : {None, "engine", "igraph", "networkx"}
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int

    Returns
    -------
    dict or int
        ``{name: eccentricity}`` for every simplex in input order, or the one of `source`.

    Raises
    ------
    networkx.NetworkXError
        When the s-line graph is not connected, as networkx's ``eccentricity`` that HyperNetX calls
        (a ValueError when networkx is not installed).
    KeyError
        When `source` is not a simplex (vertex) of the input.

    Examples
    --------
    >>> from facetry_analysis import s_eccentricity
    >>> s_eccentricity([[1, 2, 3], [2, 3, 4], [3, 4, 5]], s=2)
    {0: 2, 1: 1, 2: 2}
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    if metrics.n > 0 and not metrics.connected():
        raise _networkx_error("NetworkXError", "Found infinite path length because the graph is not connected "
                              f"(the s-line graph at s={s})", ValueError)
    return _pick(metrics.eccentricity() if metrics.n else [], metrics, source, edges)


def _normalised(values: list, n: int, normalized: bool) -> list:
    # HyperNetX's factor, over every simplex (vertex) of the input: 2 / ((n - 1)(n - 2)) for n > 2.
    if normalized and n > 2:
        return [v * 2 / ((n - 1) * (n - 2)) for v in values]
    return values


def s_betweenness_centrality(simplices: Any, s: int = 1, edges: bool = True, normalized: bool = True,
                             return_singletons: bool = True, *, backend: Optional[str] = None,
                             threads: Optional[int] = None,
                             edge_col: Any = 0, node_col: Any = 1) -> dict:
    """The s-betweenness of each simplex: the betweenness centrality of its node in the s-line graph.

    For node v, the sum over the pairs of other nodes of the share of their shortest paths through
    v. HyperNetX's ``s_betweenness_centrality(H, s, edges, normalized, return_singletons)``.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    s : int
    edges : bool
    normalized : bool
        Multiply by 2 / ((n - 1)(n - 2)) for the n simplices (vertices) of the input, when n > 2,
        as HyperNetX does (so over the whole input, not each component).
    return_singletons : bool
        Whether the simplices joined to no other (value 0) are in the result.
    backend : {None, "engine", "igraph", "networkx"}
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int

    Returns
    -------
    dict
        ``{name: betweenness}`` in input order.

    Examples
    --------
    >>> from facetry_analysis import s_betweenness_centrality
    >>> s_betweenness_centrality([[1, 2], [2, 3], [3, 4], [4, 5]], normalized=False)
    {0: 0.0, 1: 2.0, 2: 2.0, 3: 0.0}
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    values = _normalised(metrics.betweenness() if metrics.n else [], metrics.n, normalized)
    return _pick(values, metrics, None, edges, None if return_singletons else ~metrics.isolated)


def s_closeness_centrality(simplices: Any, s: int = 1, edges: bool = True, return_singletons: bool = True,
                           source: Any = None, *, backend: Optional[str] = None,
                           threads: Optional[int] = None, edge_col: Any = 0,
                           node_col: Any = 1) -> Any:
    """The s-closeness of each simplex, within its s-component: (m - 1) / (the sum of its
    s-distances to the m - 1 others of its component), 0 for a simplex joined to no other.

    HyperNetX's ``s_closeness_centrality(H, s, edges, return_singletons, source)``.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    s : int
    edges : bool
    return_singletons : bool
        Whether the simplices joined to no other are in the result.
    source : name of a simplex (vertex), optional
        Give its closeness alone, as a number (HyperNetX gives ``{source: value}``).
    backend : {None, "engine", "igraph", "networkx"}
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int

    Returns
    -------
    dict or float

    Examples
    --------
    >>> from facetry_analysis import s_closeness_centrality
    >>> s_closeness_centrality([[1, 2], [2, 3], [3, 4], [7]])
    {0: 0.6666666666666666, 1: 1.0, 2: 0.6666666666666666, 3: 0.0}
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    values = metrics.closeness() if metrics.n else []
    return _pick(values, metrics, source, edges, None if return_singletons else ~metrics.isolated)


def s_harmonic_centrality(simplices: Any, s: int = 1, edges: bool = True, source: Any = None,
                          normalized: bool = False, *, backend: Optional[str] = None,
                          threads: Optional[int] = None, edge_col: Any = 0,
                          node_col: Any = 1) -> Any:
    """The s-harmonic centrality of each simplex: the sum of 1 / d over its s-distances d to the
    simplices it reaches.

    HyperNetX's ``s_harmonic_centrality(H, s, edges, source, normalized)``, which lists every
    simplex (its ``return_singletons`` changes nothing, so it is not a parameter here).

    Parameters
    ----------
    simplices : any form `simplex_components` reads
    s : int
    edges : bool
    source : name of a simplex (vertex), optional
        Give its value alone.
    normalized : bool
        Multiply by 2 / ((n - 1)(n - 2)) for the n simplices (vertices) of the input, when n > 2.
    backend : {None, "engine", "igraph", "networkx"}
    threads : int or None
        The most threads the engine's searches take (None: the cores the process may use).
    edge_col, node_col : str or int

    Returns
    -------
    dict or float

    Examples
    --------
    >>> from facetry_analysis import s_harmonic_centrality
    >>> s_harmonic_centrality([[1, 2], [2, 3], [3, 4]])
    {0: 1.5, 1: 2.0, 2: 1.5}
    """
    metrics = _metrics(simplices, s, edges, backend, threads, edge_col, node_col)
    values = _normalised(metrics.harmonic() if metrics.n else [], metrics.n, normalized)
    return _pick(values, metrics, source, edges)

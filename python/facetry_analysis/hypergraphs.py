"""Hypergraphs as their users hold them, read as simplex lists, and the conjugate complex.

The edges of a hypergraph are the simplices of q-analysis: a HyperNetX or XGI ``Hypergraph`` gives
each edge under its own name; an incidence frame (one row per edge-node pair, the long form both
libraries read and write) gives its edges in order of first appearance; an `IncidenceMatrix` gives
one simplex per row or per column. A matrix is read as an incidence matrix only when the caller
names it so: a bare integer array stays a list of simplices, one row of vertex labels each.

Every form becomes a mapping from simplex names to vertex lists, which the simplex adapter then
checks and converts. HyperNetX, XGI, pandas and scipy are imported by nobody here: an object can
only be of their types once the caller has imported them.
"""

from __future__ import annotations

import math
import sys
from numbers import Real
from typing import Any, Optional, Sequence

from .adapters import _instance_of, _is_missing, _short, simplex_input


class IncidenceMatrix:
    """A matrix named as the incidence matrix of a simplicial complex (a hypergraph).

    Parameters
    ----------
    matrix : 2-D numpy array, scipy.sparse matrix or array, or nested lists
        Entry ``(i, j)`` relates simplex i to vertex j (with ``axis=0``).
    axis : {0, 1}
        Which axis holds the simplices: 0 (default) for one simplex per row and one vertex per
        column, as Atkin writes the incidence matrix of a relation; 1 for one simplex per column,
        as HyperNetX's and XGI's ``incidence_matrix`` give them (nodes x edges).
    threshold : float, optional
        Atkin's slicing parameter for a weighted matrix: an entry at or above it is an incidence
        (NaN entries never are). Without it the entries must be 0 or 1 (False or True).
    names : sequence, optional
        The names of the simplices; by default their positions 0, 1, 2, ...
    vertices : sequence, optional
        The labels of the vertices; by default their positions 0, 1, 2, ...

    Examples
    --------
    >>> import numpy as np
    >>> from facetry_analysis import IncidenceMatrix, simplex_components
    >>> M = np.array([[1, 1, 0], [0, 1, 1]])
    >>> IncidenceMatrix(M, vertices=["a", "b", "c"]).simplices()
    {0: ['a', 'b'], 1: ['b', 'c']}
    >>> simplex_components(IncidenceMatrix([[0.9, 0.2], [0.7, 0.6]], threshold=0.5)).levels[1]
    [SimplexComponent(members=(1,), vertices=(0, 1))]
    """

    def __init__(
        self,
        matrix: Any,
        *,
        axis: int = 0,
        threshold: Optional[float] = None,
        names: Optional[Sequence] = None,
        vertices: Optional[Sequence] = None,
    ) -> None:
        if axis not in (0, 1) or isinstance(axis, bool):
            raise ValueError(f"axis must be 0 (a simplex per row) or 1 (a simplex per column), got {axis!r}")
        if threshold is not None and (isinstance(threshold, bool) or not isinstance(threshold, Real)
                                      or math.isnan(threshold)):
            raise TypeError(f"threshold must be a number, got {_short(threshold)}")
        self.matrix = matrix
        self.axis = axis
        self.threshold = threshold
        self.names = names
        self.vertices = vertices

    def __repr__(self) -> str:
        shape = getattr(self.matrix, "shape", None)
        return (f"IncidenceMatrix(<{'x'.join(map(str, shape)) if shape else type(self.matrix).__name__}>, "
                f"axis={self.axis}, threshold={self.threshold!r})")

    def transposed(self) -> "IncidenceMatrix":
        """The same matrix with the other axis holding the simplices: the conjugate complex."""
        return IncidenceMatrix(self.matrix, axis=1 - self.axis, threshold=self.threshold,
                               names=self.vertices, vertices=self.names)

    def simplices(self) -> dict:
        """Each simplex's name mapped to the labels of its vertices, in column order.

        A row without incidences is an empty simplex. Costs one pass over the stored entries (a
        sparse matrix with a threshold of 0 or less is made dense: its zeros are incidences).
        """
        rows, cols, shape = self._incidences()
        names = _names(self.names, shape[0], "names", "simplices")
        labels = _names(self.vertices, shape[1], "vertices", "vertices")
        result: dict = {name: [] for name in names}
        members = list(result.values())
        for i, j in zip(rows, cols):
            members[i].append(labels[j])
        return result

    def _incidences(self) -> tuple:
        """The (row, column) positions of the incidences, row by row, in the simplices' orientation."""
        import numpy as np

        matrix = self.matrix
        loaded = sys.modules.get("scipy.sparse")
        if loaded is not None and loaded.issparse(matrix):
            if self.threshold is None or self.threshold > 0:
                coo = loaded.coo_array(matrix if self.axis == 0 else matrix.T)
                coo.sum_duplicates()  # canonical: row-major order, one entry per position
                keep = self._mask(coo.data, lambda k: (int(coo.row[k]), int(coo.col[k])))
                return coo.row[keep].tolist(), coo.col[keep].tolist(), coo.shape
            matrix = matrix.toarray()
        array = np.asarray(matrix)
        if array.ndim != 2:
            raise ValueError(f"expected the incidence matrix as a 2-D array, got an array of shape {array.shape}")
        if self.axis == 1:
            array = array.T
        keep = self._mask(array, lambda k: tuple(int(x) for x in np.unravel_index(k, array.shape)))
        rows, cols = np.nonzero(keep)
        return rows.tolist(), cols.tolist(), array.shape

    def _mask(self, values: Any, position: Any) -> Any:
        import numpy as np

        if values.dtype.kind not in "biuf":
            raise TypeError(f"expected the incidence matrix to hold real numbers, got entries of type {values.dtype}")
        if self.threshold is not None:
            return values >= self.threshold
        bad = ~((values == 0) | (values == 1))
        if bad.any():
            k = int(np.flatnonzero(bad)[0])
            i, j = position(k)
            where = (i, j) if self.axis == 0 else (j, i)
            raise ValueError(f"the incidence matrix has the entry {values.flat[k].item()!r} at {where}, "
                             "which is neither 0 nor 1; pass threshold= to slice a weighted matrix")
        return values != 0


def _names(given: Optional[Sequence], n: int, what: str, of: str) -> list:
    if given is None:
        return list(range(n))
    names = list(given)
    if len(names) != n:
        raise ValueError(f"{what} has {len(names)} entries for the {n} {of} of the incidence matrix")
    seen: dict = {}
    for position, name in enumerate(names):
        try:
            first = seen.setdefault(name, position)
        except TypeError:
            raise TypeError(f"{what}[{position}] is the unhashable {_short(name)}; names must be hashable") from None
        if first != position:
            raise ValueError(f"{what} holds {name!r} twice (at {first} and {position}); names must be distinct")
    return names


def _frame_column(frame: Any, column: Any, parameter: str) -> int:
    """The position of `column`: the column of that name, or else (an int) the column at that position."""
    columns = list(frame.columns)
    matches = [i for i, name in enumerate(columns) if name == column]
    if len(matches) == 1:
        return matches[0]
    if len(matches) > 1:
        raise ValueError(f"the incidence frame has {len(matches)} columns named {column!r}; "
                         f"pass {parameter}= a position")
    if isinstance(column, int) and not isinstance(column, bool) and -len(columns) <= column < len(columns):
        return column % len(columns)
    raise ValueError(f"the incidence frame has no column {column!r} (its columns: {', '.join(map(str, columns))}); "
                     "name the edge and node columns with edge_col= and node_col=")


def _frame_simplices(frame: Any, edge_col: Any, node_col: Any) -> dict:
    e, n = _frame_column(frame, edge_col, "edge_col"), _frame_column(frame, node_col, "node_col")
    if e == n:
        raise ValueError(f"edge_col and node_col name the same column {frame.columns[e]!r}")
    result: dict = {}
    for row, (edge, node) in enumerate(zip(frame.iloc[:, e].tolist(), frame.iloc[:, n].tolist())):
        if _is_missing(edge):
            raise ValueError(f"row {row} of the incidence frame has the edge {edge!r}, which cannot name an edge "
                             "(a missing value?)")
        try:
            members = result.setdefault(edge, [])
        except TypeError:
            raise TypeError(f"row {row} of the incidence frame has the unhashable edge {_short(edge)}") from None
        members.append(node)
    return result


def _is_sparse(obj: Any) -> bool:
    loaded = sys.modules.get("scipy.sparse")
    return loaded is not None and loaded.issparse(obj)


def simplex_form(simplices: Any, edge_col: Any = 0, node_col: Any = 1) -> Any:
    """`simplices` as the simplex adapter reads them: hypergraph objects, incidence frames and named
    incidence matrices as a mapping name -> vertices; every other form unchanged."""
    if isinstance(simplices, IncidenceMatrix):
        return simplices.simplices()
    if _instance_of(simplices, "pandas", "DataFrame"):
        return _frame_simplices(simplices, edge_col, node_col)
    if _instance_of(simplices, "hypernetx", "Hypergraph"):
        return dict(simplices.incidence_dict)
    if _instance_of(simplices, "xgi", "Hypergraph"):
        return simplices.edges.members(dtype=dict)
    if _is_sparse(simplices):
        raise TypeError("a scipy.sparse matrix is read only as an incidence matrix: pass IncidenceMatrix(matrix) "
                        "for one simplex per row, or IncidenceMatrix(matrix, axis=1) for one per column")
    return simplices


def conjugate(simplices: Any, *, edge_col: Any = 0, node_col: Any = 1) -> Any:
    """The conjugate (dual) complex: each vertex becomes a simplex, made of the simplices that hold it.

    Atkin's conjugate complex K_X(Y) of K_Y(X) swaps the roles of the two sets of the relation, as
    transposing its incidence matrix does; its q-components are the s-node-components of
    hypergraph libraries, with s = q + 1.

    Parameters
    ----------
    simplices : any form `simplex_components` reads
        A HyperNetX or XGI ``Hypergraph`` gives its ``dual()``; an incidence frame gives a copy
        whose edge and node columns trade their contents (other columns stay); an
        `IncidenceMatrix` gives the same matrix read along the other axis. An iterable or mapping
        of simplices gives a dict from each vertex label to the tuple of the names of the
        simplices that hold it, in input order (a list's simplices are named by position, so the
        conjugate of the conjugate is the mapping form of the input; an empty simplex has no
        vertex to be kept by).
    edge_col, node_col : str or int
        The edge and node columns of an incidence frame, as in `simplex_components`.

    Returns
    -------
    The conjugate, in the form of the input as above.

    Examples
    --------
    >>> from facetry_analysis import conjugate
    >>> conjugate([{"a", "b"}, {"b", "c"}])
    {'a': (0,), 'b': (0, 1), 'c': (1,)}
    >>> conjugate({"x": ["a", "b"], "y": ["b"]})
    {'a': ('x',), 'b': ('x', 'y')}
    """
    if isinstance(simplices, IncidenceMatrix):
        return simplices.transposed()
    if _instance_of(simplices, "pandas", "DataFrame"):
        e, n = _frame_column(simplices, edge_col, "edge_col"), _frame_column(simplices, node_col, "node_col")
        order = list(range(simplices.shape[1]))
        order[e], order[n] = n, e
        swapped = simplices.iloc[:, order].copy()
        swapped.columns = simplices.columns
        return swapped
    if _instance_of(simplices, "hypernetx", "Hypergraph") or _instance_of(simplices, "xgi", "Hypergraph"):
        return simplices.dual()
    converted = simplex_input(simplex_form(simplices))
    holders: dict = {label: [] for label in converted.labelling.labels}
    for name, vertices in zip(converted.names, converted.vertex_labels):
        for vertex in vertices:
            holders[vertex].append(name)
    return {vertex: tuple(names) for vertex, names in holders.items()}

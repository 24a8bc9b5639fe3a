"""The caller's edges and simplices as the engine's dense arrays, and the labels to map results back.

Plain ints from 0 to 4294967295, in a list of tuples or lists or in an integer array, are the
engine's vertices as they are: their ids are themselves, in the same order, so nothing is mapped.
Other ints take their rank among the distinct ones (one sort). Any other label goes through the
adapters' checks and `Labelling`, whose ids follow the labels' sorted order, or the order of first
appearance when they have none; either way the engine's order of vertices is the labels' order.
"""

from __future__ import annotations

import itertools
from typing import Any, NamedTuple, Optional

import numpy as np

from . import weights
from .adapters import _instance_of, _PLAIN_SIMPLEX_TYPES, edge_input, edge_rows, labelled_edges, simplex_input
from .levels import positions

LARGEST_VERTEX = 2**32 - 1


class Labels:
    """The label of each dense id: the id itself (`table` None), or ``table[id]`` (an object array, or
    an int64 one for the integer labels of a file).

    Ids that are their own labels are read through a table of their ints too, built on the first
    read when the largest id is within a few times the number of vertex entries, so that every
    occurrence of a label is the same object, as in the caller's input, and reading is a take.
    """

    __slots__ = ("table", "_largest", "_dense_bound")

    def __init__(self, table: Optional[np.ndarray] = None, largest: int = -1, entries: int = 0) -> None:
        self.table = table
        self._largest = largest
        self._dense_bound = 4 * entries + 1024

    def take(self, ids: np.ndarray) -> list:
        """The labels of `ids` as a list of Python objects: one numpy take, one conversion."""
        if self.table is None:
            if self._largest >= self._dense_bound:
                return ids.tolist()
            self.table = np.arange(self._largest + 1).astype(object)
        return self.table.take(positions(ids)).tolist()


def object_array(values: list) -> np.ndarray:
    """A one-dimensional object array of `values`, whatever they hold (tuples stay elements)."""
    array = np.empty(len(values), dtype=object)
    for i, value in enumerate(values):
        array[i] = value
    return array


def _dense(values: np.ndarray) -> tuple[np.ndarray, Labels]:
    """Ints as engine vertices: themselves when they fit, else their rank among the distinct ones."""
    if values.size == 0:
        return values, Labels()
    if values.min() >= 0 and values.max() <= LARGEST_VERTEX:
        return values, Labels(None, int(values.max()), values.size)
    distinct, ids = np.unique(values, return_inverse=True)
    return ids.reshape(values.shape), Labels(distinct.astype(object))


def _plain_ints(items: list, sizes: Optional[set]) -> Optional[np.ndarray]:
    """The flattened items as int64 when every item is a tuple or list (of a size in `sizes`, when
    given) of plain ints within 64 bits; None otherwise. Costs a few passes at C speed."""
    if sizes is not None and (not set(map(type, items)) <= {tuple, list} or not set(map(len, items)) <= sizes):
        return None
    if not set(map(type, itertools.chain.from_iterable(items))) <= {int}:  # bools and numpy scalars stay labels
        return None
    try:
        return np.fromiter(itertools.chain.from_iterable(items), dtype=np.int64)
    except OverflowError:
        return None


class EdgeArrays(NamedTuple):
    """Edges as an (m, 2) int array of engine vertices, and the labels of those vertices."""

    labels: Labels
    edges: np.ndarray


def edge_arrays(edges: Any, *, source: str = "source", target: str = "target") -> EdgeArrays:
    """Convert edges in any form `adapters.edge_input` reads (unweighted) into engine arrays."""
    if _instance_of(edges, "numpy", "ndarray") and edges.dtype.kind in "iu" and edges.ndim == 2 \
            and edges.shape[1] in (2, 3) and not np.ma.isMaskedArray(edges):
        ends, labels = _dense(np.asarray(edges[:, :2]))
        return EdgeArrays(labels, ends)
    # A list is tried as it is; every other form is read into rows (with its checks) first.
    given = type(edges) in (list, tuple)
    rows, isolated = (edges, []) if given else edge_rows(edges, False, "weight", source, target)
    pairs = _plain_ints(rows, {2})
    nodes = _plain_ints([isolated], None)
    if pairs is not None and nodes is not None:
        # A self-loop puts a vertex into the graph without joining it to anything.
        ends, labels = _dense(np.concatenate((pairs, np.repeat(nodes, 2))).reshape(-1, 2))
        return EdgeArrays(labels, ends)
    if given:
        rows, isolated = edge_rows(edges, False, "weight", source, target)
    labelling, converted = labelled_edges(rows, isolated, False)
    ends = np.fromiter(itertools.chain.from_iterable(converted), dtype=np.int64, count=2 * len(converted))
    return EdgeArrays(Labels(object_array(labelling.labels)), ends.reshape(-1, 2))


class WeightedEdgeArrays(NamedTuple):
    """Weighted edges as the engine takes them: an (m, 2) uint32 array of engine vertices, their
    weights as a float64 array, the caller's floats or their ranks (`weights.ranked`), the values
    those ranks stand for (None for the floats themselves), and the label of each vertex."""

    labels: Any
    edges: np.ndarray
    weights: np.ndarray
    values: Optional[list]


def weighted_edge_arrays(edges: Any, *, descending: bool, weight: str = "weight", source: str = "source",
                         target: str = "target") -> WeightedEdgeArrays:
    """Convert weighted edges in any form `adapters.edge_input` reads into engine arrays, ranked for
    adding them by ascending weight, or the strongest first when `descending`."""
    converted = edge_input(edges, weighted=True, weight=weight, source=source, target=target)
    return ranked_edges(converted.edges, converted.labelling.labels, descending)


def ranked_edges(edges: list, labels: Any, descending: bool) -> WeightedEdgeArrays:
    """`WeightedEdgeArrays` of ``(u, v, weight)`` rows over dense ids (`labels` their labels)."""
    native, values = weights.ranked([w for _, _, w in edges], descending)
    ends = np.array([(u, v) for u, v, _ in edges], dtype=np.uint32).reshape(-1, 2)
    return WeightedEdgeArrays(labels, ends, np.array(native, dtype=np.float64), values)


class SimplexArrays(NamedTuple):
    """Simplices as compressed rows of engine vertices, each simplex's distinct vertices ascending:
    simplex i is ``vertices[offsets[i]:offsets[i + 1]]``. `names` is None when the simplices are
    named by their positions."""

    labels: Labels
    names: Optional[np.ndarray]
    offsets: np.ndarray
    vertices: np.ndarray


def _offsets(sizes: np.ndarray) -> np.ndarray:
    offsets = np.zeros(len(sizes) + 1, dtype=np.int64)
    np.cumsum(sizes, out=offsets[1:])
    return offsets


def distinct_ascending(offsets: np.ndarray, vertices: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """Each row's vertices sorted with repeats dropped; rows already strictly ascending cost one pass,
    others one sort of (row, vertex) keys."""
    rising = vertices[1:] > vertices[:-1]  # no difference: it could overflow
    starts = offsets[1:-1]
    rising[starts[(starts > 0) & (starts < len(vertices))] - 1] = True  # a row may start anywhere
    if rising.all():
        return offsets, vertices
    row = np.repeat(np.arange(len(offsets) - 1), positions(np.diff(offsets)))
    low, span = int(vertices.min()), int(vertices.max()) - int(vertices.min()) + 1
    if span * (len(offsets) - 1) < 2**63:  # one key per entry, one sort
        keys = np.sort(row * span + (vertices - low).astype(np.int64))
        row, vertices = keys // span, (keys % span + low).astype(vertices.dtype)
    else:
        order = np.lexsort((vertices, row))
        vertices, row = vertices[order], row[order]
    keep = np.ones(len(vertices), dtype=bool)
    keep[1:] = (vertices[1:] != vertices[:-1]) | (row[1:] != row[:-1])
    return _offsets(np.bincount(positions(row[keep]), minlength=len(offsets) - 1)), vertices[keep]


def _distinct_rows(rows: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """The rows of a 2-D array as compressed rows, each sorted with repeats dropped."""
    rows = np.sort(rows, axis=1)
    keep = np.ones(rows.shape, dtype=bool)
    keep[:, 1:] = rows[:, 1:] != rows[:, :-1]
    return _offsets(keep.sum(axis=1)), rows[keep]


def simplex_arrays(simplices: Any) -> SimplexArrays:
    """Convert simplices in any form `adapters.simplex_input` reads into engine arrays."""
    if _instance_of(simplices, "numpy", "ndarray") and simplices.ndim == 2 and simplices.dtype.kind in "iu" \
            and not np.ma.isMaskedArray(simplices):  # one simplex per row
        offsets, vertices = _distinct_rows(simplices)
        vertices, labels = _dense(vertices)
        return SimplexArrays(labels, None, offsets, vertices)
    names: Optional[np.ndarray] = None
    items = simplices
    if isinstance(simplices, dict):
        names, items = object_array(list(simplices.keys())), list(simplices.values())
    if type(items) in (list, tuple) and set(map(type, items)) <= set(_PLAIN_SIMPLEX_TYPES):
        flat = _plain_ints(items, None)
        if flat is not None:
            offsets = _offsets(np.fromiter(map(len, items), dtype=np.int64, count=len(items)))
            offsets, vertices = distinct_ascending(offsets, flat)
            vertices, labels = _dense(vertices)
            return SimplexArrays(labels, names, offsets, vertices)
    converted = simplex_input(simplices)
    sizes = np.fromiter(map(len, converted.simplices), dtype=np.int64, count=len(converted.simplices))
    vertices = np.fromiter(itertools.chain.from_iterable(converted.simplices), dtype=np.int64, count=int(sizes.sum()))
    names = None if converted.names == list(range(len(converted.names))) else object_array(converted.names)
    return SimplexArrays(Labels(object_array(converted.labelling.labels)), names, _offsets(sizes), vertices)

"""The caller's graphs, arrays, frames and iterables as the dense integer input of the native module.

Every adapter returns the converted input together with the `Labelling` that maps results back. An
item that does not fit raises TypeError or ValueError naming its position (``edges[3]``) and the
shape expected, before anything is computed.
"""

from __future__ import annotations

import sys
from collections.abc import Iterable, Mapping
from numbers import Number
from typing import Any, NamedTuple, Optional

from . import weights
from .labels import Labelling

EDGE_SHAPES = "(u, v) or (u, v, weight)"
WEIGHTED_EDGE_SHAPE = "(u, v, weight) or (u, v, {attribute: weight})"
SIMPLEX_FORMS = ("an iterable of simplices (each an iterable of vertex labels), a mapping name -> simplex, "
                 "a HyperNetX or XGI Hypergraph, an incidence frame or an IncidenceMatrix")


class EdgeInput(NamedTuple):
    """Edges over dense ids: ``edges`` holds ``(u, v)`` or ``(u, v, weight)`` tuples."""

    labelling: Labelling
    edges: list


class SimplexInput(NamedTuple):
    """Simplices over dense ids, with the caller's name of each simplex (its position, or its key
    in a mapping) and its vertices as labels in ascending id order."""

    labelling: Labelling
    names: list
    simplices: list
    vertex_labels: list


def _instance_of(obj: Any, module: str, cls: str) -> bool:
    # Only a module the caller has imported can have made `obj`: no optional import is forced.
    loaded = sys.modules.get(module)
    return loaded is not None and isinstance(obj, getattr(loaded, cls))


def _check_hashable(label: Any, where: str) -> None:
    try:
        hash(label)
    except TypeError:
        if _is_missing(label):  # numpy's masked constant is unhashable
            raise _missing(label, where)
        raise TypeError(f"{where} has the unhashable vertex {label!r}; vertex labels must be hashable") from None


def _is_missing(label: Any) -> bool:
    """Whether `label` is a missing value: None, a NaN (float, numpy's, complex, Decimal), pandas'
    NA or NaT, a NaT of numpy, or numpy's masked constant. Ints and strs, the common labels, cost
    one test; pandas and numpy are asked only when the caller has imported them."""
    if isinstance(label, (int, str)):
        return False
    if label is None:
        return True
    if isinstance(label, Number):  # NaN equals nothing, itself included
        try:
            return label != label
        except ArithmeticError:  # a signalling NaN of decimal refuses even to be compared
            return True
    pandas = sys.modules.get("pandas")
    if pandas is not None and (label is getattr(pandas, "NA", None) or label is getattr(pandas, "NaT", None)):
        return True
    numpy = sys.modules.get("numpy")
    if numpy is None:
        return False
    if isinstance(label, numpy.datetime64):  # its timedelta64 is a Number, above
        return bool(numpy.isnat(label))
    masked = sys.modules.get("numpy.ma")
    return masked is not None and label is masked.masked


def _missing(label: Any, where: str) -> ValueError:
    # A missing value is no vertex: pandas' NA, say, is one object, so every edge with a missing end
    # would meet at it, and each NaN object would be a vertex of its own. Refused, not guessed at.
    return ValueError(f"{where} has the vertex {label!r}, which cannot name a vertex (a missing value?)")


def _items(obj: Any, what: str, expected: str) -> Iterable:
    if isinstance(obj, (str, bytes)) or not isinstance(obj, Iterable):
        raise TypeError(f"expected {what} as {expected}, got {type(obj).__name__} {_short(obj)}")
    return obj


def _short(obj: Any) -> str:
    text = repr(obj)
    return text if len(text) <= 60 else text[:57] + "..."


def _weight(value: Any, attribute: str, where: str) -> Any:
    """The weight as an exact number (see `weights.exact`)."""
    if isinstance(value, Mapping):  # G.edges(data=True) gives the attribute dict
        if attribute not in value:
            raise ValueError(f"{where} has no {attribute!r} attribute")
        value = value[attribute]
    try:
        return weights.exact(value)
    except (TypeError, ValueError):
        raise TypeError(f"{where} has the weight {_short(value)}, which is not a number") from None
    except OverflowError:  # an object whose float() overflows
        raise ValueError(f"{where} has the weight {_short(value)}, which is too large for a float") from None


def _from_array(array: Any, weighted: bool) -> list:
    """Rows (u, v[, weight]) of an N x 2 or N x 3 array; float vertex columns must hold whole numbers."""
    import numpy as np

    shape = tuple(array.shape)
    if array.ndim != 2 or shape[1] not in ((3,) if weighted else (2, 3)):
        wanted = "an N x 3 array (u, v, weight)" if weighted else "an N x 2 array (u, v) or N x 3 (u, v, weight)"
        raise ValueError(f"expected edges as {wanted}, got an array of shape {shape}")
    used = array[:, :3] if weighted else array[:, :2]
    if np.ma.is_masked(used):  # a masked entry is a missing value, as NaN is
        row, col = (int(i) for i in np.argwhere(np.ma.getmaskarray(used))[0])
        raise ValueError(f"edges[{row}] has a masked {'weight' if col == 2 else 'vertex'} (a missing value)")
    ends = np.asarray(array[:, :2])
    if ends.dtype.kind == "f":
        bad = ~(np.isfinite(ends) & (ends == np.floor(ends)))
        if bad.any():
            row, col = (int(i) for i in np.argwhere(bad)[0])
            raise ValueError(f"edges[{row}] has the vertex {ends[row, col].item()!r}, which is not a whole number")
        if (np.abs(ends) < 2.0**63).all():
            pairs = ends.astype(np.int64).tolist()
        else:  # the cast would wrap these; int() of each float is exact
            pairs = [[int(u), int(v)] for u, v in ends.tolist()]
    else:
        pairs = ends.tolist()
    if not weighted:
        return [(u, v) for u, v in pairs]
    column = np.asarray(array[:, 2])
    if column.dtype.kind in "iuf":  # Python ints and floats: exact, ints beyond 2**53 included
        weights = column.tolist()
    else:  # text, objects, complex: each weight read on its own, and the one that is not a number named
        weights = [_weight(w, "weight", f"edges[{i}]") for i, w in enumerate(column.tolist())]
    return [(u, v, w) for (u, v), w in zip(pairs, weights)]


def _from_graph(graph: Any, weighted: bool, weight: str) -> tuple[list, list]:
    """Edges of a networkx graph (direction ignored, parallel edges kept) and its isolated nodes."""
    if not weighted:
        isolated = [node for node, degree in graph.degree() if degree == 0]
        return list(graph.edges()), isolated
    rows = []
    for u, v, w in graph.edges(data=weight, default=None):
        if w is None:
            raise ValueError(f"edge ({u!r}, {v!r}) has no {weight!r} attribute; pass weight= to name another")
        rows.append((u, v, _weight(w, weight, f"edge ({u!r}, {v!r})")))
    return rows, []


def _from_frame(frame: Any, weighted: bool, source: str, target: str, weight: str) -> list:
    names = [source, target, weight] if weighted else [source, target]
    for name in names:
        if name not in frame.columns:
            raise ValueError(
                f"the edge frame has no column {name!r} (its columns: {', '.join(map(str, frame.columns))}); "
                "name the columns with source=, target= and weight="
            )
    columns = []
    for name in names:
        column = frame[name]
        if column.ndim != 1:  # a frame with repeated column names gives a frame for the name
            raise ValueError(f"the edge frame has {column.shape[1]} columns named {name!r}; name one with "
                             "source=, target= or weight=")
        columns.append(column.tolist())
    if not weighted:
        return list(zip(*columns))
    return [(u, v, _weight(w, weight, f"edges[{i}]")) for i, (u, v, w) in enumerate(zip(*columns))]


def _from_iterable(edges: Iterable, weighted: bool, weight: str) -> list:
    rows = []
    expected = WEIGHTED_EDGE_SHAPE if weighted else EDGE_SHAPES
    for position, item in enumerate(edges):
        where = f"edges[{position}]"
        fields: Optional[tuple] = None
        if not isinstance(item, (str, bytes, Mapping)) and isinstance(item, Iterable):
            fields = tuple(item)
        if fields is None or len(fields) not in ((3,) if weighted else (2, 3)):
            raise ValueError(f"{where} is {_short(item)}: expected {expected}")
        if weighted:
            rows.append((fields[0], fields[1], _weight(fields[2], weight, where)))
        else:
            rows.append((fields[0], fields[1]))
    return rows


def edge_input(
    edges: Any,
    *,
    weighted: bool,
    weight: str = "weight",
    source: str = "source",
    target: str = "target",
) -> EdgeInput:
    """Convert edges in any supported form into dense ids.

    Parameters
    ----------
    edges : networkx graph, numpy array, pandas DataFrame or iterable
        A networkx graph (every node, isolated ones included as vertices of their own; direction
        ignored); an N x 2 array of vertices or N x 3 with weights; a frame with `source`, `target`
        (and `weight`) columns; or any iterable of ``(u, v)`` / ``(u, v, weight)`` items, where
        ``weight`` may also be an attribute dict as ``G.edges(data=True)`` yields.
    weighted : bool
        Whether a weight is read for every edge.
    weight : str
        The edge attribute or column holding the weight.
    source, target : str
        The columns of an edge frame holding the endpoints.

    Returns
    -------
    EdgeInput
        The labelling and the edges over dense ids.
    """
    return EdgeInput(*labelled_edges(*edge_rows(edges, weighted, weight, source, target), weighted))


def edge_rows(edges: Any, weighted: bool, weight: str, source: str, target: str) -> tuple[list, list]:
    """The edges of any supported form as a list of ``(u, v)`` or ``(u, v, weight)`` rows of labels,
    each item checked, and the isolated nodes of a networkx graph."""
    isolated: list = []
    if _instance_of(edges, "networkx", "Graph"):
        rows, isolated = _from_graph(edges, weighted, weight)
    elif _instance_of(edges, "numpy", "ndarray"):
        rows = _from_array(edges, weighted)
    elif _instance_of(edges, "pandas", "DataFrame"):
        rows = _from_frame(edges, weighted, source, target, weight)
    else:
        what = "weighted edges" if weighted else "edges"
        expected = (
            "a networkx graph, an N x 3 array, an edge frame or an iterable of " + WEIGHTED_EDGE_SHAPE
            if weighted
            else "a networkx graph, an N x 2 array, an edge frame or an iterable of " + EDGE_SHAPES
        )
        rows = _from_iterable(_items(edges, what, expected), weighted, weight)
    return rows, isolated


def labelled_edges(rows: list, isolated: list, weighted: bool) -> tuple[Labelling, list]:
    """The `Labelling` of the rows' labels and the rows over its ids, the isolated nodes as self-loops."""
    for position, row in enumerate(rows):
        _check_hashable(row[0], f"edges[{position}]")
        _check_hashable(row[1], f"edges[{position}]")
    labelling = Labelling([x for row in rows for x in row[:2]] + isolated)
    if any(map(_is_missing, labelling.labels)):  # checked once per distinct label; then found for the message
        for position, row in enumerate(rows):
            for label in row[:2]:
                if _is_missing(label):
                    raise _missing(label, f"edges[{position}]")
        for node in isolated:
            if _is_missing(node):
                raise _missing(node, "the graph")
    ids = labelling.ids
    if weighted:
        converted = [(ids[u], ids[v], w) for u, v, w in rows]
    else:
        converted = [(ids[u], ids[v]) for u, v in rows]
        # A self-loop puts a vertex into the graph without joining it to anything.
        converted.extend((ids[node], ids[node]) for node in isolated)
    return labelling, converted


_PLAIN_SIMPLEX_TYPES = (list, tuple, set, frozenset, range)


def _checked_simplex(item: Any, where: str) -> Iterable:
    if _instance_of(item, "numpy", "ndarray"):
        item = item.tolist()  # a 0-d array gives its scalar, refused below
        if isinstance(item, list):
            return item
    if isinstance(item, (str, bytes, Mapping)) or not isinstance(item, Iterable):
        raise TypeError(f"{where} is {_short(item)}: expected an iterable of vertex labels (a set, list or "
                        f"tuple); simplices are read from {SIMPLEX_FORMS}")
    return list(item)  # a generator is read once


def simplex_input(simplices: Any) -> SimplexInput:
    """Convert simplices in any supported form into dense ids.

    Parameters
    ----------
    simplices : iterable or mapping
        Any iterable (a list, a generator, the rows of an array) of simplices, each an iterable of
        hashable vertex labels (a set, a list, a tuple, ...); a simplex is named by its position.
        Or a mapping from simplex names to simplices, as hypergraph libraries keep their edges.

    Returns
    -------
    SimplexInput
        The labelling, the names, the simplices over dense ids and their vertex labels.
    """
    expected = SIMPLEX_FORMS
    if _instance_of(simplices, "numpy", "ndarray"):
        simplices = simplices.tolist()
    if isinstance(simplices, Mapping):
        names, items = list(simplices.keys()), list(simplices.values())
    else:
        items = list(_items(simplices, "simplices", expected))
        names = list(range(len(items)))
    vertex_lists = []
    for name, item in zip(names, items):
        if type(item) not in _PLAIN_SIMPLEX_TYPES:  # the common containers need no checks
            item = _checked_simplex(item, f"simplices[{name!r}]")
        try:
            vertex_lists.append(list(dict.fromkeys(item)))
        except TypeError:  # an unhashable vertex: find it for the message
            for vertex in item:
                _check_hashable(vertex, f"simplices[{name!r}]")
            raise
    labelling = Labelling(v for vertices in vertex_lists for v in vertices)
    if any(map(_is_missing, labelling.labels)):
        for name, vertices in zip(names, vertex_lists):
            for vertex in vertices:
                if _is_missing(vertex):
                    raise _missing(vertex, f"simplices[{name!r}]")
    to_id, to_label = labelling.ids.__getitem__, labelling.labels.__getitem__
    converted = [sorted(map(to_id, vertices)) for vertices in vertex_lists]
    labels = [tuple(map(to_label, s)) for s in converted]
    return SimplexInput(labelling, names, converted, labels)


"""The command's input files as engine arrays, parsed by the engine's reader.

The engine's reader (`_engine.read_rows`) parses a file's bytes by the rules of `readers`, in C++ with
the interpreter lock released, into dense ids numbered in the labels' order, the table of the labels
and the weights as numbers; it leaves to Python only the numbers that Python alone reads exactly. It
refuses every file it cannot vouch for, and `readers` reads that one again from the same bytes, to
word the message (a malformed line, a NUL byte, bytes that are no UTF-8) or, where the engine's
reader is the stricter, to read it. Either way the arrays are those that the Python reader's rows
convert to, rule for rule.
"""

from __future__ import annotations

from typing import Any, NamedTuple, Optional, Union

import numpy as np

from . import _engine, readers, weights
from .arrays import (EdgeArrays, Labels, SimplexArrays, WeightedEdgeArrays, distinct_ascending, edge_arrays,
                     object_array, simplex_arrays, weighted_edge_arrays)

# Each row's weight kind in the engine reader's weights (`read_rows`).
_INTEGER, _REAL = 0, 1


class FileData(NamedTuple):
    """A file's rows as engine arrays, with what a summary counts."""

    arrays: Union[EdgeArrays, WeightedEdgeArrays, SimplexArrays]
    rows: int  # edges or simplices
    vertices: int  # distinct vertex labels


def read_edge_arrays(source: readers.Source, *, sep: Optional[str] = None) -> FileData:
    """`readers.read_edges` of `source`, as `arrays.edge_arrays` converts it."""
    name, text = readers.contents(source)
    parsed = _parsed(text, "edges", sep)
    if parsed is not None:
        _, ids, table, integer_text, _, odd = parsed
        labels, ids = _labels(table, integer_text, ids)
        if _numbers(odd) is not None:
            return FileData(EdgeArrays(Labels(labels), ids.reshape(-1, 2)), len(ids) // 2, len(labels))
    rows = readers.edge_rows(name, text, sep=sep)
    return FileData(edge_arrays(rows), len(rows), len({v for row in rows for v in row[:2]}))


def read_weighted_edge_arrays(source: readers.Source, *, descending: bool = False,
                              sep: Optional[str] = None) -> FileData:
    """`readers.read_edges` of `source` with weights, as `arrays.weighted_edge_arrays` converts it."""
    name, text = readers.contents(source)
    parsed = _parsed(text, "weighted edges", sep)
    if parsed is not None:
        _, ids, table, integer_text, (kinds, integers, reals), odd = parsed
        labels, ids = _labels(table, integer_text, ids)
        ranked = _ranked(kinds, integers, reals, odd, descending)
        if ranked is not None:
            arrays = WeightedEdgeArrays(labels.tolist(), ids.reshape(-1, 2), *ranked)
            return FileData(arrays, len(ids) // 2, len(labels))
    rows = readers.edge_rows(name, text, weighted=True, sep=sep)
    arrays = weighted_edge_arrays(rows, descending=descending)
    return FileData(arrays, len(rows), len(arrays.labels))


def read_simplex_arrays(source: readers.Source, *, timed: bool = False, sep: Optional[str] = None) -> FileData:
    """`readers.read_simplices` of `source`, as `arrays.simplex_arrays` converts it."""
    name, text = readers.contents(source)
    parsed = _parsed(text, "timed simplices" if timed else "simplices", sep)
    if parsed is not None:
        offsets, ids, table, integer_text, _, _ = parsed
        labels, ids = _labels(table, integer_text, ids)
        if integer_text:  # "07" and "7" were two labels and are one int
            offsets, ids = distinct_ascending(offsets, ids)
        return FileData(SimplexArrays(Labels(labels), None, offsets, ids), len(offsets) - 1, len(labels))
    rows = readers.simplex_rows(name, text, timed=timed, sep=sep)
    return FileData(simplex_arrays(rows), len(rows), len({v for row in rows for v in row}))


def _parsed(text: Union[str, bytes], kind: str, sep: Optional[str]) -> Optional[tuple]:
    """The engine reader's rows of the bytes `text`; None for a text stream's str, which the Python
    reader reads, and for a file the engine's reader refuses."""
    sep = readers.checked_separator(sep)
    return _engine.read_rows(text, kind, sep) if isinstance(text, bytes) else None


def _labels(table: Any, integer_text: bool, ids: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """The label of each id as an array (int64, or objects), and the ids: renumbered when labels
    written as integers beyond 64 bits become ints, as `readers` reads them, so that equal ints
    ("07" and "7") are one vertex and the ids follow the ints' order."""
    if not isinstance(table, bytes):
        return table, ids
    texts = table.decode("utf-8").split("\n") if table else []
    if integer_text:
        try:
            values = [int(text) for text in texts]
        except ValueError:  # more digits than the interpreter converts: the labels stay text
            return object_array(texts), ids
        distinct = sorted(set(values))
        id_of = {value: i for i, value in enumerate(distinct)}
        renumbered = np.array([id_of[value] for value in values], dtype=np.uint32)
        return object_array(distinct), renumbered[ids]
    return object_array(texts), ids


def _numbers(odd: bytes) -> Optional[list]:
    """The numbers that only Python reads exactly, by `weights.from_text`; None when one is no
    number (the Python reader then words the message)."""
    try:
        return [weights.from_text(text) for text in odd.decode("utf-8").split("\n")] if odd else []
    except ValueError:
        return None


def _ranked(kinds: Optional[np.ndarray], integers: Optional[np.ndarray], reals: Optional[np.ndarray], odd: bytes,
            descending: bool) -> Optional[tuple[np.ndarray, Optional[list]]]:
    """The native weights and the values of their ranks, as `weights.ranked` gives them for the
    weights the file writes; None when one is no number. Weights all of one kind are ranked in
    numpy; others (ints and floats in one file, numbers only Python reads) as Python numbers."""
    if kinds is None:
        return weights.ranked_array(reals if reals is not None else integers, descending)
    numbers = _numbers(odd)
    if numbers is None:
        return None
    pending = iter(numbers)
    ints, floats = integers.tolist(), reals.tolist()
    row_weights = [ints[i] if kind == _INTEGER else floats[i] if kind == _REAL else next(pending)
                   for i, kind in enumerate(kinds.tolist())]
    native, values = weights.ranked(row_weights, descending)
    return np.array(native, dtype=np.float64), values

"""The command's JSON and CSV, written from a result's arrays.

The engine's ``write_rows`` assembles every list of a document from the flat arrays of a result and
a table of the distinct labels and weights, each encoded once here, so writing costs about what the
bytes cost and builds no component or `Life`. The JSON is byte for byte what
``json.dumps(result.to_dict(), allow_nan=False)`` gives, and a CSV the rows Python's csv module
writes. The documents come as a sequence of byte chunks of bounded size, so a result too large for
one string is still written.

Persistence is written in its compact form by default: each life's level, birth, death, size and
survival, and how its vertex set arose (the earlier lives it absorbed and the vertices it gained),
which grows with the lives and the vertices gained; the full form lists every life's vertices and
grows with the sum of their sizes.
"""

from __future__ import annotations

import csv
import functools
import io
import json
import math
from json.encoder import encode_basestring_ascii
from typing import Any, Callable, Iterator, Optional, Sequence

import numpy as np

from . import _engine
from .arrays import Labels
from .levels import by_size, positions
from .progress import Silent
from .results import GraphComponents, Persistence, SimplexComponents, _finite_or_none, _json_weight

# The version of the compact persistence schema, the document's "format" (the CSV has one layout).
PERSISTENCE_FORMAT = 1
COMPACT_CSV_HEADER = "life,q,birth,death,size,survives,children,gained"
FULL_CSV_HEADER = "q,birth,death,size,vertices"

# Rows written by one call of the engine: a chunk of the output stays within tens of megabytes.
_CHUNK_ROWS = 1 << 18

SILENT = Silent()
Table = Optional[tuple]  # (token offsets, text, needs-quotes flags), or None for decimal ids


def _ints(values: Any) -> np.ndarray:
    return np.ascontiguousarray(values, dtype=np.int64)


def _table(texts: Sequence[str], csv_quotes: bool = False) -> tuple:
    """The token table of `texts`: their UTF-8 bytes end to end, where each starts, and for a CSV
    whether each needs quotes."""
    encoded = [text.encode() for text in texts]
    offsets = np.zeros(len(encoded) + 1, dtype=np.int64)
    np.cumsum(np.fromiter(map(len, encoded), dtype=np.int64, count=len(encoded)), out=offsets[1:])
    flags = None
    if csv_quotes:
        special = _csv_special()
        flags = np.fromiter((any(c in text for c in special) for text in texts), dtype=np.uint8, count=len(texts))
    return offsets, b"".join(encoded), flags


@functools.lru_cache(maxsize=None)
def _csv_special() -> tuple:
    """The characters for which this interpreter's csv module quotes a field ("," separated, minimal
    quoting, rows ending in a newline); they differ between versions ("\\r", NUL), and are all ASCII.
    A character it refuses to write (NUL on 3.10) is quoted too."""
    found = []
    for code in range(128):
        out = io.StringIO()
        try:
            csv.writer(out, lineterminator="\n").writerow(["", chr(code)])
        except csv.Error:
            found.append(chr(code))
            continue
        if out.getvalue().startswith(',"'):
            found.append(chr(code))
    return tuple(found)


def _json_texts(values: Sequence) -> list:
    """Each value as json.dumps writes it inside a document (non-finite floats refused)."""
    kinds = set(map(type, values))
    if kinds <= {str}:
        return list(map(encode_basestring_ascii, values))
    if kinds <= {int}:
        return list(map(int.__repr__, values))
    return [json.dumps(value, allow_nan=False) for value in values]


def _label_list(labels: Any) -> Optional[list]:
    """The labels of the dense ids as a list, or None when every id is its own label."""
    if isinstance(labels, Labels):
        return None if labels.table is None else labels.table.tolist()
    if isinstance(labels, range) and labels.start == 0 and labels.step == 1:
        return None
    return list(labels)


def _json_labels(labels: Any) -> Table:
    found = _label_list(labels)
    return None if found is None else _table(_json_texts(found))


def _csv_labels(labels: Any) -> Table:
    found = _label_list(labels)
    return None if found is None else _table(list(map(str, found)), csv_quotes=True)


def _column(values: Any, table: Table = None, offsets: Any = None, separator: bytes = b", ",
            csv_quote: bool = False) -> tuple:
    return (None if offsets is None else _ints(offsets), _ints(values), table, separator, csv_quote)


def _rows(parts: list, columns: list, rows: int, separator: bytes, progress: Silent, order: Any = None) -> Iterator[bytes]:
    """The engine's rows `order` (default all) a chunk at a time, `separator` between them."""
    order = np.arange(rows, dtype=np.int64) if order is None else _ints(order)
    for start in range(0, len(order), _CHUNK_ROWS):
        if start:
            yield separator
        chunk = order[start:start + _CHUNK_ROWS]
        yield _engine.write_rows(parts, columns, chunk, separator)
        progress.advance(len(chunk))


def _dumps(value: Any) -> bytes:
    return json.dumps(value, allow_nan=False).encode()


def _csr(offsets: Any, values: Any, first: int, last: int) -> tuple:
    """Rows first .. last - 1 of compressed rows, their offsets from 0."""
    offsets = offsets[first:last + 1]
    return offsets - offsets[0], values[offsets[0]:offsets[-1]]


# --- simplices and graphs --------------------------------------------------------------------------

def _simplex_level(result: SimplexComponents, q: int, names: Table, labels: Table) -> tuple:
    """Level q's components (members, vertices) as columns and their presentation order."""
    first, last = int(result._levels[q]), int(result._levels[q + 1])
    member_offsets, members = _csr(result._member_offsets, result._members, first, last)
    vertex_offsets, vertices = _csr(result._vertex_offsets, result._vertices, first, last)
    return ([_column(members, names, member_offsets), _column(vertices, labels, vertex_offsets)],
            last - first, by_size(np.diff(member_offsets)))


def _eccentricity_column(result: SimplexComponents) -> tuple:
    """The eccentricities as one token per simplex: a table of the distinct (top q, bottom q) pairs."""
    top, bottom = result.eccentricity_levels()
    # Both from -1 to below 2**31: one int64 key per pair, so one flat sort finds the distinct ones.
    keys, which = np.unique((top + 1) << 32 | (bottom + 1), return_inverse=True)
    texts = []
    for t, b in zip(((keys >> 32) - 1).tolist(), ((keys & 0xFFFFFFFF) - 1).tolist()):
        value = math.nan if t < 0 else math.inf if b < 0 else (t - b) / (b + 1)
        texts.append(json.dumps({"top_q": t, "bottom_q": b, "eccentricity": _finite_or_none(value)}))
    return _column(which.reshape(-1), _table(texts))


def simplices_json(result: SimplexComponents, progress: Silent = SILENT) -> Iterator[bytes]:
    """The bytes of ``json.dumps(result.to_dict())``."""
    if result._singletons != "keep":  # the levels hold more than the engine's components
        yield _dumps(result.to_dict())
        return
    given = result._input
    names = None if given.names is None else _table(_json_texts(given.names.tolist()))
    labels = _json_labels(given.labels)
    count = len(given.offsets) - 1
    progress.expect(2 * count + len(result._member_offsets) - 1, "rows")
    yield b'{"kind": "simplices", "q_vector": ' + _dumps(list(result.q_vector)) + b', "simplices": ['
    yield from _rows([b'{"name": ', b', "vertices": [', b"]}"],
                     [_column(np.arange(count), names), _column(given.vertices, labels, given.offsets)], count, b", ",
                     progress)
    yield b'], "levels": ['
    for q in range(len(result.levels)):
        columns, rows, order = _simplex_level(result, q, names, labels)
        yield b", [" if q else b"["
        yield from _rows([b'{"members": [', b'], "vertices": [', b"]}"], columns, rows, b", ", progress, order)
        yield b"]"
    yield b'], "eccentricities": ['
    yield from _rows([b"", b""], [_eccentricity_column(result)], count, b", ", progress)
    yield b"]}"


def _graph_level(result: GraphComponents, q: int) -> tuple:
    first, last = int(result._levels[q]), int(result._levels[q + 1])
    offsets, vertices = _csr(result._offsets, result._vertices, first, last)
    return offsets, vertices, last - first, by_size(np.diff(offsets))


def graph_json(result: GraphComponents, progress: Silent = SILENT) -> Iterator[bytes]:
    """The bytes of ``json.dumps(result.to_dict())``."""
    labels = _json_labels(result._labels)
    progress.expect(len(result._offsets) - 1, "components")
    yield (b'{"kind": "graph", "max_q": ' + _dumps(result.max_q) + b', "q_vector": ' + _dumps(list(result.q_vector))
           + b', "levels": [')
    for q in range(len(result.levels)):
        offsets, vertices, rows, order = _graph_level(result, q)
        yield b", [" if q else b"["
        yield from _rows([b"[", b"]"], [_column(vertices, labels, offsets)], rows, b", ", progress, order)
        yield b"]"
    yield b"]}"


def _gathered(offsets: np.ndarray, order: np.ndarray) -> tuple:
    """For rows `order` of compressed rows: the position in the order of each of their values (the
    component's number) and the values' positions."""
    sizes = positions(np.diff(offsets)[order])
    number = np.repeat(np.arange(len(order)), sizes)
    starts = np.repeat(offsets[:-1][order] - np.concatenate(([0], np.cumsum(sizes)[:-1])), sizes)
    return number, starts + np.arange(int(sizes.sum()))


def components_csv(result: Any, progress: Silent = SILENT) -> Iterator[bytes]:
    """``q,component,simplex`` or ``q,component,vertex``: one row per member, components numbered
    from 0 within a level in the presentation order."""
    simplices = isinstance(result, SimplexComponents)
    if simplices and result._singletons != "keep":
        yield from _csv_of_rows(["q", "component", "simplex"], (
            (q, number, m) for q, level in enumerate(result.levels)
            for number, component in enumerate(level) for m in component.members))
        return
    yield b"q,component,simplex\n" if simplices else b"q,component,vertex\n"
    progress.expect(len(result._members if simplices else result._vertices), "rows")
    if simplices:
        names = result._input.names
        table = None if names is None else _table(list(map(str, names.tolist())), csv_quotes=True)
    else:
        table = _csv_labels(result._labels)
    for q in range(len(result.levels)):
        if simplices:
            columns, _, order = _simplex_level(result, q, None, None)
            offsets, values = columns[0][0], columns[0][1]
        else:
            offsets, values, _, order = _graph_level(result, q)
        number, at = _gathered(offsets, order)
        if len(at):
            yield from _rows([f"{q},".encode(), b",", b""], [_column(number), _column(values[at], table, csv_quote=True)],
                             len(at), b"\n", progress)
            yield b"\n"


def _csv_of_rows(header: list, rows: Any) -> Iterator[bytes]:
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(header)
    writer.writerows(rows)
    yield text.getvalue().encode()


# --- persistence -----------------------------------------------------------------------------------

def _json_weight_texts(values: list) -> list:
    """Weights as the JSON of `Persistence.to_dict` writes them."""
    kinds = set(map(type, values))
    if kinds <= {int}:
        return list(map(int.__repr__, values))
    if kinds <= {float}:
        return [float.__repr__(v) if math.isfinite(v) else "null" for v in values]
    return [json.dumps(_json_weight(v)) for v in values]


def _step_table(result: Persistence, texts: Callable[[list], list], csv_quotes: bool = False) -> tuple:
    """A token table of each step's weight written by `texts`, and one more token, its index
    returned beside, for an infinite survivor's death."""
    values = result._weights(np.arange(len(result._history.step_weights)))
    return _table(texts(values) + texts([result._end]), csv_quotes), len(values)


def _deaths(result: Persistence, lives: Any, infinite: int) -> np.ndarray:
    """Each life's death as a step token: its end step, or the infinite token for a survivor when
    the survivors die at infinity."""
    ends = result._ends()[lives].astype(np.int64)
    if result.infinite_survivors:
        ends[result._history.survives[lives]] = infinite
    return ends


def persistence_json(result: Persistence, progress: Silent = SILENT) -> Iterator[bytes]:
    """The compact document: the lives' columns and their merge forest."""
    h = result._history
    steps, infinite = _step_table(result, _json_weight_texts)
    labels = _json_labels(result._labels)
    count = len(h)
    everyone = np.arange(count)
    progress.expect(7 * count, "rows")
    yield (b'{"kind": "persistence", "format": ' + _dumps(PERSISTENCE_FORMAT) + b', "max_q": ' + _dumps(result.max_q)
           + b', "infinite_survivors": ' + _dumps(result.infinite_survivors) + b', "descending": '
           + _dumps(result.descending) + b', "lives": ' + _dumps(count))
    scalar, listed = [b"", b""], [b"[", b"]"]
    fields = [("q", scalar, _column(h.q)), ("birth", scalar, _column(h.birth_step, steps)),
              ("death", scalar, _column(_deaths(result, everyone, infinite), steps)), ("size", scalar, _column(h.size)),
              ("survives", scalar, _column(h.survives.astype(np.int64), _table(["false", "true"]))),
              ("children", listed, _column(h.children, None, h.child_offsets)),
              ("gained", listed, _column(h.gained, labels, h.gained_offsets))]
    for name, parts, column in fields:
        yield b', "' + name.encode() + b'": ['
        yield from _rows(parts, [column], count, b", ", progress)
        yield b"]"
    yield b"}"


def persistence_full_json(result: Persistence, progress: Silent = SILENT) -> Iterator[bytes]:
    """Every life with its vertex list, the records of `Persistence.to_dict`."""
    h = result._history
    steps, infinite = _step_table(result, _json_weight_texts)
    labels = _json_labels(result._labels)
    progress.expect(len(h), "lives")
    yield (b'{"kind": "persistence", "max_q": ' + _dumps(result.max_q) + b', "infinite_survivors": '
           + _dumps(result.infinite_survivors) + b', "descending": ' + _dumps(result.descending) + b', "records": [')
    first = True
    for batch in result._batches(np.arange(len(h))):
        offsets, vertices = h.vertices_of(batch)
        columns = [_column(h.q[batch]), _column(vertices, labels, offsets), _column(h.birth_step[batch], steps),
                   _column(_deaths(result, batch, infinite), steps)]
        if not first:
            yield b", "
        first = False
        yield from _rows([b'{"q": ', b', "vertices": [', b'], "birth": ', b', "death": ', b"}"], columns, len(batch), b", ",
                         progress)
    yield b"]}"


def persistence_csv(result: Persistence, weight_text: Callable[[Any], str], progress: Silent = SILENT) -> Iterator[bytes]:
    """The compact table: one row per life, its children and gained vertices space-separated."""
    h = result._history
    steps, infinite = _step_table(result, lambda values: list(map(weight_text, values)), True)
    labels = _csv_labels(result._labels)
    count = len(h)
    yield COMPACT_CSV_HEADER.encode() + b"\n"
    progress.expect(count, "lives")
    if not count:
        return
    columns = [_column(np.arange(count)), _column(h.q), _column(h.birth_step, steps),
               _column(_deaths(result, np.arange(count), infinite), steps), _column(h.size),
               _column(h.survives.astype(np.int64), _table(["false", "true"])),
               _column(h.children, None, h.child_offsets, b" "),
               _column(h.gained, labels, h.gained_offsets, b" ", csv_quote=True)]
    yield from _rows([b"", b",", b",", b",", b",", b",", b",", b",", b""], columns, count, b"\n", progress)
    yield b"\n"


def persistence_full_csv(result: Persistence, weight_text: Callable[[Any], str],
                         progress: Silent = SILENT) -> Iterator[bytes]:
    """``q,birth,death,size,vertices``: every life with its vertices space-separated."""
    h = result._history
    steps, infinite = _step_table(result, lambda values: list(map(weight_text, values)), True)
    labels = _csv_labels(result._labels)
    yield FULL_CSV_HEADER.encode() + b"\n"
    progress.expect(len(h), "lives")
    for batch in result._batches(np.arange(len(h))):
        offsets, vertices = h.vertices_of(batch)
        columns = [_column(h.q[batch]), _column(h.birth_step[batch], steps),
                   _column(_deaths(result, batch, infinite), steps), _column(h.size[batch]),
                   _column(vertices, labels, offsets, b" ", csv_quote=True)]
        yield from _rows([b"", b",", b",", b",", b",", b""], columns, len(batch), b"\n", progress)
        yield b"\n"


def full_size_estimate(result: Persistence) -> tuple:
    """(vertex entries, approximate bytes) of the full form: each entry its label's mean length and a
    separator, each life some 50 bytes besides."""
    entries = int(result._history.size.sum(dtype=np.int64))
    found = _label_list(result._labels)
    if found is None:  # ids as labels: about as many digits as the largest
        mean = len(str(int(result._history.gained.max(initial=0))))
    else:
        mean = sum(map(len, map(str, found))) / max(len(found), 1)
    return entries, int(entries * (mean + 2) + 50 * len(result._history))

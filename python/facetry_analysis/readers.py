"""Edge lists and simplex lists from text files.

A line holds fields separated by whitespace or by commas (with or without whitespace around them);
``#`` starts a comment, to the end of the line; blank lines are skipped. A comma at the start or end
of a line, or two with nothing between, leave an empty field, which is refused: it would be a vertex
labelled "". Vertex labels are ints when every label of the file is written as an integer, and
strings otherwise; weights are ints when written as integers (exact however large) and floats
otherwise. The kind of a file is what the caller asks for, never its suffix.
"""

from __future__ import annotations

import errno
import os
import re
import sys
from typing import IO, Iterator, Union

from .weights import from_text

# ASCII digits only: int() also reads other scripts' digits, so "3" and "\u0663" would name one vertex.
_INTEGER = re.compile(r"[+-]?[0-9]+")
_UTF8_BOM = b"\xef\xbb\xbf"
# Lines end at a newline only: str.splitlines() also breaks at form feeds, \x1c-\x1e, \x85 and
# \u2028, which would split one line into several and misnumber every line after it.
_LINE_ENDS = re.compile(r"\r\n|\r|\n")

Source = Union[str, "os.PathLike[str]", IO[str]]


class FileFormatError(ValueError):
    """A line of an input file that does not fit the format asked for, its message starting with
    ``FILE:LINE:``; or a file that is not text (it holds a NUL byte), as ``FILE: not text ...``."""


def utf16_hint(data: bytes) -> str:
    """A hint for the message about a file that is not UTF-8 text, when it looks like UTF-16: it
    starts with a UTF-16 byte-order mark, or has NUL bytes at most of its odd or of its even offsets
    and few at the others, as UTF-16 text in Latin letters and digits has."""
    head = data[:4096]
    odd, even = head[1::2].count(0), head[0::2].count(0)
    if head.startswith((b"\xff\xfe", b"\xfe\xff")) or (
        2 * max(odd, even) > len(head) // 2 and 8 * min(odd, even) < max(odd, even)
    ):
        return "; it looks like UTF-16: save it as UTF-8"
    return ""


def _decoded(data: bytes, name: str) -> str:
    """`data` as UTF-8 text, a byte-order mark dropped. A NUL byte is refused: no text file holds
    one, and reading it on would turn a UTF-16 file's bytes into labels."""
    start = 3 if data.startswith(_UTF8_BOM) else 0
    nul = data.find(b"\0", start)
    if nul >= 0:
        raise FileFormatError(f"{name}: not text (byte {nul} is a NUL byte){utf16_hint(data)}")
    try:
        return str(memoryview(data)[start:], "utf-8")
    except UnicodeDecodeError as error:  # offsets from the start of the file, its mark included
        raise UnicodeDecodeError("utf-8", data, error.start + start, error.end + start, error.reason) from None


def _standard_input() -> Union[str, bytes]:
    if sys.stdin is None:  # started with standard input closed
        raise OSError(errno.EBADF, "standard input is closed")
    binary = getattr(sys.stdin, "buffer", None)
    if binary is None:  # a text stream put in its place
        return sys.stdin.read()
    # As a file is read: strict UTF-8 whatever the locale (which may decode with surrogateescape).
    return binary.read()


def _empty_field(parts: list) -> str:
    """The message for a line whose comma-separated `parts` (each split at whitespace) hold an empty
    one."""
    k = parts.index([])
    field = 1 + sum(map(len, parts[:k]))
    if k == 0:
        return "field 1 is empty: the line starts with a comma (remove it; no field may be empty)"
    if k == len(parts) - 1:
        return f"field {field} is empty: the line ends with a comma (remove it; no field may be empty)"
    return f"field {field} is empty: two commas with nothing between (write the missing value or drop a comma)"


def _numbered_fields(source: Source) -> Iterator[tuple[str, int, list]]:
    if hasattr(source, "read"):
        name, text = getattr(source, "name", "<input>"), source.read()
    elif os.fspath(source) == "-":
        name, text = "<stdin>", _standard_input()
    else:
        name = os.fspath(source)
        with open(name, "rb") as f:
            text = f.read()
    if isinstance(text, bytes):
        text = _decoded(text, name)
    elif "\0" in text:
        raise FileFormatError(f"{name}: not text (character {text.index(chr(0))} is a NUL character)")
    lines = _LINE_ENDS.split(text) if "\r" in text else text.split("\n")
    for number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if text:
            # Commas, with any whitespace around them, and runs of whitespace separate fields:
            # "1, 2", "1 ,2" and "1  2" are two fields each, and "1,,2" has an empty one.
            parts = [part.split() for part in text.split(",")]
            if not all(parts):
                raise FileFormatError(f"{name}:{number}: {_empty_field(parts)}")
            yield name, number, parts[0] if len(parts) == 1 else [field for part in parts for field in part]


def _typed(labels: list) -> list:
    """The labels as ints when all are written as integers, else unchanged."""
    if all(_INTEGER.fullmatch(label) for label in labels):
        try:
            return [int(label) for label in labels]
        except ValueError:  # more digits than the interpreter converts: the labels stay text
            pass
    return labels


def read_edges(source: Source, *, weighted: bool = False) -> list:
    """Read an edge list: one edge ``u v`` or ``u v weight`` per line.

    Parameters
    ----------
    source : path, ``"-"`` or text file
        The file to read (``"-"``: standard input).
    weighted : bool
        Read the third field of every line as the edge's weight (a number: a weight, a count or a
        timestamp): an int when written as an integer, exact however large (nanosecond
        timestamps), else a float. Further fields are ignored; without `weighted`, fields after
        the second are ignored.

    Returns
    -------
    list of tuple
        ``(u, v)`` or ``(u, v, weight)`` per edge, in file order.

    Raises
    ------
    FileFormatError
        For a line with too few fields, an empty field or a weight that is not a number, as
        ``edges.txt:7: expected 'u v weight', got 2 fields``, and for a file with a NUL byte.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text; the error's offsets count from the start of
        the file.
    """
    rows = []
    for name, number, fields in _numbered_fields(source):
        wanted = 3 if weighted else 2
        if len(fields) < wanted:
            shape = "'u v weight'" if weighted else "'u v' or 'u v weight'"
            raise FileFormatError(f"{name}:{number}: expected {shape}, got {len(fields)} field"
                                  + ("s" if len(fields) != 1 else ""))
        row = fields[:2]
        if weighted:
            try:
                row.append(from_text(fields[2]))
            except ValueError:
                raise FileFormatError(f"{name}:{number}: the weight {fields[2]!r} is not a number") from None
        rows.append(row)
    labels = _typed([label for row in rows for label in row[:2]])
    return [(labels[2 * i], labels[2 * i + 1], *row[2:]) for i, row in enumerate(rows)]


def read_simplices(source: Source, *, timed: bool = False) -> list:
    """Read a simplex list: the vertex labels of one simplex per line.

    Parameters
    ----------
    source : path, ``"-"`` or text file
        The file to read (``"-"``: standard input).
    timed : bool
        The first field of every line is a time stamp (as in the SocioPatterns and Stanford
        GraphBase conversions), not a vertex; it is dropped.

    Returns
    -------
    list of tuple
        The vertex labels of each simplex, in file order.

    Raises
    ------
    FileFormatError
        For a line with a time stamp and no vertex, or an empty field, and for a file with a NUL
        byte.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text; the error's offsets count from the start of
        the file.
    """
    simplices = []
    for name, number, fields in _numbered_fields(source):
        if timed:
            if len(fields) < 2:
                raise FileFormatError(f"{name}:{number}: expected 'time v1 v2 ...', got only {fields[0]!r}")
            fields = fields[1:]
        simplices.append(fields)
    labels = _typed([label for fields in simplices for label in fields])
    result, start = [], 0
    for fields in simplices:
        result.append(tuple(labels[start:start + len(fields)]))
        start += len(fields)
    return result

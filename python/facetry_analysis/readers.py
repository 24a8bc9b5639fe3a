"""Edge lists and simplex lists from text files.

A line holds whitespace- or comma-separated fields; ``#`` starts a comment, to the end of the line;
blank lines are skipped. Vertex labels are ints when every label of the file is written as an
integer, and strings otherwise. The kind of a file is what the caller asks for, never its suffix.
"""

from __future__ import annotations

import errno
import os
import re
import sys
from typing import IO, Iterator, Union

_SEPARATORS = re.compile(r"[,\s]+")
# ASCII digits only: int() also reads other scripts' digits, so "3" and "\u0663" would name one vertex.
_INTEGER = re.compile(r"[+-]?[0-9]+")
# Lines end at a newline only: str.splitlines() also breaks at form feeds, \x1c-\x1e, \x85 and
# \u2028, which would split one line into several and misnumber every line after it.
_LINE_ENDS = re.compile(r"\r\n|\r|\n")

Source = Union[str, "os.PathLike[str]", IO[str]]


class FileFormatError(ValueError):
    """A line of an input file that does not fit the format asked for; the message starts with
    ``FILE:LINE:``."""


def _standard_input() -> str:
    if sys.stdin is None:  # started with standard input closed
        raise OSError(errno.EBADF, "standard input is closed")
    binary = getattr(sys.stdin, "buffer", None)
    if binary is None:  # a text stream put in its place
        return sys.stdin.read()
    # As a file is read: strict UTF-8 whatever the locale (which may decode with surrogateescape).
    return binary.read().decode("utf-8-sig")


def _numbered_fields(source: Source) -> Iterator[tuple[str, int, list]]:
    if hasattr(source, "read"):
        name, text = getattr(source, "name", "<input>"), source.read()
    elif os.fspath(source) == "-":
        name, text = "<stdin>", _standard_input()
    else:
        name = os.fspath(source)
        with open(name, encoding="utf-8-sig") as f:
            text = f.read()
    lines = _LINE_ENDS.split(text) if "\r" in text else text.split("\n")
    for number, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if text:
            yield name, number, _SEPARATORS.split(text)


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
        timestamp); further fields are ignored. Without it, fields after the second are ignored.

    Returns
    -------
    list of tuple
        ``(u, v)`` or ``(u, v, weight)`` per edge, in file order.

    Raises
    ------
    FileFormatError
        For a line with too few fields or a weight that is not a number, as
        ``edges.txt:7: expected 'u v weight', got 2 fields``.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text.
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
                row.append(float(fields[2]))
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
        For a line with a time stamp and no vertex.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text.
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

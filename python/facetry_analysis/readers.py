"""Edge lists and simplex lists from text files.

A file with a comma outside its comments and quoted fields is comma-separated: its fields are split
at commas and keep the spaces inside them (``Jean Valjean, Javert`` is two fields); any other file
is split at runs of whitespace. The caller may name the separator instead. A field that starts with
a double quote runs to the closing quote and keeps separators, spaces and ``#`` (``""`` inside is
one quote). ``#`` elsewhere starts a comment, to the end of the line; blank lines are skipped. A
separator at the start or end of a line, or two with nothing between, leave an empty field, which
is refused: it would be a vertex labelled "". Vertex labels are ints when every label of the file
is written as an integer, and strings otherwise; weights are ints when written as integers (exact
however large) and floats otherwise. The kind of a file is what the caller asks for, never its suffix.
"""

from __future__ import annotations

import errno
import os
import re
import sys
from typing import IO, Iterator, Optional, Union

from .weights import from_text

# ASCII digits only: int() also reads other scripts' digits, so "3" and "\u0663" would name one vertex.
_INTEGER = re.compile(r"[+-]?[0-9]+")
_UTF8_BOM = b"\xef\xbb\xbf"
# Lines end at a newline only: str.splitlines() also breaks at form feeds, \x1c-\x1e, \x85 and
# \u2028, which would split one line into several and misnumber every line after it.
_LINE_ENDS = re.compile(r"\r\n|\r|\n")
# A quoted field: from a quote to the next lone one, a doubled quote standing for one.
_QUOTED = re.compile(r'"((?:[^"]|"")*)"')
# Fields are cut at the characters of str.isspace(). str.split() and str.strip() cut at exactly those
# on CPython; PyPy's keep U+001C..U+001F and cut at U+180E, so there the fields are cut by the set
# itself, and a file gives the same rows on every interpreter.
_SPACE_CANDIDATES = "\t\n\x0b\x0c\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u180e" + "".join(map(chr, range(0x2000, 0x200b))) + \
    "\u2028\u2029\u202f\u205f\u3000"
_SPACES = "".join(c for c in _SPACE_CANDIDATES if c.isspace())
_ODD_SPACES = [c for c in _SPACE_CANDIDATES
               if (len(f"a{c}b".split()) == 2, f"{c}a".strip() == "a") != (c.isspace(), c.isspace())]
_SPACE_RUN = re.compile("[" + re.escape(_SPACES) + "]+")


def _blank_split(text: str) -> list:
    """`text`'s fields between runs of whitespace."""
    if _ODD_SPACES and any(c in text for c in _ODD_SPACES):
        return [field for field in _SPACE_RUN.split(text) if field]
    return text.split()


def _strip(text: str) -> str:
    return text.strip(_SPACES) if _ODD_SPACES else text.strip()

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


def _separator_name(sep: str) -> str:
    return {",": "comma", "\t": "tab", ";": "semicolon"}.get(sep, f"separator {sep!r}")


def _empty_field(fields: list, sep: str) -> str:
    """The message for a line whose fields, split at `sep`, hold an empty one."""
    k = fields.index("")
    name = _separator_name(sep)
    if k == 0:
        return f"field 1 is empty: the line starts with a {name} (remove it; no field may be empty)"
    if k == len(fields) - 1:
        return f"field {k + 1} is empty: the line ends with a {name} (remove it; no field may be empty)"
    plural = name + "s" if " " not in name else name.replace("separator", "separators", 1)
    return f"field {k + 1} is empty: two {plural} with nothing between (write the missing value or drop a {name})"


def checked_separator(sep: Optional[str]) -> Optional[str]:
    """`sep` when it can separate fields (one character other than ``#``, ``"`` and a line end) or
    is None; ValueError otherwise."""
    if sep is None or (isinstance(sep, str) and len(sep) == 1 and sep not in '#"\n\r'):
        return sep
    raise ValueError(f"sep must be one character other than '#', '\"' and a line end ({' '!r} for runs of "
                     f"whitespace), or None to tell from the file, got {sep!r}")


def contents(source: Source) -> tuple[str, Union[str, bytes]]:
    """The name of `source` and what it holds: the bytes of a file or of standard input, or the text
    of a text stream."""
    if hasattr(source, "read"):
        return getattr(source, "name", "<input>"), source.read()
    if os.fspath(source) == "-":
        return "<stdin>", _standard_input()
    name = os.fspath(source)
    with open(name, "rb") as f:
        return name, f.read()


def _lines(name: str, text: Union[str, bytes]) -> list:
    """The lines of `text`, the contents of the file `name`."""
    if isinstance(text, bytes):
        text = _decoded(text, name)
    elif "\0" in text:
        raise FileFormatError(f"{name}: not text (character {text.index(chr(0))} is a NUL character)")
    return _LINE_ENDS.split(text) if "\r" in text else text.split("\n")


def _content(line: str) -> str:
    """A line without its comment and its quoted fields: what tells whether it holds a comma."""
    if '"' in line:
        line = _QUOTED.sub("", line)
    return line.split("#", 1)[0]


def _separator(lines: list, sep: Optional[str]) -> tuple[str, int]:
    """The separator of the file, and the number of the first line with a comma when it was told
    from the file (0 otherwise): a comma when some line holds one outside its comment and its
    quoted fields, else runs of whitespace (" "). Only a file with a comma is read twice, until its
    first comma."""
    if sep is not None:
        return sep, 0
    for number, line in enumerate(lines, 1):
        if "," in line and "," in _content(line):
            return ",", number
    return " ", 0


def _quoted_fields(line: str, sep: str) -> list:
    """The fields of a line with a double quote. A field that starts with one runs to the next
    lone quote (``""`` inside stands for one quote) and keeps everything between, separators, ``#``
    and spaces included; a quote elsewhere is a character of its field. Raises ValueError with the
    reason for an unclosed quote or text after a closing one."""
    fields: list = []
    i, n = 0, len(line)
    split_at_blanks = sep == " "
    # Whitespace is skipped around fields, a whitespace separator (a tab) excepted.
    blank = str.isspace if split_at_blanks else lambda c: c.isspace() and c != sep
    expect_field = False  # after a separator: the line may not end there
    while True:
        while i < n and blank(line[i]):
            i += 1
        if i == n or line[i] == "#":
            if expect_field:
                fields.append("")  # the line ends with a separator: an empty last field
            return fields
        if line[i] == '"':
            match = _QUOTED.match(line, i)
            if match is None:
                raise ValueError(f"field {len(fields) + 1} opens a quote that is not closed on its line")
            field = match.group(1).replace('""', '"')
            if not field:
                raise ValueError(f'field {len(fields) + 1} is "": no field may be empty')
            fields.append(field)
            i = match.end()
            after = i
            while i < n and blank(line[i]):
                i += 1
            if i < n and line[i] != "#" and line[i] != sep and not (split_at_blanks and i > after):
                raise ValueError(f"field {len(fields)} has text after its closing quote "
                                 "(quote the whole field, or separate the text)")
        else:
            j = i
            while j < n and line[j] != "#" and (line[j] != sep and not (split_at_blanks and line[j].isspace())):
                j += 1
            fields.append(_strip(line[i:j]))
            i = j
        # The field ends at a separator, a comment or the line's end.
        expect_field = not split_at_blanks and i < n and line[i] == sep
        i += expect_field


def _numbered_fields(name: str, lines: list, sep: str) -> Iterator[tuple[int, list]]:
    """Each line that holds fields, as its number and its fields split at `sep` (" ": at runs of
    whitespace), spaces around them stripped; refuses an empty field."""
    for number, line in enumerate(lines, 1):
        if '"' in line:
            try:
                fields = _quoted_fields(line, sep)
            except ValueError as error:
                raise FileFormatError(f"{name}:{number}: {error}") from None
            if "" in fields:
                raise FileFormatError(f"{name}:{number}: {_empty_field(fields, sep)}")
            if fields:
                yield number, fields
            continue
        text = line.split("#", 1)[0] if "#" in line else line
        if sep == " ":
            fields = _blank_split(text)
            if fields:
                yield number, fields
            continue
        text = _strip(text)
        if text:
            # Whitespace around a separator is no part of a field.
            fields = [_strip(field) for field in text.split(sep)]
            if "" in fields:
                raise FileFormatError(f"{name}:{number}: {_empty_field(fields, sep)}")
            yield number, fields


def _typed(labels: list) -> list:
    """The labels as ints when all are written as integers, else unchanged."""
    if all(_INTEGER.fullmatch(label) for label in labels):
        try:
            return [int(label) for label in labels]
        except ValueError:  # more digits than the interpreter converts: the labels stay text
            pass
    return labels


def _split_label_hint(sep: str, graph: bool) -> str:
    """What most often makes the third field of an edge line no number."""
    if sep == " ":
        return ("; is a label with a space split in two? Quote it (\"Jean Valjean\") or separate the fields with "
                "commas, which keep the spaces inside labels")
    if graph:
        return "; an edge line is 'u v' or 'u v weight' (a line listing a simplex's vertices is read as simplices)"
    return ""


def _one_field_hint(fields: list, sep: str, comma_line: int) -> str:
    """Why a line of a comma-separated file may hold fewer fields than it seems to."""
    if comma_line and any(" " in field or "\t" in field for field in fields):
        return (f"; the file is comma-separated (line {comma_line} holds a comma), so spaces do not separate "
                "fields: separate them with commas, or choose the separator")
    return ""


def read_edges(source: Source, *, weighted: bool = False, sep: Optional[str] = None) -> list:
    """Read an edge list: one edge ``u v`` or ``u v weight`` per line.

    Parameters
    ----------
    source : path, ``"-"`` or text file
        The file to read (``"-"``: standard input).
    weighted : bool
        Read the third field of every line as the edge's weight (a number: a weight, a count or a
        timestamp): an int when written as an integer, exact however large (nanosecond
        timestamps), else a float. Without `weighted` a third field must be a number too (it is
        ignored); fields after the third are ignored either way.
    sep : str, optional
        The separator: one character, or ``" "`` for runs of whitespace. Without it a file with a
        comma (outside comments and quoted fields) is comma-separated, any other file
        whitespace-separated.

    Returns
    -------
    list of tuple
        ``(u, v)`` or ``(u, v, weight)`` per edge, in file order.

    Raises
    ------
    FileFormatError
        For a line with too few fields, an empty field, a third field that is not a number or an
        unclosed quote, as ``edges.txt:7: expected 'u v weight', got 2 fields``, and for a file with
        a NUL byte.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text; the error's offsets count from the start of
        the file.
    ValueError
        When `sep` is not one character, or is ``#``, ``"`` or a line end.
    """
    return edge_rows(*contents(source), weighted=weighted, sep=sep)


def edge_rows(name: str, text: Union[str, bytes], *, weighted: bool = False, sep: Optional[str] = None) -> list:
    """`read_edges` of the contents of the file `name`."""
    lines = _lines(name, text)
    sep, comma_line = _separator(lines, checked_separator(sep))
    wanted = 3 if weighted else 2
    rows = []
    for number, fields in _numbered_fields(name, lines, sep):
        if len(fields) < wanted:
            shape = "'u v weight'" if weighted else "'u v' or 'u v weight'"
            raise FileFormatError(f"{name}:{number}: expected {shape}, got {len(fields)} field"
                                  + ("s" if len(fields) != 1 else "") + _one_field_hint(fields, sep, comma_line))
        row = fields[:2]
        if len(fields) > 2:
            try:
                weight = from_text(fields[2])
            except ValueError:
                what = "weight" if weighted else "third field"
                hint = _split_label_hint(sep, not weighted) if not weighted or len(fields) > 3 else ""
                raise FileFormatError(f"{name}:{number}: the {what} {fields[2]!r} is not a number{hint}") from None
            if weighted:
                row.append(weight)
        rows.append(row)
    labels = _typed([label for row in rows for label in row[:2]])
    return [(labels[2 * i], labels[2 * i + 1], *row[2:]) for i, row in enumerate(rows)]


def read_simplices(source: Source, *, timed: bool = False, sep: Optional[str] = None) -> list:
    """Read a simplex list: the vertex labels of one simplex per line.

    Parameters
    ----------
    source : path, ``"-"`` or text file
        The file to read (``"-"``: standard input).
    timed : bool
        The first field of every line is a time stamp (as in the SocioPatterns and Stanford
        GraphBase conversions), not a vertex; it is dropped.
    sep : str, optional
        The separator, as in `read_edges`.

    Returns
    -------
    list of tuple
        The vertex labels of each simplex, in file order.

    Raises
    ------
    FileFormatError
        For a line with a time stamp and no vertex, an empty field or an unclosed quote, and for a
        file with a NUL byte.
    OSError, UnicodeDecodeError
        When the file cannot be read as UTF-8 text; the error's offsets count from the start of
        the file.
    ValueError
        When `sep` is not one character, or is ``#``, ``"`` or a line end.
    """
    return simplex_rows(*contents(source), timed=timed, sep=sep)


def simplex_rows(name: str, text: Union[str, bytes], *, timed: bool = False, sep: Optional[str] = None) -> list:
    """`read_simplices` of the contents of the file `name`."""
    lines = _lines(name, text)
    sep, comma_line = _separator(lines, checked_separator(sep))
    simplices = []
    for number, fields in _numbered_fields(name, lines, sep):
        if timed:
            if len(fields) < 2:
                raise FileFormatError(f"{name}:{number}: expected 'time v1 v2 ...', got only {fields[0]!r}"
                                      + _one_field_hint(fields, sep, comma_line))
            fields = fields[1:]
        simplices.append(fields)
    labels = _typed([label for fields in simplices for label in fields])
    result, start = [], 0
    for fields in simplices:
        result.append(tuple(labels[start:start + len(fields)]))
        start += len(fields)
    return result

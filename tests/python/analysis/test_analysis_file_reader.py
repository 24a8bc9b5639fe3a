"""The command's files read by the engine's reader: the same data as the Python reader's rows, converted
by the library's own conversions, on random files; the edges the C++ reader brings."""

import io
import math
import os
import subprocess
import sys

import numpy as np
import pytest
from hypothesis import given, strategies as st

fa = pytest.importorskip("facetry_analysis")
from facetry_analysis import _engine, arrays, cli, file_arrays, readers  # noqa: E402

KINDS = {  # the engine reader's kind: the file_arrays reader and the Python reader's rows
    "edges": (lambda f, sep: file_arrays.read_edge_arrays(f, sep=sep),
              lambda name, data, sep: readers.edge_rows(name, data, sep=sep)),
    "weighted edges": (lambda f, sep: file_arrays.read_weighted_edge_arrays(f, sep=sep),
                       lambda name, data, sep: readers.edge_rows(name, data, weighted=True, sep=sep)),
    "descending": (lambda f, sep: file_arrays.read_weighted_edge_arrays(f, descending=True, sep=sep),
                   lambda name, data, sep: readers.edge_rows(name, data, weighted=True, sep=sep)),
    "simplices": (lambda f, sep: file_arrays.read_simplex_arrays(f, sep=sep),
                  lambda name, data, sep: readers.simplex_rows(name, data, sep=sep)),
    "timed simplices": (lambda f, sep: file_arrays.read_simplex_arrays(f, timed=True, sep=sep),
                        lambda name, data, sep: readers.simplex_rows(name, data, timed=True, sep=sep)),
}


def expected(kind, rows):
    """What the library makes of the Python reader's rows."""
    if kind == "edges":
        return arrays.edge_arrays(rows)
    if kind in ("weighted edges", "descending"):
        return arrays.weighted_edge_arrays(rows, descending=kind == "descending")
    return arrays.simplex_arrays(rows)


def label_rows(converted):
    """The rows of engine arrays in labels: what the ids stand for, whatever they are."""
    if isinstance(converted, arrays.SimplexArrays):
        flat, cuts = converted.labels.take(converted.vertices), converted.offsets.tolist()
        return [tuple(flat[a:b]) for a, b in zip(cuts, cuts[1:])]
    ends = converted.edges.reshape(-1)
    flat = converted.labels.take(ends) if isinstance(converted.labels, arrays.Labels) else \
        [converted.labels[i] for i in ends.tolist()]
    return list(zip(flat[0::2], flat[1::2]))


def typed(values):
    return None if values is None else [(type(v), v) for v in values]


def assert_same_data(got, want, kind):
    """`got`, read by file_arrays, holds what `want`, the rows' conversion, holds: the same rows of
    labels (the same objects' types too) with ids numbered in the labels' order, and the same weights."""
    assert [[(type(v), v) for v in row] for row in label_rows(got)] == \
        [[(type(v), v) for v in row] for row in label_rows(want)]
    ids = got.vertices if isinstance(got, arrays.SimplexArrays) else got.edges.reshape(-1)
    table = got.labels.take(np.arange(int(ids.max()) + 1 if len(ids) else 0)) \
        if isinstance(got.labels, arrays.Labels) else list(got.labels)
    assert table == sorted(set(table)) and len(set(ids.tolist())) == len(table)  # dense, in label order
    if isinstance(got, arrays.SimplexArrays):
        assert got.offsets.tolist() == want.offsets.tolist() and got.names is None
    if kind in ("weighted edges", "descending"):
        assert np.array_equal(got.weights, want.weights, equal_nan=True)
        assert got.weights.dtype == np.float64
        assert typed(got.values) == typed(want.values)


def read_both(kind, data, sep):
    """(the file_arrays result or its error, the reference's or its error, the engine reader's tuple)."""
    ours, reference_rows = KINDS[kind]
    outcomes = []
    for read in (lambda: ours(io.BytesIO(data), sep).arrays,
                 lambda: expected(kind, reference_rows("<input>", data, sep))):
        try:
            outcomes.append(read())
        except (readers.FileFormatError, UnicodeDecodeError) as error:
            outcomes.append(error)
    engine_kind = "weighted edges" if kind == "descending" else kind
    return outcomes[0], outcomes[1], _engine.read_rows(data, engine_kind, readers.checked_separator(sep))


def check_file(kind, data, sep):
    got, want, engine = read_both(kind, data, sep)
    if isinstance(want, Exception):
        assert type(got) is type(want) and str(got) == str(want)
        return
    assert not isinstance(got, Exception), got
    # The engine reader refuses only files that the Python reader refuses, and encoded surrogates,
    # which PyPy's decoder takes and CPython's refuses: those files the Python reader reads.
    surrogates = any("\ud800" <= c <= "\udfff" for c in data.decode("utf-8", "surrogatepass"))
    assert engine is not None or surrogates
    assert_same_data(got, want, kind)


# Fields as the files write them: labels and numbers of every kind the rules tell apart, and the
# fields that make a line malformed, less often.
LABELS = st.sampled_from([
    "1", "2", "7", "+7", "007", "-0", "0", "-3", str(2**63 - 1), str(-2**63), str(2**63), str(2**64 + 1),
    "\u0663", "a", "b", "Jean Valjean", "\u00e9", "a#b", "x,y", 'say "hi"',
])
NUMBERS = st.sampled_from([
    "1", "-3", "007", str(2**63), "1.5", "-0.0", "0.0", "2e0", "1e5", ".5", "5.", "1e400", "1e-400", "inf",
    "-Infinity", "nan", "1_0", "\u0663",
])
FIELDS = st.one_of(LABELS, NUMBERS, st.sampled_from(["", " ", "\u00b2", "e", "+", "-"]))
SEPARATORS = st.sampled_from([" ", "  ", "\t", ",", ", ", " , ", ";", "\u00a0", "\u3000", "\x0c", "\u00e9"])


@st.composite
def lines(draw):
    if draw(st.booleans()):  # a well-formed edge, its extra fields perhaps not
        fields = [draw(LABELS), draw(LABELS), draw(NUMBERS)][:draw(st.integers(2, 3))] + draw(st.lists(FIELDS, max_size=2))
    else:
        fields = draw(st.lists(FIELDS, min_size=0, max_size=5))
    sep = draw(SEPARATORS)
    written = []
    for field in fields:
        if draw(st.integers(0, 4)) == 0:  # quoted, a quote inside doubled
            field = '"' + field.replace('"', '""') + '"'
        written.append(field)
    line = sep.join(written)
    if draw(st.booleans()):
        line = draw(st.sampled_from(["", " ", "\t", ","])) + line + draw(st.sampled_from(["", " ", ",", " # c, d"]))
    return line


SPECIAL = st.sampled_from(['"', "#", ",", " ", "\t", "\r", "\n", "\x1c", "\u2028", "\u0085", "1", "a", ";"])


@st.composite
def files(draw):
    text = "".join(draw(lines()) + draw(st.sampled_from(["\n", "\r\n", "\r"])) for _ in range(draw(st.integers(0, 4))))
    for _ in range(draw(st.integers(0, 3)) // 2):  # a few characters anywhere
        at = draw(st.integers(0, len(text)))
        text = text[:at] + draw(SPECIAL) + text[at:]
    if draw(st.booleans()):
        text = text.rstrip("\r\n")  # a last line without its newline
    data = text.encode("utf-8")
    damage = draw(st.sampled_from([None] * 16 + [b"\xef\xbb\xbf", b"\0", b"\xff", b"\xe2\x80", b"\xed\xa0\x80"]))
    if damage is not None:
        at = 0 if damage.startswith(b"\xef") else draw(st.integers(0, len(data)))
        data = data[:at] + damage + data[at:]
    return data


@given(files(), st.sampled_from(sorted(KINDS)), st.sampled_from([None, None, " ", ",", ";", "\t", "\u00a0", "\u00e9"]))
def test_the_engine_reader_reads_what_the_python_reader_reads(data, kind, sep):
    check_file(kind, data, sep)


def test_a_file_the_engine_reader_refuses_is_read_by_the_python_reader():
    # "\u0663" is a number to float() and int(): the engine leaves it to Python, which reads 3.
    data = b"a b \xd9\xa3\na c 1_0\n"
    check_file("weighted edges", data, None)
    assert fa.persistence(file_arrays.read_weighted_edge_arrays(io.BytesIO(data)).arrays, None).records[0].birth == 3


LONG = "v" * 1_000_000

# (kind, file, the rows the Python reader reads): the edges of a reader of bytes in C++.
EDGE_CASES = [
    pytest.param("edges", f"{LONG} b\nb {LONG}x\n", None, id="a label of a million characters"),
    pytest.param("simplices", " ".join(map(str, range(200_000))) + "\n", None, id="a line of 200k fields"),
    pytest.param("edges", "1 2\r\n2 3\r\n\r\n3 4\r\n", [(1, 2), (2, 3), (3, 4)], id="CRLF"),
    pytest.param("edges", "1 2\r2 3\r3 4", [(1, 2), (2, 3), (3, 4)], id="old Mac line ends, no last newline"),
    pytest.param("edges", "1 2\n2 3", [(1, 2), (2, 3)], id="no newline at the end"),
    pytest.param("edges", f"{2**64} 7\n7 0{2**64}\n-{2**70} 007\n", [(2**64, 7), (7, 2**64), (-2**70, 7)],
                 id="integers beyond 64 bits"),
    pytest.param("simplices", f"{2**64} 0{2**64} 5\n+5 05 {2**64 + 1}\n", [(2**64, 2**64, 5), (5, 5, 2**64 + 1)],
                 id="integers beyond 64 bits, equal ints one vertex"),
    pytest.param("edges", f"{2**63 - 1} {-2**63}\n", [(2**63 - 1, -2**63)], id="the 64-bit extremes"),
    pytest.param("edges", "+0 -0\n0 00\n", [(0, 0), (0, 0)], id="signed zeros are one int"),
    pytest.param("weighted edges", f"a b {2**64}\nb c 1e400\nc d 1e-400\n",
                 [("a", "b", 2**64), ("b", "c", math.inf), ("c", "d", 0.0)], id="numbers only Python reads"),
    pytest.param("weighted edges", "a b 1\nb c 0.5\nc d -0.0\nd e 0\n",
                 [("a", "b", 1), ("b", "c", 0.5), ("c", "d", -0.0), ("d", "e", 0)], id="ints and floats"),
    pytest.param("edges", '"1" 2\n', [(1, 2)], id="a quoted integer is an integer label"),
    pytest.param("edges", "\ufeffa b\n", [("a", "b")], id="byte-order mark"),
    pytest.param("edges", "a\u00a0b\u2028 7\u3000x\n", [("a", "b")], id="Unicode whitespace separates"),
    # str.isspace()'s characters on every interpreter (PyPy's str.split() keeps U+001C..U+001F and
    # cuts at U+180E).
    pytest.param("simplices", "a\x1cb\x1dc\x1e d\x1f\n\x1fe\u180ef\x1c\n", [("a", "b", "c", "d"), ("e\u180ef",)],
                 id="information separators separate, the Mongolian vowel separator does not"),
    pytest.param("edges", "a\x1c,\u180eb\n", [("a", "\u180eb")], id="information separators around a comma"),
    pytest.param("edges", "", [], id="empty file"),
]


@pytest.mark.parametrize("kind, text, rows", EDGE_CASES)
def test_edge_cases_of_the_engine_reader(kind, text, rows):
    data = text.encode("utf-8")
    check_file(kind, data, None)
    if rows is not None:
        reference_rows = KINDS[kind][1]("<input>", data, None)
        assert [tuple(row) for row in reference_rows] == rows or kind == "weighted edges" and \
            [(u, v, repr(w)) for u, v, w in reference_rows] == [(u, v, repr(w)) for u, v, w in rows]


def test_labels_alike_in_every_byte_but_one():
    # Long shared prefixes, one length: what a weak hash or a careless comparison would merge.
    labels = [f"{'label' * 40}{i:06d}" for i in range(20_000)]
    text = "".join(f"{labels[i]} {labels[(i * 7919) % len(labels)]}\n" for i in range(len(labels)))
    data = text.encode()
    check_file("edges", data, None)
    read = file_arrays.read_edge_arrays(io.BytesIO(data))
    assert read.vertices == len(labels) and read.arrays.labels.take(np.arange(3)) == labels[:3]


READ_IN_A_CHILD = """if True:
    import sys
    from facetry_analysis.cli import main
    sys.exit(main(["graph", sys.argv[1], "--json"]))
"""


@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's")
def test_ids_are_the_same_in_every_process(tmp_path):
    # The text labels' hash is keyed per process; the ids, and so every output, follow the labels' order.
    words = [f"w{i * 37 % 101}" for i in range(101)]
    (tmp_path / "input.txt").write_text("".join(f"{words[i]} {words[(i * 3 + 1) % 101]}\n" for i in range(101)))
    outputs = {subprocess.run([sys.executable, "-c", READ_IN_A_CHILD, str(tmp_path / "input.txt")], check=True,
                              capture_output=True, text=True, env={**os.environ, "PYTHONHASHSEED": str(seed)}).stdout
               for seed in (0, 1, 2)}
    assert len(outputs) == 1


def test_the_engine_reader_refuses_a_bad_kind_or_separator():
    with pytest.raises(ValueError, match="kind must be"):
        _engine.read_rows(b"", "graph", None)
    with pytest.raises(ValueError, match="separator must be"):
        _engine.read_rows(b"", "edges", "ab")
    with pytest.raises(TypeError):
        _engine.read_rows("1 2\n", "edges", None)  # text: not bytes-like


def eccentric_lines_by_the_tuples(result, top):
    """The summary's eccentric simplices as the whole `eccentricities` list gives them."""
    eccentricities = result.eccentricities
    eccentric = sorted((i for i, e in enumerate(eccentricities) if e.bottom_q >= 0),
                       key=lambda i: -eccentricities[i].value)[:top]
    lines = [f"  simplex {result.names[i]} (top q {eccentricities[i].top_q}, bottom q {eccentricities[i].bottom_q}): "
             f"{eccentricities[i].value:.3g}; vertices {cli._labels(result.simplices[i])}" for i in eccentric]
    isolated = sum(1 for e in eccentricities if e.top_q >= 0 and e.bottom_q < 0)
    return lines, isolated


@given(st.lists(st.lists(st.integers(0, 8), max_size=5), max_size=12), st.integers(0, 4))
def test_the_summary_reads_the_eccentricities_from_the_arrays(simplices, top):
    result = fa.simplex_components(simplices)
    lines = cli._summary_simplices(file_arrays.FileData(None, len(simplices), 0), result, top)
    want, isolated = eccentric_lines_by_the_tuples(result, top)
    got = [line for line in lines if line.startswith("  simplex ")]
    assert got == want
    assert any(line.startswith(f"{isolated} simplices share") or line.startswith(f"{isolated} simplex share")
               for line in lines) == (isolated > 0)

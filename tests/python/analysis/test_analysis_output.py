"""The command's JSON and CSV writers: the bytes of json.dumps and the csv module on every input, and the
compact persistence document, whose merge forest gives back every life's vertex set."""

import csv
import io
import json
import math
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

fa = pytest.importorskip("facetry_analysis")
from facetry_analysis import _engine, progress, readers, writers  # noqa: E402
from facetry_analysis.cli import _weight_text, main  # noqa: E402

# Labels that JSON escapes or CSV quotes, non-ASCII ones, and ints beyond 64 bits (no NUL, which no file
# holds and which the csv module of Python 3.10 refuses to write).
TEXT = st.text(alphabet=st.sampled_from('ab ,"\\\n\r\té\u2028\x01\U0001f600'), min_size=1, max_size=3)
LABEL_KINDS = {"small ints": st.integers(0, 12), "big ints": st.integers(-(2**70), 2**70).filter(lambda x: x < 0 or x > 2**32),
               "texts": TEXT}


@st.composite
def labelled(draw, items):
    kind = draw(st.sampled_from(sorted(LABEL_KINDS)))
    pool = draw(st.lists(LABEL_KINDS[kind], min_size=1, max_size=10, unique=True))
    return draw(items(st.sampled_from(pool)))


simplex_lists = labelled(lambda label: st.lists(st.lists(label, max_size=5), max_size=8))
edge_lists = labelled(lambda label: st.lists(st.tuples(label, label), max_size=14))
WEIGHT = st.one_of(st.integers(-3, 5), st.integers(2**60, 2**60 + 3),
                   st.sampled_from([0.5, -1.25, 1e300, math.nan, math.inf, 3.0]))


def weighted(edges, weights):
    return [(u, v, w) for (u, v), w in zip(edges, weights)]


weighted_lists = st.builds(weighted, edge_lists, st.lists(WEIGHT, min_size=14, max_size=14))


def csv_text(rows):
    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(rows)
    return out.getvalue()


def joined(chunks):
    return b"".join(chunks).decode()


@settings(max_examples=150, deadline=None)
@given(simplex_lists)
def test_simplices_as_json_dumps_and_csv_write_them(simplices):
    result = fa.simplex_components(simplices)
    assert joined(writers.simplices_json(result)) == json.dumps(result.to_dict(), allow_nan=False)
    rows = [(q, n, m) for q, level in enumerate(result.levels) for n, c in enumerate(level) for m in c.members]
    assert joined(writers.components_csv(result)) == csv_text([("q", "component", "simplex")] + rows)


@settings(max_examples=150, deadline=None)
@given(edge_lists, st.sampled_from([None, 2]))
def test_graphs_as_json_dumps_and_csv_write_them(edges, max_q):
    result = fa.graph_components(edges, max_q)
    assert joined(writers.graph_json(result)) == json.dumps(result.to_dict(), allow_nan=False)
    rows = [(q, n, v) for q, level in enumerate(result.levels) for n, c in enumerate(level) for v in c]
    assert joined(writers.components_csv(result)) == csv_text([("q", "component", "vertex")] + rows)


def named_simplices():
    return {("x", 1): [1, 2, 3], "y,\"": [2, 3], 7: [3, 4]}


@pytest.mark.parametrize("singletons", ["keep", "drop", "all"])
def test_named_simplices_and_every_singletons_choice(singletons):
    result = fa.simplex_components(named_simplices(), singletons=singletons)
    assert joined(writers.simplices_json(result)) == json.dumps(result.to_dict(), allow_nan=False)
    rows = [(q, n, m) for q, level in enumerate(result.levels) for n, c in enumerate(level) for m in c.members]
    assert joined(writers.components_csv(result)) == csv_text([("q", "component", "simplex")] + rows)


# The reader of docs/cli.rst.
def life_vertices(document, i):
    """The vertex set of life i of a compact persistence document."""
    found, stack = set(), [i]
    while stack:
        life = stack.pop()
        found.update(document["gained"][life])
        stack.extend(document["children"][life])
    return found


def compact_rows(text):
    """The compact CSV read back as a document of the JSON's lists (weights as text)."""
    rows = list(csv.reader(io.StringIO(text)))
    assert rows[0] == writers.COMPACT_CSV_HEADER.split(",")
    rows = rows[1:]
    assert [int(r[0]) for r in rows] == list(range(len(rows)))
    return {"q": [int(r[1]) for r in rows], "birth": [r[2] for r in rows], "death": [r[3] for r in rows],
            "size": [int(r[4]) for r in rows], "survives": [r[5] == "true" for r in rows],
            "children": [[int(c) for c in r[6].split()] for r in rows], "gained": [r[7].split(" ") if r[7] else [] for r in rows]}


@settings(max_examples=150, deadline=None)
@given(weighted_lists, st.sampled_from([None, 2]), st.booleans(), st.booleans())
def test_persistence_full_and_compact(edges, max_q, infinite_survivors, descending):
    result = fa.persistence(edges, max_q, infinite_survivors=infinite_survivors, descending=descending)
    assert joined(writers.persistence_full_json(result)) == json.dumps(result.to_dict(), allow_nan=False)
    text = lambda value: _weight_text(value, None)  # noqa: E731
    records = result.records
    full = [(r.q, text(r.birth), text(r.death), len(r.vertices), " ".join(map(str, r.vertices))) for r in records]
    assert joined(writers.persistence_full_csv(result, text)) == csv_text([writers.FULL_CSV_HEADER.split(",")] + full)

    document = json.loads(joined(writers.persistence_json(result)))
    assert document["format"] == writers.PERSISTENCE_FORMAT and document["lives"] == len(records)
    assert {k: document[k] for k in ("max_q", "infinite_survivors", "descending")} == \
        {k: v for k, v in result.to_dict().items() if k in ("max_q", "infinite_survivors", "descending")}
    expected = [(r["q"], set(r["vertices"]), r["birth"], r["death"], len(r["vertices"])) for r in result.to_dict()["records"]]
    got = [(document["q"][i], life_vertices(document, i), document["birth"][i], document["death"][i], document["size"][i])
           for i in range(len(records))]
    assert got == expected
    children = [c for absorbed in document["children"] for c in absorbed]
    assert len(children) == len(set(children))  # a forest: each life absorbed once at most
    if infinite_survivors:  # else a survivor dies at the last weight, as a life may
        assert document["survives"] == [math.isinf(r.death) for r in records]

    # Labels the CSV splits back: no space, no carriage return, which csv leaves unquoted on some
    # versions and then cannot read.
    if all(isinstance(u, str) and not set(u) & set(" \r") for e in edges for u in e[:2]):
        table = compact_rows(joined(writers.persistence_csv(result, text)))
        got = [(table["q"][i], life_vertices(table, i), table["birth"][i], table["death"][i]) for i in range(len(records))]
        assert got == [(r.q, set(map(str, r.vertices)), text(r.birth), text(r.death)) for r in records]


def test_compact_size_follows_the_lives_and_gained_vertices():
    # A path grown one edge at a time: its level-0 component's lives hold 2, 3, ..., n vertices (a sum
    # quadratic in n), but each gains one vertex over the life it absorbs.
    n = 300
    result = fa.persistence([(i, i + 1, i) for i in range(n)], None)
    compact, full = joined(writers.persistence_json(result)), joined(writers.persistence_full_json(result))
    assert len(compact) < 40 * len(result) < len(full) / 5


# --- the command -------------------------------------------------------------------------------------

DATA = pathlib.Path(__file__).resolve().parents[3] / "examples" / "data"
KARATE = DATA / "karate.edges"
child_process = pytest.mark.skipif(
    os.environ.get("FACETRY_EMULATED") == "1" or not hasattr(os, "openpty"),
    reason="needs a child interpreter of this platform and a pseudo-terminal")


@pytest.mark.parametrize("argv", [["graph", str(KARATE), "--max-q", "4"], ["simplices", str(DATA / "sgb-lesmis.simplices"), "--timed"],
                                  ["persistence", str(KARATE), "--vertices"]])
def test_command_json_is_the_bytes_of_json_dumps(capsys, argv):
    assert main(argv + ["--json"]) == 0
    out = capsys.readouterr().out
    data = readers.read_simplices(argv[1], timed=True) if argv[0] == "simplices" else \
        readers.read_edges(argv[1], weighted=argv[0] == "persistence")
    result = fa.simplex_components(data) if argv[0] == "simplices" else fa.graph_components(data, 4) \
        if argv[0] == "graph" else fa.persistence(data, None)
    assert out == json.dumps(result.to_dict(), allow_nan=False) + "\n"


def test_full_records_only_on_request_after_their_size(capsys):
    assert main(["persistence", str(KARATE), "--json"]) == 0
    captured = capsys.readouterr()
    assert "records" not in json.loads(captured.out) and captured.err == ""
    assert main(["persistence", str(KARATE), "--csv", "--vertices"]) == 0
    captured = capsys.readouterr()
    entries = sum(int(row.split(",")[3]) for row in captured.out.splitlines()[1:])
    assert captured.err.startswith(f"facetry: the full records hold {entries:,} vertex entries in ")
    assert main(["persistence", str(KARATE), "--csv", "--vertices", "--quiet"]) == 0
    assert capsys.readouterr().err == ""
    with pytest.raises(SystemExit) as usage:
        main(["persistence", str(KARATE), "--vertices"])
    assert usage.value.code == 2 and "--vertices: only with --json or --csv" in capsys.readouterr().err


# The command in a child whose analysis lasts half a second, with progress drawn from the start.
SLOW_COMMAND = """
import sys, time
from facetry_analysis import cli, progress
progress.DELAY, progress.INTERVAL = 0, 0.02
analyse = cli._analyse
cli._analyse = lambda *given: (time.sleep(0.5), analyse(*given))[1]
sys.exit(cli.main(sys.argv[1:]))
"""


def standard_error_of(argv, terminal):
    """What the slow command writes to standard error: a pseudo-terminal, or a pipe."""
    command = [sys.executable, "-c", SLOW_COMMAND, "graph", str(KARATE), "--json"] + argv
    if not terminal:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        assert done.returncode == 0
        return done.stderr.decode()
    master, slave = os.openpty()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 1 << 16)
        except OSError:  # the child has gone and the terminal closed
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    assert child.wait() == 0
    return seen.decode()


@child_process
@pytest.mark.parametrize("argv, terminal, shown", [([], True, True), (["--quiet"], True, False), ([], False, False)],
                         ids=["terminal", "quiet", "pipe"])
def test_progress_on_a_terminal_only(argv, terminal, shown):
    err = standard_error_of(argv, terminal)
    if shown:
        assert "\rfacetry: analysing 78 edges (0 s)\x1b[K" in err
        assert err.endswith("\r\x1b[K")  # the line erased at the end
    else:
        assert err == ""


class Counted(progress.Silent):
    def __init__(self):
        self.total, self.done = None, 0

    def expect(self, total, unit=""):
        self.total = total

    def advance(self, done):
        self.done += done


@pytest.mark.parametrize("write", [
    lambda r, p: writers.persistence_json(r, p), lambda r, p: writers.persistence_full_json(r, p),
    lambda r, p: writers.persistence_csv(r, str, p), lambda r, p: writers.persistence_full_csv(r, str, p)])
def test_writers_report_a_fraction_that_reaches_the_whole(write, monkeypatch):
    monkeypatch.setattr(writers, "_CHUNK_ROWS", 7)  # many chunks
    result = fa.persistence(readers.read_edges(str(KARATE), weighted=True), None)
    counted = Counted()
    b"".join(write(result, counted))
    assert counted.total == counted.done > 0


def ints(*values):
    return np.array(values, dtype=np.int64)


TABLE = (ints(0, 1, 3), b"ab,", np.array([0, 1], dtype=np.uint8))


@pytest.mark.parametrize("parts, columns, order, error", [
    ([b"", b""], [(None, ints(2), TABLE, b"", False)], None, IndexError),
    ([b"", b""], [(None, ints(-1), TABLE, b"", False)], None, IndexError),
    ([b"", b""], [(ints(0, 2, 1), ints(0, 1), None, b"", False)], None, ValueError),
    ([b"", b""], [(ints(0, 3), ints(0, 1), None, b"", False)], None, ValueError),
    ([b"", b""], [(None, ints(0), (ints(0, 5), b"ab", None), b"", False)], None, IndexError),
    ([b""], [(None, ints(0), None, b"", False)], None, ValueError),
    ([b"", b"", b""], [(None, ints(0), None, b"", False), (None, ints(0, 1), None, b"", False)], None, ValueError),
    ([b"", b""], [(None, ints(0), None, b"", False)], ints(1), IndexError),
], ids=["beyond the table", "negative", "falling offsets", "offsets past the values", "token offsets past the text",
        "parts", "row counts", "order"])
def test_write_rows_refuses_malformed_columns(parts, columns, order, error):
    with pytest.raises(error):
        _engine.write_rows(parts, columns, order, b"\n")


def test_write_rows_quotes_csv_fields_and_writes_decimals():
    columns = [(None, ints(-5, 2**62), None, b"", False), (ints(0, 2, 3), ints(0, 1, 0), TABLE, b" ", True)]
    assert _engine.write_rows([b"<", b"|", b">"], columns, ints(1, 0), b"\n") == b'<4611686018427387904|a>\n<-5|"a b,">'


@child_process
@pytest.mark.parametrize("argv", [["persistence", str(KARATE), "--json"], ["persistence", str(KARATE), "--csv"],
                                  ["persistence", str(KARATE), "--json", "--vertices", "--quiet"],
                                  ["graph", str(KARATE), "--csv"]])
def test_the_same_bytes_in_every_process(argv):
    outputs = {subprocess.run([sys.executable, "-m", "facetry_analysis"] + argv, capture_output=True, check=True,
                              env=dict(os.environ, PYTHONHASHSEED=seed)).stdout for seed in ("1", "2", "3")}
    assert len(outputs) == 1

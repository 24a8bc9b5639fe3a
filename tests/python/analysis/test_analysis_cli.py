"""The facetry command: file formats, the bundled data sets end to end, plots and the error path."""

import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
from collections import Counter

import pytest
from hypothesis import given, strategies as st

import facetry

fa = pytest.importorskip("facetry_analysis")
from facetry_analysis.cli import main  # noqa: E402

DATA = pathlib.Path(__file__).resolve().parents[3] / "examples" / "data"
LESMIS = DATA / "sgb-lesmis.simplices"
KARATE = DATA / "karate.edges"

child_process = pytest.mark.skipif(
    os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's, not the emulated one"
)


def command():
    """The installed console script, or the module when the package is only on the path."""
    script = shutil.which("facetry", path=os.path.dirname(sys.executable))
    return [script] if script else [sys.executable, "-m", "facetry_analysis"]


def run_json(capsys, argv):
    assert main(argv + ["--json"]) == 0
    return json.loads(capsys.readouterr().out)


# (subcommand and options, file text, the data the file must read as, the analysis to run on it)
FORMATS = [
    pytest.param(["graph"], "1 2\n2 3\n1 3\n3 4\n", [(1, 2), (2, 3), (1, 3), (3, 4)], id="whitespace ints"),
    pytest.param(["graph"], "1,2\n2, 3\n 1 ,3\n4 , 5 # a comma between spaces\n", [(1, 2), (2, 3), (1, 3), (4, 5)],
                 id="comma separated"),
    pytest.param(["graph", "--max-q", "2"], "# a graph\n\n1\t2  # first edge\n2\t3 7.5 x\n", [(1, 2), (2, 3)],
                 id="tabs, comments, extra fields"),
    pytest.param(["graph"], "Valjean Javert\nJavert 12\n", [("Valjean", "Javert"), ("Javert", "12")],
                 id="string labels"),
    pytest.param(["persistence"], "a b 0.5\nb c 1\na c 2e0\nc d nan\n",
                 [("a", "b", 0.5), ("b", "c", 1.0), ("a", "c", 2.0), ("c", "d", float("nan"))], id="weights"),
    pytest.param(["persistence", "--max-q", "3"], "7 8 1700000000 call\n8 9 1600000000 sms\n",
                 [(7, 8, 1.7e9), (8, 9, 1.6e9)], id="timestamps"),
    pytest.param(["persistence", "--descending", "--infinite-survivors"], "a b 3\nb c 1\na c 2\n",
                 [("a", "b", 3), ("b", "c", 1), ("a", "c", 2)], id="strongest first"),
    pytest.param(["simplices"], "a b c\nb c d\n# none\nd\n", [("a", "b", "c"), ("b", "c", "d"), ("d",)],
                 id="simplices"),
    pytest.param(["simplices", "--timed"], "1 10 11\n1 11 12 13\n2 10\n", [(10, 11), (11, 12, 13), (10,)],
                 id="timed simplices"),
    pytest.param(["simplices"], "1,2,3\n3,4\n", [(1, 2, 3), (3, 4)], id="comma separated simplices"),
    # A file with a comma is comma-separated: spaces stay inside labels, and around a comma they go.
    pytest.param(["graph"], "# Les Miserables\nJean Valjean, Javert\n Fantine ,Jean Valjean 2\tx\n",
                 [("Jean Valjean", "Javert"), ("Fantine", "Jean Valjean 2\tx")], id="labels with spaces"),
    pytest.param(["simplices"], "Evelyn Jefferson,Laura Mandeville\nTheresa Anderson\n",
                 [("Evelyn Jefferson", "Laura Mandeville"), ("Theresa Anderson",)], id="simplices with spaces"),
    pytest.param(["graph"], '"Jean Valjean",Javert\n"Valjean, Jean" , "say ""hi"" #1", 3\n',
                 [("Jean Valjean", "Javert"), ("Valjean, Jean", 'say "hi" #1')], id="quoted fields"),
    pytest.param(["persistence"], '"Jean Valjean" Javert 2 # quotes in a whitespace file\n"a, b" c 1\n',
                 [("Jean Valjean", "Javert", 2), ("a, b", "c", 1)], id="quoted fields, whitespace"),
    # Commas only in comments or quoted fields leave the file whitespace-separated.
    pytest.param(["graph"], "# u, v\n1 2 # first, then\n2 3\n", [(1, 2), (2, 3)], id="commas in comments"),
    pytest.param(["graph", "--sep", ";"], "a b;c d;1.5\na b;e\n", [("a b", "c d"), ("a b", "e")], id="--sep ;"),
    pytest.param(["graph", "--sep", "tab"], "a b\tc, d\n", [("a b", "c, d")], id="--sep tab"),
    pytest.param(["graph", "--sep", "space"], "a,b c\n", [("a,b", "c")], id="--sep space"),
    # Only a newline ends a line; a form feed or \u2028 inside one is whitespace between fields.
    pytest.param(["graph"], "a b\x0c3\nb c \u2028 7\n", [("a", "b"), ("b", "c")], id="other line breaks"),
    # int("\u0663") is 3: read as an int it would merge two distinct labels into a self-loop.
    pytest.param(["graph"], "3 \u0663\n", [("3", "\u0663")], id="non-ASCII digits are text"),
    # More digits than int() converts on interpreters with a limit: text then, not a traceback.
    pytest.param(["graph"], "9" * 5000 + " 2\n", None, id="5000-digit label"),
]


def long_label_data():
    try:
        return [(int("9" * 5000), 2)]
    except ValueError:
        return [("9" * 5000, "2")]


def analyse(argv, data):
    options = {"max_q": int(argv[argv.index("--max-q") + 1]) if "--max-q" in argv else None}
    if argv[0] == "simplices":
        return fa.simplex_components(data)
    if argv[0] == "graph":
        return fa.graph_components(data, **options)
    return fa.persistence(data, **options, descending="--descending" in argv,
                          infinite_survivors="--infinite-survivors" in argv)


@pytest.mark.parametrize("argv, text, data, ", FORMATS)
def test_file_formats(tmp_path, capsys, argv, text, data):
    path = tmp_path / "input.txt"  # the suffix says nothing: the subcommand chooses the kind
    path.write_text(text, encoding="utf-8")
    if data is None:
        data = long_label_data()
    full = ["--vertices"] if argv[0] == "persistence" else []
    assert run_json(capsys, [argv[0], str(path)] + argv[1:] + full) == analyse(argv, data).to_dict()


# (subcommand, file content, the one line printed)
MALFORMED = [
    pytest.param("graph", "1 2\n3\n", "input.txt:2: expected 'u v' or 'u v weight', got 1 field", id="short edge"),
    pytest.param("persistence", "a b\n", "input.txt:1: expected 'u v weight', got 2 fields", id="no weight"),
    pytest.param("persistence", "a b 1\na c soon\n", "input.txt:2: the weight 'soon' is not a number", id="bad weight"),
    pytest.param("simplices --timed", "5\n", "input.txt:1: expected 'time v1 v2 ...', got only '5'", id="time alone"),
    pytest.param("graph", b"1 2\n\xff\xfe 3\n", "input.txt: not UTF-8 text (byte 4 cannot be decoded)", id="binary"),
    pytest.param("graph", None, "input.txt: No such file or directory", id="missing file"),
    pytest.param("graph", "1 2\x1c3 4\n5\n", "input.txt:2: expected 'u v' or 'u v weight', got 1 field",
                 id="line numbers count newlines only"),
    # An empty field would be a vertex labelled "" (and would turn every label of the file into text).
    pytest.param("graph", "1,2,\n3,4,\n", "input.txt:1: field 3 is empty: the line ends with a comma "
                 "(remove it; no field may be empty)", id="trailing comma"),
    pytest.param("simplices", "1 2\n,3,4\n", "input.txt:2: field 1 is empty: the line starts with a comma "
                 "(remove it; no field may be empty)", id="leading comma"),
    pytest.param("persistence", "a,b,1\na,,2\n", "input.txt:2: field 2 is empty: two commas with nothing between "
                 "(write the missing value or drop a comma)", id="two commas"),
    pytest.param("graph", "1 , , 2 # a note\n", "input.txt:1: field 2 is empty: two commas with nothing between "
                 "(write the missing value or drop a comma)", id="two commas apart"),
    pytest.param("graph --sep ;", "a;b\nc;;d\n", "input.txt:2: field 2 is empty: two semicolons with nothing between "
                 "(write the missing value or drop a semicolon)", id="two semicolons"),
    pytest.param("simplices", 'a,"",b\n', 'input.txt:1: field 2 is "": no field may be empty', id="empty quotes"),
    pytest.param("graph", '"Jean Valjean,Javert\n', "input.txt:1: field 1 opens a quote that is not closed on its line",
                 id="unclosed quote"),
    pytest.param("graph", '"Jean" Valjean,Javert\n', "input.txt:1: field 1 has text after its closing quote "
                 "(quote the whole field, or separate the text)", id="text after a quote"),
    # A label split at a space makes a third field, which is no number.
    pytest.param("graph", "Jean Valjean Javert\n", "input.txt:1: the third field 'Javert' is not a number; is a label "
                 'with a space split in two? Quote it ("Jean Valjean") or separate the fields with commas, which keep '
                 "the spaces inside labels", id="label split at a space"),
    pytest.param("persistence", "Jean Valjean Javert 2\n", "input.txt:1: the weight 'Javert' is not a number; is a "
                 'label with a space split in two? Quote it ("Jean Valjean") or separate the fields with commas, which '
                 "keep the spaces inside labels", id="label split at a space, weighted"),
    pytest.param("graph", "a,b,c\n", "input.txt:1: the third field 'c' is not a number; an edge line is 'u v' or "
                 "'u v weight' (a line listing a simplex's vertices is read as simplices)", id="a simplex as an edge"),
    pytest.param("graph", "a b\nb,c\n", "input.txt:1: expected 'u v' or 'u v weight', got 1 field; the file is "
                 "comma-separated (line 2 holds a comma), so spaces do not separate fields: separate them with commas, "
                 "or choose the separator", id="spaces in a comma-separated file"),
    # NUL bytes are no text: a UTF-16 file read as UTF-8 would give labels of "1\x00".
    pytest.param("simplices", "1 2\n2 3\n3 1\n".encode("utf-16-le"),
                 "input.txt: not text (byte 1 is a NUL byte); it looks like UTF-16: save it as UTF-8", id="UTF-16"),
    pytest.param("graph", "1 2\n".encode("utf-16-be"),
                 "input.txt: not text (byte 0 is a NUL byte); it looks like UTF-16: save it as UTF-8", id="UTF-16BE"),
    pytest.param("graph", "1 2\n".encode("utf-16"),
                 "input.txt: not text (byte 3 is a NUL byte); it looks like UTF-16: save it as UTF-8",
                 id="UTF-16 with its mark"),
    pytest.param("graph", b"\xff\xfe" + "\u4e2d\u6587".encode("utf-16-le"),
                 "input.txt: not UTF-8 text (byte 0 cannot be decoded); it looks like UTF-16: save it as UTF-8",
                 id="UTF-16 without NUL bytes"),
    pytest.param("graph", b"1 2\n3\x004\n", "input.txt: not text (byte 5 is a NUL byte)", id="NUL byte"),
    # The offset counts from the start of the file, byte-order mark included.
    pytest.param("graph", b"\xef\xbb\xbf1 2\n\xff 3\n", "input.txt: not UTF-8 text (byte 7 cannot be decoded)",
                 id="bad byte after a byte-order mark"),
]


@pytest.mark.parametrize("subcommand, content, message", MALFORMED)
def test_malformed_files(tmp_path, capsys, subcommand, content, message):
    path = tmp_path / "input.txt"
    if isinstance(content, bytes):
        path.write_bytes(content)
    elif content is not None:
        path.write_text(content)
    words = subcommand.split()
    assert main([words[0], str(path)] + words[1:]) == 1
    captured = capsys.readouterr()
    assert captured.out == ""
    assert captured.err == f"facetry: error: {tmp_path / message}\n"


@pytest.mark.parametrize("argv, message", [
    (["graph", "x", "--max-q", "-1"], "argument --max-q: expected a number from 0 to 4294967295, got -1"),
    (["graph", "x", "--max-q", str(2**32)], "argument --max-q: expected a number from 0 to 4294967295"),
    (["graph", "x", "--plot", "out.gif"], "argument --plot: expected a file name ending in .png, .svg, .pdf"),
    (["graph", "x", "--json", "--csv"], "argument --csv: not allowed with argument --json"),
    # "²".isdigit() holds, and int() refuses it.
    (["graph", "x", "--top", "\u00b2"], "argument --top: expected a whole number of 0 or more, got '\u00b2'"),
    (["persistence", "x", "--dates", "days"], "argument --dates: invalid choice: 'days'"),
    (["communities", "x", "--k", "1"], "argument --k: expected a clique size of 2 or more, got 1"),
    (["communities", "x", "--plot", "out.png"], "unrecognized arguments: --plot out.png"),
    (["graph", "x", "--sep", "ab"], "argument --sep: expected one character other than '#' and '\"', 'tab' or "
                                    "'space', got 'ab'"),
    (["simplices", "x", "--sep", "#"], "argument --sep: expected one character"),
])
def test_bad_options_are_usage_errors(capsys, argv, message):
    with pytest.raises(SystemExit) as raised:
        main(argv)
    assert raised.value.code == 2
    err = capsys.readouterr().err
    assert message in err and "Traceback" not in err


@pytest.mark.slow
@child_process
def test_summary_of_the_bundled_data_sets():
    lesmis = subprocess.run(command() + ["simplices", str(LESMIS), "--timed"], capture_output=True, text=True)
    assert lesmis.returncode == 0, lesmis.stderr
    assert "402 simplices on 80 vertices" in lesmis.stdout
    assert "  Q  4 57 22  9  9  7  5  4  2" in lesmis.stdout
    assert "  q = 8: 2 components" in lesmis.stdout
    karate = subprocess.run(command() + ["persistence", str(KARATE), "--max-q", "4"], capture_output=True, text=True)
    assert karate.returncode == 0, karate.stderr
    assert "Longest lives:" in karate.stdout


@pytest.mark.parametrize("argv, text, headline", [
    (["simplices"], "1 2 3\n", "1 simplex on 3 vertices"),
    (["graph"], "1 2\n", "1 edge on 2 vertices; cliques of the graph, no bound"),
    (["persistence"], "7 7 0.5\n", "1 weighted edge (1 with a finite weight); no bound\n1 component life\n"),
    (["communities"], "1 2\n", "1 edge on 2 vertices\n"),
])
def test_summary_counts_one_thing_in_the_singular(capsys, tmp_path, argv, text, headline):
    path = tmp_path / "input.txt"
    path.write_text(text)
    assert main(argv + [str(path)]) == 0
    assert headline in capsys.readouterr().out


def karate_edges():
    rows = [line.split() for line in KARATE.read_text().splitlines() if line.strip() and not line.startswith("#")]
    return [(int(u), int(v), float(w)) for u, v, w in rows]


def lesmis_simplices():
    rows = [line.split() for line in LESMIS.read_text().splitlines() if line.strip() and not line.startswith("#")]
    return [[int(v) for v in row[1:]] for row in rows]


@pytest.mark.slow
@child_process
@pytest.mark.parametrize("subcommand", ["simplices", "graph", "persistence"])
def test_json_parses_back_to_the_native_result(subcommand):
    if subcommand == "simplices":
        argv, native = [str(LESMIS), "--timed"], facetry.py_find_hierarchical_q_components(lesmis_simplices())
    elif subcommand == "graph":
        edges = [(u, v) for u, v, _ in karate_edges()]
        argv, native = [str(KARATE), "--max-q", "4"], facetry.py_find_hierarchical_q_components_within_graph(edges, 4)
    else:
        argv, native = [str(KARATE), "--vertices"], facetry.py_calculate_persistent_q_components(karate_edges(), None)
    done = subprocess.run(command() + [subcommand] + argv + ["--json"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout)
    assert result["kind"] == subcommand
    if subcommand == "persistence":
        got = Counter((r["q"], tuple(r["vertices"]), r["birth"], r["death"]) for r in result["records"])
        assert got == Counter((q, tuple(vs), b, d) for (q, vs), b, d in native)
        return
    members = "members" if subcommand == "simplices" else None
    got = [Counter(frozenset(c[members] if members else c) for c in level) for level in result["levels"]]
    assert got == [Counter(frozenset(c) for c in level) for level in native]
    assert result["q_vector"] == [len(level) for level in native]


TRIANGLES = "1 2\n1 3\n2 3\n2 4\n3 4\n4 5\n6 7\n"


@pytest.mark.parametrize("options, summary", [
    ([], "7 edges on 7 vertices\n"
         "k-clique communities (unions of k-cliques joined through shared (k - 1)-cliques):\n"
         "  k 2 3\n  n 2 1\n"
         "Largest communities at the largest k:\n"
         "  k = 3: 1 community\n    4 vertices: 1 2 3 4\n"
         "  k = 2: 2 communities\n    5 vertices: 1 2 3 4 5\n    2 vertices: 6 7\n"),
    (["--k", "3", "--top", "1"], "7 edges on 7 vertices\n"
         "k-clique communities (unions of k-cliques joined through shared (k - 1)-cliques):\n"
         "  k 3\n  n 1\n"
         "Largest communities at the largest k:\n"
         "  k = 3: 1 community\n    4 vertices: 1 2 3 4\n"),
    (["--k", "4"], "7 edges on 7 vertices\nno k-clique community: the graph has no clique of 4 vertices\n"),
])
def test_communities_summary(tmp_path, capsys, options, summary):
    path = tmp_path / "input.txt"
    path.write_text(TRIANGLES)
    assert main(["communities", str(path)] + options) == 0
    assert capsys.readouterr().out == summary


@pytest.mark.parametrize("options", [[], ["--k", "4"], ["--k", "9"]])
def test_communities_json_and_csv(capsys, options):
    expected = fa.clique_percolation(karate_graph()) if not options else {
        int(options[1]): list(fa.k_clique_communities(karate_graph(), int(options[1])))}
    result = run_json(capsys, ["communities", str(KARATE)] + options)
    assert result["kind"] == "communities"
    assert {entry["k"]: [frozenset(c) for c in entry["communities"]] for entry in result["communities"]} == expected
    assert main(["communities", str(KARATE), "--csv"] + options) == 0
    rows = [line.split(",") for line in capsys.readouterr().out.splitlines()]
    assert rows[0] == ["k", "community", "vertex"]
    found: dict = {}
    for k, number, vertex in rows[1:]:
        found.setdefault(int(k), {}).setdefault(int(number), set()).add(int(vertex))
    assert {k: [frozenset(c) for _, c in sorted(cs.items())] for k, cs in found.items()} == {
        k: cs for k, cs in expected.items() if cs}


def karate_graph():
    return [(u, v) for u, v, _ in karate_edges()]


IMAGE_MAGIC = {".png": b"\x89PNG\r\n\x1a\n", ".pdf": b"%PDF-", ".svg": b"<?xml"}


@pytest.mark.slow
@child_process
@pytest.mark.parametrize("subcommand, argv, suffix", [
    ("simplices", [str(LESMIS), "--timed"], ".png"),
    ("graph", [str(KARATE), "--max-q", "4"], ".svg"),
    ("persistence", [str(KARATE), "--max-q", "3", "--infinite-survivors"], ".pdf"),
    ("persistence", [str(KARATE), "--max-q", "3", "--descending", "--infinite-survivors"], ".png"),
])
def test_plot_files_are_images(tmp_path, subcommand, argv, suffix):
    pytest.importorskip("matplotlib")
    out = tmp_path / f"figure{suffix}"
    done = subprocess.run(command() + [subcommand] + argv + ["--plot", str(out)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    content = out.read_bytes()
    assert content.startswith(IMAGE_MAGIC[suffix])
    if suffix == ".png":  # the IHDR chunk: a real picture, wider than tall
        width, height = int.from_bytes(content[16:20], "big"), int.from_bytes(content[20:24], "big")
        assert width > height > 100
    if suffix == ".svg":
        assert b"<svg" in content and content.rstrip().endswith(b"</svg>")


@pytest.mark.slow
@child_process
def test_unreadable_input_is_one_line_without_traceback(tmp_path):
    path = tmp_path / "broken.edges"
    path.write_text("1 2 0.5\n2 3\n")
    done = subprocess.run(command() + ["persistence", str(path)], capture_output=True, text=True)
    assert done.returncode == 1
    assert done.stdout == ""
    assert done.stderr == f"facetry: error: {path}:2: expected 'u v weight', got 2 fields\n"


def test_csv_tables(tmp_path, capsys):
    path = tmp_path / "input.txt"
    path.write_text("a b 1\nb c 2\na c 3\n")
    assert main(["graph", str(path), "--csv"]) == 0
    rows = capsys.readouterr().out.splitlines()
    assert rows[0] == "q,component,vertex"
    assert sorted(rows[1:]) == sorted(f"{q},0,{v}" for q in range(3) for v in "abc")
    assert main(["persistence", str(path), "--csv", "--vertices", "--infinite-survivors"]) == 0
    rows = capsys.readouterr().out.splitlines()
    assert rows[0] == "q,birth,death,size,vertices"
    assert "2,3,inf,3,a b c" in rows  # the weights as the file writes them


@pytest.mark.parametrize("stdin, message", [
    # A locale that decodes with surrogateescape must not turn the bytes into labels.
    pytest.param(lambda: io.TextIOWrapper(io.BytesIO(b"1 2\n\xff 3\n"), errors="surrogateescape"),
                 "-: not UTF-8 text (byte 4 cannot be decoded)", id="not UTF-8"),
    pytest.param(lambda: None, "-: standard input is closed", id="closed"),
    pytest.param(lambda: io.TextIOWrapper(io.BytesIO("1 2\n".encode("utf-16-le"))),
                 "<stdin>: not text (byte 1 is a NUL byte); it looks like UTF-16: save it as UTF-8", id="UTF-16"),
    pytest.param(lambda: io.StringIO("1 2\n3\x004\n"), "<stdin>: not text (character 5 is a NUL character)",
                 id="a text stream with a NUL"),
])
def test_unreadable_standard_input(monkeypatch, capsys, stdin, message):
    monkeypatch.setattr(sys, "stdin", stdin())
    assert main(["graph", "-"]) == 1
    assert capsys.readouterr().err == f"facetry: error: {message}\n"


def test_standard_input_is_read_as_utf8(monkeypatch, capsys):
    monkeypatch.setattr(sys, "stdin", io.TextIOWrapper(io.BytesIO("\ufeffé ü\n".encode()), encoding="latin-1"))
    assert run_json(capsys, ["graph", "-"]) == fa.graph_components([("é", "ü")], None).to_dict()


def write_to_full_device():
    return {"stdout": open("/dev/full", "w")}  # every write fails with ENOSPC


def close_standard_output():
    return {"stdout": None, "preexec_fn": lambda: os.close(1)}


@pytest.mark.slow
@child_process
@pytest.mark.skipif(not os.path.exists("/dev/full"), reason="needs /dev/full")
@pytest.mark.parametrize("output", ["--json", "--csv", "--top=3"])
@pytest.mark.parametrize("redirect, reason", [(write_to_full_device, "No space left on device"),
                                              (close_standard_output, "standard output is closed")])
def test_output_that_cannot_be_written_is_one_line_and_status_1(output, redirect, reason):
    options = redirect()
    done = subprocess.run(command() + ["graph", str(KARATE), output], stderr=subprocess.PIPE, text=True, **options)
    if options["stdout"] is not None:
        options["stdout"].close()
    assert done.returncode == 1
    assert done.stderr == f"facetry: error: cannot write the output: {reason}\n"


class FullStream(io.StringIO):
    """A replacement standard output without a descriptor, whose writes fail."""

    def write(self, text):
        raise OSError(28, "No space left on device")


def test_output_error_on_a_stream_without_descriptor(monkeypatch, capsys):
    monkeypatch.setattr(sys, "stdout", FullStream())
    assert main(["graph", str(KARATE), "--json"]) == 1
    assert capsys.readouterr().err == "facetry: error: cannot write the output: No space left on device\n"


# Nanosecond timestamps one apart, which doubles cannot tell apart, in two line orders.
T = 1_700_000_000_000_000_000
TIMED_LINES = [f"a b {T + 2}\n", f"b c {T + 1}\n", f"a c {T + 3}\n"]


@pytest.mark.parametrize("lines", [TIMED_LINES, TIMED_LINES[::-1]], ids=["file order", "reversed"])
def test_timestamps_keep_their_order_and_their_digits(tmp_path, capsys, lines):
    path = tmp_path / "calls.edges"
    path.write_text("".join(lines))
    records = run_json(capsys, ["persistence", str(path), "--vertices"])["records"]
    got = Counter((r["q"], tuple(r["vertices"]), r["birth"], r["death"]) for r in records)
    # b-c comes first: it alone is a component of q = 0 before a-b joins it.
    assert got == Counter([(0, ("b", "c"), T + 1, T + 2), (0, ("a", "b", "c"), T + 2, T + 3),
                           (1, ("b", "c"), T + 1, T + 3), (1, ("a", "b"), T + 2, T + 3),
                           (1, ("a", "b", "c"), T + 3, T + 3), (2, ("a", "b", "c"), T + 3, T + 3)])
    assert main(["persistence", str(path), "--csv", "--vertices"]) == 0
    assert f"0,{T + 1},{T + 2},2,b c" in capsys.readouterr().out.splitlines()


# (options, the lines of the file, a line the summary or table must hold)
SUMMARY_WEIGHTS = [
    # An hour apart on Unix seconds: six significant digits printed both as 1.7e+09.
    pytest.param([], ["a b 1700000000\n", "b c 1700003600\n"],
                 "  q = 1, from 1700000000 to 1700003600, 2 vertices: a b",
                 id="seconds exactly"),
    pytest.param([], ["a b 0.123456789\n", "b c 1e22\n"], "  q = 1, from 0.123456789 to 1e+22, 2 vertices: a b",
                 id="floats by repr"),
    pytest.param([], TIMED_LINES, f"  q = 1, from {T + 1} to {T + 3}, 2 vertices: b c", id="nanoseconds exactly"),
    pytest.param(["--dates"], ["a b 1700000000\n", "b c 1700003600.25\n"],
                 "  q = 1, from 2023-11-14T22:13:20Z to 2023-11-14T23:13:20.25Z, 2 vertices: a b", id="dates"),
    pytest.param(["--dates", "ns"], TIMED_LINES,
                 "  q = 1, from 2023-11-14T22:13:20.000000001Z to 2023-11-14T22:13:20.000000003Z, 2 vertices: b c",
                 id="dates in nanoseconds"),
    pytest.param(["--dates", "ms", "--infinite-survivors"], ["a b -1500\n", "b c 0\n"],
                 "  q = 1, from 1969-12-31T23:59:58.5Z to inf, 2 vertices: a b", id="dates in milliseconds"),
    # A weight beyond the years 1 to 9999 stays a number.
    pytest.param(["--dates"], ["a b 1\n", f"b c {10**12}\n"],
                 f"  q = 1, from 1970-01-01T00:00:01Z to {10**12}, 2 vertices: a b",
                 id="no date beyond year 9999"),
    pytest.param(["--dates", "--csv", "--vertices"], ["a b 1700000000\n", "b c 1700003600\n"],
                 "1,2023-11-14T22:13:20Z,2023-11-14T23:13:20Z,2,a b", id="dates in the table"),
]


@pytest.mark.parametrize("options, lines, line", SUMMARY_WEIGHTS)
def test_births_and_deaths_are_printed_exactly_or_as_dates(tmp_path, capsys, options, lines, line):
    path = tmp_path / "calls.edges"
    path.write_text("".join(lines))
    assert main(["persistence", str(path)] + options) == 0
    assert line in capsys.readouterr().out.splitlines()


def close_the_pipe(stream):
    """Redirect `stream` of the child to a pipe whose reader has gone."""
    def redirect():
        read, write = os.pipe()
        os.close(read)
        return {stream: write}, write
    return redirect


def close_the_descriptor(fd):
    def redirect():
        return {"preexec_fn": lambda: os.close(fd)}, None
    return redirect


@pytest.mark.slow
@child_process
@pytest.mark.parametrize("argv, content", [
    (["graph", "missing.edges"], None),
    (["persistence", "input.txt"], "a b 1\nb c\n"),
], ids=["missing file", "malformed line"])
@pytest.mark.parametrize("redirect", [close_the_pipe("stderr"), close_the_descriptor(2)],
                         ids=["standard error's reader gone", "standard error closed"])
def test_a_failure_exits_1_whatever_becomes_of_standard_error(tmp_path, argv, content, redirect):
    if content is not None:
        (tmp_path / argv[1]).write_text(content)
    options, fd = redirect()
    done = subprocess.run(command() + argv, cwd=tmp_path, stdout=subprocess.PIPE, **options)
    if fd is not None:
        os.close(fd)
    assert (done.returncode, done.stdout) == (1, b"")


@pytest.mark.slow
@child_process
def test_standard_output_reader_gone_exits_0():
    options, fd = close_the_pipe("stdout")()
    done = subprocess.run(command() + ["graph", str(KARATE), "--csv"], stderr=subprocess.PIPE, **options)
    os.close(fd)
    assert (done.returncode, done.stderr) == (0, b"")


# Runs the command with the address space bounded to what the interpreter uses so far plus the
# given number of MiB.
UNDER_A_MEMORY_LIMIT = """if True:
    import resource, sys
    from facetry_analysis.cli import main
    with open("/proc/self/status") as status:
        used = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
    limit = used + int(sys.argv[1]) * 2**20
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    sys.exit(main(sys.argv[2:]))
"""


def complete_graph(path, n=40):
    path.write_text("".join(f"{i} {j} {i * n + j}\n" for i in range(n) for j in range(i + 1, n)))


def long_path(path, n=1_000_000):
    path.write_text("".join(f"{i} {i + 1}\n" for i in range(n)))


@pytest.mark.slow
@child_process
@pytest.mark.skipif(not os.path.exists("/proc/self/status"), reason="reads the address space used from /proc")
@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer reserves the address space")
@pytest.mark.parametrize("argv, make, message", [
    # The 5,461,512 cliques of five vertices of K60, in the engine's own memory, run out.
    pytest.param(["graph", "--max-q", "5"], lambda path: complete_graph(path, 60),
                 "out of memory: the cliques of up to 5 vertices do not fit; try a smaller --max-q", id="graph"),
    # The cliques of the growing graph, in the module's own memory, run out first.
    pytest.param(["persistence", "--max-q", "5"], complete_graph,
                 "out of memory: the cliques of up to 5 vertices do not fit; try a smaller --max-q", id="persistence"),
    # The file's 38 MB fit; its 5M labels' values and ids, in the engine reader's memory, do not fit
    # beside them (so PyPy too raises MemoryError, whose collector ends the process instead).
    pytest.param(["graph"], lambda path: long_path(path, 2_500_000), "out of memory reading input.txt", id="reading"),
])
def test_out_of_memory_is_one_line_and_status_1(tmp_path, argv, make, message):
    make(tmp_path / "input.txt")
    done = subprocess.run([sys.executable, "-c", UNDER_A_MEMORY_LIMIT, "64", argv[0], "input.txt"] + argv[1:],
                          cwd=tmp_path, capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (1, "", f"facetry: error: {message}\n")


def exhausted(*args, **kwargs):
    raise MemoryError


# (options, what runs out of memory, the hint); the analyses' own messages are above.
MEMORY_HINTS = [
    pytest.param(["graph"], "facetry_analysis.analysis.graph_components",
                 "out of memory: the cliques of the graph do not fit; bound their size with --max-q K", id="graph"),
    pytest.param(["simplices"], "facetry_analysis.analysis.simplex_components",
                 "out of memory analysing {path}; the command needs more memory or a shorter simplex list",
                 id="simplices"),
    pytest.param(["communities"], "facetry_analysis.percolation.clique_percolation",
                 "out of memory: the maximal cliques of {path} do not fit; the command needs more memory",
                 id="communities"),
    pytest.param(["graph", "--json"], "json.dumps",
                 "out of memory writing the JSON; --csv writes the result row by row, or leave both out for a summary",
                 id="JSON"),
    pytest.param(["graph", "--csv"], "facetry_analysis.writers.components_csv",
                 "out of memory writing the CSV; leave out --csv for a summary", id="CSV"),
    pytest.param(["graph"], "facetry_analysis.cli._summary",
                 "out of memory writing the summary; --csv writes the result row by row", id="summary"),
    pytest.param(["graph", "--plot", "out.png"], "facetry_analysis.cli._save_plot",
                 "out of memory drawing the plot; leave out --plot", id="plot"),
]


@pytest.mark.parametrize("argv, target, message", MEMORY_HINTS)
def test_out_of_memory_names_what_helps(tmp_path, capsys, monkeypatch, argv, target, message):
    path = tmp_path / "input.txt"
    path.write_text("1 2\n2 3\n")
    monkeypatch.setattr(target, exhausted)
    assert main([argv[0], str(path)] + argv[1:]) == 1
    assert capsys.readouterr().err == "facetry: error: " + message.format(path=path) + "\n"


@pytest.mark.parametrize("descending, axis", [(False, "ascending"), (True, "descending")])
def test_barcodes_run_the_way_the_edges_were_added(descending, axis):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    from facetry_analysis import plot

    edges = [("a", "b", 5), ("b", "c", 3), ("c", "d", 1)]
    ax = plot.plot_barcode(fa.persistence(edges, None, descending=descending, infinite_survivors=True), 1)
    left, right = ax.get_xlim()
    assert ("descending" if left > right else "ascending") == axis
    assert min(left, right) < 1 and max(left, right) > 5  # every weight and the arrows of the survivors


def test_plot_file_named_by_its_suffix_alone(tmp_path, capsys, monkeypatch):
    pytest.importorskip("matplotlib")
    monkeypatch.chdir(tmp_path)
    (tmp_path / "input.txt").write_text("1 2\n2 3\n")
    assert main(["graph", "input.txt", "--plot", ".png"]) == 0
    assert "plot written to .png" in capsys.readouterr().out
    assert sorted(p.name for p in tmp_path.iterdir()) == [".png", "input.txt"]
    assert (tmp_path / ".png").read_bytes().startswith(IMAGE_MAGIC[".png"])


def test_unwritable_plot_names_the_file(tmp_path, capsys):
    pytest.importorskip("matplotlib")
    (tmp_path / "input.txt").write_text("1 2\n2 3\n")
    plot = tmp_path / "no such folder" / "figure.svg"
    assert main(["graph", str(tmp_path / "input.txt"), "--plot", str(plot)]) == 1
    assert capsys.readouterr() == ("", f"facetry: error: {plot}: No such file or directory\n")


def written(field, sep):
    """A field as the file format needs it: quoted when it holds a comma, the separator, a quote or
    '#', or starts or ends with whitespace; a quote inside doubled."""
    if any(c in field for c in ',"#' + sep) or field != field.strip():
        return '"' + field.replace('"', '""') + '"'
    return field


LABEL = st.text(alphabet='ab ,"#\t', min_size=1, max_size=5).filter(lambda s: s.strip())


@given(st.lists(st.lists(LABEL, min_size=1, max_size=4), min_size=1, max_size=5), st.sampled_from([",", ";", "\t"]))
def test_labels_read_back_as_written(rows, sep):
    text = "".join(sep.join(written(field, sep) for field in row) + " # a comment\n" for row in rows)
    options = {} if sep == "," and any(len(row) > 1 for row in rows) else {"sep": sep}
    assert fa.read_simplices(io.StringIO(text), **options) == [tuple(row) for row in rows]


@pytest.mark.parametrize("sep", ["ab", "", "#", '"', "\n", "\r", 1])
def test_read_refuses_a_bad_separator(sep):
    with pytest.raises(ValueError, match="sep must be one character"):
        fa.read_edges(io.StringIO("a b\n"), sep=sep)

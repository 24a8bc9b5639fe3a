"""The command's JSON and CSV writers: the bytes of json.dumps and the csv module on every input, and the
compact persistence document, whose merge forest gives back every life's vertex set."""

import csv
import io
import json
import math

import pytest
from hypothesis import given, settings, strategies as st

fa = pytest.importorskip("facetry_analysis")
from facetry_analysis import writers  # noqa: E402
from facetry_analysis.cli import _weight_text  # noqa: E402

# Labels that JSON escapes or CSV quotes, non-ASCII ones, and ints beyond 64 bits.
TEXT = st.text(alphabet=st.sampled_from('ab ,"\\\n\r\té\u2028\x00\U0001f600'), min_size=1, max_size=3)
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
    if infinite_survivors:  # else a survivor dies at the last weight, as a life may
        assert document["survives"] == [math.isinf(r.death) for r in records]

    # Labels the CSV splits back: no space, no carriage return or NUL, which csv leaves unquoted
    # on some versions and then cannot read.
    if all(isinstance(u, str) and not set(u) & set(" \r\x00") for e in edges for u in e[:2]):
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

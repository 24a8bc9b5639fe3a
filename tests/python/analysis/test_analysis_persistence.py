"""Persistence read from the compact history: the read-outs equal their definitions over the records,
components_at gives the components of the graph so far, and every output is the same in every process."""

import math
import os
import subprocess
import sys
import textwrap
from decimal import Decimal
from fractions import Fraction

import pytest
from hypothesis import given, strategies as st

fa = pytest.importorskip("facetry_analysis")

T = 1_700_000_000_000_000_000  # nanoseconds, whose doubles tie
# Weights of one kind per draw: floats (the engine takes them as they are) or exact values (as ranks).
WEIGHT_KINDS = st.sampled_from([
    [0.0, -0.0, 0.5, 1.0, 2.5, 1e300, -1e300, math.nan, math.inf],
    [T, T + 1, T + 2, -5, 7, math.nan],
    [T, 2**70, Fraction(1, 3), 1 / 3, 0.25, math.inf],
    [Decimal("0.1"), 0.1, Fraction(1, 10), 3, Decimal("2.5")],
])


@st.composite
def weighted_edges(draw, labels="abcdef"):
    kinds = draw(WEIGHT_KINDS)
    vertex = st.sampled_from(labels)
    return draw(st.lists(st.tuples(vertex, vertex, st.sampled_from(kinds)), max_size=14))


@given(weighted_edges(), st.sampled_from([None, 2, 3]), st.booleans(), st.booleans())
def test_read_outs_are_their_definitions_over_the_records(edges, max_q, infinite, descending):
    result = fa.persistence(edges, max_q, infinite_survivors=infinite, descending=descending)
    records = result.records
    step = (lambda w: -w) if descending else (lambda w: w)  # orders weights as the edges were added
    assert len(result) == len(records)
    deaths = [step(r.death) for r in records]
    assert all(a <= b for a, b in zip(deaths, deaths[1:])), "deaths never come earlier"
    finite = [w for _, _, w in edges if fa.weights.is_finite(w)]
    if infinite and len(set(finite)) == len(finite):  # one step per weight, the survivors' deaths apart
        assert records == sorted(records, key=lambda r: (step(r.death), step(r.birth), r.q, r.vertices))
    assert result.levels == sorted({r.q for r in records})
    assert result.lives_per_level() == {q: sum(1 for r in records if r.q == q) for q in result.levels}
    # The read-outs as the Python sorts over the records, which are stable, define them.
    assert result.barcodes == {q: sorted((r for r in records if r.q == q), key=lambda r: (step(r.birth), step(r.death)))
                               for q in result.levels}
    longest = sorted(records, key=lambda r: (-r.length, step(r.birth), -r.q, -len(r.vertices)))
    assert result.longest() == longest
    assert result.longest(3) == longest[:3]
    assert result.to_dict()["records"] == [
        {"q": r.q, "vertices": list(r.vertices), "birth": fa.results._json_weight(r.birth),
         "death": fa.results._json_weight(r.death)} for r in records]
    assert fa.persistence(edges, max_q, infinite_survivors=infinite, descending=descending).records == records


@given(weighted_edges(), st.sampled_from([None, 2, 3]), st.booleans())
def test_components_at_are_the_components_of_the_graph_so_far(edges, max_q, descending):
    result = fa.persistence(edges, max_q, descending=descending)
    finite = [w for _, _, w in edges if fa.weights.is_finite(w)]
    probes = set(finite) | {-math.inf, math.inf, 0, Fraction(1, 3), T + 1, 1.5}
    added = (lambda w, by: w >= by) if descending else (lambda w, by: w <= by)
    for weight in probes:
        kept = [(u, v) for u, v, w in edges if fa.weights.is_finite(w) and added(w, weight)]
        levels = fa.graph_components(kept, max_q).levels
        last = (min if descending else max)(finite, default=None)
        for q in range(4):
            lives = result.components_at(weight, q)
            assert [life.vertices for life in lives] == (levels[q] if q < len(levels) else [])
            # Born by then, dead after it, or present at the end (at the last weight or past it).
            assert all(life.q == q and added(life.birth, weight) for life in lives)
            assert all(not added(life.death, weight) or added(last, weight) for life in lives)


def test_components_at_between_doubles_and_in_text():
    result = fa.persistence([("a", "b", T), ("b", "c", T + 1), ("c", "a", T + 2)], None)
    assert [life.vertices for life in result.components_at(T, 0)] == [("a", "b")]
    assert [life.vertices for life in result.components_at(T + 1, 0)] == [("a", "b", "c")]
    assert [life.vertices for life in result.components_at(float(T), 0)] == [("a", "b")]
    assert [life.vertices for life in result.components_at(str(T + 2), 2)] == [("a", "b", "c")]
    assert result.components_at(math.nan, 0) == [] and result.components_at(T - 1, 0) == []
    floats = fa.persistence([("a", "b", 0.5), ("b", "c", 2**54 + 0.0)], None)
    assert [life.vertices for life in floats.components_at(2**54 - 1, 0)] == [("a", "b")]  # a double rounds up
    assert [life.vertices for life in floats.components_at(Fraction(1, 2), 0)] == [("a", "b")]


@pytest.mark.parametrize("edges", [[], [("a", "b", math.nan)], [("a", "b", Decimal("NaN")), ("b", "c", math.inf)]],
                         ids=["no edges", "a NaN", "non-finite weights of two types"])
def test_no_lives(edges):
    result = fa.persistence(edges, None, infinite_survivors=True)
    assert (len(result), result.records, result.levels, result.barcodes, result.longest(), result.lives_per_level(),
            result.components_at(1, 0), result.to_dict()["records"]) == (0, [], [], {}, [], {}, [], [])


@pytest.mark.parametrize("lives, vertices", [(1, 1), (3, 5), (2, 100)])
def test_lives_read_in_batches_are_the_same(monkeypatch, lives, vertices):
    edges = [(u, v, float((u * v) % 7)) for u in range(9) for v in range(u + 1, 9) if (u + v) % 4]
    expected = fa.persistence(edges, None).records
    monkeypatch.setattr(fa.Persistence, "_BATCH_LIVES", lives)
    monkeypatch.setattr(fa.Persistence, "_BATCH_VERTICES", vertices)
    result = fa.persistence(edges, None)
    assert len(expected) > 50 and result.records == expected
    assert [tuple(r.values()) for r in result.to_dict()["records"]] == [
        (r.q, list(r.vertices), r.birth, r.death) for r in expected]


def test_survivors_are_exact():
    """{a, b} at level 0 ends with the last edge, at the last weight: it is no survivor."""
    result = fa.persistence([("a", "b", 1.0), ("b", "c", 2.0)], None, infinite_survivors=True)
    assert result.records == [fa.Life(0, ("a", "b"), 1.0, 2.0), fa.Life(1, ("a", "b"), 1.0, math.inf),
                              fa.Life(0, ("a", "b", "c"), 2.0, math.inf), fa.Life(1, ("b", "c"), 2.0, math.inf)]


OUTPUTS = """
import io, json, sys
from contextlib import redirect_stdout
from facetry_analysis import cli, persistence, read_edges

path, infinite = sys.argv[1], sys.argv[2] == "inf"
for options in ([], ["--json"], ["--csv"]):
    out = io.StringIO()
    with redirect_stdout(out):
        cli.main(["persistence", path, "--max-q", "4"] + (["--infinite-survivors"] if infinite else []) + options)
    sys.stdout.write(out.getvalue())
result = persistence(read_edges(path, weighted=True), None, infinite_survivors=infinite)
print(repr(result.barcodes), repr(result.longest(50)), repr(result.components_at(3, 1)))
"""


@pytest.mark.slow
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's")
@pytest.mark.parametrize("survivors", ["finite", "inf"])
def test_every_output_is_the_same_in_every_process(tmp_path, survivors):
    # Tied weights and string labels, whose hashes change with the seed: many lives end at one step.
    lines = [f"v{u} v{v} {(u * 7 + v * 3) % 5}" for u in range(14) for v in range(u + 1, 14) if (u * v) % 3 != 1]
    path = tmp_path / "tied.edges"
    path.write_text("\n".join(lines) + "\n")
    outputs = set()
    for seed in ("1", "2", "3"):
        done = subprocess.run([sys.executable, "-c", textwrap.dedent(OUTPUTS), str(path), survivors],
                              capture_output=True, env=dict(os.environ, PYTHONHASHSEED=seed), timeout=300)
        assert done.returncode == 0, done.stderr.decode()
        outputs.add(done.stdout)
    assert len(outputs) == 1 and len(next(iter(outputs))) > 10_000

"""The plots: which drawing each size of result gets, date and log axes, and files that are the same
bytes in every process."""

import datetime
import os
import pathlib
import subprocess
import sys

import pytest

pytest.importorskip("facetry_analysis")
matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")

import matplotlib.dates  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import LineCollection, PathCollection, PolyCollection  # noqa: E402

from facetry_analysis import graph_components, persistence, plot, read_edges, simplex_components  # noqa: E402
from facetry_analysis.cli import main  # noqa: E402

KARATE = pathlib.Path(__file__).resolve().parents[3] / "examples" / "data" / "karate.edges"


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def gadgets(k, zero=0, start=0, step=1):
    """k paths a-b-c, the i-th with weights start + 2i*step and start + (2i+1)*step; the first
    `zero` of them with both edges at the first weight. At level 0 each gives the life {a, b}
    (zero-length for the first `zero`) and the survivor {a, b, c}; at level 1 two survivors."""
    edges = []
    for i in range(k):
        w = start + 2 * i * step
        edges += [(3 * i, 3 * i + 1, w), (3 * i + 1, 3 * i + 2, w if i < zero else w + step)]
    return edges


def kinds(ax):
    return {type(c) for c in ax.collections}


def legend_texts(ax):
    return [t.get_text() for t in ax.get_legend().get_texts()] if ax.get_legend() else []


@pytest.mark.parametrize("k, zero, drawn", [
    (500, 0, "barcode"),  # 1,000 lives at level 0: still bars
    (501, 0, "diagram"),
    (10_000, 0, "diagram"),  # 10,000 points off the diagonal: still single points
    (10_001, 0, "density"),
    (10_005, 5, "diagram"),  # zero-length lives lie on the diagonal and are not counted as points
])
def test_route_by_the_number_of_lives(k, zero, drawn):
    result = persistence(gadgets(k, zero), None, infinite_survivors=True)
    ax = plot.plot_barcode(result, 0)
    if drawn == "barcode":
        assert LineCollection in kinds(ax) and PathCollection not in kinds(ax)
        assert len(ax.collections[0].get_segments()) == 2 * k
        return
    assert LineCollection not in kinds(ax)
    assert (PolyCollection in kinds(ax)) == (drawn == "density")
    assert ax.get_xlabel() == "birth" and ax.get_ylabel() == "death"
    expected = ([] if drawn == "density" else [f"lives: {k - zero:,}"]) + (
        [f"zero-length: {zero:,}"] if zero else []) + [f"survives (top line): {k:,}"]
    assert legend_texts(ax) == expected
    # Survivors drawn on a line above every finite death, at their births (past the density's
    # threshold one mark per thousandth of the axis).
    top = ax.collections[-1].get_offsets()
    assert len(top) == k if drawn == "diagram" else 500 < len(top) <= 1000
    assert len(set(top[:, 1])) == 1 and top[0, 1] > 2 * k - 1


def test_barcode_marks_zero_length_lives_and_survivors():
    result = persistence(gadgets(4, zero=1), None, infinite_survivors=True)
    ax = plot.plot_barcode(result, 0)
    assert legend_texts(ax) == ["zero-length: 1", "survives: 4"]
    # Rows by birth: each survivor's bar runs past the last weight, the others end at their death.
    ends = sorted(segment[1, 0] for segment in ax.collections[0].get_segments())
    assert ends[:3] == [3, 5, 7] and ends[3:] == [ax.get_xlim()[1]] * 4


def test_survivors_are_the_lives_present_at_the_end():
    infinite = plot._lives(persistence(gadgets(3), None, infinite_survivors=True))
    finite = plot._lives(persistence(gadgets(3), None))
    assert (infinite.q == finite.q).all() and (infinite.birth == finite.birth).all()
    assert (infinite.survives == finite.survives).all()
    assert infinite.survives.sum() == 9  # three at level 0, six at level 1
    # {6, 7}, ended by the last edge, dies at the last weight as the survivors do, but is none of them.
    assert (finite.death[finite.survives] == 5.0).all() and ((finite.death == 5.0) & ~finite.survives).sum() == 1


def test_stacked_levels_choose_their_drawing_each(monkeypatch):
    lives = persistence(read_edges(KARATE, weighted=True), 4)
    assert lives.lives_per_level() == {0: 33, 1: 73, 2: 34, 3: 11}
    figure = plot.plot_barcodes(lives)
    assert [LineCollection in kinds(ax) for ax in figure.axes] == [True] * 4
    assert figure.axes[-1].get_xlabel() == "weight"
    monkeypatch.setattr(plot, "DIAGRAM_LIVES", 50)
    figure = plot.plot_barcodes(lives)
    assert [LineCollection in kinds(ax) for ax in figure.axes] == [True, False, True, True]
    assert figure.axes[1].get_ylabel() == "death"
    assert figure.axes[-1].get_xlabel() == "weight (in a diagram: birth)"
    figure = plot.plot_barcodes(lives, levels=[1])
    assert [ax.get_xlabel() for ax in figure.axes] == ["birth"]
    ax = plot.plot_diagram(lives, 3)  # a diagram when asked for, however few the lives
    assert PathCollection in kinds(ax) and LineCollection not in kinds(ax) and ax.get_ylabel() == "death"
    empty = plot.plot_barcodes(persistence([], None))
    assert len(empty.axes) == 1 and not empty.axes[0].collections


SECOND = datetime.datetime(2023, 11, 14, 22, 13, 20, tzinfo=datetime.timezone.utc)


@pytest.mark.parametrize("unit, scale", [("s", 1), ("ms", 10**3), ("us", 10**6), ("ns", 10**9)])
def test_date_axes(unit, scale):
    start = int(SECOND.timestamp()) * scale
    edges = gadgets(600, start=start, step=3600 * scale)  # an hour apart: 50 days
    diagram = plot.plot_barcodes(persistence(edges, None), dates=unit).axes[-1]
    bars = plot.plot_barcode(persistence(edges[:100], None), 0, dates=unit)
    for axis in (diagram.xaxis, diagram.yaxis, bars.xaxis):
        assert isinstance(axis.get_major_formatter(), matplotlib.dates.ConciseDateFormatter)
    assert (diagram.get_xlabel(), diagram.get_ylabel(), bars.get_xlabel()) == (
        "birth (UTC)", "death (UTC)", "weight (UTC)")
    births = diagram.collections[0].get_offsets()[:, 0]
    assert matplotlib.dates.num2date(births.min()) == SECOND
    bars.figure.canvas.draw()
    assert "2023-Nov" in bars.xaxis.get_offset_text().get_text() + " ".join(
        t.get_text() for t in bars.get_xticklabels())


def test_weights_outside_the_calendar_stay_numbers():
    result = persistence([(0, 1, 10**20), (1, 2, 10**20 + 1)], None)  # the year 3 trillion
    ax = plot.plot_barcode(result, 0, dates="s")
    assert not isinstance(ax.xaxis.get_major_formatter(), matplotlib.dates.ConciseDateFormatter)
    assert ax.get_xlabel() == "weight"
    with pytest.raises(ValueError, match="dates must be one of 's', 'ms', 'us', 'ns' or None, got 'h'"):
        plot.plot_barcode(result, 0, dates="h")


def test_the_command_draws_dates_when_told(tmp_path, monkeypatch):
    path = tmp_path / "times.edges"
    path.write_text("".join(f"{u} {v} {w}\n" for u, v, w in gadgets(3, start=1_700_000_000_000, step=1000)))
    saved = []
    monkeypatch.setattr(plot, "save_figure", lambda figure, *args, **kwargs: saved.append(figure))
    assert main(["persistence", str(path), "--dates", "ms", "--plot", str(tmp_path / "out.svg")]) == 0
    assert main(["persistence", str(path), "--plot", str(tmp_path / "out.svg")]) == 0
    dated, plain = (figure.axes[-1].xaxis.get_major_formatter() for figure in saved)
    assert isinstance(dated, matplotlib.dates.ConciseDateFormatter)
    assert not isinstance(plain, matplotlib.dates.ConciseDateFormatter)


def test_q_vector_labels_and_log_scale():
    club = graph_components(read_edges(KARATE), max_q=4)
    for log, scale in [(False, "linear"), (True, "log")]:
        ax = plot.plot_q_vector(club, log=log)
        assert ax.get_yscale() == scale
        assert [t.get_text() for t in ax.texts] == ["1", "14", "24", "11"]
        assert [p.get_height() for p in ax.patches] == [1, 14, 24, 11]
    # A bar of one component stands above the bottom of the log axis.
    assert ax.get_ylim()[0] < 1


def test_component_sizes_are_points_per_level():
    result = simplex_components([(1, 2, 3), (2, 3, 4), (5, 6, 7), (7, 8)])
    assert [result.component_sizes(q) for q in range(3)] == [[2, 2], [2, 1, 1], [1, 1, 1]]
    ax = plot.plot_component_sizes(result)
    assert not ax.lines  # nothing joins sizes that are not neighbours
    (points,) = (c for c in ax.collections if isinstance(c, PathCollection))
    drawn = sorted(zip(map(tuple, points.get_offsets().tolist()), points.get_array().tolist()))
    assert drawn == [((0, 2), 2), ((1, 1), 2), ((1, 2), 1), ((2, 1), 3)]  # (level, size), how many
    assert ax.get_yscale() == "log"
    ax.figure.canvas.draw()
    labels = [t.get_text() for t in ax.get_yticklabels() if t.get_text()]
    assert "1" in labels and "2" in labels  # plain numbers, not powers of ten


SAVE_IN_CHILD = """
import random, sys
import matplotlib
matplotlib.use("Agg")
from facetry_analysis import persistence, plot
plot.DIAGRAM_LIVES, plot.DENSITY_POINTS = 100, 500  # every drawing on a small input
rng = random.Random(7)
edges = [(rng.randrange(150), rng.randrange(150), rng.randrange(40)) for _ in range(1500)]
result = persistence([e for e in edges if e[0] != e[1]], 4, infinite_survivors=sys.argv[2] == "inf")
figure = plot.plot_summary(result)
for suffix in ("svg", "pdf", "png"):
    plot.save_figure(figure, sys.argv[1] + "." + suffix)
"""


@pytest.mark.slow
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's")
@pytest.mark.parametrize("survivors", ["inf", "last"])
def test_saved_files_are_the_same_bytes_in_every_process(tmp_path, survivors):
    # The native records come in another order in each process (PYTHONHASHSEED aside).
    for name, seed in [("one", "1"), ("two", "2")]:
        environment = dict(os.environ, PYTHONHASHSEED=seed, MPLBACKEND="Agg")
        done = subprocess.run([sys.executable, "-c", SAVE_IN_CHILD, str(tmp_path / name), survivors],
                              capture_output=True, text=True, env=environment)
        assert done.returncode == 0, done.stderr
    for suffix in ("svg", "pdf", "png"):
        assert (tmp_path / f"one.{suffix}").read_bytes() == (tmp_path / f"two.{suffix}").read_bytes(), suffix
    # Not merely saved within one second: no date at all.
    assert b"<dc:date>" not in (tmp_path / "one.svg").read_bytes()
    assert b"CreationDate" not in (tmp_path / "one.pdf").read_bytes()

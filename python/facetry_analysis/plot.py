"""Plots of q-analysis results with matplotlib (``pip install "facetry[plot]"``).

Each function draws into the Axes it is given, or into a new figure, and returns what it drew on.
A level of more than `DIAGRAM_LIVES` lives is drawn as a persistence diagram rather than a barcode,
and a diagram of more than `DENSITY_POINTS` points as a density. `save_figure` writes PNG, SVG and
PDF files that hold the same bytes whenever the same figure is saved.
"""

from __future__ import annotations

import datetime
import os
from typing import Any, NamedTuple, Optional, Sequence, Union

import numpy as np

from .cli import DATE_UNITS
from .results import GraphComponents, Persistence, SimplexComponents

Components = Union[SimplexComponents, GraphComponents]

DIAGRAM_LIVES = 1000
"""A level with more lives than this is drawn as a persistence diagram: a bar per life stops being
readable long before, and a diagram draws as fast whatever the number of lives."""

DENSITY_POINTS = 10_000
"""A diagram with more points than this shades their density: single points would cover each other."""

# Unix seconds of 0001-01-01 and 10000-01-01: the dates that matplotlib draws.
_FIRST_DATE, _PAST_LAST_DATE = -62135596800, 253402300800
_SURVIVOR_COLOUR, _ZERO_COLOUR, _LIFE_COLOUR = "tab:red", "tab:orange", "tab:blue"


def _pyplot() -> Any:
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError('the plots need matplotlib: pip install "facetry[plot]"') from None
    return plt


def _axes(ax: Any, size: tuple = (6, 3.5)) -> Any:
    if ax is not None:
        return ax
    return _pyplot().subplots(figsize=size, layout="constrained")[1]


class _Lives(NamedTuple):
    """Lives as parallel arrays, one entry per life."""

    q: np.ndarray  # int32 level
    birth: np.ndarray  # float64
    death: np.ndarray  # float64; inf for an infinite survivor
    survives: np.ndarray  # bool: present after the last edge
    descending: bool  # the strongest edges came first: lives run from a larger weight down

    def at(self, q: int) -> "_Lives":
        keep = self.q == q
        return self._replace(q=self.q[keep], birth=self.birth[keep], death=self.death[keep],
                             survives=self.survives[keep])


def _lives(result: Persistence) -> _Lives:
    """The one reader of `result` in this module: its lives as arrays, ordered by level, birth and
    death. Cost: a sort of the lives' arrays.

    A survivor is a life present after the last edge: its death is infinite when the survivors
    were asked for as infinite, the last weight otherwise (as is that of a life the last edges
    ended, which is no survivor). With the strongest edges first the filtration ends at the
    smallest weight, and lives are ordered from the strongest birth down.
    """
    q, birth, death, survives = result._arrays()
    descending = bool(result.descending)
    # Ties in this order draw the same marks; the lives come in an order fixed by the input anyway.
    order = np.lexsort((-death, -birth, q) if descending else (death, birth, q))
    return _Lives(q[order], birth[order], death[order], survives[order], descending)


def _date_numbers(lives: _Lives, dates: Optional[str]) -> tuple:
    """The lives on the weight axis: as they are, or as matplotlib's date numbers when `dates`
    names the unit of Unix times the weights count; whether they are dates. Weights outside the
    years 1 to 9999 stay numbers, as the command's summary keeps them."""
    if dates is None:
        return lives, False
    if dates not in DATE_UNITS:
        raise ValueError(f"dates must be one of {', '.join(map(repr, DATE_UNITS))} or None, got {dates!r}")
    import matplotlib.dates

    seconds = 10.0 ** DATE_UNITS[dates]
    finite = np.concatenate([lives.birth, lives.death[np.isfinite(lives.death)]]) / seconds
    if finite.size and not (_FIRST_DATE <= finite.min() and finite.max() < _PAST_LAST_DATE):
        return lives, False
    epoch = matplotlib.dates.date2num(datetime.datetime(1970, 1, 1))
    day = 86400.0 * seconds
    return lives._replace(birth=lives.birth / day + epoch, death=lives.death / day + epoch), True


def _weight_axis(axis: Any, as_dates: bool, name: str) -> None:
    if not as_dates:
        axis.set_label_text(name)
        return
    import matplotlib.dates

    locator = matplotlib.dates.AutoDateLocator(tz=datetime.timezone.utc)
    axis.set_major_locator(locator)
    axis.set_major_formatter(matplotlib.dates.ConciseDateFormatter(locator, tz=datetime.timezone.utc))
    axis.set_label_text(f"{name} (UTC)")


def _span(lives: _Lives) -> tuple:
    """The finite weights' range, padded on both sides; the same for every level of a result, so
    that stacked levels compare."""
    finite = np.concatenate([lives.birth, lives.death[np.isfinite(lives.death)]])
    low, high = (finite.min(), finite.max()) if finite.size else (0.0, 1.0)
    pad = 0.05 * ((high - low) or max(abs(high), 1.0))  # one weight: a span that doubles resolve
    return low - pad, high + pad


def _legend(ax: Any, **where: Any) -> None:
    if ax.get_legend_handles_labels()[0]:
        ax.legend(fontsize="x-small", framealpha=0.8, **where)


def _draw_barcode(ax: Any, lives: _Lives, span: tuple) -> None:
    """One bar per life from birth to death, in birth order; a zero-length life is a dot, a
    survivor runs to the right edge and ends in an arrow. With the strongest edges first the
    weight axis is reversed, so bars still run rightwards from birth to death."""
    _, birth, death, survives, descending = lives  # in birth order, then death
    rows = np.arange(len(birth))
    right = span[0] if descending else span[1]
    end = np.where(survives, right, death)
    zero = ~survives & (death == birth)
    bar = ~zero
    width = min(1.5, 60 / max(len(birth), 1))  # bars stay apart however many lives a level has
    if bar.any():
        ax.hlines(rows[bar], birth[bar], end[bar], color=_LIFE_COLOUR, linewidth=width)
    if zero.any():
        ax.plot(birth[zero], rows[zero], "o", color=_ZERO_COLOUR, markersize=2,
                label=f"zero-length: {zero.sum():,}")
    if survives.any():
        ax.plot(np.full(survives.sum(), right), rows[survives], ">", color=_SURVIVOR_COLOUR, markersize=4,
                clip_on=False, label=f"survives: {survives.sum():,}")
    ax.set_xlim(span[::-1] if descending else span)
    ax.set_ylim(-1, max(len(birth), 1))
    ax.set_yticks([])
    # Late births start far right, so the upper left holds no bar.
    _legend(ax, loc="upper left")


def _thin(x: np.ndarray, span: tuple, cells: int = 1000) -> np.ndarray:
    """At most `cells` values of `x`, one per cell of the span: past a screen's resolution more
    points on one line draw nothing new."""
    if len(x) <= cells:
        return x
    low, high = span
    cell = np.unique(np.round((x - low) / (high - low) * cells))
    return low + cell / cells * (high - low)


def _draw_diagram(ax: Any, lives: _Lives, span: tuple) -> None:
    """Each life a point, birth against death, above the diagonal; zero-length lives on the
    diagonal, survivors on a line across the top; the points' density past `DENSITY_POINTS`. With
    the strongest edges first both axes are reversed: deaths lie below births, and still above the
    diagonal as drawn."""
    low, high = span
    # The survivors' line, past every finite death: above the largest, or below the smallest.
    top = low - 0.05 * (high - low) if lives.descending else high + 0.05 * (high - low)
    survives = lives.survives
    zero = ~survives & (lives.death == lives.birth)
    points = ~survives & ~zero
    ax.plot(span, span, color="0.6", linewidth=0.8, zorder=1)
    many = points.sum() > DENSITY_POINTS
    if many:
        shading = ax.hexbin(lives.birth[points], lives.death[points], gridsize=60, bins="log", mincnt=1,
                            extent=(low, high, low, high), cmap="viridis", linewidths=0.1, zorder=2)
        # The lower right lies below the diagonal, where no life is.
        scale = ax.inset_axes([0.52, 0.07, 0.44, 0.035])
        ax.figure.colorbar(shading, cax=scale, orientation="horizontal")
        _count_ticks(scale.xaxis, 1, shading.get_array().max())
        scale.set_title(f"lives per cell ({points.sum():,} in all)", fontsize="x-small")
        scale.tick_params(labelsize="x-small")
    elif points.any():
        ax.scatter(lives.birth[points], lives.death[points], s=8, color=_LIFE_COLOUR, alpha=0.5, linewidths=0,
                   zorder=2, label=f"lives: {points.sum():,}")
    if zero.any():
        on_diagonal = _thin(lives.birth[zero], span) if many else lives.birth[zero]
        ax.scatter(on_diagonal, on_diagonal, s=8, marker="D", color=_ZERO_COLOUR, linewidths=0, zorder=3,
                   label=f"zero-length: {zero.sum():,}")
    if survives.any():
        ax.axhline(top, color=_SURVIVOR_COLOUR, linewidth=0.6, linestyle="--", zorder=1)
        births = _thin(lives.birth[survives], span) if many else lives.birth[survives]
        ax.scatter(births, np.full(len(births), top), s=12, marker="^", color=_SURVIVOR_COLOUR, linewidths=0,
                   zorder=3, clip_on=False, label=f"survives (top line): {survives.sum():,}")
    if lives.descending:
        ax.set_xlim(high, low)
        ax.set_ylim(high, top - 0.05 * (high - low))
    else:
        ax.set_xlim(span)
        ax.set_ylim(low, top + 0.05 * (high - low))
    _legend(ax, loc="lower right", bbox_to_anchor=(1, 0.17) if many else (1, 0))


def _draw_level(ax: Any, lives: _Lives, q: int, span: tuple, as_dates: bool, diagram: Optional[bool] = None) -> None:
    """Level `q` of `lives` as a diagram, or as a barcode, or by its number of lives when `diagram`
    is None."""
    level = lives.at(q)
    if diagram or (diagram is None and len(level.q) > DIAGRAM_LIVES):
        _draw_diagram(ax, level, span)
        _weight_axis(ax.yaxis, as_dates, "death")
        _weight_axis(ax.xaxis, as_dates, "birth")
    else:
        _draw_barcode(ax, level, span)
        _weight_axis(ax.xaxis, as_dates, "weight, strongest first" if lives.descending else "weight")
    ax.set_title(f"q = {q}: {len(level.q):,} {'life' if len(level.q) == 1 else 'lives'}", fontsize="medium")


def plot_barcode(result: Persistence, q: int, ax: Any = None, dates: Optional[str] = None) -> Any:
    """The persistence barcode of level `q`: one bar per life, from birth to death.

    A life born and dead at the same weight is a dot; a survivor (dead at the last weight, or at
    ``inf`` with infinite survivors) runs to the right edge and ends in an arrow. A level of more
    than `DIAGRAM_LIVES` lives is drawn as a persistence diagram instead, as `plot_diagram` does.

    Parameters
    ----------
    result : Persistence
        The lives to draw.
    q : int
        The level.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.
    dates : {"s", "ms", "us", "ns"}, optional
        The weights are Unix times in this unit: the weight axis shows UTC dates (unless a weight
        lies outside the years 1 to 9999). The command's ``--dates`` passes its unit here.

    Returns
    -------
    matplotlib.axes.Axes
    """
    lives, as_dates = _date_numbers(_lives(result), dates)
    ax = _axes(ax)
    _draw_level(ax, lives, q, _span(lives), as_dates)
    return ax


def plot_diagram(result: Persistence, q: int, ax: Any = None, dates: Optional[str] = None) -> Any:
    """The persistence diagram of level `q`: each life a point at (birth, death).

    The lives lie above the diagonal, the zero-length ones on it; survivors lie on a dashed line
    across the top. Past `DENSITY_POINTS` lives off the diagonal their number per hexagonal cell
    is shaded on a logarithmic scale.

    Parameters
    ----------
    result : Persistence
        The lives to draw.
    q : int
        The level.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.
    dates : {"s", "ms", "us", "ns"}, optional
        The weights are Unix times in this unit: both axes show UTC dates, as in `plot_barcode`.

    Returns
    -------
    matplotlib.axes.Axes
    """
    lives, as_dates = _date_numbers(_lives(result), dates)
    ax = _axes(ax, (5, 4.5))
    _draw_level(ax, lives, q, _span(lives), as_dates, diagram=True)
    return ax


def plot_barcodes(result: Persistence, levels: Optional[Sequence[int]] = None, dates: Optional[str] = None) -> Any:
    """One panel per level, stacked, sharing the weight axis: a barcode, or past `DIAGRAM_LIVES`
    lives a persistence diagram (see `plot_barcode`).

    Parameters
    ----------
    result : Persistence
        The lives to draw.
    levels : sequence of int, optional
        The levels to draw; every level with a life when omitted.
    dates : {"s", "ms", "us", "ns"}, optional
        The weights are Unix times in this unit: the weight axes show UTC dates.

    Returns
    -------
    matplotlib.figure.Figure
    """
    lives, as_dates = _date_numbers(_lives(result), dates)
    levels = [int(q) for q in (np.unique(lives.q) if levels is None else levels)] or [0]
    counts = [int(np.count_nonzero(lives.q == q)) for q in levels]
    heights = [3.6 if n > DIAGRAM_LIVES else 1.3 for n in counts]
    figure, axes = _pyplot().subplots(
        len(levels), 1, sharex=True, squeeze=False, figsize=(6, 1.2 + sum(heights)), layout="constrained",
        gridspec_kw={"height_ratios": heights},
    )
    span = _span(lives)
    for q, ax in zip(levels, axes[:, 0]):
        _draw_level(ax, lives, q, span, as_dates)
    for ax in axes[:-1, 0]:
        ax.set_xlabel("")
        ax.tick_params(labelbottom=False)
    if DIAGRAM_LIVES < max(counts) and min(counts) <= DIAGRAM_LIVES:
        _weight_axis(axes[-1, 0].xaxis, as_dates, "weight (in a diagram: birth)")
    figure.suptitle("persistence barcodes" if max(counts) <= DIAGRAM_LIVES else "persistence per level")
    return figure


def plot_q_vector(result: Components, ax: Any = None, log: bool = False) -> Any:
    """Bar chart of the Q-vector: the number of q-components at each level q, each bar labelled
    with its number.

    Parameters
    ----------
    result : SimplexComponents or GraphComponents
        The components to count.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.
    log : bool, default False
        A logarithmic count axis, for Q-vectors whose levels differ by orders of magnitude.

    Returns
    -------
    matplotlib.axes.Axes
    """
    from matplotlib.ticker import MaxNLocator

    ax = _axes(ax)
    q_vector = result.q_vector
    bars = ax.bar(range(len(q_vector)), q_vector, color=_LIFE_COLOUR)
    many = len(q_vector) > 12
    ax.bar_label(bars, labels=[f"{n:,}" for n in q_vector], fontsize="x-small" if many else "small",
                 rotation=90 if many else 0, padding=2)
    ax.margins(y=0.15)  # room for the labels above the highest bar
    if log:
        ax.set_yscale("log")
        ax.set_ylim(bottom=0.5)  # a level of one component still shows a bar
        _count_ticks(ax.yaxis, 1, max(q_vector, default=1))
    if many:
        ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    else:
        ax.set_xticks(range(len(q_vector)))
    ax.set_xlabel("level q")
    ax.set_ylabel("components $Q_q$")
    ax.set_title("Q-vector")
    return ax


def _count_ticks(axis: Any, low: float, high: float) -> None:
    """Plain numbers on a logarithmic count axis (1, 2, 5, 10, ... over a short range)."""
    from matplotlib.ticker import FuncFormatter, LogLocator, NullFormatter

    decades = np.log10(max(high, 1)) - np.log10(max(low, 1))
    axis.set_major_locator(LogLocator(base=10, subs=(1.0, 2.0, 5.0) if decades <= 3 else (1.0,)))
    axis.set_major_formatter(FuncFormatter(lambda v, _: f"{v:,.0f}" if v >= 1 else f"{v:g}"))
    axis.set_minor_formatter(NullFormatter())


def plot_component_sizes(result: Components, ax: Any = None) -> Any:
    """The sizes of the components at each level: a point for every size that occurs, coloured by
    how many components have it.

    Sizes count simplices for a simplex list and vertices for a graph, on a logarithmic axis.

    Parameters
    ----------
    result : SimplexComponents or GraphComponents
        The components to measure.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.

    Returns
    -------
    matplotlib.axes.Axes
    """
    from matplotlib.colors import LogNorm
    from matplotlib.ticker import MaxNLocator

    ax = _axes(ax)
    level, size, number = [], [], []
    for q in range(len(result.levels)):
        sizes, numbers = np.unique(np.asarray(result.component_sizes(q), dtype=np.int64), return_counts=True)
        level.append(np.full(len(sizes), q))
        size.append(sizes)
        number.append(numbers)
    if result.levels:
        level, size, number = np.concatenate(level), np.concatenate(size), np.concatenate(number)
        points = ax.scatter(level, size, c=number, s=28, cmap="viridis", linewidths=0,
                            norm=LogNorm(vmin=1, vmax=max(int(number.max()), 2)))
        scale = ax.figure.colorbar(points, ax=ax, label="components of that size")
        _count_ticks(scale.ax.yaxis, 1, number.max())
        ax.set_yscale("log")
        _count_ticks(ax.yaxis, size.min(), size.max())
        ax.set_xlim(-0.6, len(result.levels) - 0.4)
    if len(result.levels) > 20:
        ax.xaxis.set_major_locator(MaxNLocator(integer=True))
    else:
        ax.set_xticks(range(len(result.levels)))
    ax.set_xlabel("level q")
    ax.set_ylabel("simplices per component" if isinstance(result, SimplexComponents) else "vertices per component")
    ax.set_title("component sizes per level")
    return ax


def plot_summary(result: Union[Components, Persistence], dates: Optional[str] = None) -> Any:
    """The figure of the ``facetry --plot`` command: the Q-vector beside the component sizes for
    components, `plot_barcodes` for persistence (`dates` as there).

    Returns
    -------
    matplotlib.figure.Figure
    """
    if isinstance(result, Persistence):
        return plot_barcodes(result, dates=dates)
    figure, (left, right) = _pyplot().subplots(1, 2, figsize=(11, 4), layout="constrained")
    plot_q_vector(result, left)
    plot_component_sizes(result, right)
    return figure


def save_figure(figure: Any, path: Any, format: Optional[str] = None, dpi: float = 150) -> None:
    """Write `figure` to `path` (a file name or a binary file) as PNG, SVG or PDF, by `format` or
    else the name's suffix, with the same bytes whenever the same figure is saved: no creation
    date, and the SVG's ids drawn from a fixed salt instead of random ones.

    Parameters
    ----------
    figure : matplotlib.figure.Figure
    path : str, path-like or binary file
    format : {"png", "svg", "pdf"}, optional
        Needed for a binary file, which has no suffix to tell.
    dpi : float, default 150
        The resolution of a PNG.
    """
    import matplotlib

    if format is None and isinstance(path, (str, os.PathLike)):
        format = os.fspath(path).rsplit(".", 1)[-1].lower()
    metadata = {"svg": {"Date": None}, "pdf": {"CreationDate": None}}.get(format)
    with matplotlib.rc_context({"svg.hashsalt": "facetry"}):
        figure.savefig(path, format=format, dpi=dpi, metadata=metadata)

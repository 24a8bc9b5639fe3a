"""Plots of q-analysis results with matplotlib (``pip install "facetry[plot]"``).

Each function draws into the Axes it is given, or into a new figure, and returns what it drew on.
"""

from __future__ import annotations

import math
from collections import Counter
from typing import Any, Optional, Sequence, Union

from .results import GraphComponents, Persistence, SimplexComponents

Components = Union[SimplexComponents, GraphComponents]


def _pyplot() -> Any:
    try:
        import matplotlib.pyplot as plt
    except ImportError:
        raise ImportError('the plots need matplotlib: pip install "facetry[plot]"') from None
    return plt


def _axes(ax: Any) -> Any:
    if ax is not None:
        return ax
    return _pyplot().subplots(figsize=(6, 3.5), layout="constrained")[1]


def plot_q_vector(result: Components, ax: Any = None) -> Any:
    """Bar chart of the Q-vector: the number of q-components at each level q.

    Parameters
    ----------
    result : SimplexComponents or GraphComponents
        The components to count.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.

    Returns
    -------
    matplotlib.axes.Axes
    """
    ax = _axes(ax)
    q_vector = result.q_vector
    ax.bar(range(len(q_vector)), q_vector, color="tab:blue")
    ax.set_xticks(range(len(q_vector)))
    ax.set_xlabel("level q")
    ax.set_ylabel("components $Q_q$")
    ax.set_title("Q-vector")
    return ax


def plot_component_sizes(result: Components, ax: Any = None) -> Any:
    """The distribution of component sizes at each level: how many components have each size.

    Sizes count simplices for a simplex list and vertices for a graph. Both axes are logarithmic,
    one line per level.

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
    ax = _axes(ax)
    cmap = _pyplot().get_cmap("viridis")
    top = max(len(result.levels) - 1, 1)
    for q in range(len(result.levels)):
        counts = sorted(Counter(result.component_sizes(q)).items())
        if counts:
            sizes, numbers = zip(*counts)
            ax.plot(sizes, numbers, marker="o", markersize=4, linewidth=0.8, alpha=0.8, color=cmap(q / top),
                    label=f"q = {q}")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("simplices per component" if isinstance(result, SimplexComponents) else "vertices per component")
    ax.set_ylabel("components")
    ax.set_title("component sizes per level")
    if result.levels:
        ax.legend(fontsize="small", ncol=2 if len(result.levels) > 6 else 1)
    return ax


def plot_barcode(result: Persistence, q: int, ax: Any = None) -> Any:
    """The persistence barcode of level `q`: one bar per life, from birth to death.

    A life born and dead at the same weight is a dot; an infinite death runs to the right edge
    and ends in an arrow. When the strongest edges came first the weight axis runs from the
    strongest on the left down to the weakest, so the bars still run rightwards from birth to death.

    Parameters
    ----------
    result : Persistence
        The lives to draw.
    q : int
        The level.
    ax : matplotlib.axes.Axes, optional
        Where to draw; a new figure when omitted.

    Returns
    -------
    matplotlib.axes.Axes
    """
    ax = _axes(ax)
    lives = result.barcodes.get(q, [])
    finite = [x for life in result.records for x in (life.birth, life.death) if math.isfinite(x)]
    low, high = (min(finite), max(finite)) if finite else (0.0, 1.0)
    pad = (high - low) or 1.0
    # The end of the axis where the lives end: past the weakest weight when the strongest came first.
    far = low - 0.05 * pad if result.descending else high + 0.05 * pad
    width = min(1.5, 60 / max(len(lives), 1))  # bars stay apart however many lives a level has
    for row, life in enumerate(lives):
        end = life.death if math.isfinite(life.death) else far
        if end != life.birth:
            ax.hlines(row, life.birth, end, color="tab:blue", linewidth=width)
        else:
            ax.plot([life.birth], [row], "o", color="tab:blue", markersize=2)
        if not math.isfinite(life.death):
            ax.plot([far], [row], ">", color="tab:red", markersize=4)
    if result.descending:
        ax.set_xlim(high + 0.02 * pad, far - 0.02 * pad)  # reversed: the strongest on the left
    else:
        ax.set_xlim(low - 0.02 * pad, far + 0.02 * pad)
    ax.set_ylim(-1, max(len(lives), 1))
    ax.set_yticks([])
    ax.set_xlabel("weight, strongest first" if result.descending else "weight")
    ax.set_title(f"q = {q}: {len(lives)} lives", fontsize="medium")
    return ax


def plot_barcodes(result: Persistence, levels: Optional[Sequence[int]] = None) -> Any:
    """One barcode per level, stacked, sharing the weight axis.

    Parameters
    ----------
    result : Persistence
        The lives to draw.
    levels : sequence of int, optional
        The levels to draw; every level with a life when omitted.

    Returns
    -------
    matplotlib.figure.Figure
    """
    levels = list(result.levels if levels is None else levels)
    figure, axes = _pyplot().subplots(
        max(len(levels), 1), 1, sharex=True, squeeze=False,
        figsize=(6, 1.2 + 1.3 * max(len(levels), 1)), layout="constrained",
    )
    for q, ax in zip(levels, axes[:, 0]):
        plot_barcode(result, q, ax)
    for ax in axes[:-1, 0]:
        ax.set_xlabel("")
    figure.suptitle("persistence barcodes")
    return figure


def plot_summary(result: Union[Components, Persistence]) -> Any:
    """The figure of the ``facetry --plot`` command: the Q-vector beside the component sizes for
    components, the barcodes per level for persistence.

    Returns
    -------
    matplotlib.figure.Figure
    """
    if isinstance(result, Persistence):
        return plot_barcodes(result)
    figure, (left, right) = _pyplot().subplots(1, 2, figsize=(11, 4), layout="constrained")
    plot_q_vector(result, left)
    plot_component_sizes(result, right)
    return figure

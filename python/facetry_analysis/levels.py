"""The levels of a result, read from the engine's flat arrays only when they are asked for.

The engine lists the components of a level in lexicographic order of their sorted members; a result
presents them largest first, ties in that order, so one stable sort of the sizes per level gives
the presentation order. A level becomes a list of tuples on its first read, with one take of the
labels for the whole level, and is kept; its length and the Q-vector come from the arrays alone.
"""

from __future__ import annotations

import gc
import operator
from collections.abc import Sequence
from typing import Any, Callable

import numpy as np


class Levels(Sequence):
    """A list of levels whose level q is built by ``build(q)`` on its first read.

    It reads as the list of those levels: indexing (slices give lists), `len`, iteration, `repr`
    and equality with lists.
    """

    __slots__ = ("counts", "_build", "_built")

    def __init__(self, counts: tuple, build: Callable[[int], list]) -> None:
        self.counts = counts  # the number of components of each level
        self._build = build
        self._built: dict = {}

    def __len__(self) -> int:
        return len(self.counts)

    def __getitem__(self, q: Any) -> Any:
        if isinstance(q, slice):
            return [self[i] for i in range(*q.indices(len(self.counts)))]
        q = operator.index(q)
        if q < 0:
            q += len(self.counts)
        if not 0 <= q < len(self.counts):
            raise IndexError("list index out of range")
        level = self._built.get(q)
        if level is None:
            # The collector would scan the growing level again and again; its tuples hold no cycle.
            collecting = gc.isenabled()
            gc.disable()
            try:
                level = self._built[q] = self._build(q)
            finally:
                if collecting:
                    gc.enable()
        return level

    def __iter__(self) -> Any:
        return (self[q] for q in range(len(self.counts)))

    def __eq__(self, other: Any) -> bool:
        if not isinstance(other, (list, Levels)):
            return NotImplemented
        return len(self) == len(other) and all(a == b for a, b in zip(self, other))

    __hash__ = None  # type: ignore[assignment]  # as a list's

    def __repr__(self) -> str:
        return repr(list(self))


def level_counts(levels: np.ndarray) -> tuple:
    """The number of components of each level from the engine's level boundaries."""
    return tuple(np.diff(levels).tolist())


def by_size(sizes: np.ndarray) -> np.ndarray:
    """The positions of `sizes` largest first, ties in their given order."""
    return np.argsort(-sizes, kind="stable")


def slices(offsets: np.ndarray, order: np.ndarray) -> tuple[list, list]:
    """The start and end of rows `order` of `offsets`, relative to the first row's start."""
    base = offsets[:-1] - offsets[0]
    return base[order].tolist(), (base + np.diff(offsets))[order].tolist()


def tuples(values: list, starts: list, ends: list) -> list:
    return [tuple(values[s:e]) for s, e in zip(starts, ends)]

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


def positions(indices: Any) -> np.ndarray:
    """`indices` in numpy's index type. take, repeat and bincount cast their index arrays by the safe
    rule, and on a 32-bit platform neither uint32 vertex ids nor int64 offsets cast safely to its
    int32; on a 64-bit one this is a no-op for int64 and the copy take would make for uint32."""
    return np.asarray(indices).astype(np.intp, copy=False)


class Levels(Sequence):
    """A list of levels whose level q is built by ``build(q)`` on its first read.

    It reads as the list of those levels: indexing (slices give lists), `len`, iteration, `repr`
    and equality with lists. ``build(q, n)`` builds the first n components of level q alone.
    """

    __slots__ = ("counts", "_build", "_built")

    def __init__(self, counts: tuple, build: Callable[..., list]) -> None:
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
            level = self._built[q] = _uncollected(self._build, q)
        return level

    def head(self, q: int, n: int) -> list:
        """``self[q][:n]`` for q from 0 to ``len(self) - 1``; costs the n components alone when level
        q is not built yet (a summary shows a few components of levels that may hold millions)."""
        level = self._built.get(q)
        return level[:n] if level is not None else _uncollected(self._build, q, n)

    def __iter__(self) -> Any:
        return (self[q] for q in range(len(self.counts)))

    def __eq__(self, other: Any) -> bool:
        if not isinstance(other, (list, Levels)):
            return NotImplemented
        return len(self) == len(other) and all(a == b for a, b in zip(self, other))

    __hash__ = None  # type: ignore[assignment]  # as a list's

    def __repr__(self) -> str:
        return repr(list(self))


def _uncollected(build: Callable[..., list], *args: Any) -> list:
    # The collector would scan the growing level again and again; its tuples hold no cycle.
    collecting = gc.isenabled()
    gc.disable()
    try:
        return build(*args)
    finally:
        if collecting:
            gc.enable()


def level_counts(levels: np.ndarray) -> tuple:
    """The number of components of each level from the engine's level boundaries."""
    return tuple(np.diff(levels).tolist())


def by_size(sizes: np.ndarray) -> np.ndarray:
    """The positions of `sizes` largest first, ties in their given order."""
    return np.argsort(-sizes, kind="stable")


def picked(offsets: np.ndarray, order: np.ndarray) -> tuple[np.ndarray, list, list]:
    """The positions of the values of rows `order` of `offsets`, row after row, and each row's start
    and end among them: one take gives the values of those rows alone."""
    lengths = np.diff(offsets)[order]
    cuts = np.zeros(len(order) + 1, dtype=np.int64)
    np.cumsum(lengths, out=cuts[1:])
    at = np.arange(int(cuts[-1]), dtype=np.intp) + np.repeat(positions(offsets[:-1][order] - cuts[:-1]), positions(lengths))
    return at, cuts[:-1].tolist(), cuts[1:].tolist()


def tuples(values: list, starts: list, ends: list) -> list:
    return [tuple(values[s:e]) for s, e in zip(starts, ends)]

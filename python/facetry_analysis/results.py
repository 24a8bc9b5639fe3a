"""The results of the analysis layer: components in the caller's labels and the classic read-outs.

Every result lists the levels in ascending q (position = q) and the components of a level largest
first, ties broken by their members' order, so that printed and saved results are reproducible
(the native module leaves the order within a level unspecified).
"""

from __future__ import annotations

import math
from collections import Counter
from functools import cached_property
from typing import Any, Hashable, NamedTuple, Optional

import numpy as np

from .levels import Levels, by_size, level_counts, slices, tuples


class SimplexComponent(NamedTuple):
    """A q-component of a simplex list.

    Attributes
    ----------
    members : tuple
        The names of its simplices (their positions in the input, or their keys in a mapping), in
        input order.
    vertices : tuple
        The labels of the vertices its simplices cover.
    """

    members: tuple
    vertices: tuple


class Eccentricity(NamedTuple):
    """Atkin's eccentricity of one simplex.

    Attributes
    ----------
    top_q : int
        The simplex's dimension: its vertex count minus one (-1 for an empty simplex).
    bottom_q : int
        The largest q at which the simplex is q-near another simplex of the list, that is the
        largest number of vertices it shares with another simplex, minus one; -1 when it shares no
        vertex with any other simplex.
    value : float
        ``(top_q - bottom_q) / (bottom_q + 1)``: 0 for a simplex that lies inside another (or
        repeats one), large for a simplex that is mostly its own. By convention ``inf`` for a
        non-empty simplex that shares no vertex with any other, and ``nan`` for an empty simplex.
    """

    top_q: int
    bottom_q: int
    value: float


class Life(NamedTuple):
    """One life of a graph q-component while the weighted edges are added.

    Attributes
    ----------
    q : int
        The level.
    vertices : tuple
        The component's vertex labels.
    birth, death : number
        The weight of the edge after which the component appears, and of the edge after which it
        is gone, as the caller gave it (an int stays an int); a component present at the end dies
        at the last finite weight added, or at ``inf`` (``-inf`` when the strongest edges came
        first) when the survivors were asked for as infinite.
    """

    q: int
    vertices: tuple
    birth: float
    death: float

    @property
    def length(self) -> Any:
        """``abs(death - birth)``, whichever way the edges were added; as floats when the two do not
        subtract (a Decimal and a float)."""
        try:
            return abs(self.death - self.birth)
        except TypeError:
            return abs(float(self.death) - float(self.birth))


def _finite_or_none(x: float) -> Optional[float]:
    return x if math.isfinite(x) else None


def _json_weight(x: Any) -> Any:
    # Ints exact however large; fractions and decimals, which JSON numbers do not carry, as floats.
    if isinstance(x, int):
        return x
    return _finite_or_none(float(x))


class SimplexComponents:
    """The q-components of a simplex list with the read-outs of q-analysis.

    Built from the engine's arrays; a level, the names, the simplices and the eccentricities
    become Python objects on their first read.

    Attributes
    ----------
    names : list
        The name of each simplex: its position, or its key when a mapping was given.
    simplices : list of tuple
        Each simplex's distinct vertex labels.
    levels : sequence of list of SimplexComponent
        ``levels[q]`` holds the components of level q, largest first, ties by their first member
        (a list, built on its first read); `levels` reads as a list of those lists.
    """

    def __init__(self, simplices: Any, engine: tuple, singletons: str) -> None:
        self._input = simplices
        self._levels, self._member_offsets, self._members, self._vertex_offsets, self._vertices = engine
        self._singletons = singletons
        self._sizes = np.diff(simplices.offsets)  # each simplex's distinct vertices
        counts = np.diff(self._levels)
        if singletons == "drop":
            level_of = np.repeat(np.arange(len(counts)), counts)
            counts = np.bincount(level_of[np.diff(self._member_offsets) > 1], minlength=len(counts))
        elif singletons == "all":  # the simplices too small to take part, at each level
            counts = counts + np.bincount(np.minimum(self._sizes, len(counts)), minlength=len(counts) + 1)[:-1].cumsum()
        self.levels = Levels(tuple(counts.tolist()), self._level)

    def _names_of(self, indices: np.ndarray) -> list:
        names = self._input.names
        return indices.tolist() if names is None else names.take(indices).tolist()

    @cached_property
    def names(self) -> list:
        """The name of each simplex, built on the first read."""
        return self._names_of(np.arange(len(self._sizes)))

    @cached_property
    def simplices(self) -> list:
        """Each simplex's distinct vertex labels, built on the first read."""
        offsets = self._input.offsets
        return tuples(self._input.labels.take(self._input.vertices), offsets[:-1].tolist(), offsets[1:].tolist())

    def _level_rows(self, q: int) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
        """Level q's engine components (their member counts and first members) and the simplices
        it lists as components of their own beyond those (with singletons="all")."""
        first, last = int(self._levels[q]), int(self._levels[q + 1])
        offsets = self._member_offsets[first:last + 1]
        counts = np.diff(offsets)
        extra = np.flatnonzero(self._sizes <= q) if self._singletons == "all" else np.zeros(0, dtype=np.int64)
        return counts, self._members[offsets[:-1]], extra

    def _level(self, q: int) -> list:
        first, last = int(self._levels[q]), int(self._levels[q + 1])
        counts, leaders, extra = self._level_rows(q)
        if len(extra):  # components of one simplex go by that simplex's position
            sizes = np.concatenate((counts, np.ones(len(extra), dtype=counts.dtype)))
            order = np.lexsort((np.concatenate((leaders, extra)), -sizes))
        elif self._singletons == "drop":
            shared = np.flatnonzero(counts > 1)
            order = shared[by_size(counts[shared])]
        else:  # the engine's order is by first member
            order = by_size(counts)
        members, vertices = self._member_offsets[first:last + 1], self._vertex_offsets[first:last + 1]
        names = self._names_of(self._members[members[0]:members[-1]])
        labels = self._input.labels.take(self._vertices[vertices[0]:vertices[-1]])
        engine = order[order < len(counts)]
        member_rows = tuples(names, *slices(members, engine))
        vertex_rows = tuples(labels, *slices(vertices, engine))
        make = tuple.__new__  # SimplexComponent without its Python-level constructor: one per component
        rows = iter(zip(member_rows, vertex_rows))
        if len(extra) == 0:
            return [make(SimplexComponent, row) for row in rows]
        own_names, own = self._names_of(extra), self.simplices
        return [make(SimplexComponent, next(rows) if i < len(counts) else
                     ((own_names[i - len(counts)],), own[int(extra[i - len(counts)])]))
                for i in order.tolist()]

    @property
    def q_vector(self) -> tuple:
        """``Q[q]``, the number of components of level q, for q = 0 up to the largest dimension
        (Atkin writes the Q-vector from the top q down)."""
        return self.levels.counts

    @cached_property
    def eccentricities(self) -> list:
        """The `Eccentricity` of each simplex, in input order.

        The bottom q of a simplex is the highest level at which its component holds another
        simplex: q-nearness to another simplex puts both in one component, and a component of two
        or more members holds a pair of q-near simplices through every member.
        """
        counts = np.diff(self._member_offsets)
        level_of = np.repeat(np.repeat(np.arange(len(self._levels) - 1), np.diff(self._levels)), counts)
        shared = np.repeat(counts > 1, counts)
        bottom = np.full(len(self._sizes), -1, dtype=np.int64)
        np.maximum.at(bottom, self._members[shared].astype(np.int64), level_of[shared])
        result = []
        for top, b in zip((self._sizes - 1).tolist(), bottom.tolist()):
            if top < 0:
                value = math.nan
            elif b < 0:
                value = math.inf
            else:
                value = (top - b) / (b + 1)
            result.append(Eccentricity(top, b, value))
        return result

    def component_sizes(self, q: int) -> list:
        """The number of simplices of each component of level `q`, largest first."""
        if not -len(self.levels) <= q < len(self.levels):
            raise IndexError("list index out of range")
        counts, _, extra = self._level_rows(q % len(self.levels))
        if self._singletons == "drop":
            counts = counts[counts > 1]
        return sorted(counts.tolist() + [1] * len(extra), reverse=True)

    def to_dict(self) -> dict:
        """The whole result as plain lists and numbers, ready for `json.dump`.

        Infinite and undefined eccentricities are written as None (JSON ``null``).
        """
        return {
            "kind": "simplices",
            "q_vector": list(self.q_vector),
            "simplices": [{"name": n, "vertices": list(s)} for n, s in zip(self.names, self.simplices)],
            "levels": [
                [{"members": list(c.members), "vertices": list(c.vertices)} for c in level]
                for level in self.levels
            ],
            "eccentricities": [
                {"top_q": e.top_q, "bottom_q": e.bottom_q, "eccentricity": _finite_or_none(e.value)}
                for e in self.eccentricities
            ],
        }


class GraphComponents:
    """The q-components of a graph's clique complex.

    Built from the engine's arrays; a level becomes a list of tuples on its first read.

    Attributes
    ----------
    max_q : int or None
        The bound on the clique size that was used.
    levels : sequence of list of tuple
        ``levels[q]`` holds the components of level q, each the tuple of the vertex labels its
        cliques cover, largest first, ties in the order of their labels (a list, built on its
        first read); `levels` reads as a list of those lists.
    """

    def __init__(self, max_q: Optional[int], engine: tuple, labels: Any) -> None:
        self.max_q = max_q
        self._levels, self._offsets, self._vertices = engine
        self._labels = labels
        self.levels = Levels(level_counts(self._levels), self._level)

    def _level(self, q: int) -> list:
        first, last = int(self._levels[q]), int(self._levels[q + 1])
        offsets = self._offsets[first:last + 1]
        labels = self._labels.take(self._vertices[offsets[0]:offsets[-1]])
        return tuples(labels, *slices(offsets, by_size(np.diff(offsets))))

    @property
    def q_vector(self) -> tuple:
        """``Q[q]``, the number of components of level q."""
        return self.levels.counts

    def component_sizes(self, q: int) -> list:
        """The number of vertices of each component of level `q`, largest first."""
        if not -len(self.levels) <= q < len(self.levels):
            raise IndexError("list index out of range")
        q %= len(self.levels)
        first, last = int(self._levels[q]), int(self._levels[q + 1])
        return sorted(np.diff(self._offsets[first:last + 1]).tolist(), reverse=True)

    def to_dict(self) -> dict:
        """The whole result as plain lists and numbers, ready for `json.dump`."""
        return {
            "kind": "graph",
            "max_q": self.max_q,
            "q_vector": list(self.q_vector),
            "levels": [[list(c) for c in level] for level in self.levels],
        }


class Persistence:
    """The lives of a growing graph's q-components, as persistence records and barcodes.

    Attributes
    ----------
    max_q : int or None
        The bound on the clique size that was used.
    records : list of Life
        The lives in the native order: deaths never decrease along the list.
    infinite_survivors : bool
        Whether the components present at the end were given an infinite death.
    descending : bool
        Whether the strongest edges were added first; births are then at least their deaths.
    """

    def __init__(self, max_q: Optional[int], records: list, infinite_survivors: bool,
                 descending: bool = False) -> None:
        self.max_q = max_q
        self.records = records
        self.infinite_survivors = infinite_survivors
        self.descending = descending

    def _step(self, weight: Any) -> Any:
        """A key that orders weights as the edges were added."""
        return -weight if self.descending else weight

    @property
    def levels(self) -> list:
        """The levels that have at least one life, ascending."""
        return sorted({life.q for life in self.records})

    @property
    def barcodes(self) -> dict:
        """``barcodes[q]`` lists the lives of level q ordered by birth, then death, in the order the
        edges were added (descending weights with `descending`)."""
        bars: dict = {}
        for life in self.records:
            bars.setdefault(life.q, []).append(life)
        step = self._step
        return {q: sorted(bars[q], key=lambda life: (step(life.birth), step(life.death))) for q in sorted(bars)}

    def longest(self, n: Optional[int] = None) -> list:
        """The `n` longest lives (all when `n` is None), longest first; ties go to the earlier birth
        (in the order the edges were added), then to the higher level and the larger component."""
        step = self._step
        ranked = sorted(self.records, key=lambda life: (-life.length, step(life.birth), -life.q, -len(life.vertices)))
        return ranked if n is None else ranked[:n]

    def lives_per_level(self) -> dict:
        """The number of lives of each level."""
        return dict(sorted(Counter(life.q for life in self.records).items()))

    def to_dict(self) -> dict:
        """The whole result as plain lists and numbers, ready for `json.dump`: int weights as they
        are, other weights as floats, an infinite death as None (JSON ``null``)."""
        return {
            "kind": "persistence",
            "max_q": self.max_q,
            "infinite_survivors": self.infinite_survivors,
            "descending": self.descending,
            "records": [
                {"q": r.q, "vertices": list(r.vertices), "birth": _json_weight(r.birth), "death": _json_weight(r.death)}
                for r in self.records
            ],
        }


class CommunityLife(NamedTuple):
    """One k-clique community of a weighted graph, over the thresholds at which it is one.

    Attributes
    ----------
    k : int
        The clique size.
    vertices : tuple
        The community's vertex labels.
    birth, death : number
        It is a k-clique community of the graph of the edges of weight at least t for every
        threshold t with ``death < t <= birth``: born once the edges of weight `birth` are in,
        gone once those of weight `death` are. A community of the whole graph dies at the smallest
        finite weight (at which it is still one), or at ``-inf`` when the survivors were asked for
        as infinite.
    into : int or None
        The position in the same ``lives[k]`` of the community it merges into (or grows into) at
        its death; None for a community of the whole graph.
    """

    k: int
    vertices: tuple
    birth: Any
    death: Any
    into: Optional[int]


class WeightedCommunities:
    """The k-clique communities of a weighted graph at every weight threshold.

    Attributes
    ----------
    lives : dict
        ``lives[k]`` lists the `CommunityLife` of every community of clique size k, by descending
        birth, then larger first. Following `into` from a community gives the chain of the
        communities it lies in as the threshold falls; the communities whose `into` is i are those
        that merged or grew into ``lives[k][i]``.
    infinite_survivors : bool
        Whether the communities of the whole graph were given the death ``-inf``.
    """

    def __init__(self, lives: dict, infinite_survivors: bool) -> None:
        self.lives = lives
        self.infinite_survivors = infinite_survivors

    def at(self, threshold: Any) -> dict:
        """``{k: [frozenset, ...]}``: the k-clique communities of the graph of the edges of weight
        at least `threshold`, largest first, for every k of `lives`."""
        return {
            k: sorted((frozenset(life.vertices) for life in lives
                       if life.birth >= threshold and (life.into is None or life.death < threshold)),
                      key=len, reverse=True)
            for k, lives in self.lives.items()
        }

    def merged_into(self, k: int, i: int) -> list:
        """The positions in ``lives[k]`` of the communities that merged or grew into ``lives[k][i]``."""
        return [j for j, life in enumerate(self.lives[k]) if life.into == i]

    def to_dict(self) -> dict:
        """The whole result as plain lists and numbers, ready for `json.dump`: int weights as they
        are, other weights as floats, an infinite death as None (JSON ``null``)."""
        return {
            "kind": "weighted communities",
            "infinite_survivors": self.infinite_survivors,
            "lives": [
                {"k": k, "communities": [
                    {"vertices": list(life.vertices), "birth": _json_weight(life.birth),
                     "death": _json_weight(life.death), "into": life.into} for life in lives]}
                for k, lives in self.lives.items()
            ],
        }

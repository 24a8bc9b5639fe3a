"""The results of the analysis layer: components in the caller's labels and the classic read-outs.

Every result lists the levels in ascending q (position = q) and the components of a level largest
first, ties broken by their members' order, so that printed and saved results are reproducible
(the native module leaves the order within a level unspecified).
"""

from __future__ import annotations

import math
from functools import cached_property
from typing import Any, Iterator, NamedTuple, Optional

import numpy as np

from . import weights
from .levels import Levels, by_size, level_counts, picked, positions, tuples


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


def _float(x: Any) -> float:
    """`x` as a float; an int or a Decimal beyond the doubles as an infinity."""
    try:
        return float(x)
    except OverflowError:
        return math.inf if x > 0 else -math.inf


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
            level_of = np.repeat(np.arange(len(counts)), positions(counts))
            counts = np.bincount(level_of[np.diff(self._member_offsets) > 1], minlength=len(counts))
        elif singletons == "all":  # the simplices too small to take part, at each level
            counts = counts + np.bincount(positions(np.minimum(self._sizes, len(counts))), minlength=len(counts) + 1)[:-1].cumsum()
        self.levels = Levels(tuple(counts.tolist()), self._level)

    def _names_of(self, indices: np.ndarray) -> list:
        names = self._input.names
        return indices.tolist() if names is None else names.take(positions(indices)).tolist()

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

    def _level(self, q: int, limit: Optional[int] = None) -> list:
        """Level q's components in presentation order, the first `limit` alone when given."""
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
        order = order[:limit]
        members, vertices = self._member_offsets[first:last + 1], self._vertex_offsets[first:last + 1]
        engine = order[order < len(counts)]
        at, starts, ends = picked(members, engine)
        member_rows = tuples(self._names_of(self._members[at]), starts, ends)
        at, starts, ends = picked(vertices, engine)
        vertex_rows = tuples(self._input.labels.take(self._vertices[at]), starts, ends)
        make = tuple.__new__  # SimplexComponent without its Python-level constructor: one per component
        rows = iter(zip(member_rows, vertex_rows))
        if len(extra) == 0:
            return [make(SimplexComponent, row) for row in rows]
        own_names = self._names_of(extra)
        own = self.simplices.__getitem__ if limit is None else self.vertices_of  # all, or a few
        return [make(SimplexComponent, next(rows) if i < len(counts) else
                     ((own_names[i - len(counts)],), own(int(extra[i - len(counts)]))))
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
        top_q, bottom_q = self.eccentricity_levels()
        result = []
        for top, b in zip(top_q.tolist(), bottom_q.tolist()):
            if top < 0:
                value = math.nan
            elif b < 0:
                value = math.inf
            else:
                value = (top - b) / (b + 1)
            result.append(Eccentricity(top, b, value))
        return result

    def eccentricity_levels(self) -> tuple[np.ndarray, np.ndarray]:
        """Each simplex's top q and bottom q (as in `eccentricities`) as int64 arrays, without a
        Python object per simplex."""
        counts = np.diff(self._member_offsets)
        level_of = np.repeat(np.repeat(np.arange(len(self._levels) - 1), positions(np.diff(self._levels))), positions(counts))
        shared = np.repeat(counts > 1, positions(counts))
        bottom = np.full(len(self._sizes), -1, dtype=np.int64)
        np.maximum.at(bottom, self._members[shared].astype(np.int64), level_of[shared])
        return (self._sizes - 1).astype(np.int64), bottom

    def vertices_of(self, i: int) -> tuple:
        """Simplex i's distinct vertex labels: ``simplices[i]``, without building the others."""
        offsets = self._input.offsets
        return tuple(self._input.labels.take(self._input.vertices[offsets[i]:offsets[i + 1]]))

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

    def _level(self, q: int, limit: Optional[int] = None) -> list:
        """Level q's components in presentation order, the first `limit` alone when given."""
        first, last = int(self._levels[q]), int(self._levels[q + 1])
        offsets = self._offsets[first:last + 1]
        at, starts, ends = picked(offsets, by_size(np.diff(offsets))[:limit])
        return tuples(self._labels.take(self._vertices[at]), starts, ends)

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

    The result keeps the engine's compact history of the lives (each life's level, birth, death and
    size, and the earlier lives and new vertices its vertex set arose from) and builds a `Life`, its
    vertices read from that history, only when one is read: the history takes memory in proportion
    to the lives, never to the sum of their sizes, which grows with the square of the graph.

    Every read-out is a function of the input alone, the same in every process; `records` lists
    the lives by the step at which they end (the survivors last), then by the step at which they
    began, their level and their vertices, and the other read-outs break their ties in that order.

    Attributes
    ----------
    max_q : int or None
        The bound on the clique size that was used.
    infinite_survivors : bool
        Whether the components present at the end were given an infinite death.
    descending : bool
        Whether the strongest edges were added first; births are then at least their deaths.
    """

    def __init__(self, max_q: Optional[int], history: Any, labels: Any, values: Optional[list],
                 infinite_survivors: bool, descending: bool = False) -> None:
        self.max_q = max_q
        self.infinite_survivors = infinite_survivors
        self.descending = descending
        self._history = history  # facetry_analysis._engine.PersistenceHistory over dense ids
        self._labels = labels  # dense id -> the caller's label
        self._values = values  # rank -> the caller's weight; None when the steps' weights are the caller's floats
        self._end = -math.inf if descending else math.inf  # an infinite survivor's death

    def __len__(self) -> int:
        """The number of lives."""
        return len(self._history)

    @cached_property
    def records(self) -> list:
        """Every life as a `Life`, the native function's records: deaths never decrease along the
        list (in the order the edges were added), and lives that end at the same step come by
        birth, level and vertices. Built on first read, at the cost of the sum of the lives' sizes."""
        return self._build(np.arange(len(self)))

    @property
    def levels(self) -> list:
        """The levels that have at least one life, ascending."""
        return np.unique(self._history.q).tolist()

    @property
    def barcodes(self) -> dict:
        """``barcodes[q]`` lists the lives of level q ordered by birth, then death, in the order the
        edges were added (descending weights with `descending`)."""
        h = self._history
        births, deaths = self._keys()
        order = np.lexsort((deaths, births, h.q))
        lives = self._build(order)
        levels, starts = np.unique(h.q[order], return_index=True)
        ends = starts.tolist()[1:] + [len(lives)]
        return {q: lives[start:end] for q, start, end in zip(levels.tolist(), starts.tolist(), ends)}

    def longest(self, n: Optional[int] = None) -> list:
        """The `n` longest lives (all when `n` is None), longest first; ties go to the earlier birth
        (in the order the edges were added), then to the higher level and the larger component."""
        h = self._history
        births, _ = self._keys()
        order = np.lexsort((-h.size.astype(np.int64), -h.q.astype(np.int64), births, self._length_keys()))
        return self._build(order if n is None else order[:n])

    def lives_per_level(self) -> dict:
        """The number of lives of each level."""
        levels, counts = np.unique(self._history.q, return_counts=True)
        return dict(zip(levels.tolist(), counts.tolist()))

    def components_at(self, weight: Any, q: int) -> list:
        """The lives of level `q` present at `weight`: those born by the time the edges of weight
        ``<= weight`` are in (``>= weight`` with `descending`) and not dead by then (a life that
        dies at `weight` is gone), survivors included. Their vertex sets are the components of level
        `q` of the graph of those edges, and they come as `graph_components` lists its components:
        largest first, ties by their vertices. Costs a logarithm of the edges and of the lives, and
        the lives found; none for a NaN weight."""
        h = self._history
        step = self._last_step_by(weights.exact(weight))
        if step < 0:
            return []
        found = h.alive_at(h.step_weights[step], q)
        offsets, ids = h.vertices_of(found)
        ends, flat = offsets.tolist(), ids.tolist()
        sets = [flat[a:b] for a, b in zip(ends, ends[1:])]
        order = sorted(range(len(sets)), key=lambda k: (-len(sets[k]), sets[k]))
        return self._build(found[order])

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
                for r in self._lives(np.arange(len(self)))
            ],
        }

    # The read-outs above work from the history's arrays; these build and order the lives.

    # Lives whose vertices are read at once: at most this many, and no more vertices than the
    # other bound unless one life alone holds them (level 0 lives can each hold most of the graph).
    _BATCH_LIVES, _BATCH_VERTICES = 1 << 16, 1 << 22

    def _ends(self) -> Any:
        """Each life's death step, the last step for a survivor."""
        h = self._history
        return np.minimum(h.death_step, max(len(h.step_weights), 1) - 1)

    def _weights(self, steps: Any) -> list:
        """The caller's weights of `steps`, an array of step numbers."""
        native = self._history.step_weights[steps]
        if self._values is None:
            return native.tolist()
        values = self._values
        return [values[r] for r in native.astype(np.int64).tolist()]

    def _batches(self, lives: Any) -> Iterator[Any]:
        """`lives` cut into consecutive batches whose vertices are read at once."""
        total = np.cumsum(self._history.size[lives], dtype=np.int64)
        start = 0
        while start < len(lives):
            before = int(total[start - 1]) if start else 0
            end = int(np.searchsorted(total, before + self._BATCH_VERTICES, side="right"))
            end = min(max(end, start + 1), start + self._BATCH_LIVES)
            yield lives[start:end]
            start = end

    def _lives(self, lives: Any) -> Iterator[Life]:
        """The `Life` of each index of `lives`, in that order, read a batch at a time."""
        h = self._history
        label = self._labels.__getitem__
        make = tuple.__new__  # Life without its Python-level constructor: lives can number millions
        ends = self._ends()
        for batch in self._batches(lives):
            offsets, vertices = h.vertices_of(batch)
            cuts, flat = offsets.tolist(), vertices.tolist()
            births, deaths = self._weights(h.birth_step[batch]), self._weights(ends[batch])
            if self.infinite_survivors:
                deaths = [self._end if survives else death for death, survives in zip(deaths, h.survives[batch].tolist())]
            for k, q in enumerate(h.q[batch].tolist()):
                yield make(Life, (q, tuple(map(label, flat[cuts[k]:cuts[k + 1]])), births[k], deaths[k]))

    def _build(self, lives: Any) -> list:
        return list(self._lives(lives))

    def _keys(self) -> tuple:
        """Float64 arrays that order the births and the deaths as the edges were added: the
        caller's floats, or the ranks that went to the engine instead; an infinite survivor's death
        is inf, after every step."""
        h = self._history
        births = h.step_weights[h.birth_step]
        deaths = h.step_weights[self._ends()]
        if self.infinite_survivors:
            deaths = np.where(h.survives, math.inf, deaths)
        return births, deaths

    def _length_keys(self) -> Any:
        """An array that orders the lives by descending `Life.length`, exactly: the float64
        differences of ascending float weights, else the lengths of the caller's values ranked
        (int64 differences of ints, the values' own arithmetic for the others)."""
        births, deaths = self._keys()
        if self._values is None:
            return births - deaths
        survivors = np.isinf(deaths)
        values = self._values
        first, last = births.astype(np.int64), np.where(survivors, 0, deaths).astype(np.int64)
        if all(type(v) is int for v in values) and -(2**62) <= min(values, default=0) and max(values, default=0) < 2**62:
            exact = np.array(values, dtype=np.int64)
            lengths = np.abs(exact[last] - exact[first])
            return np.where(survivors, np.iinfo(np.int64).min, -lengths)
        # Fractions, decimals, ints beyond int64: each life's length by Life.length, ranked.
        ends = [self._end if alive else values[d] for d, alive in zip(last.tolist(), survivors.tolist())]
        lengths = [Life(0, (), values[b], d).length for b, d in zip(first.tolist(), ends)]
        ranks = {length: r for r, length in enumerate(sorted(set(lengths), reverse=True))}
        return np.array([ranks[length] for length in lengths], dtype=np.int64)

    def _last_step_by(self, weight: Any) -> int:
        """The last step of weight <= `weight` (>= with `descending`), compared exactly; -1 for
        none (and for NaN)."""
        h = self._history
        native, values = h.step_weights, self._values
        if weight != weight:
            return -1
        if values is None and type(weight) is float:
            return int(np.searchsorted(native, weight, side="right")) - 1
        low, high = 0, len(native)
        while low < high:
            middle = (low + high) // 2
            at = float(native[middle]) if values is None else values[int(native[middle])]
            if (at >= weight) if self.descending else (at <= weight):
                low = middle + 1
            else:
                high = middle
        return low - 1

    def _arrays(self) -> tuple:
        """Each life's level, birth and death as float64 (an infinite survivor's death ±inf, a
        weight beyond the doubles too) and whether it survives: what the plots draw."""
        h = self._history
        if self._values is None:
            floats = h.step_weights
        else:
            floats = np.array([_float(v) for v in self._values], dtype=np.float64)[h.step_weights.astype(np.int64)]
        births, deaths = floats[h.birth_step], floats[self._ends()]
        if self.infinite_survivors:
            deaths = np.where(h.survives, self._end, deaths)
        return h.q, births, deaths, h.survives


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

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


def q_vector(levels: list) -> tuple:
    """The Q-vector: ``Q[q]`` is the number of q-components (Atkin writes it from the top q down)."""
    return tuple(len(level) for level in levels)


def _finite_or_none(x: float) -> Optional[float]:
    return x if math.isfinite(x) else None


def _json_weight(x: Any) -> Any:
    # Ints exact however large; fractions and decimals, which JSON numbers do not carry, as floats.
    if isinstance(x, int):
        return x
    return _finite_or_none(float(x))


class SimplexComponents:
    """The q-components of a simplex list with the read-outs of q-analysis.

    Attributes
    ----------
    names : list
        The name of each simplex: its position, or its key when a mapping was given.
    simplices : list of tuple
        Each simplex's distinct vertex labels.
    levels : list of list of SimplexComponent
        ``levels[q]`` holds the components of level q, largest first.
    """

    def __init__(self, names: list, simplices: list, levels: list) -> None:
        self.names = names
        self.simplices = simplices
        self.levels = levels

    @property
    def q_vector(self) -> tuple:
        """``Q[q]``, the number of components of level q, for q = 0 up to the largest dimension."""
        return q_vector(self.levels)

    @cached_property
    def eccentricities(self) -> list:
        """The `Eccentricity` of each simplex, in input order.

        The bottom q of a simplex is the highest level at which its component holds another
        simplex: q-nearness to another simplex puts both in one component, and a component of two
        or more members holds a pair of q-near simplices through every member.
        """
        position = {name: i for i, name in enumerate(self.names)}
        bottom = [-1] * len(self.names)
        for q, level in enumerate(self.levels):
            for component in level:
                if len(component.members) > 1:
                    for name in component.members:
                        bottom[position[name]] = q
        result = []
        for simplex, b in zip(self.simplices, bottom):
            top = len(simplex) - 1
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
        return [len(c.members) for c in self.levels[q]]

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

    Attributes
    ----------
    max_q : int or None
        The bound on the clique size that was used.
    levels : list of list of tuple
        ``levels[q]`` holds the components of level q, each the tuple of the vertex labels its
        cliques cover, largest first.
    """

    def __init__(self, max_q: Optional[int], levels: list) -> None:
        self.max_q = max_q
        self.levels = levels

    @property
    def q_vector(self) -> tuple:
        """``Q[q]``, the number of components of level q."""
        return q_vector(self.levels)

    def component_sizes(self, q: int) -> list:
        """The number of vertices of each component of level `q`, largest first."""
        return [len(c) for c in self.levels[q]]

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

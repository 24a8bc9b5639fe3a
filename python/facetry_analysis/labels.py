"""Dense vertex ids for the caller's labels, and the labels back.

The native functions take vertices as integers from 0 to 2**32 - 1. Any hashable label is mapped to
a dense id 0, 1, 2, ... before a call and mapped back in every result. When the labels can be
compared with each other the ids follow their sorted order, so a component listed by ascending id is
listed by ascending label; otherwise (say, ints mixed with strings) the ids follow the order in
which the labels were first met.
"""

from __future__ import annotations

from typing import Hashable, Iterable


class Labelling:
    """A bijection between the caller's vertex labels and dense ids ``0 .. n - 1``.

    Parameters
    ----------
    labels : iterable of hashable
        Every label, repeats allowed.

    Attributes
    ----------
    labels : list
        ``labels[i]`` is the label of id ``i``.
    ids : dict
        The id of each label.
    """

    def __init__(self, labels: Iterable[Hashable]) -> None:
        distinct = list(dict.fromkeys(labels))
        try:
            distinct = sorted(distinct)
        except Exception:  # TypeError, or a comparison that raises (a Decimal NaN, a caller's __lt__)
            pass  # labels without a common order keep the order of first appearance
        self.labels: list = distinct
        self.ids: dict = {label: i for i, label in enumerate(distinct)}

    def __len__(self) -> int:
        return len(self.labels)

    def to_labels(self, ids: Iterable[int]) -> tuple:
        """The labels of `ids`, in ascending id order."""
        return tuple(map(self.labels.__getitem__, sorted(ids)))

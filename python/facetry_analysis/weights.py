"""Edge weights kept exact, and handed to the native persistence function as ranks.

The native function orders the edges by 64-bit doubles, which tie distinct integers beyond 2**53:
nanosecond timestamps of events less than about 128 ns apart would be added in input order, not
in time order. Python compares ints, floats, fractions and decimals exactly, so the weights are
ranked here instead: equal values get equal ranks, which keeps their input order, and the births
and deaths, given back as ranks, are mapped back to the caller's own values. Counting the ranks
from the largest weight adds the strongest edges first, as negated weights would, with no weight
negated.
"""

from __future__ import annotations

import math
import sys
from numbers import Integral, Rational
from typing import Any, Optional

import numpy as np


def from_text(text: str) -> Any:
    """The number written in `text`: an int when it is written as one (exact however long), else a
    float; ValueError when it is no number."""
    if text.isdigit() or (text[:1] in "+-" and text[1:].isdigit()):
        try:
            return int(text)
        except ValueError:  # "²" is a digit to isdigit(), or more digits than int() converts
            pass
    return float(text)


def _is_decimal(value: Any) -> bool:
    loaded = sys.modules.get("decimal")  # only a caller who imported decimal can pass a Decimal
    return loaded is not None and isinstance(value, loaded.Decimal)


def exact(value: Any) -> Any:
    """`value` as a number that compares exactly with the others: ints (numpy's and bool included)
    as ints, fractions and decimals as they are, text as `from_text` reads it, anything else
    through float(). TypeError or ValueError when it is no number; OverflowError when float()
    cannot hold it."""
    kind = type(value)
    if kind is float or kind is int:  # the common weights: one test
        return value
    if isinstance(value, float):  # numpy's float64 and other subclasses
        return float(value)
    if isinstance(value, Integral):
        return int(value)
    if isinstance(value, Rational) or _is_decimal(value):
        return value
    if isinstance(value, str):
        return from_text(value)
    return float(value)


def is_finite(weight: Any) -> bool:
    """Whether `weight` (a value of `exact`) is neither infinite nor NaN; ints and fractions always
    are, however large."""
    if isinstance(weight, float):
        return math.isfinite(weight)
    if _is_decimal(weight):
        return weight.is_finite()
    return True


def ranked(weights: list, descending: bool = False) -> tuple[list, Optional[list]]:
    """The weights to hand to the native function, and the values their ranks stand for.

    Ascending floats go as they are (no values: None). Otherwise each finite weight goes as its
    rank among the distinct finite weights (ints, floats, fractions and decimals of equal value are
    one), counted from the largest when `descending`, so that the native function, which adds
    edges by ascending weight, adds the strongest first; a non-finite weight goes as NaN, which the
    native function ignores as it ignores infinities. values[r] is the weight that rank r stands
    for, the first met of equal ones. Equal weights get equal ranks either way, so they keep their
    input order, as negated weights would. Cost: a sort of the distinct weights.
    """
    if not descending and all(type(w) is float for w in weights):
        return weights, None
    values = sorted(set(filter(is_finite, weights)), reverse=descending)
    rank = {w: float(i) for i, w in enumerate(values)}
    return [rank[w] if is_finite(w) else math.nan for w in weights], values


def ranked_array(weights: np.ndarray, descending: bool = False) -> tuple[np.ndarray, Optional[list]]:
    """`ranked` of a numpy array of int64 or float64 weights: the same native weights (as a float64
    array) and values. Cost: a sort of the weights, in numpy."""
    if not descending and (len(weights) == 0 or weights.dtype.kind == "f"):  # no weights: none that is not a float
        return weights.astype(np.float64), None
    finite = np.isfinite(weights) if weights.dtype.kind == "f" else np.ones(len(weights), dtype=bool)
    kept = weights[finite]
    # A stable sort, so each distinct value is given by its first occurrence (0.0 or -0.0), as set() keeps it.
    distinct, first, inverse = np.unique(kept, return_index=True, return_inverse=True)
    ranks = len(distinct) - 1 - inverse.reshape(-1) if descending else inverse.reshape(-1)
    native = np.full(len(weights), math.nan)
    native[finite] = ranks
    values = kept[first].tolist()
    return native, values[::-1] if descending else values

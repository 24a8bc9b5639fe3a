"""Reading the engine's flat results back into lists, with the checks every result must pass."""

import numpy as np


def rows(levels, offsets, values, ordered=True):
    """The result as a list of levels, each a list of components, each a list of ints.

    Checks the layout first: dtypes, offsets from 0 to the end of the values, levels
    covering every component, members strictly ascending within a component and, when
    `ordered`, the components of a level in lexicographic order (equal ones adjacent).
    """
    assert levels.dtype == np.int64 and offsets.dtype == np.int64 and values.dtype == np.uint32
    assert levels.ndim == offsets.ndim == values.ndim == 1
    assert levels[0] == 0 and levels[-1] == len(offsets) - 1 and np.all(np.diff(levels) >= 0)
    assert offsets[0] == 0 and offsets[-1] == len(values) and np.all(np.diff(offsets) >= 0)
    flat = values.tolist()
    ends = offsets.tolist()
    result = []
    for first, last in zip(levels[:-1].tolist(), levels[1:].tolist()):
        level = [flat[ends[c]:ends[c + 1]] for c in range(first, last)]
        assert all(a < b for component in level for a, b in zip(component, component[1:])), level
        assert not ordered or level == sorted(level), level
        result.append(level)
    return result


def multisets(levels):
    """Each level as a sorted list of sorted tuples: equal for equal multisets of sets."""
    return [sorted(tuple(sorted(component)) for component in level) for level in levels]


def as_csr(simplices, dtype=np.int64):
    """Offsets and vertices of a list of simplices."""
    offsets = np.zeros(len(simplices) + 1, dtype=np.int64)
    offsets[1:] = np.cumsum([len(s) for s in simplices])
    vertices = np.array([v for s in simplices for v in s], dtype=dtype)
    return offsets, vertices

"""Conversion of the arguments to native values: what is accepted, the errors, and their order.

Messages are compared exactly where the module defines them; where the interpreter produces the error
(negative or huge ints, objects without __index__ or __float__), only its type is, since CPython and
PyPy word them differently.
"""

import itertools
import math
import operator
import os
import platform
import subprocess
import sys
from collections import namedtuple

import pytest

import facetry
from hostile import (
    Boom, ChangingIndex, FailingHalfway, Float, Index, Int, RaisingFloat, RaisingIndex, RaisingIter, RaisingLength,
    Recording, Sequence,
)

hierarchical = facetry.py_find_hierarchical_q_components
persistent = facetry.py_calculate_persistent_q_components
within_graph = facetry.py_find_hierarchical_q_components_within_graph

STR_MESSAGE = "'str' object cannot be converted to a vector of items"
OUT_OF_RANGE = "out of range integral type conversion attempted"


ACCEPTED = [0, 1, 2**32 - 1, True, False, Int(7), Index(5), Index(2**32 - 1)]
PROBES = sorted({operator.index(value) for value in ACCEPTED})
K8 = list(itertools.combinations(range(8), 2))


def probe_sharing_simplex_0(levels):
    """The probe vertex whose simplex shares the vertex of simplex 0 (see the simplex vertex place)."""
    [component] = [c for c in levels[0] if 0 in c]
    [position] = component - {0}
    return PROBES[position - 1]


def partner_of_3(vertices):
    [vertex] = set(vertices) - {3}
    return vertex


def top_level(records):
    return max(q for (q, _), _, _ in records)


Place = namedtuple("Place", "put read denoted")

# Every place that takes an unsigned 32-bit integer: a call that puts x there, a read-back from its
# result of what the call received, and what the read-back must be for the int n that x denotes. A
# vertex reads back as itself (the probe that shares it, or the partner of vertex 3); a clique size
# bound K as the levels of K8: K of them for the graph, top level K - 1 for persistence, where K is
# capped at 8 and 0 counts as 1.
INTEGER_PLACES = {
    "simplex vertex": Place(
        lambda x: hierarchical([[x]] + [[probe] for probe in PROBES]), probe_sharing_simplex_0, lambda n: n),
    "edge endpoint": Place(
        lambda x: within_graph([(x, 3)], None), lambda levels: partner_of_3(levels[0][0]), lambda n: n),
    "weighted edge endpoint": Place(
        lambda x: persistent([(x, 3, 0.5)], None), lambda records: partner_of_3(records[0][0][1]), lambda n: n),
    "graph max_q": Place(lambda x: within_graph(K8, x), len, lambda n: min(max(n, 1), 8)),
    "persistence max_q": Place(
        lambda x: persistent([(u, v, 0.5) for u, v in K8], x), top_level, lambda n: min(max(n, 1), 8) - 1),
}
place = pytest.mark.parametrize("put", [p.put for p in INTEGER_PLACES.values()], ids=list(INTEGER_PLACES))


@pytest.mark.parametrize("where", list(INTEGER_PLACES.values()), ids=list(INTEGER_PLACES))
@pytest.mark.parametrize("value", ACCEPTED, ids=repr)
def test_integers_accepted_by_the_value_they_denote(where, value):
    assert where.read(where.put(value)) == where.denoted(operator.index(value))


def test_integer_values_arrive_unchanged():
    assert hierarchical([[True, 1]]) == [[{0}]]  # True is the vertex 1
    assert within_graph([(Index(2**32 - 1), Int(3))], None) == [[{3, 2**32 - 1}], [{3, 2**32 - 1}]]


@place
@pytest.mark.parametrize(
    "value, error, message",
    [
        (2**32, OverflowError, OUT_OF_RANGE),
        (2**64 - 1, OverflowError, OUT_OF_RANGE),  # fits in 64 bits, not in 32
        (Index(2**32), OverflowError, OUT_OF_RANGE),
        (2**64, OverflowError, None),
        (-1, OverflowError, None),
        (Index(-1), OverflowError, None),
        (-(2**70), OverflowError, None),
        (3.0, TypeError, None),
        ("1", TypeError, None),
        (b"1", TypeError, None),
    ],
    ids=repr,
)
def test_integers_rejected(put, value, error, message):
    with pytest.raises(error) as raised:
        put(value)
    if message is not None:
        assert str(raised.value) == message


@pytest.mark.parametrize("put", [INTEGER_PLACES["simplex vertex"].put, INTEGER_PLACES["edge endpoint"].put])
def test_none_is_not_a_vertex(put):
    with pytest.raises(TypeError):
        put(None)


@place
def test_errors_from_index_pass_through(put):
    with pytest.raises(Boom, match="from __index__"):
        put(RaisingIndex())


def test_max_q_none_is_no_bound_and_zero_is_a_value():
    triangle = [(1, 2), (2, 3), (1, 3)]
    assert len(within_graph(triangle, None)) == 3
    [level] = within_graph(triangle, 0)  # counts as 1: single vertices only
    assert sorted(map(sorted, level)) == [[1], [2], [3]]


class FloatSubclass(float):
    pass


class FloatOverride(float):
    """float(w) says 0.75 whatever the stored value: the weight is what float() gives, everywhere."""

    def __float__(self):
        return 0.75


class FloatingMetaclass(type):
    def __float__(cls):
        return 9.0


class IndexOfFloatingType(metaclass=FloatingMetaclass):
    """Only __index__: the metaclass's __float__ converts the class, not its instances."""

    def __repr__(self):
        return "IndexOfFloatingType()"

    def __index__(self):
        return 4


class FloatAndIndex:
    """__float__ decides whenever it exists, even if it fails."""

    def __float__(self):
        raise TypeError("from __float__")

    def __index__(self):
        return 1


def weight_of(weight):
    """The weight of the single edge 0-1, as the births and deaths of its components show it."""
    records = persistent([(0, 1, weight)], None)
    times = {time for _, birth, death in records for time in (birth, death)}
    assert len(times) == 1 and all(type(t) is float for t in times)
    return times.pop()


@pytest.mark.parametrize(
    "weight, expected",
    [
        (0.25, 0.25),
        (-1.0, -1.0),  # the value the C API uses to signal errors, valid here
        (3, 3.0),
        (True, 1.0),
        (2**60, float(2**60)),
        (Index(7), 7.0),
        (Float(0.5), 0.5),
        (IndexOfFloatingType(), 4.0),
        (FloatSubclass(1.5), 1.5),
        (FloatOverride(0.5), 0.75),
    ],
    ids=repr,
)
def test_weights_accepted(weight, expected):
    assert weight_of(weight) == expected


@pytest.mark.parametrize("weight", [math.nan, math.inf, -math.inf], ids=repr)
def test_non_finite_weights_accepted_and_dropped(weight):
    assert persistent([(0, 1, weight)], 2) == []


@pytest.mark.parametrize(
    "weight, error",
    [("0.5", TypeError), (None, TypeError), (2**1024, OverflowError), (Index(2**1024), OverflowError)],
    ids=repr,
)
def test_weights_rejected(weight, error):
    with pytest.raises(error):
        persistent([(0, 1, weight)], None)


@pytest.mark.parametrize("weight, error", [(RaisingFloat(), Boom), (FloatAndIndex(), TypeError)], ids=repr)
def test_errors_from_float_pass_through(weight, error):
    with pytest.raises(error, match="from __float__"):
        persistent([(0, 1, weight)], None)


class Outer:
    class Inner:
        pass


class BrokenNameMeta(type):
    def __getattribute__(cls, name):
        if name == "__qualname__":
            raise Boom("no name")
        return super().__getattribute__(name)


class Nameless(metaclass=BrokenNameMeta):
    pass


# Every place that takes a sequence, as a call that puts x there.
SEQUENCE_PLACES = {
    "simplices": lambda x: hierarchical(x),
    "simplex": lambda x: hierarchical([[1], x]),
    "graph edges": lambda x: within_graph(x, None),
    "weighted edges": lambda x: persistent(x, None),
}
sequence_place = pytest.mark.parametrize("put", list(SEQUENCE_PLACES.values()), ids=list(SEQUENCE_PLACES))


@sequence_place
@pytest.mark.parametrize("value", ["", "abc", type("Text", (str,), {})("12")], ids=repr)
def test_str_is_not_a_sequence_here(put, value):
    with pytest.raises(TypeError) as raised:
        put(value)
    assert str(raised.value) == STR_MESSAGE


@sequence_place
@pytest.mark.parametrize(
    "value, type_name",
    [
        ({1, 2}, "set"),
        (frozenset(), "frozenset"),
        ({1: 2}, "dict"),
        ((i for i in range(2)), "generator"),
        (iter([1]), type(iter([1])).__qualname__),  # named differently by PyPy
        (5, "int"),
        (None, "NoneType"),
        (Outer.Inner(), "Outer.Inner"),
        (Nameless(), "<failed to extract type name>"),
    ],
    ids=lambda v: type(v).__name__,
)
def test_non_sequences_rejected(put, value, type_name):
    with pytest.raises(TypeError) as raised:
        put(value)
    assert str(raised.value) == f"'{type_name}' object cannot be converted to 'Sequence'"


def test_sequence_kinds_accepted():
    levels = hierarchical(([1, 2], (2, 3), range(3, 5), b"\x04\x05", Sequence([5])))
    assert levels[0] == [{0, 1, 2, 3, 4}]
    assert sorted(map(sorted, levels[1])) == [[0], [1], [2], [3]]
    assert hierarchical(range(0)) == []
    assert within_graph(((1, 2),), None) == within_graph(Sequence([(1, 2)]), None)
    assert persistent(((1, 2, 0.5),), None) == persistent(Sequence([(1, 2, 0.5)]), None)


@pytest.mark.parametrize(
    "change, vertices",
    [
        (lambda simplex: simplex.append(7), {3, 5, 7}),  # an item added behind is read too
        (lambda simplex: simplex.clear(), {3}),  # reading stops where the list now ends
        (lambda simplex: simplex.__setitem__(1, 9), {3, 9}),  # the item now stored is read
    ],
    ids=["grows", "shrinks", "replaced"],
)
def test_simplex_list_changed_while_read(change, vertices):
    """A list is read as its iterator reads it, item after item up to its length at that moment."""
    simplex = []
    simplex.extend([ChangingIndex(3, lambda: change(simplex)), 5])
    assert hierarchical([simplex]) == hierarchical([sorted(vertices)])


@pytest.mark.parametrize(
    "simplices",
    [
        RaisingLength([[1, 2]]),  # the length is only a hint: its errors are dropped
        Sequence([[1, 2]], length=0),
        Sequence([[1, 2]], length=2**60),  # claiming more items reserves no more memory
        [Sequence([1, 2], length=2**60)],
    ],
    ids=["__len__ raises", "__len__ too small", "__len__ huge", "inner __len__ huge"],
)
def test_length_is_only_a_hint(simplices):
    assert hierarchical(simplices) == [[{0}], [{0}]]


class LengthRaising(Sequence):
    def __init__(self, items, error):
        super().__init__(items)
        self.error = error

    def __len__(self):
        raise self.error


@pytest.mark.parametrize("error", [KeyboardInterrupt(), SystemExit(3)], ids=repr)
@pytest.mark.parametrize("nested", [False, True], ids=["outer sequence", "simplex"])
def test_length_errors_that_are_not_exceptions_propagate(error, nested):
    """As from list(): only an ordinary Exception from __len__ is dropped."""
    sequence = LengthRaising([1, 2], error)
    with pytest.raises(type(error)) as raised:
        hierarchical([sequence] if nested else LengthRaising([[1, 2]], error))
    assert raised.value is error


@pytest.mark.parametrize(
    "put",
    [
        lambda x: hierarchical(x),
        lambda x: hierarchical([x]),
        lambda x: within_graph(x, None),
        lambda x: persistent(x, 2),
    ],
    ids=["simplices", "simplex", "graph edges", "weighted edges"],
)
@pytest.mark.parametrize("sequence, message", [(RaisingIter([]), "from __iter__"), (FailingHalfway([]), "halfway")])
def test_errors_from_iteration_pass_through(put, sequence, message):
    with pytest.raises(Boom, match=message):
        put(sequence)


Pair = namedtuple("Pair", "u v")
Triple = namedtuple("Triple", "u v weight")


def test_tuple_subclasses_accepted():
    assert within_graph([Pair(1, 2)], None) == within_graph([(1, 2)], None)
    assert persistent([Triple(1, 2, 0.5)], None) == persistent([(1, 2, 0.5)], None)


class Disguised(tuple):
    """A tuple whose own item access and iteration say something else than its stored items."""

    def __getitem__(self, i):
        return 99

    def __iter__(self):
        return iter((98, 99))


def test_tuple_subclasses_are_read_by_their_stored_items():
    # The stored items count, as CPython's tuple access reads them; PyPy's C view of such a tuple is
    # built from the overridden methods (and crashed when __iter__ yields too few items).
    assert within_graph([Disguised((1, 2))], None) == [[{1, 2}], [{1, 2}]]
    assert persistent([Disguised((1, 2, 0.5))], None) == persistent([(1, 2, 0.5)], None)


@pytest.mark.slow
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="spawns an interpreter")
@pytest.mark.xfail(
    platform.python_implementation() == "PyPy",
    strict=True,
    reason="PyPy's C-API layer ends the process when an iterator hands native code a tuple whose "
    "__iter__ yields more items than its __len__ claims, before the module sees the object",
)
def test_tuple_subclass_claiming_fewer_items_than_it_yields():
    script = """
import facetry
class Shorter(tuple):
    def __len__(self):
        return 1
assert facetry.py_find_hierarchical_q_components_within_graph([Shorter((1, 2))], None) == [[{1, 2}], [{1, 2}]]
"""
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: within_graph([[1, 2]], None), TypeError, "'list' object cannot be converted to 'PyTuple'"),
        (lambda: within_graph([range(2)], None), TypeError, "'range' object cannot be converted to 'PyTuple'"),
        (lambda: within_graph([5], None), TypeError, "'int' object cannot be converted to 'PyTuple'"),
        (lambda: within_graph(["ab"], None), TypeError, "'str' object cannot be converted to 'PyTuple'"),
        (lambda: within_graph([(1, 2, 3)], None), ValueError, "expected tuple of length 2, but got tuple of length 3"),
        (lambda: within_graph([(1,)], None), ValueError, "expected tuple of length 2, but got tuple of length 1"),
        (lambda: within_graph([()], None), ValueError, "expected tuple of length 2, but got tuple of length 0"),
        (lambda: persistent([[1, 2, 0.5]], None), TypeError, "'list' object cannot be converted to 'PyTuple'"),
        (lambda: persistent([(1, 2)], None), ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (lambda: persistent([Pair(1, 2)], None), ValueError, "expected tuple of length 3, but got tuple of length 2"),
        (lambda: persistent([(1, 2, 3, 4)], 1), ValueError, "expected tuple of length 3, but got tuple of length 4"),
    ],
)
def test_edges_must_be_tuples_of_the_right_length(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert str(raised.value) == message


# The first failure wins: items in iteration order, tuple fields in index order, edges before max_q.
FIRST_FAILURE = [
    (lambda: hierarchical([[1], "ab", [-1]]), TypeError, STR_MESSAGE),
    (lambda: hierarchical([[-1], "ab"]), OverflowError, None),
    (lambda: hierarchical([None, [-1]]), TypeError, "'NoneType' object cannot be converted to 'Sequence'"),
    (lambda: hierarchical([[1, 2**32, -1]]), OverflowError, OUT_OF_RANGE),
    (lambda: within_graph([(2**32, "x")], None), OverflowError, OUT_OF_RANGE),
    (lambda: within_graph([("x", 2**32)], None), TypeError, None),
    (lambda: within_graph([(1, 2), [1, 2], (1, 2, 3)], None), TypeError, "'list' object cannot be converted to 'PyTuple'"),
    (lambda: persistent([(1, 2**32, "x")], None), OverflowError, OUT_OF_RANGE),
    (lambda: persistent([(1, 2, "x"), (2**32, 1, 0.5)], None), TypeError, None),
    (lambda: persistent(5, "x"), TypeError, "'int' object cannot be converted to 'Sequence'"),
    (lambda: persistent("abc", 1), TypeError, STR_MESSAGE),
    (lambda: persistent([(1, 2)], -1), ValueError, "expected tuple of length 3, but got tuple of length 2"),
    (lambda: within_graph("abc", -1), TypeError, STR_MESSAGE),
    (lambda: within_graph([(1, -1)], 2**32), OverflowError, None),
    (lambda: within_graph([(1, 2)], 2**32), OverflowError, OUT_OF_RANGE),
    # max_q is converted even when there is nothing to compute
    (lambda: persistent([], -1), OverflowError, None),
    (lambda: persistent([], "x"), TypeError, None),
    (lambda: within_graph([], -1), OverflowError, None),
    (lambda: within_graph((), 1.5), TypeError, None),
]


@pytest.mark.parametrize("call, error, message", FIRST_FAILURE)
def test_first_failure_is_reported(call, error, message):
    with pytest.raises(error) as raised:
        call()
    if message is not None:
        assert str(raised.value) == message


@pytest.mark.parametrize("function", [within_graph, persistent], ids=["graph", "persistence"])
def test_max_q_is_read_only_after_the_edges_converted(function):
    max_q = Recording()
    with pytest.raises(TypeError):
        function([5], max_q)
    assert max_q.asked == 0
    function([], max_q)
    assert max_q.asked == 1


def test_conversion_errors_name_no_parameter():
    with pytest.raises(TypeError) as raised:
        hierarchical(py_simplices=None)
    assert str(raised.value) == "'NoneType' object cannot be converted to 'Sequence'"

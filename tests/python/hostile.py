"""Hostile arguments the binding tests share: objects whose conversion hooks raise, whose length lies,
and whose conversion changes the very container being read. Each hook does one thing, so a test
names the trouble it makes by the class it picks."""


class Boom(Exception):
    """An error of the caller's own: it must come out of a call unchanged."""


class Int(int):
    """An int subclass: converted by its value."""


class Index:
    """An integer only through __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return f"Index({self.value!r})"


class RaisingIndex:
    def __index__(self):
        raise Boom("from __index__")

    def __repr__(self):
        return "RaisingIndex()"


class ChangingIndex:
    """An index whose conversion first runs `change`, which may grow, shrink or empty the list that
    holds it (or the list that holds that one), so that the conversion may hold its only reference."""

    def __init__(self, value, change):
        self.value, self.change = value, change

    def __index__(self):
        self.change()
        return self.value


class Recording:
    """An index that counts how often it was asked for."""

    def __init__(self, value=1):
        self.value = value
        self.asked = 0

    def __index__(self):
        self.asked += 1
        return self.value


class Float:
    """A number only through __float__."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value

    def __repr__(self):
        return f"Float({self.value!r})"


class RaisingFloat:
    def __float__(self):
        raise Boom("from __float__")

    def __repr__(self):
        return "RaisingFloat()"


class Sequence:
    """A sequence by the C API's check, with __len__ and __getitem__, whose length may lie."""

    def __init__(self, items, length=None):
        self.items = list(items)
        self.length = len(self.items) if length is None else length

    def __len__(self):
        return self.length

    def __getitem__(self, i):
        return self.items[i]


class RaisingLength(Sequence):
    def __len__(self):
        raise Boom("from __len__")


class RaisingIter(Sequence):
    def __iter__(self):
        raise Boom("from __iter__")


class FailingHalfway(Sequence):
    def __iter__(self):
        yield from self.items[:1]
        raise Boom("halfway")


class Fresh:
    """A sequence whose iterator makes every item on the fly, so the conversion holds its only reference."""

    def __init__(self, make, count):
        self.make, self.count = make, count

    def __len__(self):
        return self.count

    def __getitem__(self, i):
        raise AssertionError("read through the iterator")

    def __iter__(self):
        return (self.make(i) for i in range(self.count))

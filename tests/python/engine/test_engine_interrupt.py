"""Ctrl-C during a long engine call: KeyboardInterrupt soon after, on CPython and PyPy alike, though the
call computes with the interpreter lock released; and the engine still works afterwards.

Each case runs in a child interpreter; the test sends it SIGINT about a second into a call that would
otherwise run for minutes. Both processes read the same monotonic clock.
"""

import signal
import textwrap
import time

import pytest

from child_process import (
    SECONDS_TO_ANSWER, answer_latency, assert_every_signal_arrives, needs_signals, not_emulated, start_child,
)

pytest.importorskip("numpy")

pytestmark = [pytest.mark.slow, not_emulated, needs_signals]

LONG_CALLS = {
    # The Moon-Moser graph on 14 triples: 3**14 maximal cliques of 14 vertices, any two sharing up to 13.
    "graph with many overlapping maximal cliques": """
        edges = np.array([(u, v) for u, v in itertools.combinations(range(42), 2) if u // 3 != v // 3])
        call = lambda: engine.graph_components(edges, None)
    """,
    # The same graph's edges one at a time: millions of lives.
    "persistence with many overlapping maximal cliques": """
        edges = np.array([(u, v) for u, v in itertools.combinations(range(42), 2) if u // 3 != v // 3])
        weights = np.random.default_rng(3).random(len(edges))
        call = lambda: engine.persistence(edges, weights, None)
    """,
    # 60000 simplices of 30 vertices out of 40: nearly every pair is q-near for many q.
    "simplices with many overlaps": """
        pick = np.random.default_rng(7)
        vertices = np.concatenate([pick.choice(40, size=30, replace=False) for _ in range(60000)])
        offsets = np.arange(0, len(vertices) + 1, 30)
        call = lambda: engine.simplex_components(offsets, vertices)
    """,
    # The same simplices' pairs sharing all 30 vertices: a count for each of the 10**9 pairs that meet.
    "pairs of simplices with many overlaps": """
        pick = np.random.default_rng(7)
        vertices = np.concatenate([pick.choice(40, size=30, replace=False) for _ in range(60000)])
        offsets = np.arange(0, len(vertices) + 1, 30)
        call = lambda: engine.shared_vertex_pairs(offsets, vertices, 30)
    """,
    # Betweenness on 40000 nodes and 4M pairs: a breadth-first search and its accumulation per node.
    "paths of a large graph": """
        pick = np.random.default_rng(7)
        first = pick.integers(0, 40000, 4_000_000)
        second = (first + 1 + pick.integers(0, 39999, 4_000_000)) % 40000
        call = lambda: engine.line_graph_paths(40000, first, second, True)
    """,
}

CHILD = """
import itertools, signal, sys, time
import numpy as np
from facetry_analysis import _engine as engine

signal.signal(signal.SIGINT, signal.default_int_handler)
{setup}
print("ready", flush=True)
try:
    call()
except KeyboardInterrupt:
    print("interrupted at", time.monotonic(), flush=True)
else:
    print("finished", flush=True)
    sys.exit(0)

levels, offsets, vertices = engine.graph_components(np.array([(1, 2), (2, 3)]), None)
assert (levels.tolist(), offsets.tolist(), vertices.tolist()) == ([0, 1, 3], [0, 3, 5, 7], [1, 2, 3, 1, 2, 2, 3])
levels, member_offsets, members, _, _ = engine.simplex_components(np.array([0, 3, 5]), np.array([1, 2, 3, 3, 4]))
assert (levels.tolist(), members.tolist()) == ([0, 1, 3, 4], [0, 1, 0, 1, 0])
assert engine.persistence(np.array([(1, 2)]), np.array([0.5]), None).q.tolist() == [0, 1]
print("still works", flush=True)
"""

@pytest.mark.parametrize("case", LONG_CALLS)
def test_sigint_interrupts_a_long_call(case):
    latency = answer_latency(CHILD.format(setup=textwrap.dedent(LONG_CALLS[case])), signal.SIGINT)
    assert latency < SECONDS_TO_ANSWER, f"KeyboardInterrupt came {latency:.2f} s after SIGINT"


LOOP_CHILD = """
import signal, sys
import numpy as np
from facetry_analysis import _engine as engine

signal.signal(signal.SIGINT, signal.default_int_handler)
offsets, vertices, edges = np.array([0, 3, 5]), np.array([1, 2, 3, 3, 4]), np.array([(1, 2), (2, 3)])
weights, lives = np.array([0.5, 0.25]), np.array([0, 1])
# The imports leave module locks whose weakref callbacks run at a later collection: on PyPy that may
# come in the loop, and a KeyboardInterrupt raised inside such a callback is printed and dropped.
import gc
gc.collect()
gc.collect()
print("ready", flush=True)
caught = 0
while caught < int(sys.argv[1]):
    try:
        while True:
            engine.simplex_components(offsets, vertices)
            engine.graph_components(edges, None)
            engine.persistence(edges, weights, None).vertices_of(lives)
    except KeyboardInterrupt:
        caught += 1
        print("caught", caught, flush=True)
"""


def test_no_sigint_is_lost_in_a_loop_of_small_calls():
    """Each Ctrl-C lands in or between short calls, which take SIGINT over and give it back; every one arrives."""
    assert_every_signal_arrives(LOOP_CHILD, signal.SIGINT, count=20, watchdog_seconds=30)


OWN_HANDLER_CHILD = """
import signal, time
import numpy as np
from facetry_analysis import _engine as engine

seen = []
signal.signal(signal.SIGINT, lambda signum, frame: seen.append(time.monotonic()))
pick = np.random.default_rng(7)
vertices = np.concatenate([pick.choice(40, size=30, replace=False) for _ in range(10000)])
offsets = np.arange(0, len(vertices) + 1, 30)
print("ready", flush=True)
levels = engine.simplex_components(offsets, vertices)[0]
ended = time.monotonic()
time.sleep(0.1)  # Python code: the handler's turn, if it has not come yet
print("levels", len(levels) - 1, "handled:", len(seen), flush=True)
print(ended, flush=True)
"""


def test_a_handler_of_the_callers_own_keeps_the_signal():
    """The engine takes SIGINT over only from Python's default handler: the caller's own runs once, as the
    call ends, and the call completes."""
    process = start_child(OWN_HANDLER_CHILD)
    try:
        assert process.stdout.readline() == "ready\n", process.communicate()
        time.sleep(0.3)
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    *_, report, ended = out.splitlines()
    assert report == "levels 30 handled: 1", (out, err)
    assert sent < float(ended), "the call ended before the signal: make it longer"

"""Ctrl-C during a long computation: KeyboardInterrupt soon after, and a module that still works.

Each case runs in a child interpreter that starts a call which would otherwise run for minutes;
the test sends it SIGINT after about a second. The child reports when it caught the
KeyboardInterrupt (both processes read the same monotonic clock), then calls all three functions
on small inputs and checks their results.
"""

import platform
import signal
import subprocess
import sys
import textwrap

import pytest

from child_process import SECONDS_TO_ANSWER, answer_latency, assert_every_signal_arrives, needs_signals, not_emulated

pytestmark = [pytest.mark.slow, not_emulated, needs_signals]

# The inputs are built before "ready" is printed, so the signal lands inside the native call.
LONG_CALLS = {
    # The Moon-Moser graph on 14 triples (vertices of different triples adjacent): 3**14 maximal
    # cliques of 14 vertices, any two sharing up to 13. (On 12 triples the call ends within the
    # seconds allowed for the answer, so a signal noticed only at its end would pass unseen.)
    "graph with many overlapping maximal cliques": """
        edges = [(u, v) for u, v in itertools.combinations(range(42), 2) if u // 3 != v // 3]
        call = lambda: facetry.py_find_hierarchical_q_components_within_graph(edges, None)
    """,
    # 60000 simplices of 30 vertices out of 40: nearly every pair is q-near for many q.
    "simplices with many overlaps": """
        pick = random.Random(7)
        simplices = [pick.sample(range(40), 30) for _ in range(60000)]
        call = lambda: facetry.py_find_hierarchical_q_components(simplices)
    """,
    # The edges of the Moon-Moser graph on 45 vertices (all pairs but those inside 15 disjoint
    # triangles) in a random order: its maximal cliques grow to 3**15, millions of them new per edge
    # towards the end.
    "persistence over a dense graph": """
        pick = random.Random(7)
        edges = [(u, v, pick.random()) for u, v in itertools.combinations(range(45), 2) if u // 3 != v // 3]
        call = lambda: facetry.py_calculate_persistent_q_components(edges, None)
    """,
    # A conversion that runs Python code for every simplex and vertex, each vertex calling the module
    # again: the inner calls must keep a Ctrl-C that the outer one has noted.
    "conversion calling the module from __index__": """
        class Nested:
            def __index__(self):
                facetry.py_find_hierarchical_q_components([[1, 2]])
                return 1
        class Many:
            simplex = [Nested()]
            def __len__(self):
                return 10**9
            def __getitem__(self, i):
                return self.simplex
        call = lambda: facetry.py_find_hierarchical_q_components(Many())
    """,
    # On PyPy the first Ctrl-C waits for the module's next check, which never comes: the second one is
    # the interpreter's to raise in the looping code (see SIGINTS_NEEDED).
    "a sequence whose __getitem__ never returns": """
        class Forever:
            def __len__(self):
                return 1
            def __getitem__(self, i):
                while True:
                    pass
        call = lambda: facetry.py_find_hierarchical_q_components(Forever())
    """,
}

CHILD = """
import itertools, random, signal, sys, time
import facetry

class Raised(Exception):
    pass

def raise_from_handler(signum, frame):
    raise Raised(signum)

{handlers}
{setup}
print("ready", flush=True)
try:
    call()
except {caught}:
    print("interrupted at", time.monotonic(), flush=True)
else:
    print("finished", flush=True)
    sys.exit(0)

components = lambda levels: [sorted(sorted(c) for c in level) for level in levels]
assert components(facetry.py_find_hierarchical_q_components([[1, 2, 3], [3, 4]])) == [[[0, 1]], [[0], [1]], [[0]]]
assert components(facetry.py_find_hierarchical_q_components_within_graph([(1, 2), (2, 3)], None)) == [
    [[1, 2, 3]], [[1, 2], [2, 3]]]
assert sorted(facetry.py_calculate_persistent_q_components([(1, 2, 0.5)], None)) == [
    ((0, [1, 2]), 0.5, 0.5), ((1, [1, 2]), 0.5, 0.5)]
print("still works", flush=True)
"""
DEFAULT_SIGINT = "signal.signal(signal.SIGINT, signal.default_int_handler)"

SIGINTS_NEEDED = {"a sequence whose __getitem__ never returns": 2 if platform.python_implementation() == "PyPy" else 1}


@pytest.mark.parametrize("case", LONG_CALLS)
def test_sigint_interrupts_a_long_call(case):
    script = CHILD.format(handlers=DEFAULT_SIGINT, setup=textwrap.dedent(LONG_CALLS[case]), caught="KeyboardInterrupt")
    latency = answer_latency(script, signal.SIGINT, SIGINTS_NEEDED.get(case, 1))
    assert latency < SECONDS_TO_ANSWER, f"KeyboardInterrupt came {latency:.2f} s after SIGINT"


# The caller's own handlers run within the call as well, as an alarm timeout needs: PyPy ran them only
# after the call had returned.
@pytest.mark.parametrize("case", ["simplices with many overlaps", "conversion calling the module from __index__"])
@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGALRM], ids=lambda signum: signal.Signals(signum).name)
def test_the_callers_own_handler_runs_within_a_long_call(signum, case):
    handlers = f"signal.signal({int(signum)}, raise_from_handler)"
    script = CHILD.format(handlers=handlers, setup=textwrap.dedent(LONG_CALLS[case]), caught="Raised")
    latency = answer_latency(script, signum)
    assert latency < SECONDS_TO_ANSWER, f"the handler raised {latency:.2f} s after the signal"


# The caller's code gives the signal its default disposition half-way through a call (after the
# call's first check); after the call the signal must end the process, as it asked. PyPy's watch put
# its own dispositions back.
DISPOSITION_CHILD = """
import os, signal, sys, time
import facetry

signal.signal(signal.SIGINT, signal.default_int_handler)
signal.signal(signal.SIGALRM, lambda signum, frame: None)
signum = int(sys.argv[1])
seen = 0

class SetsDefault:
    def __index__(self):
        global seen
        seen += 1
        if seen == 20_000:
            signal.signal(signum, signal.SIG_DFL)
        return 1

facetry.py_find_hierarchical_q_components([[SetsDefault()]] * 30_000)
assert signal.getsignal(signum) == signal.SIG_DFL
os.kill(os.getpid(), signum)
time.sleep(2)
print("survived", flush=True)
"""


@pytest.mark.parametrize("signum", [signal.SIGINT, signal.SIGALRM], ids=lambda signum: signal.Signals(signum).name)
def test_a_disposition_set_during_a_call_stays(signum):
    child = subprocess.run(
        [sys.executable, "-c", DISPOSITION_CHILD, str(int(signum))], capture_output=True, text=True, timeout=60
    )
    assert (child.returncode, child.stdout) == (-signum, ""), child.stderr


LOOP_CHILD = """
import signal, sys
import facetry

signal.signal(signal.SIGINT, signal.default_int_handler)
print("ready", flush=True)
caught = 0
while caught < int(sys.argv[1]):
    try:
        while True:
            facetry.py_find_hierarchical_q_components([[1, 2, 3], [3, 4]])
            facetry.py_find_hierarchical_q_components_within_graph([(1, 2), (2, 3)], None)
            facetry.py_calculate_persistent_q_components([(1, 2, 0.5)], None)
    except KeyboardInterrupt:
        caught += 1
        print("caught", caught, flush=True)
"""


def test_no_sigint_is_lost_in_a_loop_of_small_calls():
    """Each Ctrl-C lands somewhere in a loop of short calls, mostly inside one; every one must arrive."""
    assert_every_signal_arrives(LOOP_CHILD, signal.SIGINT, count=20, watchdog_seconds=120)

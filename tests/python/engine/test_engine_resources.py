"""The engine computes with the interpreter lock released, and fails cleanly when memory runs out."""

import os
import platform
import subprocess
import sys
import textwrap
import threading
import time

import pytest

np = pytest.importorskip("numpy")

from facetry_analysis import _engine  # noqa: E402


def overlapping_simplices(count):
    pick = np.random.default_rng(7)
    vertices = np.concatenate([pick.choice(40, size=30, replace=False) for _ in range(count)])
    return np.arange(0, len(vertices) + 1, 30), vertices


def moon_moser_edges(triples):
    return np.array([(u, v) for u in range(3 * triples) for v in range(u + 1, 3 * triples) if u // 3 != v // 3])


def random_pairs(n, count):
    pick = np.random.default_rng(7)
    first = pick.integers(0, n, count)
    return first, (first + 1 + pick.integers(0, n - 1, count)) % n


# Each a second or more: an entry and its arguments, made before the call is timed.
LONG_CALLS = {
    "simplex components": lambda: (_engine.simplex_components, overlapping_simplices(8000)),
    "persistence": lambda: (_engine.persistence, (moon_moser_edges(12), np.linspace(0, 1, 594), None)),
    "shared vertex pairs": lambda: (_engine.shared_vertex_pairs, (*overlapping_simplices(8000), 25)),
    "line graph paths": lambda: (_engine.line_graph_paths, (5000, *random_pairs(5000, 500_000), True)),
}


@pytest.mark.slow
@pytest.mark.parametrize("case", LONG_CALLS)
def test_other_threads_run_while_the_engine_computes(case):
    entry, arguments = LONG_CALLS[case]()
    call = {}

    def compute():
        call["started"] = time.monotonic()
        entry(*arguments)
        call["ended"] = time.monotonic()

    worker = threading.Thread(target=compute)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.monotonic())
        time.sleep(0.001)
    worker.join()
    # With the lock held throughout, this thread could not run between the call's first and last moments.
    inside = [t for t in ticks if call["started"] + 0.05 < t < call["ended"] - 0.05]
    assert call["ended"] - call["started"] > 0.2, "the call is too short to tell: make it longer"
    assert len(inside) > 10


@pytest.mark.slow
@pytest.mark.skipif(platform.python_implementation() != "CPython",
                    reason="PyPy's own collector fails first under an address-space limit")
@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer reserves the address space")
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's")
def test_exhausted_memory_is_memory_error_and_the_engine_still_works():
    script = textwrap.dedent("""
        import resource
        import numpy as np
        from facetry_analysis import _engine
        vertices = np.arange(24_000_000, dtype=np.uint32) % 5_000_000
        offsets = np.arange(0, len(vertices) + 1, 8)
        vm = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status") if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + 60 * 2**20, resource.RLIM_INFINITY))
        for call in (lambda: _engine.simplex_components(offsets, vertices),
                     lambda: _engine.graph_components(vertices.reshape(-1, 2), None),
                     lambda: _engine.persistence(vertices.reshape(-1, 2), vertices[::2], None),
                     lambda: _engine.shared_vertex_pairs(offsets, vertices, 1),
                     lambda: _engine.line_graph_paths(4_000_000_000, vertices[:2], vertices[2:4])):
            try:
                call()
            except MemoryError:
                print("MemoryError")
        levels, offsets, vertices = _engine.graph_components(np.array([(1, 2)]), None)
        print(levels.tolist(), vertices.tolist())
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert (done.returncode, done.stdout) == (0, "MemoryError\n" * 5 + "[0, 1, 2] [1, 2, 1, 2]\n"), done.stderr


@pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""), reason="AddressSanitizer reserves the address space")
@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="reads /proc/self/status")
@pytest.mark.skipif(os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's")
def test_a_simplex_standing_in_every_level_costs_its_size_per_level_not_its_square():
    # A chain of nested simplices {0}, {0, 1}, ..., {0, ..., 2999}: level q is one component whose
    # union is the largest simplex, 3,000 vertices a level (36 MB in all, where the square of the
    # sizes would be 36 GB).
    script = textwrap.dedent("""
        import resource
        import numpy as np
        from facetry_analysis import _engine
        n = 3000
        sizes = np.arange(1, n + 1)
        offsets = np.concatenate([[0], np.cumsum(sizes)])
        vertices = np.concatenate([np.arange(k, dtype=np.uint32) for k in sizes])
        vm = next(int(line.split()[1]) * 1024 for line in open("/proc/self/status") if line.startswith("VmSize:"))
        resource.setrlimit(resource.RLIMIT_AS, (vm + 600 * 2**20, resource.RLIM_INFINITY))
        levels, member_offsets, members, vertex_offsets, union = _engine.simplex_components(offsets, vertices, 1)
        print(len(levels) - 1, len(members), len(union), bool((np.diff(vertex_offsets) == n).all()))
    """)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert (done.returncode, done.stdout) == (0, f"3000 {3000 * 3001 // 2} {3000 * 3000} True\n"), done.stderr

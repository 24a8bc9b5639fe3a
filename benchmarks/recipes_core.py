"""The tool "core": the core's entry alone, timed by the C++ driver (core_driver/) on the case's input
written as flat arrays (the driver's input_file.hpp has the layout).

The driver's process reads the file, builds the entry's input, and times the entry between two clock
reads and its user-space event counters (instructions, cycles, cache misses, where the kernel grants
them). Its core time replaces the tool's time, its own peak RSS (VmHWM) its memory; the counters,
the read time and the driver's whole life go beside them. What the result shows (components per
level, or lives per level) is checked against the module's result like a peer's.
"""

import json
import os
import subprocess
import tempfile
import time
from itertools import chain
from pathlib import Path

import digest
from cases import GRAPH, PERSISTENCE, SIMPLICES

REPO_ROOT = Path(__file__).resolve().parent.parent
DRIVER_SOURCE = REPO_ROOT / "benchmarks" / "core_driver"
DRIVER_BUILD = REPO_ROOT / "build" / "core_driver"
DRIVER = DRIVER_BUILD / "core_driver"
MAGIC = b"FCTRYIN1"
KINDS = {SIMPLICES: 1, GRAPH: 2, PERSISTENCE: 3}

EXTRA = {}  # what the driver reports beside its time; replaces the runner's own time and peak RSS


def build_driver(logfile):
    """Configures (once) and builds the driver in release mode; returns the CMake exit status."""
    with open(logfile, "a") as out:
        for command in (["cmake", "-S", DRIVER_SOURCE, "-B", DRIVER_BUILD, "-DCMAKE_BUILD_TYPE=Release"],
                        ["cmake", "--build", DRIVER_BUILD, "-j", str(min(os.cpu_count() or 1, 8))]):
            out.write(f"\n$ {' '.join(map(str, command))}\n")
            out.flush()
            code = subprocess.run(list(map(str, command)), stdout=out, stderr=subprocess.STDOUT).returncode
            if code != 0:
                return code
    return 0


def write_input(function, data, path):
    """The case's input as the driver reads it, written through a temporary file."""
    import numpy as np  # the benchmark's environment has it; run.py, which builds the driver, need not
    header = MAGIC + np.array([KINDS[function], 0], dtype=np.uint32).tobytes()
    if function == SIMPLICES:
        lengths = np.fromiter(map(len, data), dtype=np.uint64, count=len(data))
        offsets = np.zeros(len(data) + 1, dtype=np.uint64)
        np.cumsum(lengths, out=offsets[1:])
        vertices = np.fromiter(chain.from_iterable(data), dtype=np.uint32, count=int(offsets[-1]))
        arrays = [np.array([len(data), int(offsets[-1])], dtype=np.uint64), offsets, vertices]
    else:
        endpoints = np.fromiter(chain.from_iterable(e[:2] for e in data), dtype=np.uint32, count=2 * len(data))
        arrays = [np.array([len(data)], dtype=np.uint64), endpoints]
        if function == PERSISTENCE:
            arrays.append(np.fromiter((e[2] for e in data), dtype=np.float64, count=len(data)))
    tmp = path.with_suffix(".tmp")
    with open(tmp, "wb") as f:
        f.write(header)
        for array in arrays:
            f.write(np.ascontiguousarray(array).tobytes())
    tmp.replace(path)


def run_driver(path, max_q):
    """The driver's JSON report, with its whole life (driver_wall_s)."""
    arguments = [str(DRIVER), str(path)] + ([] if max_q is None else ["--max-q", str(max_q)])
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        code = subprocess.run(arguments, stdout=out, stderr=errors).returncode
        wall = time.perf_counter() - start
        out.seek(0)
        errors.seek(0)
        if code != 0:
            raise RuntimeError(f"core_driver exited with {code}: "
                               f"{errors.read().decode(errors='replace')[-1000:]}")
        report = json.loads(out.read())
    report["driver_wall_s"] = wall
    return report


def tool(case, input_path):
    """(prepare, call, fingerprint) of the tool "core" on `case`, its input file at `input_path`."""
    def prepare(_load):  # the file replaces the Python lists: this process never loads them
        return input_path

    def call(path, max_q):
        report = run_driver(path, max_q)
        EXTRA.clear()
        # the driver's own peak (VmHWM): its rusage also holds this process's, from before the exec
        EXTRA.update(compute_s=report["core_s"], peak_rss_mb=report["peak_rss_mb"], core=report)
        return report

    def fingerprint(report):
        if "lives_per_q" in report:
            counts = {int(q): n for q, n in report["lives_per_q"].items()}
            return ({"lives_per_q": digest.lives_per_q(counts)},
                    {"records": sum(counts.values()), "records_per_q": {str(q): n for q, n in sorted(counts.items())}})
        return {"q_vector": digest.q_vector(report["q_vector"])}, {"components_per_level": report["q_vector"]}

    return prepare, call, fingerprint

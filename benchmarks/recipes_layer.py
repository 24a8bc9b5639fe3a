"""The layer cases' tools: the analysis layer, its engine and the facetry command on one input.

A tool is (prepare, call, fingerprint). `prepare(load)` makes the tool's own input before the clock
starts, from the cached Python lists that `load()` returns (numpy arrays of the same ids for the
engine) or from nothing (the command reads the case's file); `call(prepared, max_q)` is the timed part; `fingerprint(result)` reads the result
afterwards in the terms of facetry's native result (digest.py), so that it is checked against the
native call like a peer's. A tool whose entry this build lacks raises Unavailable from prepare.

The command runs as `python -m facetry_analysis` (what the `facetry` script runs) in a child process:
its time is the child's whole life, its memory the child's peak RSS (os.wait4); the start-up it
includes (interpreter, imports, argument parsing) is measured apart with `--version`, the fastest of
three, and reported as `startup_s`. The process that starts the command never loads the input: a
child's peak RSS on Linux starts from its parent's (subprocess forks with vfork), here the imports'.
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
from collections import Counter
from itertools import chain

import numpy as np

import datasets
import digest
import recipes_graph
import recipes_persistence
import recipes_simplices
from cases import GRAPH, PERSISTENCE, SIMPLICES

# A persistence result is expanded into full vertex sets for its check only up to this many edges:
# the lives' vertex sets grow with the square of the graph, the compact history does not.
FULL_PERSISTENCE_CHECK_EDGES = 10_000
JSON_FULL_PARSE_BYTES = 100 * 2**20
COMMANDS = {SIMPLICES: "simplices", GRAPH: "graph", PERSISTENCE: "persistence"}
STARTUP_TRIES = 3
OUTPUT_PREFIX = "command-output-"

BASELINE_SITE = None  # set by the runner for a "<tool>_baseline" run: the older build comes first
EXTRA = {}  # figures a tool reports beside its time (the command's own peak RSS, its start-up)


class Unavailable(Exception):
    """The tool's entry does not exist in this build."""


def _load(load):
    return load()


def _loaded(convert):
    return lambda load: convert(load())


# --- fingerprints of the layer's results ---------------------------------------------------------

def _level0_by_smallest(levels):
    if levels:
        levels[0].sort(key=min)
    return levels


def _simplex_layer_fingerprint(result):
    return digest.simplex_levels(_level0_by_smallest([[set(c.members) for c in level] for level in result.levels]))


def _graph_layer_fingerprint(result):
    return digest.graph_levels([[set(c) for c in level] for level in result.levels])


def _lives_of(result):
    """(q, vertices, birth, death) of every life, whether records are Life tuples or the native shape."""
    records = result.records() if callable(result.records) else result.records
    for record in records:
        if hasattr(record, "vertices"):
            yield record.q, record.vertices, record.birth, record.death
        else:
            (q, vertices), birth, death = record
            yield q, vertices, birth, death


def _persistence_layer_fingerprint(full):
    def fingerprint(result):
        per_level = result.lives_per_level
        per_level = per_level() if callable(per_level) else per_level
        counts = {int(q): int(n) for q, n in per_level.items()}
        out = {"lives_per_q": digest.lives_per_q(counts)}
        summary = {"records": sum(counts.values()), "records_per_q": {str(q): n for q, n in sorted(counts.items())}}
        if full:  # the records as the native function gives them: ascending vertices, weights as doubles
            records = [((q, sorted(vertices)), float(birth), float(death))
                       for q, vertices, birth, death in _lives_of(result)]
            out.update(digest.persistence_records(records)[0])
        return out, summary
    return fingerprint


def _native_lives(records):
    """The native records as the larger cases' other tools tell them: by their lives, not their
    vertex sets (whose hashing would take most of the run)."""
    return digest.persistence_lives((q, len(vertices), birth, death) for (q, vertices), birth, death in records)


# --- the engine ----------------------------------------------------------------------------------

def _engine():
    from facetry_analysis import _engine as engine
    return engine


def _simplex_csr(simplices):
    lengths = np.fromiter(map(len, simplices), dtype=np.int64, count=len(simplices))
    offsets = np.zeros(len(simplices) + 1, dtype=np.int64)
    np.cumsum(lengths, out=offsets[1:])
    vertices = np.fromiter(chain.from_iterable(simplices), dtype=np.uint32, count=int(offsets[-1]))
    return offsets, vertices


def _csr_lists(offsets, values):
    values, offsets = values.tolist(), offsets.tolist()
    return [set(values[a:b]) for a, b in zip(offsets, offsets[1:])]


def _engine_levels(levels, components):
    bounds = levels.tolist()
    return [components[a:b] for a, b in zip(bounds, bounds[1:])]


def _engine_simplex_fingerprint(result):
    levels, member_offsets, members = result[:3]
    return digest.simplex_levels(_level0_by_smallest(_engine_levels(levels, _csr_lists(member_offsets, members))))


def _engine_graph_fingerprint(result):
    levels, offsets, vertices = result
    return digest.graph_levels(_engine_levels(levels, _csr_lists(offsets, vertices)))


def _engine_persistence_fingerprint(history):
    """The lives from the history's arrays alone: level, size, birth and death (a survivor's death is
    the last step's weight, as the native records give it)."""
    weights = np.asarray(history.step_weights)
    ends = np.minimum(np.asarray(history.death_step), max(len(weights), 1) - 1)
    return digest.persistence_lives(zip(np.asarray(history.q).tolist(), np.asarray(history.size).tolist(),
                                        weights[np.asarray(history.birth_step)].tolist(), weights[ends].tolist()))


def _prepare_engine_persistence(load):
    entry = getattr(_engine(), "persistence", None)
    if entry is None:
        raise Unavailable("facetry_analysis._engine has no persistence entry in this build")
    edges = load()
    pairs = np.array([(u, v) for u, v, _ in edges], dtype=np.uint32).reshape(-1, 2)
    return entry, pairs, np.array([w for _, _, w in edges], dtype=np.float64)


def _call_engine_persistence(prepared, max_q):
    entry, pairs, weights = prepared
    return entry(pairs, weights, max_q)


# --- the command ---------------------------------------------------------------------------------

def _command_env():
    env = dict(os.environ)
    if BASELINE_SITE:
        env["PYTHONPATH"] = BASELINE_SITE + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
    return env


def _run_child(arguments, stdout):
    """(seconds, peak RSS in MB) of `python -m facetry_analysis ARGUMENTS`."""
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        child = subprocess.Popen([sys.executable, "-m", "facetry_analysis", *arguments], stdout=stdout,
                                 stderr=errors, env=_command_env())
        _, status, usage = os.wait4(child.pid, 0)
        took = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        errors.seek(0)
        message = errors.read().decode(errors="replace")
    if child.returncode != 0:
        raise RuntimeError(f"facetry {' '.join(arguments)} exited with {child.returncode}: {message[-1000:]}")
    return took, usage.ru_maxrss / 1024.0


def _startup():
    runs = [_run_child(["--version"], subprocess.DEVNULL) for _ in range(STARTUP_TRIES)]
    return min(r[0] for r in runs), min(r[1] for r in runs)


def _command_tool(case, as_json):
    arguments = [COMMANDS[case.function], str(datasets.case_file(case))]
    if case.function != SIMPLICES and case.max_q is not None:
        arguments += ["--max-q", str(case.max_q)]
    if as_json:
        arguments.append("--json")

    def prepare(_):
        for stale in datasets.CACHE_DIR.glob(OUTPUT_PREFIX + "*"):  # of a run killed at its limit
            stale.unlink()
        EXTRA["startup_s"], EXTRA["startup_rss_mb"] = _startup()
        return None

    def call(_, max_q):
        # The output goes to a file beside the inputs (a pipe would time this process's reading too).
        out = tempfile.NamedTemporaryFile(dir=datasets.CACHE_DIR, prefix=OUTPUT_PREFIX, delete=False)
        try:
            with out:
                _, EXTRA["peak_rss_mb"] = _run_child(arguments, out)
        except BaseException:
            os.unlink(out.name)
            raise
        return out.name

    def fingerprint(path):
        try:
            size = os.path.getsize(path)
            if as_json:
                return _json_fingerprint(case, path, size)
            return _summary_fingerprint(case, open(path).read())
        finally:
            os.unlink(path)

    return prepare, call, fingerprint


_Q_ROW = re.compile(r"^\s*Q((?:\s+\d+)+)\s*$", re.M)
_PER_LEVEL = re.compile(r"per level:\s*((?:q=\d+: \d+(?:, )?)+)")


def _summary_fingerprint(case, text):
    """What the summary tells of the result: the Q-vector, or the number of lives per level."""
    if case.function == PERSISTENCE:
        found = _PER_LEVEL.search(text)
        if not found:
            return {}, {"summary": "no lives per level found in the output"}
        counts = {int(q): int(n) for q, n in re.findall(r"q=(\d+): (\d+)", found.group(1))}
        return {"lives_per_q": digest.lives_per_q(counts)}, {"records": sum(counts.values())}
    found = _Q_ROW.search(text)
    if not found:
        return {}, {"summary": "no Q-vector found in the output"}
    q_vector = [int(x) for x in found.group(1).split()]
    return {"q_vector": digest.q_vector(q_vector)}, {"components_per_level": q_vector}


def _json_fingerprint(case, path, size):
    """The whole result from a JSON of a reasonable size; past that, the Q-vector at its head."""
    summary = {"json_bytes": size}
    if case.function == PERSISTENCE:
        return _persistence_json_fingerprint(path, size, summary)
    if size > JSON_FULL_PARSE_BYTES:
        with open(path) as f:
            head = f.read(1 << 16)
        found = re.search(r'"q_vector"\s*:\s*\[([^\]]*)\]', head)
        if not found:
            return {}, dict(summary, summary="no q_vector at the head of the JSON")
        q_vector = [int(x) for x in found.group(1).split(",") if x.strip()]
        return {"q_vector": digest.q_vector(q_vector)}, dict(summary, components_per_level=q_vector)
    with open(path) as f:
        document = json.load(f)
    levels = document.get("levels")
    if levels is None:
        return {}, dict(summary, summary="no levels in the JSON")
    if case.function == SIMPLICES:
        fingerprint, more = digest.simplex_levels(_level0_by_smallest(
            [[set(c["members"]) for c in level] for level in levels]))
    else:
        fingerprint, more = digest.graph_levels([[set(map(int, c)) for c in level] for level in levels])
    return fingerprint, dict(summary, **more)


def _persistence_json_fingerprint(path, size, summary):
    """The lives per level of a persistence document: the compact one's levels, or the full records'."""
    if size > JSON_FULL_PARSE_BYTES:
        return {}, dict(summary, summary="too large to parse")
    with open(path) as f:
        document = json.load(f)
    levels = document["q"] if "format" in document else [r["q"] for r in document["records"]]
    counts = Counter(levels)
    return {"lives_per_q": digest.lives_per_q(counts)}, dict(summary, records=sum(counts.values()))


# --- the table -----------------------------------------------------------------------------------

def _numpy_simplices(simplices, max_q=None):
    """numpy over the same lists: the flat vertices and the simplices' sizes, as a CSR needs them."""
    return (np.fromiter(chain.from_iterable(simplices), dtype=np.int64),
            np.fromiter(map(len, simplices), dtype=np.int64, count=len(simplices)))


def _layer(name):
    def call(data, max_q):
        import facetry_analysis
        function = getattr(facetry_analysis, name)
        return function(data) if name == "simplex_components" else function(data, max_q)
    return call


def _nothing(result):
    return {}, {}


def tools(case):
    """{tool: (prepare, call, fingerprint, modules)} for a layer case."""
    full_persistence = case.size_hint <= FULL_PERSISTENCE_CHECK_EDGES
    layer_fingerprint = {SIMPLICES: _simplex_layer_fingerprint, GRAPH: _graph_layer_fingerprint,
                         PERSISTENCE: _persistence_layer_fingerprint(full_persistence)}[case.function]
    layer = {SIMPLICES: _layer("simplex_components"), GRAPH: _layer("graph_components"),
             PERSISTENCE: _layer("persistence")}[case.function]
    native = {SIMPLICES: (recipes_simplices.facetry_levels, digest.simplex_levels),
              GRAPH: (recipes_graph.facetry_levels, digest.graph_levels),
              PERSISTENCE: (recipes_persistence.facetry_records,
                            digest.persistence_records if full_persistence else _native_lives)}[case.function]
    engine = {
        SIMPLICES: (_loaded(_simplex_csr), lambda csr, max_q: _engine().simplex_components(*csr),
                    _engine_simplex_fingerprint),
        GRAPH: (_loaded(lambda edges: np.array(edges, dtype=np.uint32).reshape(-1, 2)),
                lambda edges, max_q: _engine().graph_components(edges, max_q), _engine_graph_fingerprint),
        PERSISTENCE: (_prepare_engine_persistence, _call_engine_persistence, _engine_persistence_fingerprint),
    }[case.function]
    numpy_call = _numpy_simplices if case.function == SIMPLICES else (lambda data, max_q: np.array(data))
    return {
        "facetry": (_load, native[0], native[1], ["facetry"]),
        "engine": (*engine, ["facetry_analysis._engine"]),
        "layer_list": (_load, layer, layer_fingerprint, ["facetry_analysis"]),
        "layer_array": (_loaded(np.array), layer, layer_fingerprint, ["facetry_analysis"]),
        "numpy_array": (_load, numpy_call, _nothing, ["numpy"]),
        "command": (*_command_tool(case, as_json=False), ["facetry_analysis"]),
        "command_json": (*_command_tool(case, as_json=True), ["facetry_analysis"]),
    }

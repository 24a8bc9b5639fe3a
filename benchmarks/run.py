#!/usr/bin/env python3
"""Benchmark facetry against the tools its users would pick instead.

    python3 benchmarks/run.py            every case (over an hour on a 15-core machine)
    python3 benchmarks/run.py --quick    a small subset, under two minutes once installed

It creates benchmarks/.venv, installs the peers (benchmarks/requirements.txt) and facetry itself
(a release build of this checkout, built in build/bench), then runs every (case, tool) pair in a fresh
process, one at a time, with a time and an address-space limit. Wall time and peak RSS come from the
process (os.wait4); the compared time is the tool's call alone, measured inside the process. Every
peer result is checked against facetry's; a mismatch fails the run. Results go to
benchmarks/results/<date>.json, .md and one -F1/-F2/-F3.png plot per function.

Standard library only: this script stays small so that it does not distort its children's figures.
"""

import argparse
import datetime
import json
import os
import platform
import re
import selectors
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
REPO_ROOT = BENCH_DIR.parent
sys.path.insert(0, str(BENCH_DIR))

from cases import ALL_CASES, NOT_REBUILT, data_file_of  # noqa: E402

VENV = BENCH_DIR / ".venv"
VENV_PYTHON = VENV / "bin" / "python"
BUILD_DIR = REPO_ROOT / "build" / "bench"

# seconds the timed call may take, per function; the full run is planned around these
COMPUTE_LIMITS = {"F1": 90, "F2": 90, "F3": 180, "CP": 300, "S": 300}
QUICK_COMPUTE_LIMIT = 15
LOAD_LIMIT = 180
VERIFY_LIMIT = 300
MEMORY_PATTERNS = re.compile(r"MemoryError|bad_alloc|Cannot allocate memory|out of memory", re.I)
UNAVAILABLE = 3
# --repeat runs a pair once when its first call took longer: the swings of a cold call on a shared
# machine (caches, clock, a neighbour's burst) are a fraction of a second to a few seconds
LONG_RUN_S = 10


def log(message):
    print(message, flush=True)


def _run_logged(command, logfile):
    with open(logfile, "a") as out:
        out.write(f"\n$ {' '.join(map(str, command))}\n")
        out.flush()
        return subprocess.run(list(map(str, command)), stdout=out, stderr=subprocess.STDOUT).returncode


def setup_environment():
    """venv, peers and a release build of facetry from this checkout."""
    BUILD_DIR.mkdir(parents=True, exist_ok=True)
    logfile = BUILD_DIR / "install.log"
    if not VENV_PYTHON.exists():
        log(f"creating {VENV.relative_to(REPO_ROOT)}")
        subprocess.run([sys.executable, "-m", "venv", str(VENV)], check=True)
    pip = [VENV_PYTHON, "-m", "pip", "--disable-pip-version-check"]
    log("installing peers from benchmarks/requirements.txt")
    if _run_logged(pip + ["install", "-r", BENCH_DIR / "requirements.txt"], logfile) != 0:
        # one peer that fails to install must not stop the others: try them one by one
        for line in (BENCH_DIR / "requirements.txt").read_text().splitlines():
            requirement = line.split("#")[0].strip()
            if requirement and _run_logged(pip + ["install", requirement], logfile) != 0:
                log(f"  could not install {requirement} (its cases will say 'unavailable'); see {logfile}")
    log("building and installing facetry (release)")
    code = _run_logged(pip + ["install", "--no-build-isolation", "--no-deps", "--force-reinstall",
                              f"--config-settings=build-dir={BUILD_DIR / 'wheel'}",
                              "--config-settings=cmake.build-type=Release", REPO_ROOT], logfile)
    if code != 0:
        sys.exit(f"building facetry failed; see {logfile}")


def build_baseline(commit):
    """facetry as it was at `commit`, built from `git archive` into its own folder (kept between runs);
    returns the folder to put on the child's sys.path for the tool facetry_baseline."""
    full = subprocess.run(["git", "rev-parse", "--short", commit], capture_output=True, text=True, check=True,
                          cwd=REPO_ROOT).stdout.strip()
    root = REPO_ROOT / "build" / "bench-baseline" / full
    site = root / "site"
    if not site.exists():
        log(f"building facetry at {full} for the baseline")
        source = root / "src"
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "archive", full], capture_output=True, check=True, cwd=REPO_ROOT).stdout
        subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
        code = _run_logged([VENV_PYTHON, "-m", "pip", "--disable-pip-version-check", "install",
                            "--no-build-isolation", "--no-deps", "--target", site,
                            f"--config-settings=build-dir={root / 'wheel'}",
                            "--config-settings=cmake.build-type=Release", source], root / "install.log")
        if code != 0:
            sys.exit(f"building the baseline failed; see {root / 'install.log'}")
    return full, site


def check_facetry_importable():
    probe = subprocess.run([str(VENV_PYTHON), "-c", "import facetry; print(facetry.__file__)"],
                           capture_output=True, text=True, cwd=BENCH_DIR)
    if probe.returncode != 0:
        sys.exit("facetry does not import in the benchmark environment:\n" + probe.stderr)
    return probe.stdout.strip()


def prepare_inputs(cases):
    with tempfile.NamedTemporaryFile(suffix=".json") as sizes_file:
        subprocess.run([str(VENV_PYTHON), str(BENCH_DIR / "datasets.py"), "--prepare", *[c.id for c in cases],
                        "--sizes-json", sizes_file.name], check=True, cwd=BENCH_DIR)
        return json.load(open(sizes_file.name))


BASELINE_SITE = None  # set by --baseline


def _child_env(memory_bytes):
    env = dict(os.environ)
    if BASELINE_SITE:
        env["FACETRY_BENCH_BASELINE"] = str(BASELINE_SITE)
    env.update(OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1", MKL_NUM_THREADS="1",
               FACETRY_BENCH_MEM_BYTES=str(memory_bytes), PYTHONDONTWRITEBYTECODE="1")
    return env


def run_tool(case, tool, compute_limit, memory_bytes):
    """One fresh process; each phase (load, compute, verify) has its own limit."""
    limits = {"load": LOAD_LIMIT, "compute": compute_limit, "verify": VERIFY_LIMIT}
    with tempfile.TemporaryFile() as errors:
        started = time.monotonic()
        child = subprocess.Popen([str(VENV_PYTHON), str(BENCH_DIR / "runner.py"), case.id, tool],
                                 stdout=subprocess.PIPE, stderr=errors, cwd=BENCH_DIR,
                                 env=_child_env(memory_bytes), start_new_session=True)
        selector = selectors.DefaultSelector()
        selector.register(child.stdout, selectors.EVENT_READ)
        phase, phase_start, pending, report, killed_in = "load", started, b"", None, None
        compute_start = compute_end = None
        while True:
            remaining = phase_start + limits[phase] - time.monotonic()
            if remaining <= 0:
                os.killpg(child.pid, signal.SIGKILL)
                killed_in = phase
                break
            if not selector.select(timeout=min(remaining, 0.5)):
                continue
            chunk = os.read(child.stdout.fileno(), 1 << 16)
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                text = line.decode()
                if text == "phase compute":
                    phase, phase_start = "compute", time.monotonic()
                    compute_start = phase_start
                elif text == "phase verify":
                    phase, phase_start = "verify", time.monotonic()
                    compute_end = phase_start
                elif text.startswith("result "):
                    report = json.loads(text[len("result "):])
        selector.close()
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        child.stdout.close()
        wall = time.monotonic() - started
        errors.seek(0)
        stderr = errors.read().decode(errors="replace")

    run = {"wall_s": round(wall, 3), "process_peak_rss_mb": round(usage.ru_maxrss / 1024.0, 1)}
    if report is not None and child.returncode == 0:
        run.update(status="ok", **report)
        return run
    if compute_start is not None:
        run["compute_s"] = (compute_end or time.monotonic()) - compute_start
    if killed_in == "compute":
        run["status"] = "timeout"
    elif killed_in is not None:
        run["status"] = f"timeout ({killed_in})"
    elif child.returncode == UNAVAILABLE:
        run["status"] = "unavailable"
    elif MEMORY_PATTERNS.search(stderr) or child.returncode == -signal.SIGKILL \
            or usage.ru_maxrss * 1024 > 0.9 * memory_bytes:
        run["status"] = "memout"
    else:
        run["status"] = "error"
    run["stderr_tail"] = stderr[-1500:]
    return run


def fastest(tried):
    """The fastest finished run of one (case, tool) pair, with every run's time and the lowest floor; a
    result that differs between runs is an order problem of that run. The only run when none finished."""
    finished = [run for run in tried if run["status"] == "ok"]
    if not finished:
        return tried[0]
    best = dict(min(finished, key=lambda run: run["compute_s"]))
    if len(tried) > 1:
        best["compute_runs_s"] = [run.get("compute_s") for run in tried]
        floors = [run["floor_s"] for run in finished if "floor_s" in run]
        if floors:
            best["floor_s"] = min(floors)
        if any(run["fingerprint"] != finished[0]["fingerprint"] for run in finished):
            best["order_problems"] = best.get("order_problems", []) + ["the result differs between repeated runs"]
    return best


def check_case(runs):
    """Every peer that finished against facetry (or, when facetry did not, against the first full
    peer result, or without one against the first partial one). Returns {tool: 'ok' | 'mismatch: ...'};
    a peer's fingerprint carries only what its result determines (a clique listing, level 0 alone),
    and only those parts are compared."""
    checks = {}
    finished = [t for t, r in runs.items() if r.get("status") == "ok"]
    full = [t for t in finished if {"levels", "records"} & set(runs[t]["fingerprint"])]
    # Without a whole result (a layer case too large for any tool to expand) the partial ones are
    # compared with each other on what they share.
    candidates = full or [t for t in finished if runs[t]["fingerprint"]]
    if not candidates:
        return checks
    reference = "facetry" if "facetry" in candidates else candidates[0]
    ref = runs[reference]
    for tool in finished:
        for problem in runs[tool].get("order_problems", []):
            checks[tool] = f"mismatch: {problem}"
    for tool in finished:
        if tool == reference or tool in checks:
            continue
        mine = runs[tool]["fingerprint"]
        if not mine:  # a timing reference that determines nothing of the result
            continue
        shared = [k for k in mine if k in ref["fingerprint"]]
        if not full and not shared:  # two partial results that tell nothing in common
            continue
        differing = [k for k in shared if mine[k] != ref["fingerprint"][k]]
        missing = [k for k in mine if k not in ref["fingerprint"]] if full else []
        if differing or missing:
            checks[tool] = (f"mismatch with {reference} in {differing + missing}: "
                            f"{tool} {runs[tool]['summary']} vs {reference} {ref['summary']}")
        else:
            checks[tool] = f"ok (= {reference})"
    return checks


def _repo_relative(path):
    """A path inside the checkout as relative to it: results carry no paths of this machine."""
    try:
        return str(Path(path).resolve().relative_to(REPO_ROOT))
    except ValueError:
        return Path(path).name


def machine_info(facetry_path):
    cpu = "?"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    memory = "?"
    try:
        memory = f"{int(open('/proc/meminfo').readline().split()[1]) / 2**20:.1f} GiB"
    except (OSError, ValueError, IndexError):
        pass
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True,
                            cwd=REPO_ROOT).stdout.strip()
    # pip builds the working tree: name what differs from the commit in the module's sources
    dirty = subprocess.run(["git", "status", "--porcelain", "--", "src", "CMakeLists.txt", "pyproject.toml"],
                           capture_output=True, text=True, cwd=REPO_ROOT).stdout.split("\n")
    python = subprocess.run([str(VENV_PYTHON), "-c", "import platform; print(platform.python_version())"],
                            capture_output=True, text=True).stdout.strip()
    return {"cpu": cpu, "cores": os.cpu_count(), "memory": memory, "os": platform.platform(),
            "python": python, "facetry_commit": commit, "facetry_module": _repo_relative(facetry_path),
            "facetry_uncommitted": [line[3:] for line in dirty if line.strip()]}


def relative_paths(value):
    """The results with every path inside the repository (module, tracebacks) relative to its root, so
    that the JSON names no folder of the machine it ran on."""
    if isinstance(value, str):
        return value.replace(str(REPO_ROOT) + os.sep, "")
    if isinstance(value, list):
        return [relative_paths(item) for item in value]
    if isinstance(value, dict):
        return {key: relative_paths(item) for key, item in value.items()}
    return value


def baseline_tools(case):
    """The tools run again as built at the baseline commit: the module for a function case; the
    layer and the command for a layer case."""
    if not case.layer:
        return ["facetry_baseline"]
    return [t + "_baseline" for t in case.tool_list() if t not in NOT_REBUILT]


def select_cases(args):
    cases = [c for c in ALL_CASES if c.quick] if args.quick else list(ALL_CASES)
    if args.only:
        pattern = re.compile(args.only)
        cases = [c for c in cases if pattern.search(c.id)]
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quick", action="store_true", help="a small subset with short limits")
    parser.add_argument("--only", metavar="REGEX", help="only the cases whose id matches")
    parser.add_argument("--tools", metavar="T1,T2", help="only these tools (facetry is always run)")
    parser.add_argument("--timeout", type=float, help="compute limit in seconds for every case")
    parser.add_argument("--memory-gb", type=float, default=8.0, help="address-space limit per process")
    parser.add_argument("--no-install", action="store_true", help="use benchmarks/.venv as it is")
    parser.add_argument("--output", metavar="STEM", help="results path without suffix")
    parser.add_argument("--repeat", type=int, default=1, metavar="N",
                        help="run every (case, tool) pair N times, each round starting with another tool, "
                             f"and keep the fastest (once when the first call takes over {LONG_RUN_S} s)")
    parser.add_argument("--baseline", metavar="COMMIT",
                        help="also run facetry as built at COMMIT (tool facetry_baseline), checked like a peer")
    args = parser.parse_args()
    if args.repeat < 1:
        parser.error("--repeat takes a count of at least 1")

    begun = time.monotonic()
    if not args.no_install or not VENV_PYTHON.exists():
        setup_environment()
    facetry_path = check_facetry_importable()
    log(f"facetry: {facetry_path}")
    global BASELINE_SITE
    baseline_commit = None
    if args.baseline:
        baseline_commit, BASELINE_SITE = build_baseline(args.baseline)

    cases = select_cases(args)
    wanted_tools = set(args.tools.split(",")) | {"facetry"} if args.tools else None
    from data_paths import missing_data
    skipped_missing = {c.id: missing_data(c) for c in cases if missing_data(c)}
    cases = [c for c in cases if c.id not in skipped_missing]
    for case_id, name in skipped_missing.items():
        log(f"skipping {case_id}: data file {name} not found")
    if any("core" in c.tool_list() for c in cases) and (not wanted_tools or "core" in wanted_tools):
        import recipes_core
        log("building the core driver (release)")
        if recipes_core.build_driver(BUILD_DIR / "core_driver.log") != 0:
            log(f"  building the core driver failed (the tool core will say 'unavailable'); see {BUILD_DIR / 'core_driver.log'}")
    log(f"preparing inputs for {len(cases)} cases")
    sizes = prepare_inputs(cases)

    today = datetime.date.today().isoformat()
    stem = Path(args.output).resolve() if args.output else \
        BENCH_DIR / "results" / (f"quick/{today}" if args.quick else today)
    stem.parent.mkdir(parents=True, exist_ok=True)
    limits = {f: (args.timeout or (QUICK_COMPUTE_LIMIT if args.quick else v)) for f, v in COMPUTE_LIMITS.items()}
    results = {"date": today, "quick": args.quick, "machine": machine_info(facetry_path),
               "baseline_commit": baseline_commit,
               "settings": {"compute_limit_s": limits, "memory_limit_gb": args.memory_gb, "repeat": args.repeat,
                            "load_limit_s": LOAD_LIMIT, "verify_limit_s": VERIFY_LIMIT},
               "skipped_missing_data": skipped_missing, "cases": []}

    failed_at = {}  # (tool, series) -> smallest size at which the tool ran out of time or memory
    mismatches = []
    for case in cases:
        limit = args.timeout or (case.limit_s if case.limit_s and not args.quick else limits[case.function])
        memory_bytes = int(max(args.memory_gb, case.memory_gb) * 2**30)
        entry = {"id": case.id, "function": case.function, "layer": case.layer, "label": case.label,
                 "series": case.series, "max_q": case.max_q, "size": sizes[case.id], "size_hint": case.size_hint,
                 "data_file": data_file_of(case), "compute_limit_s": limit,
                 "memory_limit_gb": max(args.memory_gb, case.memory_gb), "runs": {}}
        tools = [t for t in case.tool_list() + (baseline_tools(case) if baseline_commit else [])
                 if not wanted_tools or t in wanted_tools]
        attempts = {tool: [] for tool in tools}
        for round_ in range(args.repeat):
            # Each round starts with another tool, so that none is always the first call after a case
            # change (the coldest caches and the page cache's first read of the input).
            shift = round_ % len(tools)
            for tool in tools[shift:] + tools[:shift]:
                tried = attempts[tool]
                if tried and tried[-1]["status"] != "ok":
                    continue  # no repeats after a failure
                if tried and tried[0]["compute_s"] > LONG_RUN_S:
                    continue  # a long call averages out the swings that repeats are for
                earlier = failed_at.get((tool, case.series))
                # facetry is the reference of the function cases and always runs; the layer cases
                # compare the tools with each other, and none of them is retried on a larger input
                if not tried and (tool != "facetry" or case.layer) and earlier is not None \
                        and case.size_hint > earlier[0]:
                    tried.append({"status": "skipped", "reason": f"{earlier[1]} on a smaller case of this series"})
                    continue
                run = run_tool(case, tool, limit, memory_bytes)
                if run["status"] in ("timeout", "memout"):
                    failed_at.setdefault((tool, case.series), (case.size_hint, run["status"]))
                tried.append(run)
                shown = f"{run['compute_s']:9.3f} s" if "compute_s" in run else " " * 11
                rss = f"{run['peak_rss_mb']:8.0f} MB" if "peak_rss_mb" in run else " " * 11
                log(f"{case.id:30} {tool:18} {run['status']:12} {shown} {rss}  (wall {run.get('wall_s', 0):.1f} s)")
                if run["status"] == "error":
                    log("    " + run["stderr_tail"].strip().replace("\n", "\n    "))
        entry["runs"] = {tool: fastest(tried) for tool, tried in attempts.items()}
        entry["checks"] = check_case(entry["runs"])
        for tool, verdict in entry["checks"].items():
            if verdict.startswith("mismatch"):
                mismatches.append(f"{case.id} / {tool}: {verdict}")
                log(f"!!! MISMATCH {case.id} / {tool}: {verdict}")
        results["cases"].append(entry)
        results["elapsed_s"] = time.monotonic() - begun
        stem.with_suffix(".json").write_text(json.dumps(relative_paths(results), indent=1))

    results["mismatches"] = mismatches
    results["elapsed_s"] = time.monotonic() - begun
    stem.with_suffix(".json").write_text(json.dumps(relative_paths(results), indent=1))
    subprocess.run([str(VENV_PYTHON), str(BENCH_DIR / "report.py"), str(stem.with_suffix(".json"))],
                   check=True, cwd=BENCH_DIR)
    log(stem.with_suffix(".md").read_text())
    log(f"results: {stem}.json / .md / -F*.png; {results['elapsed_s'] / 60:.1f} min")
    if mismatches:
        log("\n" + "!" * 78 + "\nRESULTS DIFFER FROM FACETRY'S:\n  " + "\n  ".join(mismatches) + "\n" + "!" * 78)
        sys.exit(1)


if __name__ == "__main__":
    main()

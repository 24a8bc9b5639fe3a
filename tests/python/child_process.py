"""Child interpreters for the tests whose failure would end the process, or that signal it.

A child script that is to be interrupted prints "ready" once its inputs are built, so that the signal
lands inside the long call; then "interrupted at T" (T from time.monotonic(), the clock both processes
read) when it caught what it expects, or "finished"; then "still works" once the module answered small
calls correctly afterwards.
"""

import os
import subprocess
import sys
import textwrap
import threading
import time

import pytest

# Under an emulator (FACETRY_EMULATED=1) a child interpreter would be the host's, not the emulated one:
# such tests are left out there.
not_emulated = pytest.mark.skipif(
    os.environ.get("FACETRY_EMULATED") == "1", reason="a child interpreter would be the host's, not the emulated one"
)
needs_signals = pytest.mark.skipif(sys.platform == "win32", reason="needs POSIX signals")

# Far below the minutes the long calls would take; generous, because a loaded or instrumented machine
# answers more slowly (the latency measured is printed on failure).
SECONDS_TO_ANSWER = 5.0
SECONDS_BEFORE_SIGNAL = 1.0


def run_child(script, *args, timeout=300):
    """Runs the dedented script to its end: (status, stdout, stderr)."""
    child = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(script), *args], capture_output=True, text=True, timeout=timeout
    )
    return child.returncode, child.stdout, child.stderr


def start_child(script, *args):
    return subprocess.Popen(
        [sys.executable, "-c", script, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
        stderr=subprocess.PIPE, text=True,
    )


def answer_latency(script, signum, times=1):
    """Seconds from the signal to the child's report of what it caught in its long call, after checking
    that the child then still works and exits cleanly. `times` signals are sent 0.2 s apart."""
    child = start_child(script)
    try:
        assert child.stdout.readline() == "ready\n", child.communicate()
        time.sleep(SECONDS_BEFORE_SIGNAL)
        for _ in range(times):
            sent = time.monotonic()
            child.send_signal(signum)
            time.sleep(0.2)
        out, err = child.communicate(timeout=SECONDS_TO_ANSWER + 5)
    except subprocess.TimeoutExpired:
        child.kill()  # never leave a runaway computation behind
        out, err = child.communicate()
        pytest.fail(f"no answer to the signal: {out!r} {err!r}")

    # Only the child's own report lines; anything else on stdout is ignored.
    lines = [line for line in out.splitlines() if line.startswith(("interrupted", "finished", "still"))]
    assert lines and lines[0].startswith("interrupted at "), (out, err)
    assert lines[1:] == ["still works"], (out, err)
    assert child.returncode == 0, err
    return float(lines[0].split()[-1]) - sent


def assert_every_signal_arrives(script, signum, count, watchdog_seconds):
    """Sends `count` signals to a child that prints "ready", then "caught i" as it catches the i-th
    and exits once it caught `count`; a lost signal leaves it looping until the watchdog ends it."""
    child = start_child(script, str(count))
    watchdog = threading.Timer(watchdog_seconds, child.kill)
    watchdog.start()
    try:
        assert child.stdout.readline() == "ready\n", child.communicate()
        for i in range(1, count + 1):
            time.sleep(0.05)
            child.send_signal(signum)
            # No second signal before the first arrived: two pending signals would merge into one.
            line = child.stdout.readline()
            assert line == f"caught {i}\n", (line, child.stderr.read() if line == "" else "")
        assert child.wait(timeout=30) == 0, child.stderr.read()
    finally:
        watchdog.cancel()
        if child.poll() is None:
            child.kill()
            child.wait()

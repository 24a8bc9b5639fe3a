"""Progress of a long command on standard error: the stage, its count or fraction, the time taken.

Drawn only when standard error is a terminal, and only once the run has lasted `DELAY` seconds, so
short runs and redirected output stay as they are. A thread redraws the one line every `INTERVAL`
seconds, also while the engine computes with the interpreter lock released. Where tqdm is installed
it draws the bar of a stage whose amount of work is known (imported only then), else a plain line
gives the fraction.
"""

from __future__ import annotations

import threading
import time
from typing import Any, Optional

DELAY = 2.0
INTERVAL = 0.25


class Silent:
    """Progress that shows nothing: for a pipe, a file, --quiet, or a caller of the writers."""

    def stage(self, name: str, total: Optional[int] = None, unit: str = "") -> None:
        pass

    def expect(self, total: int, unit: str = "") -> None:
        pass

    def advance(self, done: int) -> None:
        pass

    def clear(self) -> None:
        pass

    def close(self) -> None:
        pass


class Progress(Silent):
    """One line on `stream`, redrawn by a thread until `close`."""

    def __init__(self, stream: Any) -> None:
        self._stream = stream
        self._start = time.monotonic()
        self._lock = threading.Lock()
        self._name, self._total, self._unit, self._done, self._since = "", None, "", 0, self._start
        self._drawn = False
        self._format: Any = None
        self._stopped = threading.Event()
        self._thread = threading.Thread(target=self._run, name="facetry-progress", daemon=True)
        self._thread.start()

    def stage(self, name: str, total: Optional[int] = None, unit: str = "") -> None:
        """A new stage: `name`, and the amount of work in it when it is known."""
        with self._lock:
            self._name, self._total, self._unit, self._done, self._since = name, total, unit, 0, time.monotonic()

    def expect(self, total: int, unit: str = "") -> None:
        """The amount of work of the current stage, once it is known."""
        with self._lock:
            self._total, self._unit = total, unit

    def advance(self, done: int) -> None:
        with self._lock:
            self._done += done

    def clear(self) -> None:
        """Erase the line, so that a message starts at the left margin; it is drawn again later."""
        with self._lock:
            self._erase()

    def close(self) -> None:
        self._stopped.set()
        self._thread.join()
        with self._lock:
            self._erase()

    def _erase(self) -> None:
        if self._drawn:
            self._write("\r\x1b[K")
            self._drawn = False

    def _write(self, text: str) -> None:
        try:
            self._stream.write(text)
            self._stream.flush()
        except (OSError, ValueError):  # standard error gone: the command carries on without it
            self._stopped.set()

    def _run(self) -> None:
        while not self._stopped.wait(INTERVAL):
            if time.monotonic() - self._start >= DELAY:
                with self._lock:
                    if not self._stopped.is_set():
                        self._write("\r" + self._line() + "\x1b[K")
                        self._drawn = True

    def _line(self) -> str:
        elapsed = time.monotonic() - self._since
        prefix = f"facetry: {self._name}"
        if not self._total:  # no bar to draw: the stage, its count and its time
            return _plain_meter(self._done, self._total, elapsed, prefix, self._unit)
        if self._format is None:
            try:
                from tqdm import tqdm

                self._format = tqdm.format_meter
            except ImportError:
                self._format = _plain_meter
        return self._format(self._done, self._total, elapsed, prefix=prefix, unit=self._unit or "it", ncols=100)


def _plain_meter(done: int, total: Optional[int], elapsed: float, prefix: str, unit: str, ncols: int = 0) -> str:
    """The line where tqdm is not installed: the fraction when the total is known, else the count."""
    if total:
        return f"{prefix}: {100 * done // total}% ({done:,} of {total:,} {unit}, {elapsed:.0f} s)"
    if done:
        return f"{prefix}: {done:,} {unit} ({elapsed:.0f} s)"
    return f"{prefix} ({elapsed:.0f} s)"


def for_stream(stream: Any, quiet: bool) -> Silent:
    """Progress on `stream` when it is a terminal and not `quiet`; else none."""
    try:
        terminal = not quiet and stream is not None and stream.isatty()
    except (AttributeError, OSError, ValueError):
        terminal = False
    return Progress(stream) if terminal else Silent()

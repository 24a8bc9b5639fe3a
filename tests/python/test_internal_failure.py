"""Failures inside native code and errors that cannot be passed on as they are.

The test-only extension facetry_testing is built from the same binding sources as facetry, with
functions that fail on purpose, so each failure crosses the real call boundary.
"""

import platform
import re
import signal
import time

import pytest

import facetry
from hostile import Boom

testing = pytest.importorskip("facetry_testing")
InternalFailure = testing.internal_failure_type()


def test_internal_failure_type():
    assert InternalFailure.__module__ == "binding_runtime"
    assert InternalFailure.__name__ == "InternalFailure"
    assert InternalFailure.__qualname__ == "InternalFailure"
    assert InternalFailure.__mro__ == (InternalFailure, BaseException, object)
    assert not issubclass(InternalFailure, Exception)
    assert "BaseException" in InternalFailure.__doc__


def test_internal_failure_type_is_created_once():
    assert testing.internal_failure_type() is InternalFailure
    raised = []
    for fail in (lambda: testing.break_invariant("one"), testing.throw_non_text):
        try:
            fail()
        except BaseException as failure:
            raised.append(type(failure))
    assert raised == [InternalFailure, InternalFailure]


def test_internal_failure_escapes_except_exception():
    with pytest.raises(BaseException) as raised:
        try:
            testing.break_invariant("invariant broken")
        except Exception:  # must not catch it
            pytest.fail("an internal failure was caught as an Exception")
    assert type(raised.value) is InternalFailure
    assert str(raised.value) == "invariant broken"
    assert raised.value.args == ("invariant broken",)


@pytest.mark.parametrize("message", ["ensure failed", "naïve ∑ message", ""])
def test_broken_invariant_reports_message_and_location(capfd, message):
    with pytest.raises(InternalFailure) as raised:
        testing.break_invariant(message)
    assert str(raised.value) == message
    err = capfd.readouterr().err
    assert re.search(r"failing_core\.cpp:\d+:\d+: " + re.escape(message), err), err


def test_standard_exception_becomes_internal_failure(capfd):
    with pytest.raises(InternalFailure) as raised:
        testing.throw_standard_exception("out of range")
    assert str(raised.value) == "out of range"
    assert re.search(r"\.cpp:\d+:\d+: out of range", capfd.readouterr().err)


def test_payload_without_text_gets_a_generic_message(capfd):
    with pytest.raises(InternalFailure) as raised:
        testing.throw_non_text()
    message = str(raised.value)
    assert message
    assert re.search(r"\.cpp:\d+:\d+: " + re.escape(message), capfd.readouterr().err)


def test_native_memory_exhaustion_is_memory_error():
    with pytest.raises(MemoryError):
        testing.exhaust_memory()


def test_failed_call_without_error_is_system_error():
    with pytest.raises(SystemError) as raised:
        testing.fail_without_error()
    assert str(raised.value) == "attempted to fetch exception but none was set"


def test_object_creation_failure_prints_the_error_and_fails_internally(capfd):
    with pytest.raises(InternalFailure) as raised:
        testing.fail_creating_object(SystemError)
    assert str(raised.value) == "Python API call failed"
    err = capfd.readouterr().err
    assert "SystemError: the interpreter could not create an object" in err
    assert re.search(r"\.cpp:\d+:\d+: Python API call failed", err)


def test_running_out_of_memory_creating_an_object_is_memory_error(capfd):
    with pytest.raises(MemoryError):
        testing.fail_creating_object(MemoryError)
    assert capfd.readouterr().err == ""


def test_size_limit_is_overflow_error_saying_which_limit(capfd):
    assert testing.count_simplices(7, 7) == 7
    with pytest.raises(OverflowError) as raised:
        testing.count_simplices(8, 7)
    assert str(raised.value) == "too many simplices for 32-bit counts: at most 7 are supported"
    assert capfd.readouterr().err == ""  # the caller's input, not reported as a fault


class LookAlike(BaseException):
    """Same module and name as InternalFailure, but another type."""


LookAlike.__module__ = "binding_runtime"
LookAlike.__name__ = LookAlike.__qualname__ = "InternalFailure"


class DerivedFailure(InternalFailure):
    pass


@pytest.mark.parametrize("error", [Boom("plain"), KeyboardInterrupt(), LookAlike("look-alike"), DerivedFailure("derived")])
def test_errors_from_python_pass_through_unchanged(error):
    def callback():
        raise error

    with pytest.raises(type(error)) as raised:
        testing.call(callback)
    assert raised.value is error


def test_callback_result_is_returned():
    marker = object()
    assert testing.call(lambda: marker) is marker


def raise_internal_failure_from_python():
    raise InternalFailure("failed further down")


def test_internal_failure_from_python_resumes_as_a_new_one(capfd):
    with pytest.raises(InternalFailure) as raised:
        testing.call(raise_internal_failure_from_python)
    assert str(raised.value) == "failed further down"
    assert raised.value.__traceback__.tb_next is None  # raised afresh by the native call, not re-raised
    err = capfd.readouterr().err
    assert "Python stack trace below:" in err
    banner, stack = err.split("Python stack trace below:\n", 1)
    assert banner.strip()
    assert "Traceback" in stack
    assert "raise_internal_failure_from_python" in stack
    assert "InternalFailure: failed further down" in stack


class FailingIndex:
    def __index__(self):
        raise InternalFailure("from __index__")


class FailingLength:
    def __len__(self):
        raise InternalFailure("from __len__")

    def __getitem__(self, i):
        return [[1, 2]][i]


@pytest.mark.parametrize(
    "simplices, message",
    [([[FailingIndex()]], "from __index__"), (FailingLength(), "from __len__")],
    ids=["__index__", "__len__ (an error otherwise ignored)"],
)
def test_internal_failure_raised_into_a_conversion_resumes(capfd, simplices, message):
    with pytest.raises(InternalFailure) as raised:
        testing.py_find_hierarchical_q_components(simplices)
    assert str(raised.value) == message
    assert "Python stack trace below:" in capfd.readouterr().err


def test_module_works_after_failures():
    for fail in (lambda: testing.break_invariant("x"), testing.fail_without_error, testing.exhaust_memory,
                 lambda: testing.count_simplices(2, 1)):
        with pytest.raises(BaseException):
            fail()
    assert testing.py_find_hierarchical_q_components([[1, 2]]) == [[{0}], [{0}]]
    assert facetry.py_find_hierarchical_q_components([[1, 2]]) == [[{0}], [{0}]]


class Interrupted(Exception):
    pass


@pytest.fixture
def interrupt_soon():
    """Raises Interrupted from a signal handler shortly after the test starts."""
    if not hasattr(signal, "setitimer"):
        pytest.skip("needs signal.setitimer")
    if platform.python_implementation() == "PyPy":
        pytest.skip("PyPy runs signal handlers only once the native call has returned")

    def handler(signum, frame):
        raise Interrupted

    previous = signal.signal(signal.SIGALRM, handler)
    signal.setitimer(signal.ITIMER_REAL, 0.05)
    yield
    signal.setitimer(signal.ITIMER_REAL, 0)
    signal.signal(signal.SIGALRM, previous)


def test_signal_handlers_run_during_native_work(interrupt_soon):
    with pytest.raises(Interrupted):
        testing.tick(2**62)


@pytest.mark.parametrize("kind", ["simplices", "graph", "persistence"])
def test_signal_handlers_run_while_a_result_is_built(kind, interrupt_soon):
    # Building for 30 s without a check between the items would see the handler only once it returns.
    started = time.monotonic()
    with pytest.raises(Interrupted):
        testing.build_results(kind, 30.0)
    assert time.monotonic() - started < 15.0


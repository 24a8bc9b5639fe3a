"""The module object, its function table, and how call arguments are matched to parameters."""

import ast
import importlib
import pathlib
import platform
import sys

import pytest

import facetry

CPYTHON = platform.python_implementation() == "CPython"

hierarchical = facetry.py_find_hierarchical_q_components
persistent = facetry.py_calculate_persistent_q_components
within_graph = facetry.py_find_hierarchical_q_components_within_graph

NAMES = [
    "py_find_hierarchical_q_components",
    "py_calculate_persistent_q_components",
    "py_find_hierarchical_q_components_within_graph",
]


def test_module_lists_its_functions_in_table_order():
    assert facetry.__all__ == NAMES
    assert facetry.__name__ == "facetry"
    assert facetry.__doc__ == ""
    assert set(NAMES) <= set(dir(facetry))


@pytest.mark.parametrize("name", NAMES)
def test_functions_are_builtins_of_the_module(name):
    function = getattr(facetry, name)
    assert function.__name__ == name
    assert function.__module__ == "facetry"
    if CPYTHON:  # PyPy's built-in functions have no __self__
        assert function.__self__ is facetry


@pytest.mark.skipif(not CPYTHON, reason="PyPy derives text signatures differently")
@pytest.mark.parametrize(
    "function, signature",
    [(hierarchical, "(py_simplices)"), (persistent, "(edges, max_q)"), (within_graph, "(edges, max_q)")],
)
def test_text_signature_is_the_parameter_list(function, signature):
    assert function.__text_signature__ == signature


def test_type_stub_matches_the_module():
    path = pathlib.Path(__file__).parents[2] / "src" / "facetry.pyi"
    if not path.exists():
        pytest.skip("no source tree")
    stub = ast.parse(path.read_text())
    functions = {node.name: node for node in stub.body if isinstance(node, ast.FunctionDef)}
    [declared_all] = [node.value for node in stub.body if isinstance(node, ast.Assign)]
    assert ast.literal_eval(declared_all) == NAMES
    assert list(functions) == NAMES
    for name, node in functions.items():
        parameters = [a.arg for a in node.args.args]
        if CPYTHON:
            assert f"({', '.join(parameters)})" == getattr(facetry, name).__text_signature__


def test_importing_again_gives_the_same_module():
    first = sys.modules.pop("facetry")
    try:
        second = importlib.import_module("facetry")
        # PyPy rebuilds a module object around the same functions instead of calling the entry point again.
        if CPYTHON:
            assert second is first
        assert second.py_find_hierarchical_q_components is first.py_find_hierarchical_q_components
    finally:
        sys.modules["facetry"] = first


EDGES = [(1, 2)]
GRAPH = [[{1, 2}], [{1, 2}]]


@pytest.mark.parametrize(
    "call",
    [
        lambda: within_graph(EDGES, None),
        lambda: within_graph(EDGES, max_q=None),
        lambda: within_graph(edges=EDGES, max_q=None),
        lambda: within_graph(max_q=None, edges=EDGES),
        lambda: within_graph(*[EDGES], **{"max_q": None}),
    ],
)
def test_parameters_by_position_or_keyword_in_any_mix(call):
    assert call() == GRAPH


@pytest.mark.parametrize(
    "call",
    [lambda: hierarchical([[1]]), lambda: hierarchical(py_simplices=[[1]])],
)
def test_simplices_by_position_or_keyword(call):
    assert call() == [[{0}]]


def test_persistence_accepts_keywords():
    assert persistent(edges=[(0, 1, 0.5)], max_q=None) == persistent([(0, 1, 0.5)], None)


class KeywordName(str):
    pass


def test_keyword_names_compare_by_text():
    assert hierarchical(**{KeywordName("py_simplices"): [[1]]}) == [[{0}]]


H = "py_find_hierarchical_q_components()"
P = "py_calculate_persistent_q_components()"
G = "py_find_hierarchical_q_components_within_graph()"

ARGUMENT_ERRORS = [
    # too many positional arguments, whatever the keywords
    (lambda: hierarchical([], []), f"{H} takes 1 positional arguments but 2 were given"),
    (lambda: hierarchical([], [], py_simplices=[]), f"{H} takes 1 positional arguments but 2 were given"),
    (lambda: hierarchical([], [], bogus=1), f"{H} takes 1 positional arguments but 2 were given"),
    (lambda: persistent([], None, 3), f"{P} takes 2 positional arguments but 3 were given"),
    (lambda: within_graph([], None, 3, 4, max_q=1), f"{G} takes 2 positional arguments but 4 were given"),
    # a keyword for a slot that is filled already
    (lambda: hierarchical([], py_simplices=[]), f"{H} got multiple values for argument 'py_simplices'"),
    (lambda: within_graph([], edges=[]), f"{G} got multiple values for argument 'edges'"),
    (lambda: persistent([], None, max_q=None), f"{P} got multiple values for argument 'max_q'"),
    # an unknown keyword, reported before anything is found missing
    (lambda: hierarchical(simplices=[]), f"{H} got an unexpected keyword argument 'simplices'"),
    (lambda: persistent(max_q=None, edge=[]), f"{P} got an unexpected keyword argument 'edge'"),
    (lambda: within_graph([], None, Max_q=None), f"{G} got an unexpected keyword argument 'Max_q'"),
    (lambda: hierarchical(**{"\udc80": []}), f"{H} got an unexpected keyword argument '\udc80'"),
    # keywords are looked at in the order of the call
    (lambda: within_graph([], edges=[], bogus=1), f"{G} got multiple values for argument 'edges'"),
    (lambda: within_graph([], bogus=1, edges=[]), f"{G} got an unexpected keyword argument 'bogus'"),
    # missing arguments, all of them named
    (lambda: hierarchical(), f"{H} missing 1 required positional argument: 'py_simplices'"),
    (lambda: persistent(), f"{P} missing 2 required positional arguments: 'edges' and 'max_q'"),
    (lambda: persistent([]), f"{P} missing 1 required positional argument: 'max_q'"),
    (lambda: persistent(max_q=None), f"{P} missing 1 required positional argument: 'edges'"),
    (lambda: within_graph(edges=[]), f"{G} missing 1 required positional argument: 'max_q'"),
]


@pytest.mark.parametrize("call, message", ARGUMENT_ERRORS)
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert str(raised.value) == message


def test_keyword_names_must_be_str():
    with pytest.raises(TypeError):  # the interpreter refuses these before the call
        hierarchical(**{1: []})


def test_argument_errors_leave_the_module_usable():
    with pytest.raises(TypeError):
        within_graph([])
    assert within_graph(EDGES, None) == GRAPH


# Every parameter of the module's functions is required and may come by position or by keyword. The
# test-only extension's match(a, b, c) shows the matching on three of them.


@pytest.fixture(scope="module")
def testing():
    return pytest.importorskip("facetry_testing")


MATCHES = [
    ((1, 2, 3), {}, {"a": 1, "b": 2, "c": 3}),
    ((1,), {"c": 3, "b": 2}, {"a": 1, "b": 2, "c": 3}),
    ((), {"c": 3, "a": 1, "b": 2}, {"a": 1, "b": 2, "c": 3}),
]


@pytest.mark.parametrize("args, kwargs, matched", MATCHES)
def test_matching_fills_the_slots(testing, args, kwargs, matched):
    assert testing.match(*args, **kwargs) == matched


MATCH_ERRORS = [
    ((1, 2, 3, 4), {}, "match() takes 3 positional arguments but 4 were given"),
    ((), {}, "match() missing 3 required positional arguments: 'a', 'b', and 'c'"),
    ((1,), {}, "match() missing 2 required positional arguments: 'b' and 'c'"),
    ((), {"b": 2}, "match() missing 2 required positional arguments: 'a' and 'c'"),
    ((1, 2), {}, "match() missing 1 required positional argument: 'c'"),
    ((1, 2), {"c": 3, "b": 2}, "match() got multiple values for argument 'b'"),
    ((), {"a": 1, "g": 2}, "match() got an unexpected keyword argument 'g'"),
]


@pytest.mark.parametrize("args, kwargs, message", MATCH_ERRORS)
def test_matching_errors(testing, args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        testing.match(*args, **kwargs)
    assert str(raised.value) == message


def test_one_surplus_positional_argument_was_given(testing):
    with pytest.raises(TypeError) as raised:
        testing.throw_non_text(1)
    assert str(raised.value) == "throw_non_text() takes 0 positional arguments but 1 was given"


def test_keyword_names_that_are_not_str_are_unknown(testing):
    # Only a C caller can pass these; Python's call syntax insists on str.
    with pytest.raises(TypeError) as raised:
        testing.vectorcall(hierarchical, ([],), (1,))
    if CPYTHON:  # PyPy checks the names itself on the way in
        assert str(raised.value) == f"{H} got an unexpected keyword argument '1'"


def test_keyword_values_follow_the_positional_ones(testing):
    assert testing.vectorcall(within_graph, (EDGES, None), ("max_q",)) == GRAPH
    assert testing.vectorcall(within_graph, (None, EDGES), ("max_q", "edges")) == GRAPH

"""The type stub an editor reads says what the module has: the same names,
members and parameters (pybind11 writes each function's signature as the
first line of its docstring)."""

import ast
import pathlib
import re

import pytest

import quillon
from quillon import _quillon

STUB = pathlib.Path(quillon.__file__).with_name("__init__.pyi")
TREE = ast.parse(STUB.read_text())


def public(names):
    return {name for name in names if not name.startswith("_") or name == "__version__"}


def stub_classes():
    return {node.name: node for node in TREE.body if isinstance(node, ast.ClassDef)}


def stub_functions(body):
    return {node.name: node for node in body if isinstance(node, ast.FunctionDef)}


def stub_parameters(function):
    arguments = function.args
    return [a.arg for a in arguments.posonlyargs + arguments.args + arguments.kwonlyargs]


def runtime_parameters(function):
    signature = function.__doc__.splitlines()[0]
    inside = signature[signature.index("(") + 1:signature.rindex(") ->")]
    depth, parameters, current = 0, [], ""
    for char in inside:
        depth += char in "[(" and 1 or char in "])" and -1 or 0
        if char == "," and depth == 0:
            parameters.append(current)
            current = ""
        else:
            current += char
    parameters.append(current)
    names = [re.match(r"\s*(\*|[A-Za-z_]\w*)", p).group(1) for p in parameters if p.strip()]
    return [name for name in names if name != "*"]


def test_the_stub_names_what_the_module_exports():
    stub_names = {node.name for node in TREE.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    stub_names |= {node.target.id for node in TREE.body if isinstance(node, ast.AnnAssign)}
    assert public(stub_names) == public(dir(_quillon)) == set(quillon.__all__)


@pytest.mark.parametrize("name", sorted(stub_classes()))
def test_every_class_has_the_members_of_its_stub(name):
    runtime = getattr(quillon, name)
    stub = stub_classes()[name]
    members = {node.name for node in stub.body if isinstance(node, ast.FunctionDef)}
    members |= {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    if issubclass(runtime, BaseException):
        assert members <= set(dir(runtime))
        return
    own = {m for m in vars(runtime) if not m.startswith("_") or m in ("__enter__", "__exit__", "__int__")}
    assert members - {"__init__"} == own


def test_every_function_takes_the_parameters_of_its_stub():
    checked = 0
    for name, function in stub_functions(TREE.body).items():
        assert runtime_parameters(getattr(quillon, name)) == stub_parameters(function), name
        checked += 1
    for class_name, node in stub_classes().items():
        runtime_class = getattr(quillon, class_name)
        for name, function in stub_functions(node.body).items():
            if any(isinstance(d, ast.Name) and d.id == "property" for d in function.decorator_list):
                continue
            runtime = runtime_class.__init__ if name == "__init__" else getattr(runtime_class, name)
            if name == "__exit__":  # the stub names the three arguments as the protocol does
                assert len(runtime_parameters(runtime)) == 4
                continue
            assert runtime_parameters(runtime) == stub_parameters(function), f"{class_name}.{name}"
            checked += 1
    assert checked > 15


def test_every_public_function_class_and_member_has_a_docstring():
    for name in sorted(set(quillon.__all__) - {"__version__"}):
        item = getattr(quillon, name)
        assert item.__doc__, name
        members = vars(item).items() if isinstance(item, type) and not issubclass(item, BaseException) else ()
        for member, value in members:
            if not member.startswith("_"):
                assert value.__doc__, f"{name}.{member}"


def test_list_kits_takes_every_argument_kit_takes():
    assert runtime_parameters(quillon.list_kits) == runtime_parameters(quillon.Kit.__init__)[1:]


def test_leaving_a_kit_returns_none_so_a_return_inside_with_type_checks():
    exit_ = stub_functions(stub_classes()["Kit"].body)["__exit__"]
    assert isinstance(exit_.returns, ast.Constant) and exit_.returns.value is None

import ast

from conftest import SERVER


def test_server_parses_as_python_3_8():
    with open(SERVER, encoding='utf-8') as f:
        ast.parse(f.read(), feature_version=(3, 8))


def test_standard_library_only():
    import sys
    with open(SERVER, encoding='utf-8') as f:
        tree = ast.parse(f.read())
    names = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            names.update(a.name.split('.')[0] for a in node.names)
        elif isinstance(node, ast.ImportFrom):
            names.add(node.module.split('.')[0])
    assert names and names <= set(sys.stdlib_module_names), names - set(sys.stdlib_module_names)

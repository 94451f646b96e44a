"""The installed module: imported from the virtual environment, not from the
source; its stub names what the module has; its errors form one family."""

import ast
import os

import tovrel


def test_imported_from_the_installation():
    installed = os.path.dirname(tovrel.__file__)
    assert "site-packages" in installed
    assert not installed.startswith(os.environ.get("TOVREL_SOURCE", "/nonexistent"))
    assert os.path.isfile(os.path.join(installed, "py.typed"))


def test_the_stub_names_every_public_name():
    stub = os.path.join(os.path.dirname(tovrel.__file__), "__init__.pyi")
    with open(stub, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    named = {node.name for node in tree.body if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    assert set(tovrel.__all__) <= named
    assert {n for n in named if not n.startswith("_")} - set(tovrel.__all__) <= {"Colour"}


def test_errors_are_one_family():
    for name in ("FileError", "ArchiveError", "EntryNotFoundError", "SpriteError", "ImageError", "PackError"):
        assert issubclass(getattr(tovrel, name), tovrel.Error)
    assert issubclass(tovrel.EntryNotFoundError, KeyError)
    assert issubclass(tovrel.FileError, OSError)
    assert str(tovrel.EntryNotFoundError("why")) == "why"


def test_docstrings():
    for name in ("open_archive", "decode_sprite", "decode_image", "run", "pack_def", "pack_image", "pack_lod"):
        assert getattr(tovrel, name).__doc__, name
    assert tovrel.__doc__

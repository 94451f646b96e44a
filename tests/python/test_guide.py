"""The Python examples of the user's guide (docs/guide.md, section 11) run in
order in a demo installation, each block's printed output compared with the
block marked <!-- python: stdout --> after it."""

import contextlib
import io
import os
import re

import tovrel

GUIDE = os.path.join(os.environ.get("TOVREL_SOURCE", ""), "docs", "guide.md")


def blocks():
    """(marker, text) of every marked fenced block of the guide."""
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    pattern = re.compile(r"^<!-- (python(?:: stdout)?) -->\n```[a-z]*\n(.*?)^```$", re.M | re.S)
    return [(m.group(1), m.group(2)) for m in pattern.finditer(text)]


def test_the_guides_python_examples_run_as_shown(demo_copy, monkeypatch):
    found = blocks()
    assert sum(1 for kind, _ in found if kind == "python") >= 3
    monkeypatch.chdir(demo_copy)
    scope = {"__name__": "__guide__"}
    printed = None
    for kind, text in found:
        if kind == "python":
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                exec(compile(text, GUIDE, "exec"), scope)
            printed = out.getvalue()
        else:
            assert printed == text, "the guide shows:\n" + text + "the example printed:\n" + printed
            printed = None
    gifs = sorted(p.name for p in demo_copy.glob("letters-*.gif"))
    assert gifs == ["letters-0.gif", "letters-1.gif"]
    from PIL import Image

    with Image.open(demo_copy / "letters-1.gif") as animation:
        assert animation.n_frames == 3
    assert isinstance(scope["result"], tovrel.RunResult)

"""pack_def, pack_image and pack_lod make what tovrel-cli's pack subcommands
make, with the same notes, and raise PackError with their explanations."""

import subprocess

import pytest

import tovrel
from conftest import cli


def run_cli(*words, cwd=None):
    return subprocess.run([cli(), *map(str, words)], capture_output=True, text=True, cwd=cwd)


@pytest.fixture(scope="module")
def exported(demo, tmp_path_factory):
    """The demo's sprites exported with their manifests, and its images."""
    root = tmp_path_factory.mktemp("exported")
    for entry in ("WholeH3spritelod", "WholeH3bitmaplod"):
        done = run_cli("--root", root, "--quiet", "--manifest", entry, cwd=demo)
        assert done.returncode == 0, done.stderr
    return root


def notes(stderr):
    return [line[len("tovrel-cli: note: "):] for line in stderr.splitlines() if line.startswith("tovrel-cli: note: ")]


@pytest.mark.parametrize("encoding", [None, 1, 2])
def test_pack_def_is_the_command_lines(exported, tmp_path, encoding):
    folder = next(p for p in exported.rglob("sprite.json")).parent
    mine, theirs = tmp_path / "mine.def", tmp_path / "theirs.def"
    result = tovrel.pack_def(folder, mine, encoding=encoding)
    words = ["pack-def"] + (["--encoding", encoding] if encoding is not None else []) + [folder, theirs]
    done = run_cli(*words)
    assert done.returncode == 0, done.stderr
    assert mine.read_bytes() == theirs.read_bytes()
    assert [n.replace(str(mine), str(theirs)) for n in result.notes] == notes(done.stderr)
    assert result.manifest and result.frames == len(tovrel.decode_sprite(mine.read_bytes()).frames)


def test_pack_image_round_trip(exported, tmp_path):
    bmp = next(p for p in exported.rglob("*.bmp") if "gamebitmaps" in str(p))
    out = tmp_path / "back.pcx"
    result = tovrel.pack_image(bmp, out)
    assert result.bits in (8, 24) and result.notes == [
        'wrote "%s": an image of %d x %d pixels, %d bits' % (out, result.width, result.height, result.bits)]
    image = tovrel.decode_image(out.read_bytes())
    assert (image.width, image.height, image.depth) == (result.width, result.height, result.bits)


def test_pack_lod_and_update(fixtures, tmp_path):
    folder, _ = fixtures
    source = tmp_path / "files"
    source.mkdir()
    for name in ("enc0.def", "enc1.def", "pic8.pcx"):
        (source / name).write_bytes((folder / name).read_bytes())
    archive = tmp_path / "new.lod"
    made = tovrel.pack_lod(source, archive)
    assert made.entries == 3 and made.notes[0].startswith('wrote "%s": 3 entries' % archive)
    with tovrel.open_archive(archive) as opened:
        assert opened.read("ENC1.DEF") == (folder / "enc1.def").read_bytes()
    extra = tmp_path / "extra.def"
    extra.write_bytes((folder / "enc2.def").read_bytes())
    changed = tovrel.pack_lod(update=archive, add=[extra], remove=["pic8.pcx"], store=True)
    assert (changed.entries, changed.removed) == (3, 1)
    with tovrel.open_archive(archive) as opened:
        assert sorted(e.name for e in opened.entries()) == ["enc0.def", "enc1.def", "extra.def"]


def test_pack_errors_say_why_as_the_command_line_does(tmp_path):
    missing = tmp_path / "missing"
    for call, words in ((lambda: tovrel.pack_def(missing, tmp_path / "o.def"), ["pack-def", missing, tmp_path / "o.def"]),
                        (lambda: tovrel.pack_image(missing, tmp_path / "o.pcx"), ["pack-image", missing, tmp_path / "o.pcx"]),
                        (lambda: tovrel.pack_lod(missing, tmp_path / "o.lod"), ["pack-lod", missing, tmp_path / "o.lod"])):
        with pytest.raises(tovrel.Error) as raised:
            call()
        done = run_cli(*words)
        assert done.returncode == 1 and done.stderr == "tovrel-cli: " + str(raised.value) + "\n"


def test_pack_arguments_are_checked():
    with pytest.raises(ValueError):
        tovrel.pack_def("a", "b", encoding=4)
    with pytest.raises(ValueError):
        tovrel.pack_lod("folder")
    with pytest.raises(ValueError):
        tovrel.pack_lod("folder", "out.lod", update="x.lod")

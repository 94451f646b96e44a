"""The demo installation: every frame of its sprite archive and every image of
its bitmap archive, decoded by the module, equals the BMP file the export
writes for it, pixel for pixel and colour for colour; and tovrel.run runs
the jobs as tovrel-cli does."""

import configparser
import os
import subprocess

import numpy as np
import pytest

import tovrel
from conftest import cli, read_bmp


def archives(demo):
    ini = configparser.ConfigParser()
    ini.read(demo / "Tovrel.ini")
    options = ini["options"]
    data = demo / options["h3path"] / "data"
    return data / options["spritelod"], data / options["bitmaplod"]


def export(demo, root, entry):
    done = subprocess.run([cli(), "--root", str(root), "--quiet", entry], cwd=demo, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def stem(name):
    return name.rsplit(".", 1)[0] if "." in name else name


def test_every_sprite_frame_equals_the_bmp_export(demo, tmp_path):
    sprites, _ = archives(demo)
    export(demo, tmp_path, "WholeH3spritelod")
    out = tmp_path / stem(sprites.name)
    frames = 0
    with tovrel.open_archive(sprites) as archive:
        for entry in archive.entries():
            if entry.kind != "sprite":
                continue
            sprite = tovrel.decode_sprite(archive.read(entry.name))
            for frame in sprite.frames:
                pixels, palette = read_bmp(out / stem(entry.name) / (stem(frame.name) + ".bmp"))
                where = "%s %s" % (entry.name, frame.name)
                assert pixels.shape == frame.pixels.shape, where
                assert pixels.tobytes() == frame.pixels.tobytes(), where
                assert palette == sprite.palette, where
                frames += 1
    written = sum(len(files) for _, _, files in os.walk(out))
    assert frames == written and frames > 0


def test_every_image_equals_the_bmp_export(demo, tmp_path):
    _, bitmaps = archives(demo)
    export(demo, tmp_path, "WholeH3bitmaplod")
    images = 0
    with tovrel.open_archive(bitmaps) as archive:
        for entry in archive.entries():
            if entry.kind != "image":
                continue
            image = tovrel.decode_image(archive.read(entry.name))
            pixels, palette = read_bmp(tmp_path / stem(bitmaps.name) / (stem(entry.name) + ".bmp"))
            assert pixels.tobytes() == image.pixels.tobytes(), entry.name
            assert palette == image.palette, entry.name
            images += 1
    assert images > 0


@pytest.mark.parametrize("entry", ["Mapobjects", "WholeH3spritelod", "2", "WholeH3bitmaplod", "9", "nothing"])
def test_run_is_the_command_lines_run(demo, tmp_path, entry):
    mine, theirs = tmp_path / "mine", tmp_path / "theirs"
    result = tovrel.run(entry, config=demo / "Tovrel.ini", root=mine)
    done = subprocess.run([cli(), "--root", str(theirs), entry], cwd=demo, capture_output=True, text=True)
    assert result.exit_status == done.returncode
    if done.returncode != 2:
        assert result.caption == done.stdout.splitlines()[-1]
    # The command line prints the same explanations, naming its own root.
    shown = ["tovrel-cli: " + ("" if m.level == "error" else m.level + ": ") + m.text for m in result.messages]
    assert [line.replace(str(mine), str(theirs)) for line in shown] == \
        [line for line in done.stderr.splitlines() if not line.startswith("Try ")]
    mine_files = sorted(str(p.relative_to(mine)) for p in mine.rglob("*") if p.is_file()) if mine.exists() else []
    theirs_files = sorted(str(p.relative_to(theirs)) for p in theirs.rglob("*") if p.is_file()) if theirs.exists() else []
    assert mine_files == theirs_files


def test_run_without_entry_lists_the_entries(demo):
    result = tovrel.run(None, config=str(demo / "Tovrel.ini"))
    assert result.entries[:4] == ["ChooseList", "Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"]
    assert result.exit_status == 0


def test_run_writes_below_the_configurations_folder_by_default(demo_copy):
    result = tovrel.run("WholeH3bitmaplod", config=demo_copy / "Tovrel.ini", format="png")
    assert result.exit_status == 0 and result.caption == "Tovrel - done !"
    assert any(p.suffix == ".png" for p in demo_copy.rglob("*.png"))
    assert os.getcwd() != str(demo_copy)  # the current folder is put back


def test_run_reports_a_configuration_error(tmp_path):
    (tmp_path / "Tovrel.ini").write_text("[options]\nformat=gif\n")
    result = tovrel.run("1", config=tmp_path / "Tovrel.ini")
    assert result.exit_status == 3 and result.caption == "Tovrel - config error!"
    assert any("format" in m.text for m in result.messages if m.level == "error")


def test_run_refuses_what_is_no_tovrel_ini(tmp_path):
    with pytest.raises(tovrel.FileError, match="Tovrel.ini"):
        tovrel.run("1", config=tmp_path / "other.ini")
    result = tovrel.run("1", config=tmp_path / "Tovrel.ini", format="gif")
    assert result.exit_status == 2


def test_strict_fails_on_warnings(demo):
    relaxed = tovrel.run("WholeH3bitmaplod", config=demo / "Tovrel.ini", root=demo / "strict-out")
    strict = tovrel.run("WholeH3bitmaplod", config=demo / "Tovrel.ini", root=demo / "strict-out", strict=True)
    if any(m.level == "warning" for m in relaxed.messages):
        assert strict.exit_status == 1
    else:
        assert strict.exit_status == 0


def test_a_relative_root_is_the_callers(demo, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    result = tovrel.run("WholeH3bitmaplod", config=demo / "Tovrel.ini", root="relative")
    assert result.exit_status == 0
    assert any((tmp_path / "relative").rglob("*.bmp"))
    assert os.getcwd() == str(tmp_path)

"""open_archive: the index, names in Windows-1252, reading in any letter case,
and errors with the command line's explanations."""

import subprocess

import pytest

import tovrel
from conftest import cli


def test_entries_are_the_index(fixtures):
    folder, cases = fixtures
    with tovrel.open_archive(folder / "fixtures.lod") as archive:
        entries = archive.entries()
        written = {bytes.fromhex(e["name"]): e for e in cases["archive"]["entries"]}
        assert {e.name_bytes for e in entries} == set(written)
        for entry in entries:
            case = written[entry.name_bytes]
            assert entry.size == case["size"] and entry.compressed == case["compressed"], entry
            assert entry.name == entry.name_bytes.decode("latin-1")  # these names are Latin-1 too
            on_disk = folder / entry.name_bytes.decode("latin-1")
            if on_disk.exists():
                assert archive.read(entry.name) == on_disk.read_bytes(), entry
        assert len(archive) == len(entries)
        assert archive.path == str(folder / "fixtures.lod")


def test_kinds_are_the_jobs(fixtures):
    folder, _ = fixtures
    with tovrel.open_archive(folder / "fixtures.lod") as archive:
        kinds = {e.name: e.kind for e in archive.entries()}
    assert kinds["enc0.def"] == "sprite" and kinds["Groups.DEF"] == "sprite"
    assert kinds["pic8.pcx"] == "image" and kinds["PIC24.PCX"] == "image"
    assert kinds["readme.txt"] == "other"


def test_read_in_any_letter_case_and_by_bytes_or_index(fixtures):
    folder, _ = fixtures
    with tovrel.open_archive(str(folder / "fixtures.lod")) as archive:
        expected = (folder / "Groups.DEF").read_bytes()
        assert archive.read("groups.def") == expected
        assert archive.read("GROUPS.DEF") == expected
        assert archive.read(b"Groups.DEF") == expected
        index = [e.name for e in archive.entries()].index("Groups.DEF")
        assert archive.read(index) == expected
        assert "gRoUpS.dEf" in archive and "missing.def" not in archive and 3 not in archive
        assert archive.read("caf\u00e9.txt") == b"cp" and archive.read(b"CAF\xe9.TXT") == b"cp"
        assert archive.find("ENC1.DEF").name == "enc1.def" and archive.find("nothing") is None


def test_a_missing_entry_is_a_key_error_that_says_why(fixtures):
    folder, _ = fixtures
    with tovrel.open_archive(folder / "fixtures.lod") as archive:
        with pytest.raises(KeyError) as raised:
            archive.read("nothing.def")
    assert isinstance(raised.value, tovrel.EntryNotFoundError)
    assert str(raised.value).endswith('holds no entry "nothing.def": tovrel-cli list ARCHIVE names its entries')


def test_closed_archive_refuses(fixtures):
    folder, _ = fixtures
    with tovrel.open_archive(folder / "fixtures.lod") as archive:
        pass
    assert archive.closed
    with pytest.raises(tovrel.ArchiveError, match="closed"):
        archive.entries()


@pytest.mark.parametrize("name", ["enc1.def", "pic8.pcx", "nothing-here.lod", "."])
def test_what_is_no_archive_raises_as_the_command_line_says(fixtures, name):
    folder, _ = fixtures
    path = folder / name
    listed = subprocess.run([cli(), "list", str(path)], capture_output=True, text=True)
    assert listed.returncode == 1
    with pytest.raises(tovrel.Error) as raised:
        tovrel.open_archive(path)
    assert "tovrel-cli: " + str(raised.value) + "\n" == listed.stderr


def test_listing_equals_the_command_lines(fixtures):
    import json

    folder, _ = fixtures
    listed = json.loads(subprocess.run([cli(), "list", "--json", str(folder / "fixtures.lod")],
                                       capture_output=True, check=True, text=True).stdout)
    with tovrel.open_archive(folder / "fixtures.lod") as archive:
        mine = [(e.name, e.kind, e.size, e.stored, e.compressed) for e in archive.entries()]
    assert mine == [(e["name"], e["kind"], e["size"], e["stored"], e["compressed"]) for e in listed["entries"]]


def test_damaged_entries_raise(fixtures, tmp_path):
    folder, _ = fixtures
    data = bytearray((folder / "fixtures.lod").read_bytes())
    cut = tmp_path / "cut.lod"
    cut.write_bytes(bytes(data[: len(data) - 40]))
    with tovrel.open_archive(cut) as archive:
        failures = 0
        for entry in archive.entries():
            try:
                archive.read(entry.name)
            except tovrel.ArchiveError as e:
                failures += 1
                assert str(e)
        assert failures >= 1

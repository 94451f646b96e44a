"""decode_sprite against sprites the project's writers made: every encoding in
every placement (clipped on each side, wholly outside, extreme margins, no
size), short headers, groups, names in Windows-1252, damaged sprites and
every cut of a sprite."""

import numpy as np
import pytest

import tovrel
from conftest import expected_frame


def sprite_cases(fixtures):
    folder, cases = fixtures
    return [(folder / case["file"], case) for case in cases["sprites"]]


def test_every_frame_is_drawn_as_the_export_draws_it(fixtures):
    checked = 0
    for path, case in sprite_cases(fixtures):
        sprite = tovrel.decode_sprite(path.read_bytes())
        assert [len(g) for g in sprite.groups] == [len(g["frames"]) for g in case["groups"]], path.name
        assert sprite.group_numbers == [g["number"] for g in case["groups"]]
        for group, expected_group in zip(sprite.groups, case["groups"]):
            for frame, expected in zip(group, expected_group["frames"]):
                where = "%s frame %s" % (path.name, expected["name"])
                assert frame.name_bytes == bytes.fromhex(expected["name"]), where
                for field in ("encoding", "full_width", "full_height", "left", "top", "width", "height"):
                    assert getattr(frame, field) == expected[field], where + " " + field
                assert frame.pixels.dtype == np.uint8
                assert frame.pixels.shape == (expected["full_height"], expected["full_width"]), where
                np.testing.assert_array_equal(frame.pixels, expected_frame(expected), err_msg=where)
                checked += 1
    assert checked >= 4 * 13 + 6


@pytest.mark.parametrize("encoding", [0, 1, 2, 3])
def test_each_encoding_is_read(fixtures, encoding):
    folder, _ = fixtures
    sprite = tovrel.decode_sprite((folder / ("enc%d.def" % encoding)).read_bytes())
    assert {frame.encoding for frame in sprite.frames} == {encoding}


def test_palette_is_the_sprites(fixtures):
    for path, case in sprite_cases(fixtures):
        sprite = tovrel.decode_sprite(path.read_bytes())
        flat = case["palette"]
        assert sprite.palette == [tuple(flat[i:i + 3]) for i in range(0, 768, 3)]
        assert all(frame.palette == sprite.palette for frame in sprite.frames)


def test_names_are_windows_1252_with_their_bytes_kept(fixtures):
    folder, _ = fixtures
    sprite = tovrel.decode_sprite((folder / "Groups.DEF").read_bytes())
    names = [frame.name for frame in sprite.frames]
    assert names[0] == "caf\u00e9_0.pcx" and sprite.frames[0].name_bytes == b"caf\xe9_0.pcx"
    # A byte Windows-1252 leaves undefined reads as the control character of its number.
    assert names[1] == "\x81odd.pcx" and sprite.frames[1].name_bytes == b"\x81odd.pcx"


def test_short_header_frame_is_its_full_size_at_the_origin(fixtures):
    folder, _ = fixtures
    frame = [f for f in tovrel.decode_sprite((folder / "Groups.DEF").read_bytes()).frames if f.name == "short.pcx"][0]
    assert (frame.left, frame.top, frame.width, frame.height) == (0, 0, frame.full_width, frame.full_height)


def test_any_buffer_is_taken(fixtures):
    folder, _ = fixtures
    data = (folder / "enc2.def").read_bytes()
    first = tovrel.decode_sprite(data).frames[0].pixels
    for buffer in (bytearray(data), memoryview(data), np.frombuffer(data, np.uint8)):
        np.testing.assert_array_equal(tovrel.decode_sprite(buffer).frames[0].pixels, first)


def test_to_pil_is_an_indexed_picture_with_the_palette(fixtures):
    pil = pytest.importorskip("PIL.Image")
    folder, _ = fixtures
    sprite = tovrel.decode_sprite((folder / "enc1.def").read_bytes())
    frame = sprite.frames[0]
    picture = frame.to_pil()
    assert isinstance(picture, pil.Image) and picture.mode == "P"
    assert picture.size == (frame.full_width, frame.full_height)
    np.testing.assert_array_equal(np.asarray(picture), frame.pixels)
    assert picture.getpalette()[:768] == [c for colour in sprite.palette for c in colour]


def test_damaged_sprites_raise_with_the_exports_explanation(fixtures):
    folder, cases = fixtures
    for case in cases["bad_sprites"]:
        with pytest.raises(tovrel.SpriteError) as raised:
            tovrel.decode_sprite((folder / case["file"]).read_bytes())
        assert str(raised.value).startswith(case["message"]), case["file"]
        assert isinstance(raised.value, tovrel.Error)


@pytest.mark.parametrize("name", ["enc0.def", "enc3.def", "Groups.DEF"])
def test_every_cut_of_a_sprite_raises_or_decodes(fixtures, name):
    """A sprite cut at any length never crashes: it raises SpriteError, or,
    when what is left still holds every frame it draws, decodes."""
    folder, _ = fixtures
    data = (folder / name).read_bytes()
    refused = 0
    for length in range(len(data)):
        try:
            tovrel.decode_sprite(data[:length])
        except tovrel.SpriteError:
            refused += 1
    assert refused >= 784  # every cut inside the header and palette at least


def test_empty_and_foreign_data_raise():
    for data in (b"", b"LOD\0" + bytes(100), bytes(783)):
        with pytest.raises(tovrel.SpriteError, match="Def file is invalid"):
            tovrel.decode_sprite(data)
    with pytest.raises(TypeError):
        tovrel.decode_sprite("not bytes")


def test_decoding_in_threads_gives_the_same_pixels(fixtures):
    from concurrent.futures import ThreadPoolExecutor

    folder, _ = fixtures
    data = (folder / "Groups.DEF").read_bytes()
    first = [f.pixels for f in tovrel.decode_sprite(data).frames]
    with ThreadPoolExecutor(4) as pool:
        for sprite in pool.map(tovrel.decode_sprite, [data] * 16):
            for frame, pixels in zip(sprite.frames, first):
                np.testing.assert_array_equal(frame.pixels, pixels)


@pytest.mark.parametrize("name", ["enc1.def", "enc2.def", "Groups.DEF"])
def test_changed_bytes_raise_or_decode(fixtures, name):
    """Sprites with bytes changed at random (a fixed seed) raise SpriteError or
    decode into frames of their full sizes; the interpreter never goes down."""
    import random

    folder, _ = fixtures
    data = (folder / name).read_bytes()
    chance = random.Random(name)
    for _ in range(300):
        changed = bytearray(data)
        for _ in range(chance.randint(1, 8)):
            changed[chance.randrange(len(changed))] = chance.randrange(256)
        try:
            sprite = tovrel.decode_sprite(bytes(changed))
        except tovrel.SpriteError:
            continue
        for frame in sprite.frames:
            assert frame.pixels.shape == (frame.full_height, frame.full_width)

"""decode_image against images the project's writers made."""

import numpy as np
import pytest

import tovrel


def test_images_are_read_as_written(fixtures):
    folder, cases = fixtures
    for case in cases["images"]:
        image = tovrel.decode_image((folder / case["file"]).read_bytes())
        assert (image.width, image.height, image.depth) == (case["width"], case["height"], case["depth"])
        if case["depth"] == 8:
            assert image.pixels.shape == (case["height"], case["width"])
            np.testing.assert_array_equal(image.pixels.ravel(), case["pixels"])
            flat = case["palette"]
            assert image.palette == [tuple(flat[i:i + 3]) for i in range(0, 768, 3)]
        else:
            assert image.palette is None
            assert image.pixels.shape == (case["height"], case["width"], 3)
            bgr = np.array(case["bgr"], np.uint8).reshape(case["height"], case["width"], 3)
            np.testing.assert_array_equal(image.pixels, bgr[:, :, ::-1])
        assert image.pixels.dtype == np.uint8


def test_to_pil(fixtures):
    pytest.importorskip("PIL.Image")
    folder, _ = fixtures
    eight = tovrel.decode_image((folder / "pic8.pcx").read_bytes())
    assert eight.to_pil().mode == "P"
    np.testing.assert_array_equal(np.asarray(eight.to_pil()), eight.pixels)
    rgb = tovrel.decode_image((folder / "PIC24.PCX").read_bytes())
    assert rgb.to_pil().mode == "RGB"
    np.testing.assert_array_equal(np.asarray(rgb.to_pil()), rgb.pixels)


def test_damaged_images_raise_with_the_exports_explanation(fixtures):
    folder, cases = fixtures
    for case in cases["bad_images"]:
        with pytest.raises(tovrel.ImageError) as raised:
            tovrel.decode_image((folder / case["file"]).read_bytes())
        assert str(raised.value).startswith(case["message"]), case["file"]


def test_every_cut_of_an_image_raises(fixtures):
    folder, _ = fixtures
    for name in ("pic8.pcx", "PIC24.PCX"):
        data = (folder / name).read_bytes()
        for length in range(len(data)):
            with pytest.raises(tovrel.ImageError):
                tovrel.decode_image(data[:length])

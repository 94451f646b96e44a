"""What the Python module's tests share: the inputs written by the project's
own writers (tovrel-pyfixtures, tovrel-mkdemo) and a reader of the BMP files
the export writes. run_pytest.sh names the programs in the environment."""

import json
import os
import shutil
import struct
import subprocess

import numpy as np
import pytest


def program(variable):
    path = os.environ.get(variable)
    if not path:
        pytest.fail(variable + " is not set: run the tests through tests/python/run_pytest.sh (ctest does)")
    return path


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory):
    """The fixtures' folder and what cases.json says of them."""
    folder = tmp_path_factory.mktemp("fixtures")
    subprocess.run([program("TOVREL_PYFIXTURES"), str(folder)], check=True)
    with open(folder / "cases.json", encoding="utf-8") as f:
        return folder, json.load(f)


@pytest.fixture(scope="session")
def demo(tmp_path_factory):
    """A fresh demo installation (its folder holds Tovrel.ini)."""
    folder = tmp_path_factory.mktemp("demo") / "demo"
    subprocess.run([program("TOVREL_MKDEMO"), str(folder)], check=True, stdout=subprocess.DEVNULL)
    return folder


@pytest.fixture()
def demo_copy(demo, tmp_path):
    """A demo installation of the test's own, to write into."""
    folder = tmp_path / "demo"
    shutil.copytree(demo, folder)
    return folder


def cli():
    return program("TOVREL_CLI")


def expected_frame(frame):
    """The full frame as the export draws it: index 0, the stored picture at
    its margins, clipped to the full size."""
    out = np.zeros((frame["full_height"], frame["full_width"]), np.uint8)
    width, height = frame["width"], frame["height"]
    picture = np.array(frame["pixels"], np.uint8).reshape(height, width)
    left, top = frame["left"], frame["top"]
    x0, y0 = max(left, 0), max(top, 0)
    x1, y1 = min(left + width, frame["full_width"]), min(top + height, frame["full_height"])
    if x1 > x0 and y1 > y0:
        out[y0:y1, x0:x1] = picture[y0 - top:y1 - top, x0 - left:x1 - left]
    return out


def read_bmp(path):
    """An uncompressed BMP file: (pixels from the top, palette as (r, g, b) tuples or None)."""
    data = path.read_bytes()
    assert data[:2] == b"BM", path
    offset, = struct.unpack_from("<I", data, 10)
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", data, 14)
    colours, = struct.unpack_from("<I", data, 46)
    stride = (width * bits + 31) // 32 * 4
    rows = abs(height)
    palette = None
    if bits == 8:
        count = colours or 256
        table = data[14 + header_size:14 + header_size + 4 * count]
        palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table), 4)]
    channels = bits // 8
    raw = np.frombuffer(data, np.uint8, stride * rows, offset).reshape(rows, stride)[:, :width * channels]
    if height > 0:
        raw = raw[::-1]
    pixels = raw.reshape(rows, width) if channels == 1 else raw.reshape(rows, width, channels)[:, :, ::-1]
    return np.ascontiguousarray(pixels), palette

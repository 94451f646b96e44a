"""The Python side of the module's benchmarks (scripts/bench-python.sh).

    decode.py sprites ARCHIVE REPS   every sprite entry (names ending in exactly
        "def" or "DEF") read first, untimed; then every frame of each decoded
        into NumPy arrays by tovrel.decode_sprite, REPS times, the fastest kept.
        Prints "sprites N frames N pixels N decode_ms T".
    decode.py index ARCHIVE REPS     opening the archive and reading its index
        (open_archive and entries()), REPS times, the fastest kept.
        Prints "entries N open_ms T".
"""

import sys
import time

import tovrel


def sprites(path, reps):
    with tovrel.open_archive(path) as archive:
        datas = [archive.read(e.name) for e in archive.entries() if e.name.endswith(("def", "DEF"))]
    frames = pixels = 0
    for data in datas:  # what the decoding gives, counted untimed
        for frame in tovrel.decode_sprite(data).frames:
            pixels += frame.pixels.size
            frames += 1
    best = None
    for _ in range(reps):
        start = time.perf_counter()
        for data in datas:
            tovrel.decode_sprite(data)  # every frame's pixels as NumPy arrays, let go before the next
        elapsed = (time.perf_counter() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    print("sprites %d frames %d pixels %d decode_ms %.3f" % (len(datas), frames, pixels, best))


def index(path, reps):
    best = None
    for _ in range(reps):
        start = time.perf_counter()
        with tovrel.open_archive(path) as archive:
            count = len(archive.entries())
        elapsed = (time.perf_counter() - start) * 1000
        best = elapsed if best is None else min(best, elapsed)
    print("entries %d open_ms %.3f" % (count, best))


if __name__ == "__main__":
    {"sprites": sprites, "index": index}[sys.argv[1]](sys.argv[2], int(sys.argv[3]))

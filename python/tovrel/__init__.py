"""Tovrel for Python: LOD archives, DEF sprites and LOD images decoded exactly as
the BMP export writes them, the export jobs and the packers.

    import tovrel
    with tovrel.open_archive("game/data/gamesprites.lod") as archive:
        sprite = tovrel.decode_sprite(archive.read("letters.def"))
        for group in sprite.groups:
            for frame in group:
                frame.pixels        # numpy uint8 (full_height, full_width) palette indices
                frame.to_pil()      # a Pillow image in mode "P" (needs Pillow)

Errors raise tovrel.Error (or a subclass) with the explanation tovrel-cli gives.
"""

try:
    import numpy as _numpy  # noqa: F401  (the pixels' arrays)
except ImportError as missing:  # pragma: no cover
    raise ImportError(
        "tovrel needs NumPy: install Debian's python3-numpy and make the virtual environment with "
        "--system-site-packages (or install numpy into it)"
    ) from missing

from ._tovrel import (  # noqa: F401
    Archive,
    ArchiveError,
    ArchivePackResult,
    Entry,
    EntryNotFoundError,
    Error,
    FileError,
    Frame,
    Image,
    ImageError,
    ImagePackResult,
    Message,
    PackError,
    RunResult,
    Sprite,
    SpriteError,
    SpritePackResult,
    __version__,
    decode_image,
    decode_sprite,
    open_archive,
    pack_def,
    pack_image,
    pack_lod,
    run,
)

__all__ = [
    "Archive", "ArchiveError", "ArchivePackResult", "Entry", "EntryNotFoundError", "Error", "FileError",
    "Frame", "Image", "ImageError", "ImagePackResult", "Message", "PackError", "RunResult", "Sprite",
    "SpriteError", "SpritePackResult", "decode_image", "decode_sprite", "open_archive", "pack_def",
    "pack_image", "pack_lod", "run",
]


def _flat_palette(palette):
    return bytes(channel for colour in palette for channel in colour)


def _frame_to_pil(self):
    """The frame as a Pillow image in mode "P" with the sprite's palette (needs Pillow)."""
    from PIL import Image as PILImage

    picture = PILImage.frombuffer("P", (self.full_width, self.full_height), self.pixels.tobytes(), "raw", "P", 0, 1)
    picture.putpalette(_flat_palette(self.palette))
    return picture


def _image_to_pil(self):
    """The image as a Pillow image: mode "P" with its palette (8 bits) or "RGB" (24 bits); needs Pillow."""
    from PIL import Image as PILImage

    if self.depth == 8:
        picture = PILImage.frombuffer("P", (self.width, self.height), self.pixels.tobytes(), "raw", "P", 0, 1)
        picture.putpalette(_flat_palette(self.palette))
        return picture
    return PILImage.frombuffer("RGB", (self.width, self.height), self.pixels.tobytes(), "raw", "RGB", 0, 1)


Frame.to_pil = _frame_to_pil
Image.to_pil = _image_to_pil

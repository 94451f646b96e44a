// The animated preview of one group of a sprite: its frames, as their BMP
// files show them, laid at the top left of one canvas and put together as an
// APNG whose later frames are stored as the rectangle that changed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/pngencoder.h"

namespace tovrel {

class TBitmap;

class PreviewAnimation {
public:
    // Starts an animation of `frames` frames on a width x height canvas (each
    // at least 1), each frame shown frameTime milliseconds (1 to 65535),
    // played for ever. The canvases grow to the largest asked for and stay.
    void Begin(TPngEncoder& png, int32_t width, int32_t height, int32_t frames, int32_t frameTime,
               const TPngPalette& colours);
    // The next frame: an 8-bit bitmap whose pixels (rows from the top, as far
    // as the canvas reaches) lie at the canvas's top left, index 0 around
    // them. Raises EInvalidGraphicOperation "Invalid pixel format" for
    // another format, and as TPngEncoder::AddAnimationFrame does.
    void Add(TPngEncoder& png, const TBitmap& frame);
    // The same for a frame given as `down` rows of `across` pixels, top first
    // and packed, already cut to the canvas (across <= width, down <= height).
    void AddRows(TPngEncoder& png, const uint8_t* rows, int32_t across, int32_t down);
    // Raises as Begin does for a canvas or a frame time it refuses.
    static void Check(int32_t width, int32_t height, int32_t frames, int32_t frameTime);
    // The file, once every frame was added; good until the next Begin.
    std::span<const uint8_t> Finish(TPngEncoder& png);

private:
    // Lays the rows (row(y) for y below down, across pixels each) at the
    // canvas's top left, index 0 around them, and adds the canvas as the next frame.
    template <class Row>
    void AddCanvas(TPngEncoder& png, size_t across, int32_t down, Row row);

    TApng apng_;
    std::vector<uint8_t> canvas_;    // the frame being added
    std::vector<uint8_t> previous_;  // the frame added before it
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t delay_ = 0;
    bool first_ = true;
};

}  // namespace tovrel

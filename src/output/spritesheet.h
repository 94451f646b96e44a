// The sprite sheet: every frame of one sprite trimmed to its frame rectangle
// and packed into one picture, one row per group, and the JSON that says
// where each frame lies and where it belongs in the full size, in two
// flavours: the "JSON array" sheet format that game engines and sprite tools
// read as an atlas (frames by name), and a "JSON hash" whose frames are keyed
// by their position, with an animation per group, for the loaders that build
// animations from frame positions (Phaser's aseprite loader, PixiJS's
// Spritesheet).
//
// Layout: groups one below the other in the order they were added, the frames
// of a group left to right in order, 1 transparent pixel between neighbouring
// frames and between rows. Rows are as high as their highest frame; the sheet
// is as wide as its widest row. A frame whose rectangle is empty (after
// clipping) takes no place: its entry has w = h = 0 at x = y = 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "def/framedecoder.h"

namespace tovrel {

// One frame as the JSON gives it.
struct TSheetFrame {
    std::string Name;        // as given, bytes
    int32_t Group = 0;
    int32_t X = 0;           // the trimmed picture in the sheet
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t SourceX = 0;     // where the trimmed picture lies in the full size
    int32_t SourceY = 0;
    int32_t FullWidth = 0;
    int32_t FullHeight = 0;

    // Whether the trimmed picture is less than the full size.
    bool Trimmed() const { return SourceX != 0 || SourceY != 0 || Width != FullWidth || Height != FullHeight; }
};

// One group: its frames are From to To (inclusive) of the frames array.
struct TSheetTag {
    int32_t Group = 0;
    int32_t From = 0;
    int32_t To = 0;
};

// What the JSON's "meta" says besides the sheet's size.
struct TSheetMeta {
    std::string App = "Tovrel";
    std::string Version;
    std::string Image;       // the sheet picture's file name, bytes
    // The same name as UTF-8 text, the way the file system shows it; when
    // given, the JSON names the picture with it instead of Image.
    std::optional<std::string> ImageText;
};

inline constexpr int32_t kSheetFrameDuration = 100;  // milliseconds per frame

// The file names beside the sheet picture SPRITE.png: SPRITE.json (the atlas)
// and SPRITE.anim.json (the animations).
inline constexpr const char* kSheetAtlasSuffix = ".json";
inline constexpr const char* kSheetAnimationSuffix = ".anim.json";

// The name of a group's animation, unique among the sprites that an engine
// loads together: "SPRITE/GROUP", the sprite's name as its sheet picture is
// named (less ".png") and the group's number in decimal.
std::string SheetAnimationName(const TSheetMeta& meta, int32_t group);

// What the layout needs of one frame before it is drawn: its group and its
// rectangle clipped to the full size (0 x 0 when that is empty).
struct TSheetPlanFrame {
    int32_t Group = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The colour table of an indexed sheet: the frames' colours, and the index
// that fills the gaps between frames, transparent black in the table.
struct TSheetColours {
    TPngPalette Palette;
    uint8_t Gap = 0;
};

// The sheet that frames will make, known before any is drawn.
struct TSheetPlan {
    int64_t Width = 1;       // the picture, at least 1 x 1 as Width() and Height() give it
    int64_t Height = 1;
    int64_t Frames = 0;
    int64_t IndexBytes = 0;  // every frame's trimmed indices, which the sheet keeps until it is encoded

    int64_t Pixels() const { return Width * Height; }
    // The RGBA picture's bytes (what a canvas of the sheet would take).
    int64_t RgbaBytes() const { return 4 * Pixels(); }
};

class TSpriteSheet {
public:
    // The largest sheet: its RGBA pixels stay within a bitmap's limit
    // (TBitmap::kMaxPixelBytes). A frame that would make the sheet larger is
    // refused with EOutOfMemory before anything is allocated.
    static constexpr int64_t kMaxSheetPixels = TBitmap::kMaxPixelBytes / 4;

    // A frame as the layout sees it: header's margins and frame size clipped
    // to the full size, as AddFrame clips them. The full size is the size of
    // the bitmap ExtractFrame draws, which is header.FullWidth x
    // header.FullHeight of the header ReadDefFrameHeader (or FrameHeader) gives.
    static TSheetPlanFrame PlanFrame(int32_t group, const TDefFrameHeader& header, int32_t fullWidth,
                                     int32_t fullHeight);
    static TSheetPlanFrame PlanFrame(int32_t group, const TDefFrameHeader& header);
    // The size of the sheet these frames make when added in this order, and
    // the bytes it keeps; a plan with Pixels() > kMaxSheetPixels is a sheet
    // AddFrame would refuse part of. Sums are 64-bit and cannot overflow for
    // fewer than 2^31 frames.
    static TSheetPlan Plan(std::span<const TSheetPlanFrame> frames);

    TSpriteSheet() = default;
    // A sheet that keeps room for the planned frames from the start.
    explicit TSpriteSheet(const TSheetPlan& plan);
    // Makes room for the planned frames at once, so adding them copies
    // nothing (at most kMaxSheetPixels bytes of indices are reserved).
    // Raises EOutOfMemory when the room cannot be had.
    void Reserve(const TSheetPlan& plan);

    // Adds the next frame, as its BMP shows it: `frame` is the full-size 8-bit
    // bitmap that ExtractFrame draws, and header the frame's header (after the
    // short-header rule), whose margins and frame size give the rectangle to
    // keep, clipped to the bitmap. A frame whose group differs from the
    // previous frame's starts a new row. Raises EInvalidGraphicOperation
    // "Invalid pixel format" for a bitmap that is not pf8bit, EOutOfMemory as
    // said above; the sheet is unchanged then.
    void AddFrame(std::string name, int32_t group, const TDefFrameHeader& header, const TBitmap& frame);

    const std::vector<TSheetFrame>& Frames() const { return frames_; }
    // One tag per group (a run of frames with one group), in order.
    std::vector<TSheetTag> Tags() const;

    // The picture's size: the packed frames, at least 1 x 1 (a PNG has no empty
    // picture; without any pixels the sheet is one transparent pixel).
    int32_t Width() const;
    int32_t Height() const;

    // The picture's pixels: Height() rows top first, 4 x Width() bytes each,
    // red, green, blue, alpha; each frame pixel the colour and alpha of its
    // index in palette, everything else (0, 0, 0, 0).
    std::vector<uint8_t> RenderRgba(const TPngPalette& palette) const;
    // The colours of the sheet as an indexed picture: the palette as it
    // stands when an index of it is transparent black (the gaps take the
    // first such), else the palette with the first index no frame uses made
    // transparent black; none when the frames use all 256 indices.
    std::optional<TSheetColours> IndexedColours(const TPngPalette& palette) const;
    // The picture as a PNG, made by `encoder` row by row (each row put
    // together from the frames crossing it; no picture is held whole): a view
    // of the encoder's buffer, good until its next picture. Indexed (colour
    // type 3) with IndexedColours, a quarter of the RGBA picture's bytes to
    // compress; RGBA when there are none. Either decodes to RenderRgba's
    // pixels exactly.
    std::span<const uint8_t> EncodePng(TPngEncoder& encoder, const TPngPalette& palette) const;
    // The picture as an RGBA PNG (colour type 6) in every case.
    std::span<const uint8_t> EncodeRgbaPng(TPngEncoder& encoder, const TPngPalette& palette) const;
    // The same with an encoder of its own.
    std::vector<uint8_t> EncodePng(const TPngPalette& palette, const TPngOptions& options = {}) const;
    // Every frame's name in the JSON, as bytes, unique within the sheet: a
    // frame keeps its name; a name given again (a picture listed twice, in one
    // group or in two) becomes NAME#N, N the smallest number from 2 up that
    // makes a name no frame has and none given before.
    std::vector<std::string> FrameNames() const;

    // The two JSON files of the sheet, built from one list of frames. Text in
    // UTF-8, each ending with a line feed. Names and the image name are bytes
    // of Windows-1252 (Cp1252ToUtf8); control characters are escaped.
    struct JsonFiles {
        // The atlas ("JSON array"): the frames in order, named by
        // FrameNames(), and a frame tag per group named SheetAnimationName.
        std::string Atlas;
        // The animations ("JSON hash"): the same frames keyed by their
        // position "0", "1", ... (each with its "filename" as in the atlas),
        // an "animations" map from each frame tag's name to its frames' keys,
        // and the same "meta" with its frame tags.
        std::string Animations;
    };
    JsonFiles Json(const TSheetMeta& meta) const;

private:
    // The picture row by row into the begun `encoder`: each row filled by
    // fillGaps(row), then drawLine(row, x, indices) for each frame line
    // crossing it (x in pixels); then Finish.
    template <class Gap, class Line>
    std::span<const uint8_t> EncodeRows(TPngEncoder& encoder, Gap fillGaps, Line drawLine) const;

    // The packing rule, one frame after the other; Plan and AddFrame share it.
    struct Packer {
        int64_t width = 0;     // of the packed frames
        int64_t height = 0;
        int64_t rowY = 0;      // top of the current row
        int64_t rowHeight = 0;
        int64_t cursorX = 0;   // where the next frame of the row goes
        bool started = false;
        int32_t group = 0;     // the previous frame's

        // Places a frame of w x h (empty when either is 0) of group: its
        // position, (0, 0) for an empty frame.
        struct Place {
            int64_t x = 0;
            int64_t y = 0;
        };
        Place Add(int32_t frameGroup, int64_t w, int64_t h);
    };

    std::vector<TSheetFrame> frames_;
    std::vector<size_t> pixelStart_;   // per frame: where its indices start in indices_
    std::vector<uint8_t> indices_;     // every frame's trimmed indices, rows top first
    Packer packer_;
};

}  // namespace tovrel

/*
 * Packs a sprite's frames into one sheet of palette indices and gives it out as an RGBA picture
 * and as JSON. AddFrame trims each frame, places it in the row of its group, appends its indices
 * to one shared buffer and records the offset where they start. RenderRgba follows those offsets
 * and applies the palette only then, so one sheet can be rendered with different palettes. Tags
 * and Json work from the frame records. Frames of a group must be added one after another, because
 * a change from the previous frame's group starts a new row and a new tag.
 */
#include "def/spritesheet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <nlohmann/json.hpp>

#include "common/cp1252.h"
#include "common/exceptions.h"

namespace tovrel {
namespace {

using JsonValue = nlohmann::ordered_json;  // keys in the order written, as the format's examples show them

// A braced list of pairs that each begin with a string becomes a JSON object here, not an array of
// arrays.
JsonValue Rect(int32_t x, int32_t y, int32_t w, int32_t h) { return JsonValue{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }
JsonValue Size(int32_t w, int32_t h) { return JsonValue{{"w", w}, {"h", h}}; }

}  // namespace

void TSpriteSheet::AddFrame(std::string name, int32_t group, const TDefFrameHeader& header, const TBitmap& frame) {
    if (frame.PixelFormat() != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Invalid pixel format");

    // The frame rectangle clipped to the full size, in 64 bits: margins and
    // sizes are the file's, and their sums may pass 32 bits.
    const int64_t fullWidth = frame.Width();
    const int64_t fullHeight = frame.Height();
    const int64_t left = std::clamp<int64_t>(header.LeftMargin, 0, fullWidth);
    const int64_t top = std::clamp<int64_t>(header.TopMargin, 0, fullHeight);
    // The margin is added before clamping, so a margin of -3 with a width of 10 gives left 0 and
    // right 7: the cut part is lost, not shifted into view.
    const int64_t right = std::clamp<int64_t>(int64_t{header.LeftMargin} + header.FrameWidth, 0, fullWidth);
    const int64_t bottom = std::clamp<int64_t>(int64_t{header.TopMargin} + header.FrameHeight, 0, fullHeight);
    // A rectangle wholly outside collapses: with full width 40, a margin of 50 clamps both left
    // and right to 40.
    const bool empty = right <= left || bottom <= top;

    // A new group closes the row; a row of empty frames only takes no place.
    int64_t rowY = rowY_;
    // The layout is worked out on copies that are stored at the end, so an exception on the way
    // leaves the row and size members as they were.
    int64_t rowHeight = rowHeight_;
    int64_t cursorX = cursorX_;
    if (!frames_.empty() && group != frames_.back().Group) {
        // One pixel stays free between rows: a row at 0 of height 20 puts the next at 21.
        if (rowHeight > 0) rowY += rowHeight + 1;
        rowHeight = 0;
        cursorX = 0;
    }

    TSheetFrame entry;
    entry.Name = std::move(name);
    entry.Group = group;
    entry.SourceX = static_cast<int32_t>(left);
    entry.SourceY = static_cast<int32_t>(top);
    entry.FullWidth = static_cast<int32_t>(fullWidth);
    entry.FullHeight = static_cast<int32_t>(fullHeight);
    int64_t width = width_;
    int64_t height = height_;
    // An empty frame adds no indices but still gets a record and this offset, which keeps frame
    // numbers in step with the sprite.
    const size_t start = indices_.size();
    if (!empty) {
        const int64_t w = right - left;
        const int64_t h = bottom - top;
        // The gap after the last frame is not counted: frames 10 and 5 wide stand at 0 and 11 and
        // make a width of 16.
        width = std::max(width, cursorX + w);
        height = std::max(height, rowY + h);
        // Each side stays below 2^31 + kMaxSheetPixels, so the product fits.
        if (width * height > kMaxSheetPixels) throw EOutOfMemory();
        entry.X = static_cast<int32_t>(cursorX);
        entry.Y = static_cast<int32_t>(rowY);
        entry.Width = static_cast<int32_t>(w);
        entry.Height = static_cast<int32_t>(h);
        try {
            // With the room reserved, the inserts below cannot reallocate, so no allocation can
            // fail halfway through a frame.
            indices_.reserve(start + static_cast<size_t>(w * h));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        for (int64_t y = top; y < bottom; ++y) {
            const uint8_t* row = frame.ScanLine(static_cast<int32_t>(y)) + left;
            indices_.insert(indices_.end(), row, row + w);
        }
        cursorX += w + 1;
        rowHeight = std::max(rowHeight, h);
    }
    try {
        frames_.push_back(std::move(entry));
        pixelStart_.push_back(start);
    } catch (const std::bad_alloc&) {
        // When the second push_back is the one that failed, the record is taken back, so that
        // frames_ and pixelStart_ keep the same length.
        if (frames_.size() > pixelStart_.size()) frames_.pop_back();
        indices_.resize(start);
        throw EOutOfMemory();
    }
    width_ = width;
    height_ = height;
    rowY_ = rowY;
    rowHeight_ = rowHeight;
    cursorX_ = cursorX;
}

std::vector<TSheetTag> TSpriteSheet::Tags() const {
    std::vector<TSheetTag> tags;
    // From and To are inclusive frame numbers: groups 0, 0, 0, 2, 2 give the tags 0 to 2 and 3 to
    // 4.
    for (size_t i = 0; i < frames_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (tags.empty() || frames_[i].Group != tags.back().Group)
            tags.push_back(TSheetTag{frames_[i].Group, index, index});
        else
            tags.back().To = index;
    }
    return tags;
}

// A sheet without pixels counts as 1 by 1, so it still renders, as one transparent pixel.
int32_t TSpriteSheet::Width() const { return width_ > 0 ? static_cast<int32_t>(width_) : 1; }
int32_t TSpriteSheet::Height() const { return height_ > 0 ? static_cast<int32_t>(height_) : 1; }

std::vector<uint8_t> TSpriteSheet::RenderRgba(const TPngPalette& palette) const {
    std::array<std::array<uint8_t, 4>, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const TPngColour& c = palette.Colours[i];
        colours[i] = {c.Red, c.Green, c.Blue, palette.Alpha[i]};
    }
    const auto stride = static_cast<size_t>(Width()) * 4;
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(stride * static_cast<size_t>(Height()), 0);  // gaps stay transparent black
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    for (size_t f = 0; f < frames_.size(); ++f) {
        const TSheetFrame& frame = frames_[f];
        // The indices of a frame lie row after row without padding, so one running pointer serves
        // all its rows.
        const uint8_t* index = indices_.data() + pixelStart_[f];
        for (int32_t y = 0; y < frame.Height; ++y) {
            uint8_t* out = pixels.data() + static_cast<size_t>(frame.Y + y) * stride + static_cast<size_t>(frame.X) * 4;
            for (int32_t x = 0; x < frame.Width; ++x, out += 4) std::memcpy(out, colours[*index++].data(), 4);
        }
    }
    return pixels;
}

std::vector<uint8_t> TSpriteSheet::EncodePng(const TPngPalette& palette, const TPngOptions& options) const {
    const std::vector<uint8_t> pixels = RenderRgba(palette);
    return EncodePngRgba(pixels, Width(), Height(), int64_t{Width()} * 4, options);
}

std::string TSpriteSheet::Json(const TSheetMeta& meta) const {
    // Started as an array so that a sheet without frames writes [] and not null.
    JsonValue frames = JsonValue::array();
    // Names are converted first because dump throws on text that is not valid UTF-8.
    for (const TSheetFrame& f : frames_) {
        frames.push_back(JsonValue{
            {"filename", Cp1252ToUtf8(f.Name)},
            {"frame", Rect(f.X, f.Y, f.Width, f.Height)},
            {"rotated", false},
            {"trimmed", f.Trimmed()},
            {"spriteSourceSize", Rect(f.SourceX, f.SourceY, f.Width, f.Height)},
            {"sourceSize", Size(f.FullWidth, f.FullHeight)},
            {"duration", kSheetFrameDuration},
        });
    }
    JsonValue tags = JsonValue::array();
    for (const TSheetTag& t : Tags())
        tags.push_back(JsonValue{{"name", std::to_string(t.Group)}, {"from", t.From}, {"to", t.To}, {"direction", "forward"}});
    const JsonValue document{
        {"frames", std::move(frames)},
        {"meta",
         JsonValue{
             {"app", Cp1252ToUtf8(meta.App)},
             {"version", Cp1252ToUtf8(meta.Version)},
             {"image", Cp1252ToUtf8(meta.Image)},
             {"format", "RGBA8888"},
             {"size", Size(Width(), Height())},
             {"scale", "1"},
             {"frameTags", std::move(tags)},
         }},
    };
    return document.dump(1) + "\n";
}

}  // namespace tovrel

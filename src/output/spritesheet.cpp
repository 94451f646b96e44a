#include "output/spritesheet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "common/cp1252.h"
#include "common/exceptions.h"

namespace tovrel {
namespace {

using JsonValue = nlohmann::ordered_json;  // keys in the order written, as the format's examples show them

JsonValue Rect(int32_t x, int32_t y, int32_t w, int32_t h) { return JsonValue{{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }
JsonValue Size(int32_t w, int32_t h) { return JsonValue{{"w", w}, {"h", h}}; }

// The frame rectangle clipped to the full size, in 64 bits: margins and sizes
// are the file's, and their sums may pass 32 bits.
struct Clipped {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
};

Clipped Clip(const TDefFrameHeader& header, int64_t fullWidth, int64_t fullHeight) {
    Clipped c;
    c.left = std::clamp<int64_t>(header.LeftMargin, 0, fullWidth);
    c.top = std::clamp<int64_t>(header.TopMargin, 0, fullHeight);
    c.right = std::clamp<int64_t>(int64_t{header.LeftMargin} + header.FrameWidth, 0, fullWidth);
    c.bottom = std::clamp<int64_t>(int64_t{header.TopMargin} + header.FrameHeight, 0, fullHeight);
    return c;
}

// The image's name as the JSON gives it.
std::string ImageName(const TSheetMeta& meta) { return meta.ImageText ? *meta.ImageText : Cp1252ToUtf8(meta.Image); }

// A frame as both flavours give it.
JsonValue FrameJson(const TSheetFrame& f, const std::string& name) {
    return JsonValue{
        {"filename", Cp1252ToUtf8(name)},
        {"frame", Rect(f.X, f.Y, f.Width, f.Height)},
        {"rotated", false},
        {"trimmed", f.Trimmed()},
        {"spriteSourceSize", Rect(f.SourceX, f.SourceY, f.Width, f.Height)},
        {"sourceSize", Size(f.FullWidth, f.FullHeight)},
        {"duration", kSheetFrameDuration},
    };
}

}  // namespace

std::string SheetAnimationName(const TSheetMeta& meta, int32_t group) {
    std::string sprite = ImageName(meta);
    if (sprite.ends_with(".png")) sprite.resize(sprite.size() - 4);
    return sprite + "/" + std::to_string(group);
}

TSpriteSheet::Packer::Place TSpriteSheet::Packer::Add(int32_t frameGroup, int64_t w, int64_t h) {
    // A new group closes the row; a row of empty frames only takes no place.
    if (started && frameGroup != group) {
        if (rowHeight > 0) rowY += rowHeight + 1;
        rowHeight = 0;
        cursorX = 0;
    }
    started = true;
    group = frameGroup;
    if (w <= 0 || h <= 0) return {};
    const Place place{cursorX, rowY};
    width = std::max(width, cursorX + w);
    height = std::max(height, rowY + h);
    cursorX += w + 1;
    rowHeight = std::max(rowHeight, h);
    return place;
}

TSheetPlanFrame TSpriteSheet::PlanFrame(int32_t group, const TDefFrameHeader& header, int32_t fullWidth,
                                        int32_t fullHeight) {
    const Clipped c = Clip(header, std::max(fullWidth, 0), std::max(fullHeight, 0));
    if (c.Empty()) return TSheetPlanFrame{group, 0, 0};
    // Each side lies within the full size, an int32_t.
    return TSheetPlanFrame{group, static_cast<int32_t>(c.right - c.left), static_cast<int32_t>(c.bottom - c.top)};
}

TSheetPlanFrame TSpriteSheet::PlanFrame(int32_t group, const TDefFrameHeader& header) {
    return PlanFrame(group, header, header.FullWidth, header.FullHeight);
}

TSheetPlan TSpriteSheet::Plan(std::span<const TSheetPlanFrame> frames) {
    Packer packer;
    TSheetPlan plan;
    for (const TSheetPlanFrame& f : frames) {
        const bool empty = f.Width <= 0 || f.Height <= 0;
        packer.Add(f.Group, empty ? 0 : f.Width, empty ? 0 : f.Height);
        if (!empty) plan.IndexBytes += int64_t{f.Width} * f.Height;
    }
    plan.Frames = static_cast<int64_t>(frames.size());
    plan.Width = std::max<int64_t>(packer.width, 1);
    plan.Height = std::max<int64_t>(packer.height, 1);
    return plan;
}

TSpriteSheet::TSpriteSheet(const TSheetPlan& plan) { Reserve(plan); }

void TSpriteSheet::Reserve(const TSheetPlan& plan) {
    try {
        const auto frames = static_cast<size_t>(std::max<int64_t>(plan.Frames, 0));
        frames_.reserve(frames);
        pixelStart_.reserve(frames);
        indices_.reserve(static_cast<size_t>(std::clamp<int64_t>(plan.IndexBytes, 0, kMaxSheetPixels)));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
}

void TSpriteSheet::AddFrame(std::string name, int32_t group, const TDefFrameHeader& header, const TBitmap& frame) {
    if (frame.PixelFormat() != TPixelFormat::pf8bit) throw EInvalidGraphicOperation("Invalid pixel format");

    const int64_t fullWidth = frame.Width();
    const int64_t fullHeight = frame.Height();
    const Clipped c = Clip(header, fullWidth, fullHeight);
    const int64_t w = c.Empty() ? 0 : c.right - c.left;
    const int64_t h = c.Empty() ? 0 : c.bottom - c.top;

    // Placed on a copy: a refused frame leaves the layout as it was.
    Packer packer = packer_;
    const Packer::Place place = packer.Add(group, w, h);
    // Each side stays below 2^31 + kMaxSheetPixels, so the product fits.
    if (packer.width * packer.height > kMaxSheetPixels) throw EOutOfMemory();

    TSheetFrame entry;
    entry.Name = std::move(name);
    entry.Group = group;
    entry.SourceX = static_cast<int32_t>(c.left);
    entry.SourceY = static_cast<int32_t>(c.top);
    entry.FullWidth = static_cast<int32_t>(fullWidth);
    entry.FullHeight = static_cast<int32_t>(fullHeight);
    const size_t start = indices_.size();
    try {
        if (w > 0) {
            entry.X = static_cast<int32_t>(place.x);
            entry.Y = static_cast<int32_t>(place.y);
            entry.Width = static_cast<int32_t>(w);
            entry.Height = static_cast<int32_t>(h);
            // Grows geometrically (or not at all after Reserve): adding a frame
            // never copies all the frames before it.
            for (int64_t y = c.top; y < c.bottom; ++y) {
                const uint8_t* row = frame.ScanLine(static_cast<int32_t>(y)) + c.left;
                indices_.insert(indices_.end(), row, row + w);
            }
        }
        frames_.push_back(std::move(entry));
        pixelStart_.push_back(start);
    } catch (const std::bad_alloc&) {
        if (frames_.size() > pixelStart_.size()) frames_.pop_back();
        indices_.resize(start);
        throw EOutOfMemory();
    }
    packer_ = packer;
}

std::vector<TSheetTag> TSpriteSheet::Tags() const {
    std::vector<TSheetTag> tags;
    for (size_t i = 0; i < frames_.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        if (tags.empty() || frames_[i].Group != tags.back().Group)
            tags.push_back(TSheetTag{frames_[i].Group, index, index});
        else
            tags.back().To = index;
    }
    return tags;
}

int32_t TSpriteSheet::Width() const { return packer_.width > 0 ? static_cast<int32_t>(packer_.width) : 1; }
int32_t TSpriteSheet::Height() const { return packer_.height > 0 ? static_cast<int32_t>(packer_.height) : 1; }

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
        const uint8_t* index = indices_.data() + pixelStart_[f];
        for (int32_t y = 0; y < frame.Height; ++y) {
            uint8_t* out = pixels.data() + static_cast<size_t>(frame.Y + y) * stride + static_cast<size_t>(frame.X) * 4;
            for (int32_t x = 0; x < frame.Width; ++x, out += 4) std::memcpy(out, colours[*index++].data(), 4);
        }
    }
    return pixels;
}

std::optional<TSheetColours> TSpriteSheet::IndexedColours(const TPngPalette& palette) const {
    // An index that already is transparent black (the background index of
    // sprites, with the default transparency) fills the gaps as it stands.
    for (size_t i = 0; i < palette.Colours.size(); ++i)
        if (palette.Alpha[i] == 0 && palette.Colours[i] == TPngColour{})
            return TSheetColours{palette, static_cast<uint8_t>(i)};
    // Otherwise an index no frame uses becomes transparent black.
    std::array<bool, 256> used{};
    for (uint8_t index : indices_) used[index] = true;
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) continue;
        TSheetColours colours{palette, static_cast<uint8_t>(i)};
        colours.Palette.Colours[i] = TPngColour{};
        colours.Palette.Alpha[i] = 0;
        return colours;
    }
    return std::nullopt;
}

template <class Gap, class Line>
std::span<const uint8_t> TSpriteSheet::EncodeRows(TPngEncoder& encoder, Gap fillGaps, Line drawLine) const {
    const int32_t height = Height();
    const std::span<uint8_t> row = encoder.RowBuffer();
    // The frames of one layout row share their top; the frames [from, to)
    // are the current row's (empty frames among them are passed over).
    const size_t count = frames_.size();
    size_t from = 0;
    size_t to = 0;
    for (int32_t y = 0; y < height; ++y) {
        while (to < count && frames_[to].Width == 0) ++to;
        if (to < count && frames_[to].Y == y) {
            from = to;
            while (to < count && (frames_[to].Width == 0 || frames_[to].Y == y)) ++to;
        }
        fillGaps(row);
        for (size_t f = from; f < to; ++f) {
            const TSheetFrame& frame = frames_[f];
            const int32_t line = y - frame.Y;
            if (frame.Width == 0 || line >= frame.Height) continue;
            const auto width = static_cast<size_t>(frame.Width);
            drawLine(row, static_cast<size_t>(frame.X),
                     std::span<const uint8_t>(indices_.data() + pixelStart_[f] + static_cast<size_t>(line) * width,
                                              width));
        }
        encoder.AddRow(row);
    }
    return encoder.Finish();
}

std::span<const uint8_t> TSpriteSheet::EncodePng(TPngEncoder& encoder, const TPngPalette& palette) const {
    const std::optional<TSheetColours> indexed = IndexedColours(palette);
    if (!indexed) return EncodeRgbaPng(encoder, palette);
    encoder.Begin(TPngKind::Indexed, Width(), Height(), &indexed->Palette);
    const uint8_t gap = indexed->Gap;
    return EncodeRows(
        encoder, [gap](std::span<uint8_t> row) { std::memset(row.data(), gap, row.size()); },
        [](std::span<uint8_t> row, size_t x, std::span<const uint8_t> indices) {
            std::memcpy(row.data() + x, indices.data(), indices.size());
        });
}

std::span<const uint8_t> TSpriteSheet::EncodeRgbaPng(TPngEncoder& encoder, const TPngPalette& palette) const {
    std::array<std::array<uint8_t, 4>, 256> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
        const TPngColour& c = palette.Colours[i];
        colours[i] = {c.Red, c.Green, c.Blue, palette.Alpha[i]};
    }
    encoder.Begin(TPngKind::Rgba, Width(), Height());
    return EncodeRows(
        encoder, [](std::span<uint8_t> row) { std::memset(row.data(), 0, row.size()); },  // transparent black
        [&colours](std::span<uint8_t> row, size_t x, std::span<const uint8_t> indices) {
            uint8_t* out = row.data() + x * 4;
            for (uint8_t index : indices) {
                std::memcpy(out, colours[index].data(), 4);
                out += 4;
            }
        });
}

std::vector<uint8_t> TSpriteSheet::EncodePng(const TPngPalette& palette, const TPngOptions& options) const {
    TPngEncoder encoder(options);
    const std::span<const uint8_t> bytes = EncodePng(encoder, palette);
    try {
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

std::vector<std::string> TSpriteSheet::FrameNames() const {
    std::vector<std::string> names;
    names.reserve(frames_.size());
    std::unordered_set<std::string> taken;  // every frame's own name, then every name given
    for (const TSheetFrame& f : frames_) taken.insert(f.Name);
    std::unordered_set<std::string> given;
    // The number to try next for each name given more than once: names are
    // only ever taken, so the first free number never goes down, and a sprite
    // of many frames of one name costs a step a frame, not a search from 2.
    std::unordered_map<std::string, uint64_t> nextNumber;
    for (const TSheetFrame& f : frames_) {
        std::string name = f.Name;
        if (given.contains(name)) {
            uint64_t& n = nextNumber.try_emplace(f.Name, 2).first->second;
            for (;; ++n) {
                std::string candidate = f.Name + "#" + std::to_string(n);
                if (!taken.contains(candidate)) {
                    name = std::move(candidate);
                    ++n;
                    break;
                }
            }
            taken.insert(name);
        }
        given.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

namespace {

// The "meta" both flavours share.
JsonValue MetaJson(const TSheetMeta& meta, int32_t width, int32_t height, JsonValue tags) {
    return JsonValue{
        {"app", Cp1252ToUtf8(meta.App)},
        {"version", Cp1252ToUtf8(meta.Version)},
        {"image", ImageName(meta)},
        {"format", "RGBA8888"},
        {"size", Size(width, height)},
        {"scale", "1"},
        {"frameTags", std::move(tags)},
    };
}

JsonValue TagsJson(const TSheetMeta& meta, const std::vector<TSheetTag>& tags) {
    JsonValue json = JsonValue::array();
    for (const TSheetTag& t : tags)
        json.push_back(JsonValue{{"name", SheetAnimationName(meta, t.Group)}, {"from", t.From}, {"to", t.To},
                                 {"direction", "forward"}});
    return json;
}

}  // namespace

TSpriteSheet::JsonFiles TSpriteSheet::Json(const TSheetMeta& meta) const {
    const std::vector<std::string> names = FrameNames();
    const std::vector<TSheetTag> tags = Tags();
    JsonValue metaJson = MetaJson(meta, Width(), Height(), TagsJson(meta, tags));
    JsonValue frames = JsonValue::array();
    frames.get_ref<JsonValue::array_t&>().reserve(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) frames.push_back(FrameJson(frames_[i], names[i]));
    JsonFiles files;
    {
        JsonValue atlas = JsonValue::object();
        auto& members = atlas.get_ref<JsonValue::object_t&>();
        members.emplace_back("frames", std::move(frames));
        members.emplace_back("meta", metaJson);
        files.Atlas = atlas.dump(1) + "\n";
        frames = std::move(members.front().second);  // the frames again, for the second file
    }
    // Phaser's createFromAseprite names an animation's frames by their
    // position, and PixiJS names a hash's textures by their keys: the keys are
    // the positions, so both find the frames the tags and animations list.
    // The keys are distinct by construction (positions; one name a group), so
    // they are appended as they are: looking each up first would make a
    // sprite of many frames quadratic, the ordered object searching linearly.
    auto& frameList = frames.get_ref<JsonValue::array_t&>();
    JsonValue keyed = JsonValue::object();
    auto& keyedMembers = keyed.get_ref<JsonValue::object_t&>();
    keyedMembers.reserve(frameList.size());
    for (size_t i = 0; i < frameList.size(); ++i) keyedMembers.emplace_back(std::to_string(i), std::move(frameList[i]));
    JsonValue animations = JsonValue::object();
    auto& animationMembers = animations.get_ref<JsonValue::object_t&>();
    for (const TSheetTag& t : tags) {
        JsonValue keys = JsonValue::array();
        for (int32_t i = t.From; i <= t.To; ++i) keys.push_back(std::to_string(i));
        animationMembers.emplace_back(SheetAnimationName(meta, t.Group), std::move(keys));
    }
    JsonValue document = JsonValue::object();
    auto& members = document.get_ref<JsonValue::object_t&>();
    members.emplace_back("frames", std::move(keyed));
    members.emplace_back("animations", std::move(animations));
    members.emplace_back("meta", std::move(metaJson));
    files.Animations = document.dump(1) + "\n";
    return files;
}

}  // namespace tovrel

// The sprite face over the export's own decoding and placement of frames
// (TKvDefWrapper::DrawFrameRows), drawn straight into the caller's rows.
#include "tovrel/sprite.h"

#include "common/cp1252.h"
#include "def/kvdef.h"
#include "library/translated.h"

namespace tovrel {

// What a Sprite holds behind its pointer. Moving a Sprite hands over that pointer and leaves the
// State where it is, so the addresses kept in frames stay good.
struct Sprite::State {
    explicit State(const TByteDynArray& data) : wrapper(data) {}

    TKvDefWrapper wrapper;
    std::array<Rgb, 256> palette{};
    std::vector<SpriteGroup> groups;
    // These point into the Frames vectors of groups, so neither groups nor those vectors may
    // change once this is filled.
    std::vector<const SpriteFrame*> frames;  // by flat number
};

// Everything is built in a local State and handed to state_ as the last step, so a failure on the
// way frees the partial work and leaves as SpriteError, or as FileError for a failed OS call.
Sprite::Sprite(std::vector<uint8_t> bytes) {
    library::Translated<SpriteError>([&] {
        auto state = std::make_unique<State>(TByteDynArray(std::move(bytes)));
        TKvDefWrapper& sprite = state->wrapper;
        // The export's limit: a sprite whose frames would take more than
        // its output allowance is refused before any frame is drawn.
        sprite.RequireBoundedOutput();
        // This has to come before the loop below, which copies the colours out of UserPalette.
        sprite.RebuildPalette();
        const auto& entries = sprite.UserPalette()->palPalEntry;
        for (size_t i = 0; i < entries.size(); ++i)
            state->palette[i] = Rgb{entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
        // The flat number runs on across groups instead of restarting: groups of 3 and 2 frames
        // get 0 to 2 and 3 to 4.
        int32_t index = 0;
        state->groups.resize(static_cast<size_t>(sprite.GroupsCount()));
        for (int32_t g = 0; g < sprite.GroupsCount(); ++g) {
            SpriteGroup& group = state->groups[static_cast<size_t>(g)];
            group.Number = sprite.GroupNumber(g);
            group.Frames.reserve(static_cast<size_t>(sprite.GroupFramesCount(g)));
            for (int32_t f = 0; f < sprite.GroupFramesCount(g); ++f, ++index) {
                const TDefFrameHeader h = sprite.FrameHeader(index);
                std::string name = sprite.GetFrameName(index);
                // The converted text must be made before the next statement moves name away.
                std::string text = Cp1252ToUtf8(name);
                group.Frames.push_back({index, std::move(name), std::move(text), h.Encoding, h.FullWidth,
                                        h.FullHeight, h.LeftMargin, h.TopMargin, h.FrameWidth, h.FrameHeight});
            }
        }
        // Pointers are taken only now that no vector will grow any more. Walking groups and frames
        // in the order they were numbered puts frame n at position n.
        for (const SpriteGroup& group : state->groups)
            for (const SpriteFrame& frame : group.Frames) state->frames.push_back(&frame);
        state_ = std::move(state);
    });
}

// Defaulted here rather than in the class, where State is not yet a complete type.
Sprite::~Sprite() = default;
Sprite::Sprite(Sprite&&) noexcept = default;
Sprite& Sprite::operator=(Sprite&&) noexcept = default;

// These accessors read through state_, so they must not be called on a sprite that has been moved
// from.
const std::array<Rgb, 256>& Sprite::Palette() const { return state_->palette; }
const std::vector<SpriteGroup>& Sprite::Groups() const { return state_->groups; }
int32_t Sprite::FramesCount() const { return static_cast<int32_t>(state_->frames.size()); }

// With 5 frames, 0 to 4 are valid; -1 and 5 raise SpriteError.
const SpriteFrame& Sprite::Frame(int32_t index) const {
    if (index < 0 || index >= FramesCount())
        throw SpriteError("the sprite has no frame number " + std::to_string(index) + ": it holds " +
                          std::to_string(FramesCount()));
    return *state_->frames[static_cast<size_t>(index)];
}

// The span must hold exactly one byte for each pixel of the full frame, not just of the part
// inside the margins: 58 x 64 takes 3712 bytes, and a larger span is refused as well. Rows lie end
// to end, since the width is also passed as the row stride.
void Sprite::Draw(int32_t index, std::span<uint8_t> pixels) {
    const SpriteFrame& frame = Frame(index);
    // Widened before multiplying, so the product is not formed in 32-bit signed arithmetic.
    const size_t width = static_cast<size_t>(frame.FullWidth);
    const size_t height = static_cast<size_t>(frame.FullHeight);
    if (pixels.size() != width * height)
        throw SpriteError("frame " + std::to_string(index) + " takes " + std::to_string(width * height) +
                          " pixels, not " + std::to_string(pixels.size()));
    // The export's drawing, into the caller's rows from the top.
    library::Translated<SpriteError>([&] {
        state_->wrapper.DrawFrameRows(
            index, TFrameRows{pixels.data(), static_cast<int64_t>(width), frame.FullWidth, frame.FullHeight});
    });
}

}  // namespace tovrel

// kvdef: the DEF sprite. TKvDefWrapper reads one sprite in place: checks the
// container, numbers the frames of all groups from 0, gives their names,
// palettes and offsets, and draws frames into bitmaps (plain, image + mask,
// or 32-bit composite).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/bytearray.h"
#include "def/bitmaparg.h"
#include "def/framedecoder.h"
#include "def/frameplacement.h"
#include "platform/palette.h"

namespace tovrel {

class TKvDefWrapper {
public:
    // Called each time UserPalette has been built; may change its entries.
    using TPaletteEvent = std::function<void(TKvDefWrapper& Sender, TLogPalette& Palette)>;

    // How far a sprite's group records and frame tables may reach past the
    // bytes its archive held (an entry cut short, zeros in place of the rest):
    // there they read as empty groups and as frames named "" at offset 0. A
    // real sprite's tables take a few kilobytes, so a cut anywhere in them
    // stays inside this; a count claiming more (millions of groups or frames
    // from one 4-byte field) is refused before anything is allocated.
    static constexpr int64_t kMaxUnheldTableBytes = int64_t{64} << 10;

    // Shares the caller's bytes (the caller may replace its own array later)
    // and checks that the header and every group's tables lie inside them;
    // raises EDefInvalid ("Def file is invalid") when they do not, or when a
    // group or frame count is negative or the frames overflow 32 bits.
    // heldBytes, when given, is what the archive really held of data (the
    // rest are zeros): the tables may reach kMaxUnheldTableBytes past it at most.
    explicit TKvDefWrapper(const TByteDynArray& data, int64_t heldBytes = -1);
    ~TKvDefWrapper();
    TKvDefWrapper(const TKvDefWrapper&) = delete;
    TKvDefWrapper& operator=(const TKvDefWrapper&) = delete;

    const TByteDynArray& Data() const { return data_; }
    int32_t FramesCount() const { return framesCount_; }

    // The name of frame index: its 13 bytes up to the first zero.
    // An index outside 0..FramesCount() - 1 raises ERangeError.
    std::string GetFrameName(int32_t index);

    // Plain mode, as the jobs draw: the bitmap is remade as an 8-bit bitmap of
    // the frame's full size with UserPalette, index 0 around the frame.
    TBitmap& ExtractFrame(int32_t index, TBitmap& bitmap);
    // The general form: bitmap may be nothing (a new bitmap is made and handed
    // over), second nothing (plain), a bitmap (mask mode: image into bitmap,
    // mask into second) or CompositeMarker (bitmap becomes the 32-bit
    // composite). The marker may stand first: (marker, X) is (X, marker) and
    // (marker, marker) is (nothing, marker).
    TFrameBitmap ExtractFrame(int32_t index, TBitmapArg bitmap, TBitmapArg second = {});
    // The same for the frame that starts at frameOffset in Data().
    TFrameBitmap FrameToBitmap(int64_t frameOffset, TBitmapArg bitmap, TBitmapArg second = {});

    // Plain mode into rows of the frame's full size (FrameHeader(index)'s)
    // instead of a bitmap: the pixels ExtractFrame's bitmap gets, row for row.
    // Rows of another size raise ERangeError before anything is written.
    void DrawFrameRows(int32_t index, const TFrameRows& rows);

    // Decodes the frame and draws it into bitmap (UserPalette), or in mask mode
    // into bitmap and maskBitmap (both FilePalette).
    void DrawFrame(int64_t frameOffset, TBitmap& bitmap, TBitmap* maskBitmap);
    // Target := 32-bit bitmap of the image's size; where the mask is 255 the
    // FilePalette colour of the image's index, elsewhere the UserPalette colour
    // of the mask's index. Image and mask are 8-bit bitmaps of one size, as
    // DrawFrame makes them (others raise EInvalidGraphicOperation).
    void ComposeFrame(TBitmap& target, const TBitmap& image, const TBitmap& mask);

    // Palettes: FilePalette is the file's 256 colours as they stand, built on
    // first need; UserPalette the same colours as OnPalette leaves them.
    // Both are nullptr until first needed.
    const TLogPalette* FilePalette() const { return filePalette_.get(); }
    const TLogPalette* UserPalette() const { return userPalette_.get(); }
    // Makes UserPalette anew from the file's colours and calls OnPalette.
    void RebuildPalette();
    TPaletteEvent OnPalette;

    // The groups in file order, and the frames of group g (flat numbers follow
    // the groups in order). A group outside 0..GroupsCount() - 1 raises ERangeError.
    int32_t GroupsCount() const { return static_cast<int32_t>(groups_.size()); }
    int32_t GroupFramesCount(int32_t group) const;
    // The number a group's record starts with (its kind of animation).
    int32_t GroupNumber(int32_t group) const;
    // The four words of a group's record as stored: its number, its frame
    // count and two words not interpreted.
    std::array<int32_t, 4> GroupRecord(int32_t group) const;
    // The group that frame index belongs to; an index outside raises ERangeError.
    int32_t GroupOfFrame(int32_t index);
    // Frame index's header as drawing reads it (short-header rule applied,
    // sizes checked); raises as drawing the frame would.
    TDefFrameHeader FrameHeader(int32_t index);
    // Where frame index starts in Data(), as its group's table says; an index
    // outside 0..FramesCount() - 1 raises ERangeError.
    int64_t FrameOffset(int32_t index);

    // Raises EDefInvalid when writing every frame as an 8-bit BMP file of its
    // full size would pass the sprite's output limit (kMaxSpriteOutputBytes,
    // or kMaxSpriteOutputPerByte per byte of Data()). Frames whose header
    // cannot be read count nothing here: drawing them raises in turn.
    // heldBytes, when given, is what the archive really held of Data() (the
    // rest are zeros for data past its end): the limit counts only those.
    void RequireBoundedOutput(int64_t heldBytes = -1);
    // The same for files of another format: frameBytes gives the most bytes
    // the file of a frame of a full size takes, and moreBytes counts what the
    // sprite makes besides its frames (a sheet).
    void RequireBoundedOutput(int64_t heldBytes, const std::function<int64_t(int64_t, int64_t)>& frameBytes,
                              int64_t moreBytes);

private:
    // The tables, as offsets into Data(): per group its record, first name and
    // first frame offset; per frame (flat number) its offset and name. The flat
    // ones are filled on first use.
    void BuildFrameOffsets();
    void BuildFrameNames();

    const TLogPalette& NeedFilePalette();
    const TLogPalette& NeedUserPalette();
    std::span<const uint8_t, 768> FileColours() const;
    void CheckIndex(int32_t index) const;

    TByteDynArray data_;
    std::vector<int32_t> frameOffsets_;
    std::vector<int32_t> frameGroups_;  // per frame its group, filled with frameOffsets_
    std::vector<int64_t> frameNames_;
    int32_t framesCount_ = 0;
    std::unique_ptr<TLogPalette> userPalette_;
    std::unique_ptr<TLogPalette> filePalette_;
    std::vector<int64_t> groups_;
    std::vector<int64_t> groupNames_;
    std::vector<int64_t> groupOffsets_;
    TDecodedFrame decoded_;  // the decoding buffer, reused frame after frame
};

}  // namespace tovrel

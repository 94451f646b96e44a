// Drawing DEF frames into bitmaps: plain mode as the jobs use it, image and
// mask, the 32-bit composite, margins and clipping, the bitmap arguments, and
// failures that leave the caller's bitmaps alone.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/framedecoder.h"
#include "def/kvdef.h"
#include "support/def_pictures.h"
#include "writers/defwriter.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::MakePicture;

// Name slots come before the offset table, so the first offset is at 800 + 13 = 813 in a group of
// one frame and at 826 in a group of two.
constexpr size_t kFirstFrameOffsetSlot = 784 + 16;  // plus 13 per frame of the group

// With a single group, a frame's position in the vector is also its flat index in the wrapper.
writers::DefSprite OneGroup(std::vector<writers::DefFrame> frames) {
    writers::DefSprite sprite;
    sprite.Palette = writers::TestPalette();
    sprite.Groups.push_back(writers::DefGroup{0, std::move(frames)});
    return sprite;
}

TByteDynArray Written(const writers::DefSprite& sprite) { return TByteDynArray(writers::WriteDef(sprite)); }

uint8_t At(const TBitmap& bitmap, int32_t x, int32_t y) { return bitmap.ScanLine(y)[x]; }

// The 32-bit pixel at x, y as (blue, green, red, 0).
std::array<uint8_t, 4> At32(const TBitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// Puts the channels in the byte order that At32 returns. The flags are replaced by 0, so
// comparisons made through this function cover the three colours and ignore peFlags.
std::array<uint8_t, 4> Colour(const TPaletteEntry& e) { return {e.peBlue, e.peGreen, e.peRed, 0}; }

TPaletteEntry FileEntry(int i) {
    const auto palette = writers::TestPalette();
    return TPaletteEntry{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
}

// The handler of the tests: turns red around, so user colours differ from the file's.
void InvertRed(TKvDefWrapper&, TLogPalette& palette) {
    // 255 is odd, so no red value maps to itself: 100 becomes 155, 127 becomes 128. Each entry
    // therefore tells the user palette from the file palette.
    for (TPaletteEntry& e : palette.palPalEntry) e.peRed = static_cast<uint8_t>(255 - e.peRed);
}

// Must apply the same change as InvertRed; if one is edited without the other, the palette and
// composite checks fail.
TPaletteEntry UserEntry(int i) {
    TPaletteEntry e = FileEntry(i);
    e.peRed = static_cast<uint8_t>(255 - e.peRed);
    return e;
}

void ExpectPalette(const TBitmap& bitmap, bool user) {
    ASSERT_NE(bitmap.Palette(), nullptr);
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry want = user ? UserEntry(i) : FileEntry(i);
        // Entries are compared by colour through Colour. A failed ASSERT leaves this helper but
        // not the calling test, which goes on to its pixel checks.
        const TPaletteEntry& got = bitmap.Palette()->Entries[static_cast<size_t>(i)];
        ASSERT_EQ(Colour(got), Colour(want)) << "entry " << i;
    }
}

// Where a frame of fixed size lies in its full bitmap. The margins may be negative or lie beyond
// the full size, and the part outside is then clipped.
struct Placement {
    std::string name;
    int32_t fullW, fullH, left, top;
};

std::vector<Placement> Placements() {
    // The rows are chosen for the 32 x 3 frame of DrawTest. At left 20 in a width of 40 the last
    // 12 columns are lost, and at top 4 in a height of 6 the last row is. Left -32 and top -3 are
    // the first margins that hide the frame entirely. With the INT32 extremes, margin plus size or
    // position minus margin can leave the 32-bit range.
    return {
        {"Inside", 40, 6, 4, 2},
        {"AtOrigin", 32, 3, 0, 0},
        {"NegativeMargins", 40, 6, -5, -1},
        {"PastRightAndBottom", 40, 6, 20, 4},
        {"WhollyRight", 40, 6, 40, 0},
        {"WhollyBelow", 40, 6, 0, 6},
        {"WhollyLeft", 40, 6, -32, 0},
        {"WhollyAbove", 40, 6, 0, -3},
        {"ExtremeMargins", 40, 6, INT32_MIN, INT32_MAX},
        {"ExtremeMarginsOther", 40, 6, INT32_MAX, INT32_MIN},
        {"FullNarrowerThanFrame", 20, 6, -4, 1},
        {"ZeroFullWidth", 0, 6, 0, 0},
        {"ZeroFullHeight", 40, 0, 0, 0},
    };
}

struct DrawCase {
    int32_t encoding;
    Placement placement;
};

std::vector<DrawCase> DrawCases() {
    std::vector<DrawCase> rows;
    // Four encodings times 13 placements give 52 cases, so clipping is tested for each encoding
    // separately.
    for (int32_t encoding = 0; encoding <= 3; ++encoding)
        for (const Placement& p : Placements()) rows.push_back({encoding, p});
    return rows;
}

class DrawTest : public ::testing::TestWithParam<DrawCase> {
protected:
    static constexpr int32_t kW = 32;
    static constexpr int32_t kH = 3;

    void SetUp() override {
        const DrawCase& c = GetParam();
        frame_.Name = "frame";
        frame_.Encoding = c.encoding;
        frame_.Width = kW;
        frame_.Height = kH;
        frame_.FullWidth = c.placement.fullW;
        frame_.FullHeight = c.placement.fullH;
        frame_.LeftMargin = c.placement.left;
        frame_.TopMargin = c.placement.top;
        frame_.Pixels = MakePicture(kW, kH, 7 + static_cast<uint32_t>(c.encoding), c.encoding >= 2 ? 12 : 255);
        // The decoder's mask-mode buffers, against which the bitmaps are checked.
        const Bytes bytes = writers::EncodeDefFrame(frame_);
        TDefFrameHeader header;
        // The encoded bytes hold just this frame, hence offset 0. The expected buffers come
        // straight from the decoder, so the mask and composite tests check placement, clipping and
        // colours, not the decoding itself.
        const TDecodedFrame decoded = DecodeFrame(bytes, 0, header, true);
        image_.assign(decoded.Pixels().begin(), decoded.Pixels().end());
        // An empty mask from the decoder is taken as 255 for each pixel. In the composite that
        // value selects the image's own colour, so such a frame is expected to be fully opaque.
        mask_ = decoded.Mask().empty() ? Bytes(kW * kH, 255) : Bytes(decoded.Mask().begin(), decoded.Mask().end());
    }

    // Index of the frame's pixel drawn at x, y of the full bitmap, or -1 outside.
    int64_t FrameIndex(int32_t x, int32_t y) const {
        // Computed in 64 bits because a margin of INT32_MIN makes x - margin as large as
        // 2147483648 or more, which overflows int32_t. With margins 4 and 2, the point (5, 3)
        // gives fx = 1 and fy = 1, so index 1 * 32 + 1 = 33.
        const int64_t fx = int64_t{x} - frame_.LeftMargin;
        const int64_t fy = int64_t{y} - frame_.TopMargin;
        if (fx < 0 || fy < 0 || fx >= kW || fy >= kH) return -1;
        return fy * kW + fx;
    }

    void ExpectFullSize(const TBitmap& bitmap) const {
        EXPECT_EQ(bitmap.Width(), frame_.FullWidth);
        EXPECT_EQ(bitmap.Height(), frame_.FullHeight);
    }

    writers::DefFrame frame_;
    Bytes image_;
    Bytes mask_;
};

TEST_P(DrawTest, PlainMode) {
    TKvDefWrapper wrapper(Written(OneGroup({frame_})));
    wrapper.OnPalette = InvertRed;
    TBitmap bitmap;
    wrapper.ExtractFrame(0, bitmap);
    ExpectFullSize(bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    ExpectPalette(bitmap, true);
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const int64_t i = FrameIndex(x, y);
            // Compared with the source picture, not with the decoder's mask-mode image: plain mode
            // must give back the original palette indexes. The handler changes colours but no
            // index, and pixels outside the frame are 0.
            ASSERT_EQ(At(bitmap, x, y), i < 0 ? 0 : frame_.Pixels[static_cast<size_t>(i)]) << x << "," << y;
        }
}

TEST_P(DrawTest, MaskMode) {
    TKvDefWrapper wrapper(Written(OneGroup({frame_})));
    wrapper.OnPalette = InvertRed;
    TBitmap image;
    TBitmap mask;
    const TFrameBitmap result = wrapper.ExtractFrame(0, image, mask);
    EXPECT_EQ(result.Bitmap, &image);
    EXPECT_EQ(result.Created, nullptr);
    ExpectFullSize(image);
    ExpectFullSize(mask);
    // The file palette is expected here although a handler is set; user colours belong to plain
    // mode and to the masked part of the composite.
    ExpectPalette(image, false);
    ExpectPalette(mask, false);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const int64_t i = FrameIndex(x, y);
            ASSERT_EQ(At(image, x, y), i < 0 ? 0 : image_[static_cast<size_t>(i)]) << x << "," << y;
            // Outside the frame the mask is 0, the same value that the composite treats as
            // background.
            ASSERT_EQ(At(mask, x, y), i < 0 ? 0 : mask_[static_cast<size_t>(i)]) << x << "," << y;
        }
}

TEST_P(DrawTest, CompositeMode) {
    TKvDefWrapper wrapper(Written(OneGroup({frame_})));
    wrapper.OnPalette = InvertRed;
    TBitmap target;
    int changes = 0;
    // Set before the drawing, so the count covers changes of format and size as well as the
    // pixels. One notification is expected for the whole operation, even at zero width, and none
    // when the height is 0.
    target.OnChange = [&](TBitmap&) { ++changes; };
    wrapper.ExtractFrame(0, target, CompositeMarker);
    ExpectFullSize(target);
    EXPECT_EQ(target.PixelFormat(), TPixelFormat::pf32bit);
    EXPECT_EQ(changes, target.Height() > 0 ? 1 : 0);
    for (int32_t y = 0; y < target.Height(); ++y)
        for (int32_t x = 0; x < target.Width(); ++x) {
            const int64_t i = FrameIndex(x, y);
            // The value 0 outside the frame also protects the next line: image_ is indexed only
            // when m is 255, which cannot happen while i is -1.
            const uint8_t m = i < 0 ? 0 : mask_[static_cast<size_t>(i)];
            // Two palettes meet in one picture. Mask value 255 shows the image pixel in the file's
            // colour; any other value is itself an index into the user palette, so 0 gives user
            // entry 0 with its red inverted.
            const auto want = m == 255 ? Colour(FileEntry(image_[static_cast<size_t>(i)])) : Colour(UserEntry(m));
            ASSERT_EQ(At32(target, x, y), want) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Frames, DrawTest, ::testing::ValuesIn(DrawCases()), [](const auto& info) {
    // Test names must be unique and made of letters, digits and underscores; encoding and
    // placement together ensure that, as in "Enc2_WhollyLeft".
    return "Enc" + std::to_string(info.param.encoding) + "_" + info.param.placement.name;
});

// The 32 x 2 picture covers columns 1 to 32 and rows 1 to 2 of a 34 x 3 bitmap. That leaves an
// empty column on each side and an empty row on top, but none below. Several tests rely on these
// positions.
writers::DefFrame SmallFrame(int32_t encoding = 1) {
    writers::DefFrame frame;
    frame.Name = "small";
    frame.Encoding = encoding;
    frame.Width = 32;
    frame.Height = 2;
    frame.FullWidth = 34;
    frame.FullHeight = 3;
    frame.LeftMargin = 1;
    frame.TopMargin = 1;
    frame.Pixels = MakePicture(32, 2, 5, 255);
    return frame;
}

TEST(KvDefDrawTest, FrameWithoutPixelsGivesTheFullSizeFilledWithZero) {
    // Either dimension alone being 0 must be enough to skip the pixels, while the size of the
    // bitmap still comes from the full width and height.
    for (auto [w, h] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {32, 0}, {0, 0}}) {
        writers::DefFrame frame = SmallFrame(2);
        frame.Width = w;
        frame.Height = h;
        frame.Pixels.clear();
        TKvDefWrapper wrapper(Written(OneGroup({frame})));
        TBitmap bitmap;
        wrapper.ExtractFrame(0, bitmap);
        ASSERT_EQ(bitmap.Width(), 34);
        ASSERT_EQ(bitmap.Height(), 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 34; ++x) ASSERT_EQ(At(bitmap, x, y), 0);
    }
}

TEST(KvDefDrawTest, ShortHeaderFrameIsDrawnAtTheOrigin) {
    writers::DefFrame frame;
    frame.Encoding = 1;
    frame.ShortHeader = true;
    // Frame size and full size are equal and no margins are set, so bitmap position x, y is
    // expected to hold picture index y * 5 + x.
    frame.Width = frame.FullWidth = 5;
    frame.Height = frame.FullHeight = 4;
    frame.Pixels = MakePicture(5, 4, 3, 255);
    TKvDefWrapper wrapper(Written(OneGroup({frame})));
    TBitmap bitmap;
    wrapper.ExtractFrame(0, bitmap);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(At(bitmap, x, y), frame.Pixels[static_cast<size_t>(y * 5 + x)]);
}

TEST(KvDefDrawTest, OneBitmapServesFrameAfterFrame) {
    writers::DefFrame big = SmallFrame(0);
    big.FullWidth = 50;
    big.FullHeight = 9;
    writers::DefFrame small = SmallFrame(3);
    // The order makes the reused bitmap shrink and then grow again, which would expose a size or
    // pixels left over from the previous frame.
    TKvDefWrapper wrapper(Written(OneGroup({big, small, big})));
    TBitmap bitmap;
    for (int32_t i = 0; i < wrapper.FramesCount(); ++i) {
        const writers::DefFrame& frame = i == 1 ? small : big;
        wrapper.ExtractFrame(i, bitmap);
        ASSERT_EQ(bitmap.Width(), frame.FullWidth);
        ASSERT_EQ(bitmap.Height(), frame.FullHeight);
        EXPECT_EQ(At(bitmap, 0, 0), 0);
        EXPECT_EQ(At(bitmap, 1, 1), frame.Pixels[0]);
        // Column 32 and row 2, less margins of 1, are the frame's last pixel: 1 * 32 + 31 = 63.
        EXPECT_EQ(At(bitmap, 32, 2), frame.Pixels[63]);
    }
}

// Frame offsets count from the start of the file: swapping two offsets swaps
// the frames drawn.
TEST(KvDefDrawTest, FrameOffsetsCountFromTheStartOfTheFile) {
    writers::DefFrame first = SmallFrame(1);
    writers::DefFrame second = SmallFrame(2);
    second.Pixels = MakePicture(32, 2, 99, 6);
    Bytes bytes = writers::WriteDef(OneGroup({first, second}));
    const size_t slot = kFirstFrameOffsetSlot + 2 * 13;
    // With two names before it, the offset table starts at 826; bytes 826 to 829 change places
    // with 830 to 833. Frame data and names stay where they are, so a different picture can come
    // only from the offsets.
    std::swap_ranges(bytes.begin() + slot, bytes.begin() + slot + 4, bytes.begin() + slot + 4);
    TKvDefWrapper wrapper{TByteDynArray(bytes)};
    TBitmap bitmap;
    wrapper.ExtractFrame(0, bitmap);
    // Both frames have the same size and margins, so the pixels have to tell them apart. The first
    // picture row appears at bitmap row 1, shifted right by one column.
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(At(bitmap, x + 1, 1), second.Pixels[static_cast<size_t>(x)]);
    wrapper.ExtractFrame(1, bitmap);
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(At(bitmap, x + 1, 1), first.Pixels[static_cast<size_t>(x)]);
}

// A frame drawn in one of the three modes (plain, mask, composite), as the
// BMP files of the bitmaps drawn into.
std::vector<Bytes> DrawnInMode(TKvDefWrapper& wrapper, int32_t index, int mode) {
    TBitmap bitmap;
    TBitmap mask;
    // A default argument means no second bitmap and so plain mode. The mask has to be declared
    // outside this expression, because it is encoded after the drawing.
    const TBitmapArg second = mode == 0 ? TBitmapArg() : mode == 1 ? TBitmapArg(mask) : CompositeMarker;
    wrapper.ExtractFrame(index, bitmap, second);
    // The encoded file turns size, format, palette and pixels into one value that can be compared.
    // New bitmaps are used on each call, so nothing carries over between modes; an exception from
    // ExtractFrame passes through to the caller.
    std::vector<Bytes> drawn{bitmap.EncodeBmp()};
    if (mode == 1) drawn.push_back(mask.EncodeBmp());
    return drawn;
}

TEST(KvDefDrawTest, BitmapArguments) {
    TKvDefWrapper wrapper(Written(OneGroup({SmallFrame()})));
    TBitmap given;
    TBitmap mask;
    struct Row {
        const char* name;
        TBitmapArg first;
        TBitmapArg second;
        bool drawsIntoGiven;
        TPixelFormat format;
        bool drawsMask;
    };
    // A bitmap can be passed as an object or as a pointer, and the marker selects the composite
    // from either position. A bitmap beside the marker is the target, not a mask.
    const std::vector<Row> rows{
        {"given, nothing", given, nullptr, true, TPixelFormat::pf8bit, false},
        {"nothing, nothing", nullptr, nullptr, false, TPixelFormat::pf8bit, false},
        {"given, mask", given, mask, true, TPixelFormat::pf8bit, true},
        {"nothing, mask", nullptr, &mask, false, TPixelFormat::pf8bit, true},
        {"given, marker", given, CompositeMarker, true, TPixelFormat::pf32bit, false},
        {"marker, given", CompositeMarker, given, true, TPixelFormat::pf32bit, false},
        {"marker, nothing", CompositeMarker, nullptr, false, TPixelFormat::pf32bit, false},
        {"marker, marker", CompositeMarker, CompositeMarker, false, TPixelFormat::pf32bit, false},
    };
    for (const Row& row : rows) {
        // Assigning replaces the contents but keeps the objects at their addresses, so the
        // arguments stored in the rows still refer to them.
        given = TBitmap();
        mask = TBitmap();
        const TFrameBitmap result = wrapper.ExtractFrame(0, row.first, row.second);
        ASSERT_NE(result.Bitmap, nullptr) << row.name;
        EXPECT_EQ(result.Bitmap == &given, row.drawsIntoGiven) << row.name;
        EXPECT_EQ(result.Created != nullptr, !row.drawsIntoGiven) << row.name;
        // Without a given bitmap the result owns a new one through Created, and Bitmap points to
        // that same object. Bitmap is then usable only as long as Created is kept. With a given
        // bitmap Created is null.
        EXPECT_EQ(result.Created.get() == result.Bitmap, !row.drawsIntoGiven) << row.name;
        EXPECT_EQ(result.Bitmap->PixelFormat(), row.format) << row.name;
        EXPECT_EQ(result.Bitmap->Width(), 34) << row.name;
        EXPECT_EQ(mask.Width(), row.drawsMask ? 34 : 0) << row.name;
        // What was drawn is the frame as its mode draws it, pixels and palette.
        const int mode = row.format == TPixelFormat::pf32bit ? 2 : row.drawsMask ? 1 : 0;
        std::vector<Bytes> drawn{result.Bitmap->EncodeBmp()};
        if (row.drawsMask) drawn.push_back(mask.EncodeBmp());
        // DrawnInMode passes its bitmaps in the usual positions, so this shows that the form of
        // the arguments does not affect what is drawn.
        EXPECT_EQ(drawn, DrawnInMode(wrapper, 0, mode)) << row.name;
        if (!row.drawsIntoGiven) {
            EXPECT_EQ(given.Width(), 0) << row.name << ": the given bitmap is left alone";
        }
    }
}

TEST(KvDefDrawTest, OnPaletteRunsWhenUserPaletteIsBuilt) {
    TKvDefWrapper wrapper(Written(OneGroup({SmallFrame(), SmallFrame()})));
    int calls = 0;
    wrapper.OnPalette = [&](TKvDefWrapper& sender, TLogPalette& palette) {
        EXPECT_EQ(&sender, &wrapper);
        EXPECT_EQ(palette.palVersion, 0x0300);
        EXPECT_EQ(palette.palNumEntries, 256);
        ++calls;
        // The entry records which call built the palette: a green value of 1 means the first
        // build, 2 the rebuild.
        palette.palPalEntry[0].peGreen = static_cast<uint8_t>(calls);
    };
    TBitmap bitmap;
    wrapper.ExtractFrame(0, bitmap);
    wrapper.ExtractFrame(1, bitmap);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bitmap.Palette()->Entries[0].peGreen, 1);
    EXPECT_EQ(wrapper.FilePalette(), nullptr);  // plain mode needs only UserPalette
    // The handler runs during this call, not at the next drawing, as the count is already 2 before
    // another frame is extracted.
    wrapper.RebuildPalette();
    EXPECT_EQ(calls, 2);
    wrapper.ExtractFrame(0, bitmap);
    EXPECT_EQ(bitmap.Palette()->Entries[0].peGreen, 2);
    TBitmap mask;
    wrapper.ExtractFrame(0, bitmap, mask);
    // Drawing with a mask takes its colours from the file, so it does not run the handler again,
    // and the handler's earlier changes must not show in the bitmap.
    EXPECT_EQ(calls, 2);
    ASSERT_NE(wrapper.FilePalette(), nullptr);
    EXPECT_EQ(wrapper.FilePalette()->palPalEntry[0].peGreen, FileEntry(0).peGreen);
    EXPECT_EQ(bitmap.Palette()->Entries[0].peGreen, FileEntry(0).peGreen);
}

// A bitmap of 3 x 2 pixels of index 7 with the file's palette.
void MakeKnownBitmap(TBitmap& bitmap) {
    // 3 x 2 differs from the 3 x 3 full size used by most of the bad frames, and index 7 differs
    // from the zero fill. Resizing or clearing the bitmap before the failure would therefore be
    // noticed.
    bitmap.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) bitmap.ScanLine(y)[x] = 7;
}

void ExpectKnownBitmap(const TBitmap& bitmap) {
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(At(bitmap, x, y), 7);
}

// Unknown encodings and frames outside the data fail before any bitmap is touched.
TEST(KvDefDrawTest, FailuresLeaveTheBitmapsAlone) {
    struct Bad {
        const char* name;
        Bytes frame;
        // True where EAssertionFailed is expected, false where EDefInvalid is.
        bool assertion;
    };
    // Unknown encodings, below or above the range 0 to 3, are assertion failures. The other two
    // are invalid data: a 3 x 3 frame stored raw needs 9 bytes and has 2, and a full width may not
    // be negative.
    const std::vector<Bad> bads{
        {"encoding 4", testing::RawFrame(4, 3, 3, 1, 1, 0, 0, {0}), true},
        {"encoding -1", testing::RawFrame(-1, 3, 3, 1, 1, 0, 0, {0}), true},
        {"stored pixels missing", testing::RawFrame(0, 3, 3, 3, 3, 0, 0, {1, 2}), false},
        {"negative full size", testing::RawFrame(0, -3, 3, 1, 1, 0, 0, {1}), false},
    };
    for (const Bad& bad : bads) {
        writers::DefFrame frame;
        frame.RawBytes = bad.frame;
        TKvDefWrapper wrapper(Written(OneGroup({frame})));
        for (int mode = 0; mode < 3; ++mode) {
            TBitmap bitmap;
            TBitmap mask;
            MakeKnownBitmap(bitmap);
            MakeKnownBitmap(mask);
            const TBitmapArg second = mode == 0 ? TBitmapArg() : mode == 1 ? TBitmapArg(mask) : CompositeMarker;
            try {
                // The frame has to be checked and decoded before the target is resized or its
                // format set, or the checks after the handlers would find a changed bitmap.
                wrapper.ExtractFrame(0, bitmap, second);
                ADD_FAILURE() << bad.name << " was drawn";
            } catch (const EAssertionFailed& e) {
                EXPECT_TRUE(bad.assertion) << bad.name;
                // The whole message is compared, including its number, so this text has to stay as
                // it is even when the code that raises it moves.
                EXPECT_STREQ(e.what(), "Assertion failure (kvdef, line 436)");
            } catch (const EDefInvalid&) {
                EXPECT_FALSE(bad.assertion) << bad.name;
            }
            ExpectKnownBitmap(bitmap);
            ExpectKnownBitmap(mask);
        }
    }
}

TEST(KvDefDrawTest, FrameOffsetsOutsideTheDataAreInvalid) {
    const Bytes good = writers::WriteDef(OneGroup({SmallFrame()}));
    // Besides values outside the file, this takes the position just past the last byte and one 8
    // bytes before it, which is inside the data but leaves too little for a frame. int64_t holds
    // the sizes and the INT32 limits alike.
    for (int64_t offset : {int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX}, static_cast<int64_t>(good.size()),
                           static_cast<int64_t>(good.size()) - 8}) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[kFirstFrameOffsetSlot + 13 + static_cast<size_t>(i)] =
                static_cast<uint8_t>(static_cast<uint32_t>(offset) >> (8 * i));
        // Built outside the EXPECT_THROW: a bad frame offset does not stop the tables from being
        // accepted and is reported when the frame is drawn.
        TKvDefWrapper wrapper{TByteDynArray(bytes)};
        TBitmap bitmap;
        EXPECT_THROW(wrapper.ExtractFrame(0, bitmap), EDefInvalid) << offset;
    }
}

TEST(KvDefDrawTest, IndexOutsideTheFramesIsARangeError) {
    TKvDefWrapper wrapper(Written(OneGroup({SmallFrame()})));
    TBitmap bitmap;
    EXPECT_THROW(wrapper.ExtractFrame(1, bitmap), ERangeError);
    EXPECT_THROW(wrapper.ExtractFrame(-1, bitmap), ERangeError);
}

// Every prefix of a sprite: the tables are refused until they are whole; from
// then on each frame is refused as invalid until its last byte is there, and
// drawn exactly as from the whole sprite, in every mode, once it is.
TEST(KvDefDrawTest, TruncationSweepOfASprite) {
    writers::DefFrame shortHeader;
    shortHeader.Encoding = 1;
    shortHeader.ShortHeader = true;
    shortHeader.Width = shortHeader.FullWidth = 6;
    shortHeader.Height = shortHeader.FullHeight = 3;
    shortHeader.Pixels = MakePicture(6, 3, 8, 255);
    // One frame per encoding plus one with the short header, so a cut passes through each kind of
    // frame data.
    const Bytes full = writers::WriteDef(OneGroup({SmallFrame(0), SmallFrame(1), SmallFrame(2), SmallFrame(3),
                                                   shortHeader}));
    TKvDefWrapper whole{TByteDynArray(full)};
    const int32_t frames = whole.FramesCount();
    ASSERT_EQ(frames, 5);
    // The frames follow the tables one after the other: each ends where the next begins.
    std::vector<size_t> frameEnds;
    // An end is the offset of the following frame, and for the last one the file size. This holds
    // because the writer leaves no gaps; padding between frames would make the sweep expect
    // failures too long.
    for (int32_t i = 1; i <= frames; ++i)
        frameEnds.push_back(i < frames ? static_cast<size_t>(whole.FrameOffset(i)) : full.size());
    // The first frame begins where the tables end: 784 + 16 + 5 * 17 = 885 for five frames in one
    // group.
    const size_t tablesEnd = static_cast<size_t>(whole.FrameOffset(0));
    std::vector<std::vector<Bytes>> wholeDrawn;
    // Filled frame by frame with three modes each, so the drawing of frame i in a mode is found at
    // 3 * i + mode; frame 2 as composite is entry 8.
    for (int32_t i = 0; i < frames; ++i)
        for (int mode = 0; mode < 3; ++mode) wholeDrawn.push_back(DrawnInMode(whole, i, mode));

    // The full length is included, so the last round must draw every frame.
    for (size_t length = 0; length <= full.size(); ++length) {
        SCOPED_TRACE(::testing::Message() << "length " << length);
        const TByteDynArray cut(Bytes(full.begin(), full.begin() + static_cast<long>(length)));
        if (length < tablesEnd) {
            EXPECT_THROW(TKvDefWrapper{cut}, EDefInvalid);
            continue;
        }
        TKvDefWrapper wrapper{cut};
        // The tables alone give the count; frames whose data is cut off are still counted and fail
        // only when drawn.
        ASSERT_EQ(wrapper.FramesCount(), frames);
        for (int32_t i = 0; i < frames; ++i)
            for (int mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE(::testing::Message() << "frame " << i << " mode " << mode);
                // Each frame depends on its own bytes alone: at a length inside frame 2, frames 0
                // and 1 must still be drawn while 2, 3 and 4 are refused.
                if (length < frameEnds[static_cast<size_t>(i)])
                    EXPECT_THROW(DrawnInMode(wrapper, i, mode), EDefInvalid);
                else
                    EXPECT_EQ(DrawnInMode(wrapper, i, mode), wholeDrawn[static_cast<size_t>(3 * i + mode)]);
            }
    }
}

}  // namespace
}  // namespace tovrel

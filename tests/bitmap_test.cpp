// The bitmap surface: layout of the rows, sizes and formats, palette
// ownership, and the BMP bytes it writes.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "support/bitmap_support.h"
#include "support/test_support.h"
#include "support/os_errors.h"

namespace tovrel {
namespace {

using PF = TPixelFormat;

// Joins four bytes, lowest first: 36 04 00 00 (hex) gives 0x436, which is 1078. The top byte is
// cast to uint32_t before its shift, because a uint8_t promotes to int and a value of 0x80 or more
// would be shifted into the sign bit. Nothing checks the index, so at + 3 must lie inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

using tovrel::testing::MakeBitmap;

// Each channel runs through the entries in its own way, so swapped channels or shifted entries
// show up in a comparison. The seed moves only the first member, peRed, and the sums wrap at 256:
// with seed 5, entry 1 has red 6 and entry 255 has red 4.
PaletteHandle PaletteOf(uint8_t seed) {
    auto palette = std::make_unique<PaletteObject>();
    for (int i = 0; i < 256; ++i)
        palette->Entries[i] = {static_cast<uint8_t>(i + seed), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 0};
    return palette;
}

TEST(Bitmap, NewBitmapIsEmptyAndDeviceDependent) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.PixelFormat(), PF::pfDevice);
    EXPECT_EQ(bitmap.HandleType(), TBitmapHandleType::bmDDB);
    EXPECT_EQ(bitmap.Palette(), nullptr);
    TDibDescription d;
    // A description is given only when there are pixels to describe; the return value says so, and
    // d is not read after a refusal.
    EXPECT_FALSE(bitmap.GetDibDescription(d));
}

struct StrideCase {
    PF format;
    int32_t width;
    // Bytes from one row to the next, padding included: the bits of the row rounded up to whole
    // 4-byte words. Nine pixels of 4 bits are 36 bits, so the row takes 8 bytes.
    int32_t stride;
};

class BitmapStride : public ::testing::TestWithParam<StrideCase> {};

// Three rows give two gaps to measure. The difference is upper row minus lower row and must be
// positive, since the top row has the highest address.
TEST_P(BitmapStride, RowsAreWholeWordsAndLieBottomUp) {
    const StrideCase c = GetParam();
    TBitmap bitmap = MakeBitmap(c.format, c.width, 3);
    EXPECT_EQ(bitmap.Stride(), c.stride);
    // Row y + 1 lies one stride below row y; the bottom row starts the block.
    EXPECT_EQ(bitmap.ScanLine(0) - bitmap.ScanLine(1), c.stride);
    EXPECT_EQ(bitmap.ScanLine(1) - bitmap.ScanLine(2), c.stride);
    const std::vector<uint8_t> bmp = bitmap.EncodeBmp();
    EXPECT_EQ(Le32(bmp, 34), static_cast<uint32_t>(3 * c.stride));  // image size
}

// The widths sit on and just past a word boundary: four 8-bit pixels fill 4 bytes exactly, a fifth
// makes it 8. Five 24-bit pixels are 15 bytes and get one byte of padding. A 15-bit pixel takes
// two bytes, and the device format is measured at 32 bits a pixel.
INSTANTIATE_TEST_SUITE_P(Formats, BitmapStride,
                         ::testing::Values(StrideCase{PF::pf8bit, 1, 4}, StrideCase{PF::pf8bit, 4, 4},
                                           StrideCase{PF::pf8bit, 5, 8}, StrideCase{PF::pf8bit, 7, 8},
                                           StrideCase{PF::pf24bit, 1, 4}, StrideCase{PF::pf24bit, 2, 8},
                                           StrideCase{PF::pf24bit, 4, 12}, StrideCase{PF::pf24bit, 5, 16},
                                           StrideCase{PF::pf32bit, 3, 12}, StrideCase{PF::pf16bit, 3, 8},
                                           StrideCase{PF::pf15bit, 2, 4}, StrideCase{PF::pf4bit, 9, 8},
                                           StrideCase{PF::pf1bit, 33, 8}, StrideCase{PF::pfDevice, 2, 8}));

// With two rows only 0 and 1 are valid. -1 and 2 are the nearest indexes outside, and the two
// extremes would overflow an offset computed before the range check.
TEST(Bitmap, ScanLineOutsideTheRowsIsRefused) {
    TBitmap bitmap = MakeBitmap(PF::pf8bit, 2, 2);
    for (int32_t y : {-1, 2, INT32_MAX, INT32_MIN}) {
        try {
            bitmap.ScanLine(y);
            FAIL() << "row " << y;
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
        // Through a const reference only a const member can be called, so read access is held to
        // the same check as write access.
        EXPECT_THROW(std::as_const(bitmap).ScanLine(y), EInvalidGraphicOperation);
    }
    TBitmap empty;
    EXPECT_THROW(empty.ScanLine(0), EInvalidGraphicOperation);
    TBitmap narrow = MakeBitmap(PF::pf8bit, 0, 2);  // rows without pixels still have an address
    EXPECT_NE(narrow.ScanLine(1), nullptr);
}

TEST(Bitmap, NegativeSizesCountAsZero) {
    TBitmap bitmap = MakeBitmap(PF::pf8bit, 3, 3);
    bitmap.SetWidth(-4);
    EXPECT_EQ(bitmap.Width(), 0);
    bitmap.SetWidth(3);
    // INT32_MIN has no positive counterpart in 32 bits, so the size has to be clamped to zero, not
    // negated.
    bitmap.SetHeight(INT32_MIN);
    EXPECT_EQ(bitmap.Height(), 0);
    // A height of zero leaves the width alone; the two sizes are kept independently.
    EXPECT_EQ(bitmap.Width(), 3);
}

TEST(Bitmap, SizesBeyondTheLimitAreRefusedBeforeAllocating) {
    // 8192 * 8192 pixels of 4 bytes are 2^28 bytes, which is still allowed. The next line adds a
    // single row of 32768 bytes and is refused.
    EXPECT_TRUE(TBitmap::SizeAllowed(8192, 8192, 32));
    EXPECT_FALSE(TBitmap::SizeAllowed(8192, 8193, 32));
    EXPECT_FALSE(TBitmap::SizeAllowed(INT32_MAX, 1, 32));
    EXPECT_FALSE(TBitmap::SizeAllowed(INT32_MAX, 0, 8));  // the row alone is too long
    EXPECT_TRUE(TBitmap::SizeAllowed(0, INT32_MAX, 8));   // no pixels at all

    TBitmap bitmap = MakeBitmap(PF::pf24bit, 100, 2);
    // A marker byte: it can only survive the two refused calls below if they leave the pixel block
    // untouched.
    bitmap.ScanLine(0)[0] = 7;
    EXPECT_THROW(bitmap.SetHeight(INT32_MAX), EOutOfMemory);
    EXPECT_THROW(bitmap.SetWidth(INT32_MAX), EOutOfMemory);
    // Refused changes leave the bitmap as it was.
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 7);
    // A refusal must not leave the bitmap unusable, so an ordinary size change still has to work
    // afterwards.
    EXPECT_NO_THROW(bitmap.SetHeight(5));
}

TEST(Bitmap, SizeChangesKeepFormatAndPaletteAndClearPixels) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(PF::pf8bit);
    bitmap.SetPalette(PaletteOf(1));
    // Kept to compare addresses later: the resized bitmap must still own this very palette, not an
    // equal copy.
    const PaletteObject* palette = bitmap.Palette();
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    std::memset(bitmap.ScanLine(1), 9, 3);
    bitmap.SetWidth(3);  // no change: the pixels stay
    EXPECT_EQ(bitmap.ScanLine(1)[2], 9);
    // A real change of width clears the whole block. The stride grows from 4 to 8, and the loop
    // below runs to the stride, not the width, so the three padding bytes of each row are checked
    // for zero as well.
    bitmap.SetWidth(5);
    EXPECT_EQ(bitmap.PixelFormat(), PF::pf8bit);
    EXPECT_EQ(bitmap.Palette(), palette);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < bitmap.Stride(); ++x) EXPECT_EQ(bitmap.ScanLine(y)[x], 0);
}

TEST(Bitmap, MovedFromBitmapIsEmpty) {
    TBitmap from = MakeBitmap(PF::pf24bit, 2, 2);
    from.SetPalette(PaletteOf(1));
    from.ScanLine(0)[0] = 3;
    TBitmap to = std::move(from);
    EXPECT_EQ(to.Width(), 2);
    EXPECT_EQ(to.ScanLine(0)[0], 3);
    // Palette ownership moves along with the pixels, which is why the source must report none
    // below.
    EXPECT_NE(to.Palette(), nullptr);
    EXPECT_EQ(from.Width(), 0);  // NOLINT(bugprone-use-after-move): the defined moved-from state
    EXPECT_EQ(from.Height(), 0);
    EXPECT_EQ(from.Palette(), nullptr);
    EXPECT_THROW(from.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Bitmap, PaletteIsReplaced) {
    TBitmap bitmap;
    bitmap.SetPalette(PaletteOf(1));
    bitmap.SetPalette(PaletteOf(2));  // the first is released (checked by the sanitizer build)
    ASSERT_NE(bitmap.Palette(), nullptr);
    // Entry 0 has red equal to the seed, so 2 identifies the second palette.
    EXPECT_EQ(bitmap.Palette()->Entries[0].peRed, 2);
    bitmap.SetPalette(nullptr);
    EXPECT_EQ(bitmap.Palette(), nullptr);
}

TEST(Bitmap, FormatsAndHandleTypes) {
    TBitmap bitmap;
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    EXPECT_EQ(bitmap.PixelFormat(), PF::pf32bit);
    bitmap.SetPixelFormat(PF::pf8bit);
    EXPECT_EQ(bitmap.HandleType(), TBitmapHandleType::bmDIB);
    // Setting the type the bitmap already has changes nothing. The first switch from device to DIB
    // picked 32 bits, but here the 8-bit format must stay.
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    EXPECT_EQ(bitmap.PixelFormat(), PF::pf8bit);
    bitmap.SetHandleType(TBitmapHandleType::bmDDB);
    EXPECT_EQ(bitmap.PixelFormat(), PF::pfDevice);

    // The device format and 32 bits share their pixels.
    bitmap.SetWidth(2);
    bitmap.SetHeight(1);
    // Two pixels of 4 bytes make a row of 8, so byte 5 belongs to the second pixel. Going through
    // a cleared block on the switch to DIB would turn the 42 into 0.
    bitmap.ScanLine(0)[5] = 42;
    bitmap.SetHandleType(TBitmapHandleType::bmDIB);
    EXPECT_EQ(bitmap.ScanLine(0)[5], 42);

    // pfCustom says nothing about depth or masks, so it cannot be chosen by name; SetCustomFormat
    // is the way to reach it. The refused call keeps the former format.
    try {
        bitmap.SetPixelFormat(PF::pfCustom);
        FAIL();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_STREQ(e.what(), "Invalid pixel format");
    }
    EXPECT_EQ(bitmap.PixelFormat(), PF::pf32bit);
}

TEST(Bitmap, CustomFormats) {
    TBitmap bitmap;
    bitmap.SetCustomFormat({16, TDibDescription::kBiBitFields, 0x7C00, 0x03E0, 0x001F});
    EXPECT_EQ(bitmap.PixelFormat(), PF::pfCustom);
    EXPECT_EQ(bitmap.HandleType(), TBitmapHandleType::bmDIB);
    TDibDescription d;
    EXPECT_FALSE(bitmap.GetDibDescription(d));  // no pixels yet
    bitmap.SetWidth(3);
    bitmap.SetHeight(1);
    ASSERT_TRUE(bitmap.GetDibDescription(d));
    EXPECT_EQ(d.BitCount, 16);
    // The green mask has five bits here, against the six bits (0x07E0) that pf16bit writes, so
    // this shows that the caller's masks are kept.
    EXPECT_EQ(d.GreenMask, 0x03E0u);
    EXPECT_EQ(bitmap.Stride(), 8);

    // Two descriptions have a bit count that is not accepted, 0 and 12. The other three pair an
    // accepted depth with a compression that does not belong to it: 3, the bit fields, with 8 or
    // 24 bits, and 1 with 32 bits.
    for (TDibDescription bad : {TDibDescription{0, 0}, TDibDescription{12, 0}, TDibDescription{8, 3},
                                TDibDescription{24, 3}, TDibDescription{32, 1}})
        EXPECT_THROW(bitmap.SetCustomFormat(bad), EInvalidGraphicOperation) << bad.BitCount;
    EXPECT_EQ(bitmap.BitsPerPixel(), 16);
}

TEST(Bitmap, OnChangeIsRaisedByChangedOnly) {
    TBitmap bitmap;
    int raised = 0;
    // Comparing addresses shows that the handler receives the bitmap itself, not a copy. The
    // setters below must leave the counter at 0, so whoever edits a bitmap has to call Changed to
    // announce it.
    bitmap.OnChange = [&](TBitmap& b) {
        EXPECT_EQ(&b, &bitmap);
        ++raised;
    };
    bitmap.SetPixelFormat(PF::pf8bit);
    bitmap.SetWidth(2);
    bitmap.SetPalette(PaletteOf(0));
    EXPECT_EQ(raised, 0);
    bitmap.Changed();
    EXPECT_EQ(raised, 1);
    TBitmap quiet;
    EXPECT_NO_THROW(quiet.Changed());
}

// The BMP layout: file header, information header, masks, colour table, rows.
struct HeaderCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique and a valid identifier.
    const char* name;
    PF format;
    uint16_t bitCount;
    uint32_t compression;
    // The file header (14 bytes) and the information header (40) come to 54. To that are added 12
    // bytes for three masks or 4 bytes per colour: 54 + 12 = 66 for 16 bits, 54 + 4 * 256 = 1078
    // for 8 bits.
    uint32_t pixelOffset;
    uint32_t coloursUsed;
};

class BitmapHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BitmapHeader, FieldsAreAsPublished) {
    const HeaderCase c = GetParam();
    TBitmap bitmap = MakeBitmap(c.format, 3, 2);
    // Every format gets a palette, also those that have no colour table: their expected offset and
    // colour count show that it adds nothing to the file.
    bitmap.SetPalette(PaletteOf(0));
    const std::vector<uint8_t> bmp = bitmap.EncodeBmp();
    const uint32_t imageSize = 2u * static_cast<uint32_t>(bitmap.Stride());
    // An ASSERT, because the reads below index the buffer without a check and must not run on a
    // short one.
    ASSERT_EQ(bmp.size(), c.pixelOffset + imageSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), c.pixelOffset);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 3u);
    EXPECT_EQ(Le32(bmp, 22), 2u);  // positive: bottom-up
    EXPECT_EQ(Le16(bmp, 26), 1);
    EXPECT_EQ(Le16(bmp, 28), c.bitCount);
    EXPECT_EQ(Le32(bmp, 30), c.compression);
    EXPECT_EQ(Le32(bmp, 34), imageSize);
    EXPECT_EQ(Le32(bmp, 46), c.coloursUsed);
}

// pf15bit and pf16bit both store 16 bits a pixel. The first is the default layout of a 16-bit BMP
// and needs no masks, while the second must state its own, hence compression 3 and the 12 bytes
// more.
INSTANTIATE_TEST_SUITE_P(Formats, BitmapHeader,
                         ::testing::Values(HeaderCase{"pf8bit", PF::pf8bit, 8, 0, 1078, 256},
                                           HeaderCase{"pf24bit", PF::pf24bit, 24, 0, 54, 0},
                                           HeaderCase{"pf32bit", PF::pf32bit, 32, 0, 54, 0},
                                           HeaderCase{"pf15bit", PF::pf15bit, 16, 0, 54, 0},
                                           HeaderCase{"pf16bit", PF::pf16bit, 16, 3, 66, 0},
                                           HeaderCase{"pf4bit", PF::pf4bit, 4, 0, 118, 16},
                                           HeaderCase{"pf1bit", PF::pf1bit, 1, 0, 62, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file stores blue, green, red and a zero byte, while a palette entry starts with red. With
// seed 5, entry 1 starts at byte 58 and its red value 6 lies at byte 60.
TEST(Bitmap, EightBitColourTableIsThePaletteInOrder) {
    TBitmap bitmap = MakeBitmap(PF::pf8bit, 1, 1);
    bitmap.SetPalette(PaletteOf(5));
    const std::vector<uint8_t> bmp = bitmap.EncodeBmp();
    for (size_t i = 0; i < 256; ++i) {
        const TPaletteEntry& e = bitmap.Palette()->Entries[i];
        EXPECT_EQ(bmp[54 + 4 * i], e.peBlue) << i;
        EXPECT_EQ(bmp[55 + 4 * i], e.peGreen) << i;
        EXPECT_EQ(bmp[56 + 4 * i], e.peRed) << i;
        EXPECT_EQ(bmp[57 + 4 * i], 0) << i;
    }
}

// Entry i becomes the grey (i, i, i), so without a palette a pixel value reads as its brightness.
TEST(Bitmap, EightBitWithoutPaletteGetsGreys) {
    const std::vector<uint8_t> bmp = MakeBitmap(PF::pf8bit, 1, 1).EncodeBmp();
    for (size_t i = 0; i < 256; ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(bmp[54 + 4 * i + k], i);
}

TEST(Bitmap, SixteenBitMasksFollowTheHeader) {
    const std::vector<uint8_t> bmp = MakeBitmap(PF::pf16bit, 1, 1).EncodeBmp();
    EXPECT_EQ(Le32(bmp, 54), 0xF800u);
    EXPECT_EQ(Le32(bmp, 58), 0x07E0u);
    EXPECT_EQ(Le32(bmp, 62), 0x001Fu);
}

// Row y holds 10 * y and 10 * y + 2 in its first and third byte, so each row can be recognised in
// the file. The bottom row comes first as 20, 0, 22 and then its padding byte; the bytes not set
// here are expected as zero.
TEST(Bitmap, RowsAreWrittenBottomUpWithTheirPadding) {
    TBitmap bitmap = MakeBitmap(PF::pf24bit, 1, 3);
    for (int32_t y = 0; y < 3; ++y) {
        bitmap.ScanLine(y)[0] = static_cast<uint8_t>(10 * y);
        bitmap.ScanLine(y)[2] = static_cast<uint8_t>(10 * y + 2);
    }
    const std::vector<uint8_t> bmp = bitmap.EncodeBmp();
    ASSERT_EQ(bmp.size(), 54u + 3 * 4);
    const std::vector<uint8_t> rows(bmp.begin() + 54, bmp.end());
    EXPECT_EQ(rows, (std::vector<uint8_t>{20, 0, 22, 0, 10, 0, 12, 0, 0, 0, 2, 0}));
}

// An 8-bit file keeps its full colour table even without pixels: 54 + 1024 = 1078 bytes.
TEST(Bitmap, EmptyBitmapWritesHeadersOnly) {
    TBitmap bitmap = MakeBitmap(PF::pf8bit, 0, 0);
    EXPECT_EQ(bitmap.EncodeBmp().size(), 1078u);
    EXPECT_EQ(MakeBitmap(PF::pf24bit, 5, 0).EncodeBmp().size(), 54u);
}

TEST(Bitmap, SaveToFileWritesTheEncodedBytesAndReplaces) {
    testing::TempDir dir;
    const std::string path = dir / "out.bmp";
    testing::WriteFileBytes(path, std::vector<uint8_t>(5000, 0xEE));  // longer than the new file
    TBitmap bitmap = MakeBitmap(PF::pf8bit, 3, 3);
    bitmap.SetPalette(PaletteOf(3));
    bitmap.ScanLine(1)[1] = 200;
    bitmap.SaveToFile(path);
    // Equality with the encoded bytes also proves the truncation: the new file has 1078 + 3 * 4 =
    // 1090 bytes, and the rest of the 5000 old ones must be gone.
    EXPECT_EQ(testing::ReadFileBytes(path), bitmap.EncodeBmp());
}

TEST(Bitmap, SaveToFileFailureNamesTheFullPathAndTheReason) {
    testing::TempDir dir;
    testing::ScopedCurrentDir inside(dir.Path());
    // Asked from the system after the change of folder, because dir.Path() may spell the same
    // folder differently, for example through a link.
    const std::string full = std::filesystem::current_path().string();
    struct Case {
        std::string path;
        std::string message;
    };
    std::filesystem::create_directory(dir / "folder");
    // Both paths are relative, yet the messages must hold the full path. The first is also written
    // with a backslash, which has to count as a folder separator on every platform.
    const Case cases[] = {
        {"missing\\out.bmp", "Cannot create file \"" + testing::OsPath(full + "/missing/out.bmp") + "\". " +
                                testing::ErrorText(testing::kNoSuchFolder)},
        {"folder", "Cannot create file \"" + testing::OsPath(full + "/folder") + "\". " +
                       testing::ErrorText(testing::kIsAFolder)},
    };
    TBitmap bitmap = MakeBitmap(PF::pf24bit, 1, 1);
    for (const Case& c : cases) {
        try {
            bitmap.SaveToFile(c.path);
            FAIL() << c.path;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Saving must not create the parent folder on its way to the failure.
    EXPECT_FALSE(testing::PathExists(dir / "missing"));
}

}  // namespace
}  // namespace tovrel

// The picture readers of the way back: every BMP and PNG variant the
// writers make reads back as the indices or colours written; a file cut at
// any length, damaged or claiming more than it holds is refused with a
// reason, never read past its end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/zlibstream.h"
#include "pack/picture.h"
#include "support/jobs_support.h"
#include "writers/defwriter.h"
#include "writers/picturewriter.h"

namespace tovrel {
namespace {

using Bytes = std::vector<uint8_t>;
namespace tt = tovrel::testing;

// The readers return pixels without row padding, so 13 x 7 means 91 entries for one channel. At 1
// bit a pixel a row takes 13 bits: one full byte and 5 bits of the next, so a reader that takes
// whole bytes would give wrong pixels.
constexpr int32_t kW = 13;  // an odd width: rows padded, bytes of several pixels cut
constexpr int32_t kH = 7;

// Indices below `colours`, in runs and single pixels alike.
Bytes Indices(int colours) {
    // The first five pixels of a row all hold y, which gives the RLE writer a run. From x = 5 on,
    // neighbours differ by 7 before the modulo, so they stay single pixels even with 2 or 4
    // colours. The largest value is 12 * 7 + 6 = 90, so with 256 colours the modulo changes
    // nothing.
    Bytes p;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) p.push_back(static_cast<uint8_t>((x < 5 ? y : x * 7 + y) % colours));
    return p;
}

// Bytes for the unindexed pictures, starting 11, 48, 85, 122, 159, 196. The cast wraps at 256, and
// because 37 is odd, 256 bytes in a row are all different, so swapped channels or shifted rows
// show up in the comparison.
Bytes Samples(int channels) {
    Bytes p;
    for (int32_t i = 0; i < kW * kH * channels; ++i) p.push_back(static_cast<uint8_t>(i * 37 + 11));
    return p;
}

// A shorter palette is a prefix of the full one, which lets one comparison against the full
// palette serve every colour count.
Bytes Palette(int colours = 256) {
    const auto p = writers::TestPalette();
    return Bytes(p.begin(), p.begin() + 3 * colours);
}

// One file and the picture it must read as.
struct PictureCase {
    std::string name;
    // A function rather than the bytes, so the file is built when a test asks for it and not while
    // the table of cases is set up at program start.
    std::function<Bytes()> file;
    TPictureKind kind;
    std::function<Bytes()> pixels;
    // 0 for pictures that are not indexed; the palette is then not compared.
    int32_t paletteColours;
};

class PictureRead : public ::testing::TestWithParam<PictureCase> {};

// Kind is checked as well as the pixels because it tells how many bytes each pixel takes: the same
// samples read as Rgb or Rgba would be laid out differently.
TEST_P(PictureRead, GivesWhatWasWritten) {
    const PictureCase& c = GetParam();
    const TPicture p = ReadPicture(c.file());
    EXPECT_EQ(p.Width, kW);
    EXPECT_EQ(p.Height, kH);
    EXPECT_EQ(p.Kind, c.kind);
    EXPECT_EQ(p.Pixels, c.pixels());
    EXPECT_EQ(p.PaletteColours, c.paletteColours);
    if (c.paletteColours > 0) {
        // Only the colours the file claims are compared, so whatever the reader leaves in the rest
        // of its palette does not matter here.
        const Bytes palette = Palette();
        EXPECT_TRUE(std::equal(palette.begin(), palette.begin() + 3 * c.paletteColours, p.Palette.begin()));
    }
}

// Every cut of the file is refused with a reason, except where it loses
// nothing: RLE8 data whose last row ended before their end marker.
TEST_P(PictureRead, EveryCutIsRefusedOrLosesNothing) {
    const Bytes file = GetParam().file();
    // The whole file must read first, since its pixels are the measure for each cut that is
    // accepted.
    const TPicture whole = ReadPicture(file);
    int read = 0;
    for (size_t length = 0; length < file.size(); ++length) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            // A cut that reads must give exactly the whole picture, so a partly filled one fails.
            // An exception of another type is not caught below and fails the test too.
            EXPECT_EQ(ReadPicture(cut).Pixels, whole.Pixels) << "cut at " << length;
            ++read;
        } catch (const EPictureInvalid& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
        }
    }
    // The end marker of RLE8 is the two bytes 0, 1, so the cuts that lose one or both of them may
    // still read. The same bound holds for each variant.
    EXPECT_LE(read, 2);
}

// Expects whole pixels of three bytes; a length that is not a multiple of 3 would read past the
// end of rgb.
Bytes Opaque(const Bytes& rgb) {
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

// The arguments follow the field order of BmpOptions, because the braces fill it by position. The
// last one is the colour count put in the header, where 0 stands for all the colours the depth
// allows.
writers::BmpOptions Bmp(int bits, bool topDown = false, bool rle = false, bool core = false, int colours = 256) {
    return {bits, topDown, rle, core, colours};
}

// Type is PNG's own colour type: 0 grey, 2 RGB, 3 indexed, 4 grey with alpha, 6 RGBA. Filters 0 to
// 4 are PNG's as well; 5 is none of them and is passed by the cases that are to use every filter.
writers::PngOptions Png(int type, int depth = 8, int filter = 0, int pieces = 1, Bytes trns = {}) {
    return {type, depth, filter, pieces, std::move(trns)};
}

// Works on its own copy, so it can wrap a call of Png directly and leaves the options passed in
// unchanged.
writers::PngOptions Interlaced(writers::PngOptions o) {
    o.Interlaced = true;
    return o;
}

// Red, green, blue and a fourth byte: 0 (unused), or the samples' own.
Bytes FourBytes(bool alpha) {
    Bytes out;
    const Bytes s = Samples(4);
    // The zero is written as uint8_t because a plain 0 would make the whole choice an int, which
    // the braces refuse to narrow to a byte.
    for (size_t i = 0; i < s.size(); i += 4) out.insert(out.end(), {s[i], s[i + 1], s[i + 2], alpha ? s[i + 3] : uint8_t{0}});
    return out;
}

// The colours expected when the reader drops the fourth byte. The input must hold whole pixels of
// four bytes.
Bytes ThreeBytes(const Bytes& four) {
    Bytes rgb;
    for (size_t i = 0; i < four.size(); i += 4) rgb.insert(rgb.end(), {four[i], four[i + 1], four[i + 2]});
    return rgb;
}

// With masks false the header is the same whether the fourth bytes are zero or alpha, so in those
// two cases only the pixel data can decide between Rgb and Rgba.
writers::BmpOptions Bmp32(bool masks) {
    writers::BmpOptions o{32};
    o.Masks = masks;
    return o;
}

// Grey of `depth` bits: samples below 2^depth, read scaled to 0..255.
PictureCase GreyCase(const std::string& name, int depth, bool interlaced) {
    // Both lambdas capture by value since they run long after this function has returned.
    return {name,
            [=] {
                const writers::PngOptions o = Png(0, depth, 5);
                return writers::WritePng(kW, kH, Indices(1 << depth), {}, interlaced ? Interlaced(o) : o);
            },
            TPictureKind::Rgb,
            [=] {
                Bytes rgb;
                for (uint8_t g : Indices(1 << depth)) {
                    // The division is exact for the depths used: 2 bits give 0, 85, 170 and 255,
                    // and 4 bits give multiples of 17. Multiplying first keeps the fraction from
                    // being lost.
                    const auto v = static_cast<uint8_t>(g * 255 / ((1 << depth) - 1));
                    rgb.insert(rgb.end(), {v, v, v});
                }
                return rgb;
            },
            0};
}

// Each row runs through both PictureRead tests. Bmp4 writes 0 as its colour count and must read as
// 16 colours, the full set for 4 bits. The transparency row gives alphas to the first two palette
// entries, yet the picture must stay Indexed. The 16-bit rows expect the same bytes as the 8-bit
// ones.
INSTANTIATE_TEST_SUITE_P(
    Variants, PictureRead,
    ::testing::Values(
        PictureCase{"Bmp8BottomUp", [] { return writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8)); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"Bmp8TopDown", [] { return writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8, true)); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"Bmp8Rle", [] { return writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8, false, true)); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"Bmp8FewColours",
                    [] { return writers::WriteBmp(kW, kH, Indices(20), Palette(), Bmp(8, false, false, false, 20)); },
                    TPictureKind::Indexed, [] { return Indices(20); }, 20},
        PictureCase{"Bmp4", [] { return writers::WriteBmp(kW, kH, Indices(16), Palette(), Bmp(4, false, false, false, 0)); },
                    TPictureKind::Indexed, [] { return Indices(16); }, 16},
        PictureCase{"Bmp1TopDown",
                    [] { return writers::WriteBmp(kW, kH, Indices(2), Palette(), Bmp(1, true, false, false, 2)); },
                    TPictureKind::Indexed, [] { return Indices(2); }, 2},
        PictureCase{"Bmp8CoreHeader",
                    [] { return writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8, false, false, true)); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"Bmp24", [] { return writers::WriteBmp(kW, kH, Samples(3), {}, Bmp(24)); }, TPictureKind::Rgb,
                    [] { return Samples(3); }, 0},
        PictureCase{"Bmp24TopDown", [] { return writers::WriteBmp(kW, kH, Samples(3), {}, Bmp(24, true)); },
                    TPictureKind::Rgb, [] { return Samples(3); }, 0},
        PictureCase{"PngIndexed8", [] { return writers::WritePng(kW, kH, Indices(256), Palette(), Png(3)); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"PngIndexed4", [] { return writers::WritePng(kW, kH, Indices(16), Palette(16), Png(3, 4)); },
                    TPictureKind::Indexed, [] { return Indices(16); }, 16},
        PictureCase{"PngIndexed2", [] { return writers::WritePng(kW, kH, Indices(4), Palette(4), Png(3, 2)); },
                    TPictureKind::Indexed, [] { return Indices(4); }, 4},
        PictureCase{"PngIndexed1EveryFilter",
                    [] { return writers::WritePng(kW, kH, Indices(2), Palette(2), Png(3, 1, 5)); },
                    TPictureKind::Indexed, [] { return Indices(2); }, 2},
        PictureCase{"PngIndexedTransparencyKeepsIndices",
                    [] { return writers::WritePng(kW, kH, Indices(256), Palette(), Png(3, 8, 0, 1, {0, 64})); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"PngRgbEveryFilterSplitData",
                    [] { return writers::WritePng(kW, kH, Samples(3), {}, Png(2, 8, 5, 4)); }, TPictureKind::Rgb,
                    [] { return Samples(3); }, 0},
        PictureCase{"PngRgbaPaeth", [] { return writers::WritePng(kW, kH, Samples(4), {}, Png(6, 8, 4)); },
                    TPictureKind::Rgba, [] { return Samples(4); }, 0},
        PictureCase{"PngGrey", [] { return writers::WritePng(kW, kH, Samples(1), {}, Png(0, 8, 3)); }, TPictureKind::Rgb,
                    [] {
                        // Grey has no kind of its own here: it reads as Rgb with the sample
                        // repeated three times.
                        Bytes rgb;
                        for (uint8_t g : Samples(1)) rgb.insert(rgb.end(), {g, g, g});
                        return rgb;
                    },
                    0},
        PictureCase{"PngGreyAlpha", [] { return writers::WritePng(kW, kH, Samples(2), {}, Png(4, 8, 1)); },
                    TPictureKind::Rgba,
                    [] {
                        Bytes rgba;
                        const Bytes s = Samples(2);
                        // Each pair of grey and alpha becomes four bytes, so the picture is Rgba.
                        for (size_t i = 0; i < s.size(); i += 2) rgba.insert(rgba.end(), {s[i], s[i], s[i], s[i + 1]});
                        return rgba;
                    },
                    0},
        PictureCase{"PngIndexedInterlaced",
                    [] { return writers::WritePng(kW, kH, Indices(256), Palette(), Interlaced(Png(3, 8, 5))); },
                    TPictureKind::Indexed, [] { return Indices(256); }, 256},
        PictureCase{"PngIndexed2Interlaced",
                    [] { return writers::WritePng(kW, kH, Indices(4), Palette(4), Interlaced(Png(3, 2, 4))); },
                    TPictureKind::Indexed, [] { return Indices(4); }, 4},
        PictureCase{"PngRgb16", [] { return writers::WritePng(kW, kH, Samples(3), {}, Png(2, 16, 5)); },
                    TPictureKind::Rgb, [] { return Samples(3); }, 0},
        PictureCase{"PngRgba16Interlaced",
                    [] { return writers::WritePng(kW, kH, Samples(4), {}, Interlaced(Png(6, 16, 4))); },
                    TPictureKind::Rgba, [] { return Samples(4); }, 0},
        PictureCase{"PngGreyAlpha16", [] { return writers::WritePng(kW, kH, Samples(2), {}, Png(4, 16, 1)); },
                    TPictureKind::Rgba,
                    [] {
                        Bytes rgba;
                        const Bytes s = Samples(2);
                        for (size_t i = 0; i < s.size(); i += 2) rgba.insert(rgba.end(), {s[i], s[i], s[i], s[i + 1]});
                        return rgba;
                    },
                    0},
        GreyCase("PngGrey1", 1, false), GreyCase("PngGrey2Interlaced", 2, true), GreyCase("PngGrey4", 4, false),
        PictureCase{"PngGrey16", [] { return writers::WritePng(kW, kH, Samples(1), {}, Png(0, 16, 2)); },
                    TPictureKind::Rgb,
                    [] {
                        Bytes rgb;
                        for (uint8_t g : Samples(1)) rgb.insert(rgb.end(), {g, g, g});
                        return rgb;
                    },
                    0},
        PictureCase{"Bmp32FourthByteUnused", [] { return writers::WriteBmp(kW, kH, FourBytes(false), {}, Bmp32(false)); },
                    TPictureKind::Rgb, [] { return ThreeBytes(FourBytes(false)); }, 0},
        PictureCase{"Bmp32FourthByteAlpha", [] { return writers::WriteBmp(kW, kH, FourBytes(true), {}, Bmp32(false)); },
                    TPictureKind::Rgba, [] { return FourBytes(true); }, 0},
        PictureCase{"Bmp32MasksTopDown",
                    [] {
                        writers::BmpOptions o = Bmp32(true);
                        o.TopDown = true;
                        return writers::WriteBmp(kW, kH, FourBytes(true), {}, o);
                    },
                    TPictureKind::Rgba, [] { return FourBytes(true); }, 0},
        PictureCase{"PngRgbKeyColourIsTransparent",
                    [] {
                        // The transparency chunk of an RGB PNG holds one colour as three 16-bit
                        // samples, high byte first, hence the zeros. The key is the second pixel,
                        // 122, 159, 196, and no other of the 91 pixels has that colour.
                        const Bytes s = Samples(3);
                        return writers::WritePng(kW, kH, s, {}, Png(2, 8, 0, 1, {0, s[3], 0, s[4], 0, s[5]}));
                    },
                    TPictureKind::Rgba,
                    [] {
                        Bytes rgba = Opaque(Samples(3));
                        // Byte 7 is the alpha of the second pixel, 4 + 3. All other pixels must
                        // stay at 255, and one key colour is enough to turn the kind from Rgb into
                        // Rgba.
                        rgba[7] = 0;  // the second pixel has the key colour
                        return rgba;
                    },
                    0}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// Damaged or unreadable files, each refused with its reason.
struct Refusal {
    std::string name;
    std::function<Bytes()> file;
    // A part of the message is enough, so the text around it may change freely.
    std::string says;
};

class PictureRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PictureRefusal, SaysWhy) {
    try {
        // If the file reads after all, FAIL ends the test. Only EPictureInvalid counts as a
        // refusal; any other exception fails the case.
        ReadPicture(GetParam().file());
        FAIL() << "read";
    } catch (const EPictureInvalid& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
}

Bytes Changed(Bytes file, size_t at, uint8_t value) {
    // at() throws when the offset lies outside the file, so a wrong offset in the table cannot
    // write past its end.
    file.at(at) = value;
    return file;
}

Bytes PngRgb() { return writers::WritePng(kW, kH, Samples(3), {}, Png(2)); }
// The IHDR chunk's fields start at byte 16; its CRC must follow any change.
Bytes PngWithHeader(size_t field, uint8_t value) {
    // Field counts from the start of the IHDR data, 0 to 12: 0 to 3 is the width, 9 the colour
    // type, 12 the interlace method.
    Bytes file = PngRgb();
    file[16 + field] = value;
    // The CRC covers the four type letters and the 13 data bytes, 17 from byte 12 on, and is
    // stored at byte 29, high byte first. With the old CRC the file would be refused as damaged
    // before the changed field is looked at.
    const uint32_t crc = Crc32(0, std::span<const uint8_t>(file.data() + 12, 17));
    for (int k = 0; k < 4; ++k) file[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    return file;
}

// Most cases change one header byte of a good file. In a BMP, 14 is the header size, 18 the width,
// 22 the height, 28 the bits a pixel and 30 the compression. Setting byte 21 to 1 adds 2^24 to the
// width. In PngDamagedChunk, byte 40 is the last type letter of the second chunk, so its CRC no
// longer fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureRefusal,
    ::testing::Values(
        Refusal{"NeitherBmpNorPng", [] { return Bytes{'G', 'I', 'F', '8'}; }, "is neither a BMP nor a PNG file"},
        Refusal{"Bmp2Bits", [] { return Changed(writers::WriteBmp(kW, kH, Samples(3), {}, Bmp(24)), 28, 2); },
                "has 2 bits a pixel: save it with 8 bits"},
        Refusal{"BmpRle4", [] { return Changed(writers::WriteBmp(kW, kH, Indices(16), Palette(), Bmp(4, false, false, false, 16)), 30, 2); },
                "is compressed in a way that is not read here"},
        Refusal{"BmpOddHeader", [] { return Changed(writers::WriteBmp(kW, kH, Indices(16), Palette(), Bmp(8)), 14, 20); },
                "has an information header of 20 bytes"},
        Refusal{"BmpHuge", [] { return Changed(writers::WriteBmp(kW, kH, Indices(16), Palette(), Bmp(8)), 21, 1); },
                "pixels: pictures of at most 32768"},
        Refusal{"BmpRleClaimingMoreThanItHolds",
                [] {
                    // 32768 x 2048 pixels in a file of some hundred bytes
                    Bytes file = writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8, false, true));
                    // Width and height are stored low byte first: 0x8000 is 32768, which is still
                    // an allowed side, and 0x0800 is 2048. So the refusal has to come from the
                    // file's length and not from the limit on a side.
                    return Changed(Changed(Changed(Changed(file, 18, 0), 19, 0x80), 22, 0), 23, 0x08);
                },
                "more than its"},
        Refusal{"PngDamagedChunk", [] { return Changed(PngRgb(), 40, static_cast<uint8_t>(PngRgb()[40] ^ 1)); },
                "has a damaged"},
        Refusal{"PngUnknownInterlace", [] { return PngWithHeader(12, 2); }, "uses an interlace method PNG does not define"},
        Refusal{"Png16BitsThatAreNo8BitValues",
                [] {
                    writers::PngOptions o = Png(2, 16);
                    // A 16-bit sample equals an 8-bit one when both its bytes are the same. The
                    // first sample is 11, so its low byte becomes 10 and the value 11 * 256 + 10 =
                    // 2826, the number in the message.
                    o.LowByteXor = 1;
                    return writers::WritePng(kW, kH, Samples(3), {}, o);
                },
                "has 16 bits a sample and its pixel at 0, 0 has a value no 8-bit picture gives (2826): save it with 8 "
                "bits a sample"},
        Refusal{"PngClaimingMorePixelsThanItsFileMayHold",
                [] { return writers::WritePng(4096, 4096, Bytes(4096 * 4096, 0), Palette(), Png(3)); },
                "claims 4096 x 4096 pixels, more than its"},
        Refusal{"BmpRle8Of5KBClaiming8192x8000",
                [] {
                    Bytes file = writers::WriteBmp(kW, kH, Indices(256), Palette(), Bmp(8, false, true));
                    // File header, information header and 256 palette entries of 4 bytes: the
                    // pixel data start at 1078.
                    const size_t data = 14 + 40 + 1024;
                    file.resize(data);
                    // The RLE data are complete in themselves, so they give no reason to refuse;
                    // what is left is the claim of 65,536,000 pixels against 5120 bytes.
                    file.insert(file.end(), {0, 1});  // the end at once: every pixel 0
                    file.resize(5 * 1024, 0);
                    // Both sides are 32-bit numbers written low byte first, at the offsets of
                    // width and height.
                    for (const auto& [at, value] : std::vector<std::pair<size_t, uint32_t>>{{18, 8192}, {22, 8000}})
                        for (int k = 0; k < 4; ++k) file[at + static_cast<size_t>(k)] = static_cast<uint8_t>(value >> (8 * k));
                    return file;
                },
                "claims 8192 x 8000 pixels, more than its 5120 bytes"},
        Refusal{"PngUnknownColourType", [] { return PngWithHeader(9, 5); }, "has colour type 5 at 8 bits"},
        Refusal{"PngClaimingMoreThanItsData", [] { return PngWithHeader(2, 0x40); }, "more than its image data can hold"},
        Refusal{"PngIndexedWithoutPalette", [] { return writers::WritePng(kW, kH, Indices(256), {}, Png(3)); },
                "is indexed but has no palette"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// RLE8 rows whose runs pass the row's end are cut there; pixels no run
// reaches (a move, an early end) stay 0.
TEST(PictureRle8, RunsAreCutAtTheRowEndAndUnreachedPixelsAreZero) {
    Bytes file = writers::WriteBmp(4, 3, Bytes(12, 1), Palette(), Bmp(8, false, true));
    const size_t data = file.size() - 3 * 4 - 2;  // each row (4, 1) (0, 0), then (0, 1)
    const Bytes rle = {6, 9, 0, 0,           // bottom row: a run of 6 cut at 4
                       0, 2, 2, 0, 1, 7, 0, 0,  // move 2 right; one pixel 7
                       0, 1};                 // end: the top row is never reached
    // The new data are 14 bytes like those they replace, so any length the writer put in the
    // headers still fits.
    file.resize(data);
    file.insert(file.end(), rle.begin(), rle.end());
    const TPicture p = ReadPicture(file);
    // Pixels run from the top row down while the file starts at the bottom, so the 9s come last.
    // The two left over from the run of 6 are dropped: carried on, they would make the middle row
    // start with 9, 9.
    EXPECT_EQ(p.Pixels, (Bytes{0, 0, 0, 0, 0, 0, 7, 0, 9, 9, 9, 9}));
}

}  // namespace
}  // namespace tovrel

// PNG files read back for the tests: the chunk list with every CRC checked
// by a bitwise CRC of the test's own, and (where libspng is installed) the
// decoded pixels, palette and alpha from that independent decoder.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef TOVREL_HAVE_SPNG
#include <spng.h>
#endif

namespace tovrel::testing {

struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

inline uint32_t BitwiseCrc32(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline uint32_t Big32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The chunks after the signature; fails the test on a bad signature, a chunk
// cut short, a wrong CRC or bytes after IEND.
inline std::vector<PngChunk> ReadPngChunks(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<PngChunk> chunks;
    if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) {
            ADD_FAILURE() << "chunk header cut short at " << at;
            return chunks;
        }
        const uint32_t length = Big32(bytes.data() + at);
        if (length > bytes.size() - at - 12) {
            ADD_FAILURE() << "chunk data cut short at " << at;
            return chunks;
        }
        PngChunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        chunk.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        EXPECT_EQ(Big32(bytes.data() + at + 8 + length), BitwiseCrc32(bytes.data() + at + 4, length + 4))
            << "CRC of " << chunk.type;
        at += 12 + length;
        chunks.push_back(std::move(chunk));
        if (chunks.back().type == "IEND") break;
    }
    EXPECT_EQ(at, bytes.size()) << "bytes after IEND";
    return chunks;
}

// A PNG decoded by libspng: the samples as the file holds them (indices for
// an indexed PNG), rows from the top without padding; the palette and the
// tRNS alpha values as the file gives them.
struct SpngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t colourType = 0;
    uint8_t bitDepth = 0;
    std::vector<uint8_t> samples;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> alpha;  // tRNS of an indexed PNG
    std::vector<uint8_t> rgba;   // every pixel as 8-bit RGBA, tRNS applied
};

#ifdef TOVREL_HAVE_SPNG
inline constexpr bool kHaveSpng = true;

inline std::optional<SpngPicture> DecodeWithSpng(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    auto check = [](int rc, const char* step) {
        if (rc != 0) ADD_FAILURE() << step << ": " << spng_strerror(rc);
        return rc == 0;
    };
    SpngPicture picture;
    spng_ihdr ihdr{};
    size_t size = 0;
    if (!check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()), "buffer") ||
        !check(spng_get_ihdr(ctx.get(), &ihdr), "IHDR") ||
        !check(spng_decoded_image_size(ctx.get(), SPNG_FMT_PNG, &size), "size"))
        return std::nullopt;
    picture.width = ihdr.width;
    picture.height = ihdr.height;
    picture.colourType = ihdr.color_type;
    picture.bitDepth = ihdr.bit_depth;
    picture.samples.resize(size);
    if (!check(spng_decode_image(ctx.get(), picture.samples.data(), size, SPNG_FMT_PNG, 0), "decode"))
        return std::nullopt;
    spng_plte plte{};
    if (spng_get_plte(ctx.get(), &plte) == 0)
        for (uint32_t i = 0; i < plte.n_entries; ++i)
            picture.palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
    spng_trns trns{};
    if (spng_get_trns(ctx.get(), &trns) == 0)
        picture.alpha.assign(trns.type3_alpha, trns.type3_alpha + trns.n_type3_entries);

    // A second pass in RGBA: the decoder's own application of palette and tRNS.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> again(spng_ctx_new(0), spng_ctx_free);
    if (!check(spng_set_png_buffer(again.get(), bytes.data(), bytes.size()), "buffer") ||
        !check(spng_decoded_image_size(again.get(), SPNG_FMT_RGBA8, &size), "size"))
        return std::nullopt;
    picture.rgba.resize(size);
    if (!check(spng_decode_image(again.get(), picture.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS),
               "decode RGBA"))
        return std::nullopt;
    return picture;
}
#else
inline constexpr bool kHaveSpng = false;

inline std::optional<SpngPicture> DecodeWithSpng(const std::vector<uint8_t>&) { return std::nullopt; }
#endif

}  // namespace tovrel::testing

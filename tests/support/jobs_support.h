// Helpers of the job and command-line tests: a front end that records what
// it is shown, BMP files decoded back into pixels, and small installations
// (game folder, archives, lists) built with the project's writers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/frontend.h"
#include "app/programstate.h"
#include "support/test_support.h"

namespace tovrel::testing {

class RecordingFrontEnd : public FrontEnd {
public:
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    std::string Caption() const override { return captions.empty() ? std::string() : captions.back(); }
    void SetApplicationTitle(const std::string& title) override { applicationTitle = title; }
    void AddEntry(const std::string& text) override { entries.push_back(text); }
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    CloseAnswer AskClose(const std::string& /*text*/) override { return CloseAnswer::No; }
    void OpenWebAddress(const std::string& address) override { opened.push_back(address); }
    void ShowProgress(const std::string& line) override { progress.push_back(line); }
    void Report(const Diagnostic& d) override {
        switch (d.Level) {
            case DiagnosticLevel::Error: explanations.push_back(d.Text); break;
            case DiagnosticLevel::Warning: warnings.push_back(d.Text); break;
            case DiagnosticLevel::Note: notes.push_back(d.Text); break;
        }
    }

    std::vector<std::string> captions;
    std::vector<std::string> entries;
    std::vector<std::string> errorBoxes;
    std::vector<std::string> opened;
    std::vector<std::string> progress;
    std::vector<std::string> explanations;  // the errors explained
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    std::string applicationTitle;
};

// Settings of a run over an installation in the scratch folder dir (ending
// in "/"): output root dir/out/, game folder dir/game/, lists in dir/lists/;
// configuration and object lists taken as read.
inline void PointAtInstallation(ProgramState& state, const std::string& dir) {
    state.ExeFolder = dir + "out/";
    state.H3Path = dir + "game\\";
    state.SpriteLod = "h3sprite.lod";
    state.BitmapLod = "h3bitmap.lod";
    state.ListsDir = dir + "lists\\";
    state.ConfigOk = true;
    state.ListsOk = true;
}

// A BMP file read back: rows from the top, each row's pixel bytes without padding.
struct DecodedBmp {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
    std::vector<std::vector<uint8_t>> rows;
};

namespace jobs_detail {

inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace jobs_detail

// Decodes an uncompressed 8- or 24-bit bottom-up BMP; fails the test (and
// returns what it has) when the bytes are not one.
inline DecodedBmp DecodeBmp(const std::vector<uint8_t>& bytes) {
    DecodedBmp bmp;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        ADD_FAILURE() << "not a BMP file (" << bytes.size() << " bytes)";
        return bmp;
    }
    EXPECT_EQ(jobs_detail::U32At(bytes, 2), bytes.size()) << "file size field";
    const uint32_t dataOffset = jobs_detail::U32At(bytes, 10);
    EXPECT_EQ(jobs_detail::U32At(bytes, 14), 40u) << "information header size";
    bmp.width = static_cast<int32_t>(jobs_detail::U32At(bytes, 18));
    bmp.height = static_cast<int32_t>(jobs_detail::U32At(bytes, 22));
    EXPECT_EQ(jobs_detail::U16At(bytes, 26), 1u) << "planes";
    bmp.bitsPerPixel = jobs_detail::U16At(bytes, 28);
    EXPECT_EQ(jobs_detail::U32At(bytes, 30), 0u) << "compression";
    if (bmp.bitsPerPixel == 8) {
        EXPECT_EQ(dataOffset, 1078u);
        EXPECT_EQ(jobs_detail::U32At(bytes, 46), 256u) << "colours used";
        if (bytes.size() < 1078) {
            ADD_FAILURE() << "colour table cut short";
            return bmp;
        }
        for (size_t i = 0; i < 256; ++i) {
            const size_t at = 54 + 4 * i;
            bmp.palette.push_back({bytes[at + 2], bytes[at + 1], bytes[at]});
        }
    } else if (bmp.bitsPerPixel == 24) {
        EXPECT_EQ(dataOffset, 54u);
    } else {
        ADD_FAILURE() << "bits per pixel " << bmp.bitsPerPixel;
        return bmp;
    }
    if (bmp.width < 0 || bmp.height < 0) {
        ADD_FAILURE() << "negative size";
        return bmp;
    }
    const size_t rowBytes = static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.bitsPerPixel / 8);
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    if (bytes.size() != dataOffset + stride * static_cast<size_t>(bmp.height)) {
        ADD_FAILURE() << "pixel data of " << bytes.size() - dataOffset << " bytes for " << bmp.width << "x"
                      << bmp.height;
        return bmp;
    }
    for (int32_t y = 0; y < bmp.height; ++y) {
        const size_t at = dataOffset + stride * static_cast<size_t>(bmp.height - 1 - y);
        bmp.rows.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
    }
    return bmp;
}

inline DecodedBmp ReadBmp(const std::string& path) {
    if (!PathExists(path)) {
        ADD_FAILURE() << "missing " << path;
        return {};
    }
    return DecodeBmp(ReadFileBytes(path));
}

// A picture of palette indices w x h, rows from the top: (x * 3 + y * 5 + seed)
// mod 251 + 1, never 0, so it shows apart from the background.
inline std::vector<uint8_t> TestPicture(int32_t w, int32_t h, int seed) {
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) pixels.push_back(static_cast<uint8_t>((x * 3 + y * 5 + seed) % 251 + 1));
    return pixels;
}

// Every file and folder below root (relative, "/" separators, folders with a
// trailing "/"), sorted.
inline std::vector<std::string> ListEverything(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::exists(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).generic_string();
        if (e.is_directory()) rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tovrel::testing

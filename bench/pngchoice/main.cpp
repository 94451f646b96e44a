// tovrel-pngchoice DIR [REPS [TEXT]]: the PNG encoder's choices measured on the
// pictures of an installation written by tovrel-mkbench --realistic in DIR:
// every frame of every sprite of the sprite archive (indexed), every 8-bit
// and 24-bit image of the bitmap archive (indexed and RGB), and every
// sprite's sheet (RGBA). Each choice encodes every picture with one reused
// TPngEncoder, as the jobs do; times are CPU-bound encoding alone (no files),
// the fastest of REPS runs (default 3), beside writing the same pictures as
// BMP files into one scratch file in DIR (the reference, measured in the same
// run). Prints one Markdown table of seconds and megabytes per choice (only
// the choices whose name holds TEXT, when given).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bitmap.h"
#include "common/pngencoder.h"
#include "common/spritealpha.h"
#include "common/zlibstream.h"
#include "def/kvdef.h"
#include "output/spritesheet.h"
#include "lod/lod.h"
#include "lod/lodimage.h"

namespace {

using namespace tovrel;
using Clock = std::chrono::steady_clock;

// The four sets of pictures a choice is measured on.
enum Set { kFrames, kImages8, kImages24, kSheets, kSets };
// Indexed by Set, so the order must follow the enumerators; main prints these as the column
// headings.
const char* const kSetNames[kSets] = {"sprite frames (indexed)", "8-bit images (indexed)", "24-bit images (RGB)",
                                      "sheets (RGBA)"};

struct Choice {
    std::string name;
    TPngOptions options;
    bool sets[kSets];  // which sets it is measured on
};

// Sums over the pictures of one run, one slot per Set. Both arrays start at zero because Runner
// only ever adds to them.
struct Figures {
    double seconds[kSets] = {};
    uint64_t bytes[kSets] = {};
};

// The compressions measured: the encoder's own and, beside them, those only
// this benchmark makes (zlib's Huffman-only and fast levels), in the order of
// the table.
struct NamedCompression {
    const char* name;
    TPngCompression compression;
    bool slow;  // measured with the adaptive filter alone
};
const NamedCompression kCompressions[] = {
    {"stored (level 0)", TPngCompression::Stored, false},
    {"Z_RLE", TPngCompression::Runs, false},
    {"Z_HUFFMAN_ONLY", {1, ZDeflater::Strategy::HuffmanOnly, 0}, false},
    {"level 1", {1, ZDeflater::Strategy::Default, 1}, false},
    {"level 1, Z_FILTERED", {1, ZDeflater::Strategy::Filtered, 1}, false},
    {"level 6 (zlib's default)", TPngCompression::Default, true},
    {"level 9", TPngCompression::Best, true},
};

// The filters of true colour measured: the encoder's own and the fixed
// Average and Paeth filters, which only this benchmark uses.
struct NamedFilter {
    const char* name;
    TPngRowFilter filter;
};
const NamedFilter kFilters[] = {
    {"none", TPngRowFilter::None},
    {"Sub", TPngRowFilter::Sub},
    {"Up", TPngRowFilter::Up},
    {"Average", TPngRowFilter{1 << 3}},
    {"Paeth", TPngRowFilter{1 << 4}},
    {"adaptive", TPngRowFilter::Adaptive},
};

std::vector<Choice> Choices(const std::string& text) {
    std::vector<Choice> choices;
    // The fast compressions with every filter of true colour, stored without
    // filters, levels 6 and 9 with the adaptive one; the indexed sets (never
    // filtered) once per compression.
    for (const NamedCompression& c : kCompressions) {
        const bool stored = c.compression == TPngCompression::Stored;
        for (const NamedFilter& f : kFilters) {
            if (stored && f.filter != TPngRowFilter::None) continue;
            if (c.slow && f.filter != TPngRowFilter::Adaptive) continue;
            const bool first = stored || c.slow || &f == &kFilters[0];
            choices.push_back(Choice{std::string(c.name) + ", " + f.name,
                                     TPngOptions{c.compression, true, f.filter, f.filter},
                                     {first, first, true, true}});
        }
    }
    std::erase_if(choices, [&](const Choice& c) { return c.name.find(text) == std::string::npos; });
    return choices;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The pictures of one sprite or image, measured for every choice.
class Runner {
public:
    // The body reads choices_, since the parameter has already been moved from. Encoders and
    // figures are created in the order of the choices, one each, and every method relies on the
    // same index c addressing all three.
    Runner(std::vector<Choice> choices, std::string scratch) : choices_(std::move(choices)), scratch_(std::move(scratch)) {
        for (const Choice& c : choices_) encoders_.emplace_back(c.options);
        figures_.resize(choices_.size());
    }

    // Measures all frames of one sprite under every choice. The clock is read once around the
    // whole batch rather than per frame, which keeps its own cost out of small pictures, and the
    // result is added to the sums of earlier sprites.
    void Frames(std::span<const TBitmap> frames, const TPngPalette& palette) {
        Bmp(kFrames, frames);
        for (size_t c = 0; c < choices_.size(); ++c) {
            if (!choices_[c].sets[kFrames]) continue;
            const auto start = Clock::now();
            uint64_t bytes = 0;
            for (const TBitmap& frame : frames) bytes += encoders_[c].Encode(frame, palette).size();
            figures_[c].seconds[kFrames] += Since(start);
            figures_[c].bytes[kFrames] += bytes;
        }
    }

    void Image(const TBitmap& image) {
        // Any format other than pf8bit is counted as 24-bit.
        const Set set = image.PixelFormat() == TPixelFormat::pf8bit ? kImages8 : kImages24;
        // A span of length one lets a single image go through the same reference measurement as a
        // sprite's frames.
        Bmp(set, std::span(&image, 1));
        for (size_t c = 0; c < choices_.size(); ++c) {
            if (!choices_[c].sets[set]) continue;
            const auto start = Clock::now();
            const uint64_t bytes = encoders_[c].Encode(image).size();
            figures_[c].seconds[set] += Since(start);
            figures_[c].bytes[set] += bytes;
        }
    }

    void Sheet(const TSpriteSheet& sheet, const TPngPalette& palette) {
        // The reference: the sheet's RGBA rows as one 32-bit BMP would hold them.
        bmp_.bytes[kSheets] += static_cast<uint64_t>(sheet.Width()) * static_cast<uint64_t>(sheet.Height()) * 4;
        for (size_t c = 0; c < choices_.size(); ++c) {
            if (!choices_[c].sets[kSheets]) continue;
            const auto start = Clock::now();
            const uint64_t bytes = sheet.EncodePng(encoders_[c], palette).size();
            figures_[c].seconds[kSheets] += Since(start);
            figures_[c].bytes[kSheets] += bytes;
        }
    }

    const std::vector<Figures>& figures() const { return figures_; }
    const Figures& bmp() const { return bmp_; }
    const std::vector<Choice>& choices() const { return choices_; }

private:
    // Writes each picture over the same scratch file and adds its size on disk. The size query
    // lies inside the timed span, together with the writing.
    void Bmp(Set set, std::span<const TBitmap> pictures) {
        const auto start = Clock::now();
        for (const TBitmap& p : pictures) {
            p.SaveToFile(scratch_);
            bmp_.bytes[set] += std::filesystem::file_size(scratch_);
        }
        bmp_.seconds[set] += Since(start);
    }

    std::vector<Choice> choices_;
    std::string scratch_;
    std::vector<TPngEncoder> encoders_;
    std::vector<Figures> figures_;
    Figures bmp_;
};

bool EndsWith(const std::string& name, const char* a, const char* b) { return name.ends_with(a) || name.ends_with(b); }

// One full pass over both archives, feeding every picture to the runner. An archive that does not
// open ends the pass with an exception, which main reports.
void RunOnce(const std::string& dir, Runner& runner) {
    TLOD sprites;
    sprites.FileName = dir + "/game/data/h3sprite.lod";
    if (!sprites.Open()) throw std::runtime_error("cannot read " + sprites.FileName);
    // Kept across sprites and only ever enlarged, so the bitmaps are reused. It may hold more
    // entries than the current sprite has frames, so count, not frames.size(), bounds every use
    // below.
    std::vector<TBitmap> frames;
    for (int32_t i = 0; i < sprites.Count(); ++i) {
        const std::string name = LodEntryName(sprites.Entry(i));
        if (!EndsWith(name, "def", "DEF")) continue;
        sprites.ExtractFile(i);
        TKvDefWrapper def(sprites.Buffer);
        const int32_t count = def.FramesCount();
        if (frames.size() < static_cast<size_t>(count)) frames.resize(static_cast<size_t>(count));
        // The sheet is laid out from the groups and headers of all frames before any is decoded;
        // the second loop then decodes each frame and adds it in the same order.
        std::vector<TSheetPlanFrame> plan;
        for (int32_t f = 0; f < count; ++f)
            plan.push_back(TSpriteSheet::PlanFrame(def.GroupOfFrame(f), def.FrameHeader(f)));
        TSpriteSheet sheet(TSpriteSheet::Plan(plan));
        for (int32_t f = 0; f < count; ++f) {
            def.ExtractFrame(f, frames[static_cast<size_t>(f)]);
            sheet.AddFrame(def.GetFrameName(f), def.GroupOfFrame(f), def.FrameHeader(f), frames[static_cast<size_t>(f)]);
        }
        // A sprite without frames has no frames[0] to take the palette from. The first frame's
        // palette serves all the others and the sheet.
        if (count == 0) continue;
        const TPngPalette palette = SpritePngPalette(frames[0].Palette(), DefaultSpriteAlpha());
        runner.Frames(std::span<const TBitmap>(frames.data(), static_cast<size_t>(count)), palette);
        runner.Sheet(sheet, palette);
    }

    TLOD images;
    images.FileName = dir + "/game/data/h3bitmap.lod";
    if (!images.Open()) throw std::runtime_error("cannot read " + images.FileName);
    // One bitmap is converted into again for each image, so it holds a picture only until the next
    // ImageToBitmap.
    TBitmap image;
    for (int32_t i = 0; i < images.Count(); ++i) {
        const std::string name = LodEntryName(images.Entry(i));
        if (!EndsWith(name, "pcx", "PCX")) continue;
        images.ExtractFile(i);
        ImageToBitmap(images.Buffer, image);
        runner.Image(image);
    }
}

// Megabytes are millions of bytes: 1.5 seconds and 12,345,678 bytes give "1.50 s, 12.3 MB". The
// reference row cuts this text at a fixed position, so the layout matters there.
std::string Cell(double seconds, uint64_t bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f s, %.1f MB", seconds, static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: tovrel-pngchoice DIR [REPS [TEXT]]\n";
        return 2;
    }
    const std::string dir = argv[1];
    // atoi gives 0 for text that is not a number, and the maximum raises that, or a negative
    // count, to one run.
    const int reps = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::string text = argc == 4 ? argv[3] : "";
    try {
        const std::string scratch = dir + "/pngchoice-scratch.bmp";
        std::vector<Figures> best;
        Figures bestBmp;
        std::vector<Choice> choices;
        for (int r = 0; r < reps; ++r) {
            // A new Runner for each repetition starts its sums at zero. Choices(text) gives the
            // same list every time, so index c means the same choice in every run.
            Runner runner(Choices(text), scratch);
            RunOnce(dir, runner);
            // Copied out because the runner is gone at the end of the iteration, while the table
            // needs the names and sets.
            choices = runner.choices();
            if (best.empty()) {
                best = runner.figures();
                bestBmp = runner.bmp();
                continue;
            }
            // The minimum is taken for each cell separately, so one row can combine times from
            // different runs. Byte counts stay those of the first run, as each run encodes the
            // same pictures.
            for (size_t c = 0; c < best.size(); ++c)
                for (int s = 0; s < kSets; ++s)
                    best[c].seconds[s] = std::min(best[c].seconds[s], runner.figures()[c].seconds[s]);
            for (int s = 0; s < kSets; ++s) bestBmp.seconds[s] = std::min(bestBmp.seconds[s], runner.bmp().seconds[s]);
        }
        std::filesystem::remove(scratch);

        std::cout << "| choice (compression, true-colour filter) |";
        for (const char* name : kSetNames) std::cout << ' ' << name << " |";
        std::cout << "\n|---|---:|---:|---:|---:|\n| BMP files (reference; sheets: RGBA bytes) |";
        // Sheets have no reference time, so the leading "0.00 s, ", eight characters long, is cut
        // off and only the megabytes remain.
        for (int s = 0; s < kSets; ++s)
            std::cout << ' ' << (s == kSheets ? Cell(0, bestBmp.bytes[s]).substr(8) : Cell(bestBmp.seconds[s], bestBmp.bytes[s]))
                      << " |";
        std::cout << '\n';
        // A set the choice was not measured on prints as an empty cell, which keeps the later
        // columns in place.
        for (size_t c = 0; c < best.size(); ++c) {
            std::cout << "| " << choices[c].name << " |";
            for (int s = 0; s < kSets; ++s)
                std::cout << ' ' << (choices[c].sets[s] ? Cell(best[c].seconds[s], best[c].bytes[s]) : "") << " |";
            std::cout << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "tovrel-pngchoice: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

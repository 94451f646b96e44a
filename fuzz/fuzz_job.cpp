// Drives a whole job over a generated installation whose archive is the
// input. The first byte chooses what runs: its bits 0-1 the job (0 sprite
// archive, 1 bitmap archive, 2 and 3 map objects; 3 was the sprite archive
// before and is read as 0 to keep old inputs meaning what they meant), bit 2
// PNG files in place of BMP files, bit 3 sprite sheets, bit 4 a transparency
// table that keeps some special colours opaque, bit 5 animated previews (bits
// 6-7 their frame time). The rest is the archive file. TOVREL_FUZZ_JOB_SET=N
// (a number) sets N's bits in every first byte, so that a campaign keeps
// them on (12: PNG files and sheets, whatever the input says).
// Nothing may appear, change or vanish anywhere in the scratch tree but below
// the output root, and no job may raise anything but the program's own errors.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/exceptions.h"
#include "input_file.h"
#include "jobs/exportjobs.h"

namespace {

namespace fs = std::filesystem;

// A reporter that keeps nothing: the job's caption is not what is checked here.
class SilentReporter final : public tovrel::JobReporter {
public:
    void SetCaption(const std::string&) override {}
};

// What a run may choose, read from the first byte.
struct Choice {
    int job = 0;  // 0 sprite archive, 1 bitmap archive, 2 map objects
    bool png = false;
    bool sheets = false;
    bool opaqueSpecials = false;
    bool previews = false;
    int32_t frameTime = 100;
};

Choice ChoiceOf(uint8_t byte) {
    Choice choice;
    choice.job = (byte & 3) % 3;
    choice.png = (byte & 4) != 0;
    choice.sheets = (byte & 8) != 0;
    choice.opaqueSpecials = (byte & 16) != 0;
    choice.previews = (byte & 32) != 0;
    choice.frameTime = byte >> 6 == 3 ? tovrel::kMaxFrameTime : tovrel::kMinFrameTime + 40 * (byte >> 6);
    return choice;
}

// Every file and folder below top except what lies inside skip, sorted: each
// as its path relative to top with its kind, and a file's size and time of
// last write, so that a file written over shows too.
std::vector<std::string> Listing(const fs::path& top, const fs::path& skip) {
    std::vector<std::string> listing;
    std::error_code error;
    // A tree the check cannot read is a finding too: it could hide a write.
    const auto Checked = [&error] {
        if (error) __builtin_trap();
    };
    auto it = fs::recursive_directory_iterator(top, error);
    for (Checked(); it != fs::recursive_directory_iterator(); it.increment(error), Checked()) {
        const fs::directory_entry& entry = *it;
        std::string line = entry.path().lexically_relative(top).string();
        const bool folder = entry.is_directory(error);
        Checked();
        if (folder) {
            line += "/";
            if (entry.path() == skip) it.disable_recursion_pending();
        } else {
            const uintmax_t bytes = entry.file_size(error);
            Checked();
            const auto written = entry.last_write_time(error).time_since_epoch().count();
            Checked();
            line += ":" + std::to_string(bytes) + ":" + std::to_string(written);
        }
        listing.push_back(std::move(line));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The process's own folder holds one run folder: the run's game and output
    // folders lie in it, so the run folder and the one above it are both this
    // process's alone and can be compared whole before and after the job.
    static const tovrel::fuzz::ScratchPath scratch("job");
    const fs::path& top = scratch.path();
    const fs::path base = top / "run";
    const fs::path out = base / "out";
    fs::remove_all(base);
    fs::create_directories(base / "game" / "data");
    fs::create_directories(out);
    static const uint8_t forced = [] {
        const char* set = std::getenv("TOVREL_FUZZ_JOB_SET");
        return set ? static_cast<uint8_t>(std::strtoul(set, nullptr, 0)) : uint8_t{0};
    }();
    const Choice choice = ChoiceOf(data[0] | forced);
    tovrel::fuzz::WriteInput(base / "game" / "data" / (choice.job == 1 ? "h3bitmap.lod" : "h3sprite.lod"), data + 1,
                             size - 1);

    tovrel::JobSettings settings;
    settings.ExeFolder = out.string() + "/";
    settings.H3Path = (base / "game").string() + "/";
    settings.SpriteLod = "h3sprite.lod";
    settings.BitmapLod = "h3bitmap.lod";
    settings.Format = choice.png ? tovrel::OutputFormat::Png : tovrel::OutputFormat::Bmp;
    settings.Sheets = choice.sheets;
    settings.Previews = choice.previews;
    settings.FrameTime = choice.frameTime;
    if (choice.opaqueSpecials) settings.Alpha = {std::nullopt, 255, std::nullopt, 0, 1, std::nullopt, 254, 128};
    // Map objects: names of entries the archive may hold, under types with awkward names.
    settings.TypeNames[0] = "..";
    settings.TypeNames[1] = "t";
    for (const char* name : {"a.def", "..\\..\\x.def", "A.DEF"}) {
        tovrel::TMapObject object;
        object.Name = name;
        object.TypeNo = static_cast<uint8_t>(settings.MapObjects.size() % 2);
        settings.MapObjects.push_back(object);
    }
    settings.ObjectsCount = static_cast<uint16_t>(settings.MapObjects.size());

    const std::vector<std::string> before = Listing(top, out);
    SilentReporter reporter;
    switch (choice.job) {
        case 0: tovrel::ExportSpriteLod(settings, reporter, tovrel::WholeSpriteArchive); break;
        case 1: tovrel::ExportBitmapLod(settings, reporter, tovrel::WholeBitmapArchive); break;
        default:
            try {
                tovrel::ExportMapObjects(settings, reporter);
            } catch (const tovrel::Exception&) {
            }
            break;
    }
    // Only the output root may have changed: a write outside it shows as a
    // new, grown or missing entry anywhere else in the process's folder.
    if (Listing(top, out) != before) __builtin_trap();
    return 0;
}

// Drives a whole job over a generated installation whose archive is the
// input: the first byte chooses the job (sprite archive, bitmap archive or map
// objects), the rest is the archive file. Nothing may be written outside the
// output root, and no job may raise anything but the program's own errors.

#include <cstdint>
#include <filesystem>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const tovrel::fuzz::ScratchPath scratch("job");
    const fs::path& base = scratch.path();
    fs::remove_all(base);
    fs::create_directories(base / "game" / "data");
    fs::create_directories(base / "out");
    const int job = data[0] % 3;
    tovrel::fuzz::WriteInput(base / "game" / "data" / (job == 1 ? "h3bitmap.lod" : "h3sprite.lod"), data + 1, size - 1);

    tovrel::JobSettings settings;
    settings.ExeFolder = (base / "out").string() + "/";
    settings.H3Path = (base / "game").string() + "/";
    settings.SpriteLod = "h3sprite.lod";
    settings.BitmapLod = "h3bitmap.lod";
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

    SilentReporter reporter;
    switch (job) {
        case 0: tovrel::ExportSpriteLod(settings, reporter, tovrel::WholeSpriteArchive); break;
        case 1: tovrel::ExportBitmapLod(settings, reporter, tovrel::WholeBitmapArchive); break;
        default:
            try {
                tovrel::ExportMapObjects(settings, reporter);
            } catch (const tovrel::Exception&) {
            }
            break;
    }
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.path().filename() != "game" && entry.path().filename() != "out") __builtin_trap();
    return 0;
}

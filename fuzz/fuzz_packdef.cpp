// pack-def as a whole on a hostile sprite folder: the input is a manifest,
// a zero byte, and a picture, written into a scratch folder as sprite.json,
// frame.bmp and frame.png. pack-def must give a clear error, or a sprite that
// the decoder reads and draws frame by frame; and nothing is written in the
// folder but OUT.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "common/bitmap.h"
#include "common/exceptions.h"
#include "def/kvdef.h"
#include "pack/defpacker.h"
#include "pack/packerror.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The files of the folder, by name.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path folder = fs::temp_directory_path() / ("tovrel-fuzz-packdef-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sprite");
    const uint8_t* end = data + size;
    const uint8_t* split = std::find(data, end, 0);
    Write(folder / "sprite/sprite.json", data, static_cast<size_t>(split - data));
    const uint8_t* picture = split == end ? end : split + 1;
    Write(folder / "sprite/frame.bmp", picture, static_cast<size_t>(end - picture));
    Write(folder / "sprite/frame.png", picture, static_cast<size_t>(end - picture));
    try {
        tovrel::PackDef((folder / "sprite").string(), (folder / "out.def").string(), {});
        std::ifstream in(folder / "out.def", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        tovrel::TKvDefWrapper sprite{tovrel::TByteDynArray(std::move(bytes))};
        tovrel::TBitmap bitmap;
        for (int32_t f = 0; f < sprite.FramesCount(); ++f) sprite.ExtractFrame(f, bitmap);
    } catch (const tovrel::EPackError&) {
    }
    std::set<std::string> names = Names(folder);
    names.erase("out.def");
    if (!names.empty() && names != std::set<std::string>{"sprite"}) std::abort();
    if (Names(folder / "sprite") != std::set<std::string>{"frame.bmp", "frame.png", "sprite.json"}) std::abort();
    return 0;
}

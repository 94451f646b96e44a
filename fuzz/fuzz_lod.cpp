// Feeds arbitrary bytes to the archive reader as an archive file: open it,
// look names up and extract every entry.
#include <cstdint>
#include <string>

#include "common/exceptions.h"
#include "input_file.h"
#include "lod/lod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tovrel::fuzz::ScratchPath scratch("archive.lod");
    const std::string& path = scratch.path().native();
    tovrel::fuzz::WriteInput(path, data, size);
    tovrel::TLOD lod;
    lod.FileName = path;
    if (!lod.Open()) return 0;
    lod.FindFile("a.def");
    lod.FindFile("");
    for (int32_t i = 0; i < lod.Count() && i < 64; ++i) {
        try {
            lod.ExtractFile(i);
            lod.ExtractFileByName(tovrel::LodEntryName(lod.Entry(i)));
        } catch (const tovrel::Exception&) {
        }
    }
    return 0;
}

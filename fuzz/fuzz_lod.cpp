// Feeds arbitrary bytes to the archive reader as an archive file: open it,
// look names up and extract every entry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/exceptions.h"
#include "lod/lod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A memory-backed folder where there is one: each input is written as a file.
    static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static const std::string path = folder + "/tovrel-fuzz-lod-" + std::to_string(::getpid()) + ".lod";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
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

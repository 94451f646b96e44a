// Feeds arbitrary bytes to the list-file reader as a list file: every line is
// read and cut as a sprite list and as a bitmap list would cut it.
#include <cstdint>
#include <string>

#include "common/exceptions.h"
#include "common/textfile.h"
#include "input_file.h"
#include "jobs/listname.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tovrel::fuzz::ScratchPath scratch("list.sll");
    const std::string& path = scratch.path().native();
    tovrel::fuzz::WriteInput(path, data, size);
    try {
        tovrel::TextFile list(path);
        size_t lines = 0;
        while (!list.Eof()) {
            const std::string line = list.ReadLine();
            if (line.size() > tovrel::TextFile::kMaxLineLength) __builtin_trap();
            tovrel::CutListName(line, tovrel::kSpriteListLetters);
            tovrel::CutListName(line, tovrel::kBitmapListLetters);
            if (++lines > size + 1) __builtin_trap();  // every line takes at least one byte
        }
    } catch (const tovrel::Exception&) {
    }
    return 0;
}

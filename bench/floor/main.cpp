// tovrel-floor ARCHIVE def|pcx|names FILE: the reading half of a job's floor.
// tovrel-floor ARCHIVE extract FOLDER: every entry's contents as a file of
// FOLDER (the input of the packing benchmark, not timed).
// tovrel-floor FOLDER compress OUT: the floor of pack-lod: every file of
// FOLDER read and compressed with zlib alone at pack-lod's level, the
// compressed bytes written one after the other into OUT.
// Reads, from one open file, what an export job reads from the archive: every
// stored entry's bytes (up to its size or the end of the file) and every
// compressed entry inflated with zlib alone (up to its size or the end of its
// stream), into small reused buffers whose contents are thrown away.
//   def    the entries a whole sprite archive run exports (names ending in
//          exactly "def" or "DEF")
//   pcx    the entries a whole bitmap archive run exports (p, c, x in any case)
//   names  the entries named in FILE, one name a line, each as often as named
//          (the map objects job extracts an object's sprite once per object)
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/wholefile.h"
#include "lod/lod.h"
#include "common/zlibstream.h"
#include "platform/files.h"

namespace {

using tovrel::TLOD;
using tovrel::TLodEntry;
using tovrel::ZInflater;

constexpr int64_t kReadBlock = 64 * 1024;
constexpr size_t kOutputWindow = 256 * 1024;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EndsInDef(const std::string& name) { return name.ends_with("def") || name.ends_with("DEF"); }

bool EndsInPcx(const std::string& name) {
    if (name.size() < 3) return false;
    return Lower(name[name.size() - 3]) == 'p' && Lower(name[name.size() - 2]) == 'c' && Lower(name.back()) == 'x';
}

struct Reader {
    tovrel::platform::FileHandle file;
    int64_t length = 0;
    std::vector<uint8_t> input = std::vector<uint8_t>(kReadBlock);
    std::vector<uint8_t> output = std::vector<uint8_t>(kOutputWindow);
    ZInflater inflater;  // reset for every stream
    int64_t bytesOut = 0;

    void Stored(const TLodEntry& e) {
        if (e.Offset < 0 || !file.Seek(e.Offset)) return;
        int64_t left = std::min<int64_t>(e.Size, length - e.Offset);
        while (left > 0) {
            const int64_t got = file.Read(input.data(), std::min(left, kReadBlock));
            if (got <= 0) return;
            left -= got;
            bytesOut += got;
        }
    }

    void Compressed(const TLodEntry& e) {
        if (e.Offset < 0 || !file.Seek(e.Offset)) return;
        inflater.Reset();
        int64_t left = e.Size;
        while (left > 0) {
            if (inflater.InputLeft() == 0) {
                const int64_t got = file.Read(input.data(), kReadBlock);
                if (got <= 0) return;
                inflater.SetInput(input.data(), static_cast<size_t>(got));
            }
            size_t produced = 0;
            const auto result =
                inflater.Inflate(output.data(), static_cast<size_t>(std::min<int64_t>(left, kOutputWindow)), &produced);
            left -= static_cast<int64_t>(produced);
            bytesOut += static_cast<int64_t>(produced);
            if (result == ZInflater::Result::StreamEnd || result == ZInflater::Result::Damaged) return;
            if (result == ZInflater::Result::NeedInput && inflater.InputLeft() != 0) return;
        }
    }

    void Entry(const TLodEntry& e) {
        if (e.Size <= 0) return;
        if (e.Compressed != 0)
            Compressed(e);
        else
            Stored(e);
    }
};

}  // namespace

// Every file of folder, read whole and compressed at level 6, appended to out.
int Compress(const std::string& folder, const std::string& out) {
    namespace platform = tovrel::platform;
    platform::FileHandle file = platform::CreateFile(out, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    if (!file.Valid()) return 1;
    int64_t files = 0, bytes = 0;
    std::vector<uint8_t> contents;
    for (const std::string& name : platform::ListFolder(folder + "/", "*", platform::kAnyFileMask & ~platform::kAttrDirectory)) {
        if (tovrel::ReadWholeFile(folder + "/" + name, int64_t{1} << 31, contents) != tovrel::WholeFileStatus::Ok) continue;
        const std::vector<uint8_t> packed = tovrel::ZlibCompress(contents, 6);
        file.Write(packed.data(), static_cast<int64_t>(packed.size()));
        ++files;
        bytes += static_cast<int64_t>(packed.size());
    }
    std::cout << files << " files, " << bytes << " bytes compressed\n";
    return file.Close() ? 0 : 1;
}

// Every entry of the archive as a file of folder.
int Extract(TLOD& lod, const std::string& folder) {
    for (int32_t i = 0; i < lod.Count(); ++i)
        lod.ExtractFile(i, folder + "/" + tovrel::LodEntryName(lod.Entry(i)));
    return 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[2] : "";
    if (argc == 4 && mode == "compress") return Compress(argv[1], argv[3]);
    if (!((argc == 3 && (mode == "def" || mode == "pcx")) || (argc == 4 && (mode == "names" || mode == "extract")))) {
        std::cerr << "usage: tovrel-floor ARCHIVE def|pcx|names FILE | ARCHIVE extract FOLDER | FOLDER compress OUT\n";
        return 2;
    }
    TLOD lod;
    lod.FileName = argv[1];
    if (!lod.Open()) {
        std::cerr << "tovrel-floor: cannot read the archive " << argv[1] << "\n";
        return 1;
    }
    if (mode == "extract") return Extract(lod, argv[3]);
    Reader reader;
    reader.file = tovrel::platform::CreateFile(argv[1], tovrel::platform::kGenericRead, 0,
                                               tovrel::platform::Disposition::OpenExisting);
    reader.length = reader.file.Length();
    int64_t entries = 0;
    if (mode == "names") {
        std::ifstream names(argv[3]);
        std::string line;
        while (std::getline(names, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const int32_t i = lod.FindFile(line);
            if (i < 0) continue;
            reader.Entry(lod.Entry(i));
            ++entries;
        }
    } else {
        for (int32_t i = 0; i < lod.Count(); ++i) {
            const std::string name = tovrel::LodEntryName(lod.Entry(i));
            if (!(mode == "def" ? EndsInDef(name) : EndsInPcx(name))) continue;
            reader.Entry(lod.Entry(i));
            ++entries;
        }
    }
    std::cout << entries << " entries, " << reader.bytesOut << " bytes read or inflated\n";
    return 0;
}

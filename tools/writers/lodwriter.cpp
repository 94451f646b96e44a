/*
 * Builds a LOD archive in memory, then writes it to disk in one go. The entries are sorted first
 * and the index is reserved at its final size, so contents can be appended behind it while each
 * index slot is filled in place. The file is opened only after the build has succeeded, so a
 * rejected name leaves an existing archive untouched.
 */
#include "writers/lodwriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/zlibstream.h"
#include "platform/asciicase.h"

namespace tovrel::writers {
namespace {

void PutI32(std::vector<uint8_t>& out, size_t at, int64_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

uint8_t Fold(char c) { return FoldAscii(static_cast<uint8_t>(c)); }

bool LodNameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

}  // namespace

std::vector<uint8_t> BuildLod(std::vector<LodWriterEntry> entries) {
    // A stable sort keeps names that differ only in case in the caller's order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LodWriterEntry& a, const LodWriterEntry& b) { return LodNameLess(a.name, b.name); });
    // Contents start right behind the index: with 2 entries the first one lies at 92 + 64 = 156.
    const size_t indexEnd = 92 + 32 * entries.size();
    std::vector<uint8_t> out(indexEnd, 0);
    const char signature[] = {'L', 'O', 'D', '\0', 0, 2, 0, 0};
    std::memcpy(out.data(), signature, sizeof signature);
    PutI32(out, 8, static_cast<int64_t>(entries.size()));

    for (size_t i = 0; i < entries.size(); ++i) {
        const LodWriterEntry& e = entries[i];
        // The offset word begins at byte 16 of the slot, so a longer name would run into it.
        if (e.name.size() > 16) throw std::invalid_argument("LOD entry name longer than 16 bytes: " + e.name);
        const size_t at = LodIndexEntryOffset(i);
        std::memcpy(out.data() + at, e.name.data(), e.name.size());
        const size_t offset = out.size();
        if (e.compress) {
            const std::vector<uint8_t> packed = ZlibCompress(e.contents);
            out.insert(out.end(), packed.begin(), packed.end());
        } else {
            out.insert(out.end(), e.contents.begin(), e.contents.end());
        }
        // The size at 20 is that of the unpacked contents even for a compressed entry. The word at
        // 24 keeps its initial zero.
        PutI32(out, at + 16, static_cast<int64_t>(offset));
        PutI32(out, at + 20, static_cast<int64_t>(e.contents.size()));
        PutI32(out, at + 28, e.compress ? 1 : 0);
    }
    return out;
}

void WriteLod(const std::string& path, std::vector<LodWriterEntry> entries) {
    const std::vector<uint8_t> bytes = BuildLod(std::move(entries));
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace tovrel::writers

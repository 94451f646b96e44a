// Feeds arbitrary bytes, as an archive file, to what reads an archive without
// exporting it: the listing (text and JSON), each entry described (text and
// JSON; the sprite and image headers read through the bounded entry stream),
// the loose file described, and each entry's stored stream measured as an
// update measures it before copying.
#include <algorithm>
#include <cstdint>

#include "common/exceptions.h"
#include "input_file.h"
#include "pack/inventory.h"
#include "pack/rawarchive.h"

namespace {

// Inputs may claim many entries; describing a few shows each path.
constexpr size_t kEntriesDescribed = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const tovrel::fuzz::ScratchPath scratch("archiveinfo.lod");
    const std::string path = scratch.path().string();
    tovrel::fuzz::WriteInput(scratch.path(), data, size);
    try {
        const std::vector<tovrel::TArchiveListing> listing = tovrel::ListArchive(path);
        (void)tovrel::ListingText(listing);
        (void)tovrel::ListingJson(path, listing);
        for (size_t i = 0; i < std::min(listing.size(), kEntriesDescribed); ++i) {
            for (const bool json : {false, true}) {
                try {
                    (void)tovrel::EntryInfo(path, listing[i].Name, json);
                } catch (const tovrel::Exception&) {
                }
            }
        }
    } catch (const tovrel::Exception&) {
    }
    try {
        (void)tovrel::FileInfo(path, true);
    } catch (const tovrel::Exception&) {
    }
    try {
        tovrel::TRawArchive raw(path);
        for (size_t i = 0; i < std::min(raw.Entries().size(), kEntriesDescribed); ++i) {
            try {
                (void)raw.StoredLength(i);
                (void)raw.ClaimedLength(i);
            } catch (const tovrel::Exception&) {
            }
        }
    } catch (const tovrel::Exception&) {
    }
    return 0;
}

/*
 * Writes archive entries out as files, inflated, under their own names. UnpackLod picks every
 * entry and prepares the folder, ExtractEntries looks up the names given, and both hand a list of
 * listing positions to WriteEntries. That one runs its checks of names and targets over the whole
 * list before the first file is written, then copies entry by entry through WriteEntry. A failure
 * while copying therefore leaves the files of earlier entries in place.
 */
#include "pack/unpacker.h"

#include <vector>

#include "common/cp1252.h"
#include "common/kvsysutils.h"
#include "pack/besidefile.h"
#include "pack/entrystream.h"
#include "pack/inventory.h"
#include "pack/packerror.h"
#include "pack/rawarchive.h"
#include "platform/asciicase.h"
#include "platform/files.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

constexpr size_t kCopyBlock = size_t{256} << 10;
// A refusal names at most this many entries.
constexpr size_t kNamedAtMost = 5;

std::string Shown(const std::string& name) { return "\"" + Cp1252ForTerminal(name) + "\""; }

// An empty folder stays empty, since a separator alone would name the root instead of the current
// folder. Where no separator is found, npos + 1 wraps to 0, which differs from the size of a
// non-empty name, so one is added.
std::string WithSeparator(const std::string& folder) {
    if (folder.empty() || folder.find_last_of(platform::kFolderPartEnds) + 1 == folder.size()) return folder;
    return folder + platform::kPathSeparator;
}

// Refuses, naming them, entries that cannot be written as files of their
// own names: all of them at once, before anything is written.
void RequireFileNames(const std::string& archive, const std::vector<TArchiveListing>& listing,
                      const std::vector<size_t>& chosen) {
    std::vector<std::string> unfit;
    std::vector<std::string> clashes;
    // Each name is compared with those before it, so a pair is reported once. Names that are equal
    // to the letter clash as well. Both lists are filled before either refusal, and unfit names
    // are reported first.
    for (size_t k = 0; k < chosen.size(); ++k) {
        const std::string& name = listing[chosen[k]].Name;
        if (name.empty() || !IsSafeName(name)) unfit.push_back(Shown(name));
        for (size_t j = 0; j < k; ++j)
            if (SameIgnoringCase(listing[chosen[j]].Name, name))
                clashes.push_back(Shown(listing[chosen[j]].Name) + " and " + Shown(name));
    }
    // Seven names give the first five, then " and 2 more".
    const auto some = [](const std::vector<std::string>& names) {
        std::string text;
        for (size_t i = 0; i < names.size() && i < kNamedAtMost; ++i) text += (i ? ", " : "") + names[i];
        if (names.size() > kNamedAtMost) text += " and " + std::to_string(names.size() - kNamedAtMost) + " more";
        return text;
    };
    const std::string from = "archive \"" + PathForMessage(archive) + "\": ";
    if (!unfit.empty())
        throw EPackError(from + (unfit.size() == 1 ? "the name of entry " : "the names of entries ") + some(unfit) +
                         (unfit.size() == 1 ? " cannot be a file name as it stands" : " cannot be file names as they stand") +
                         " (empty, holding a separator or a control character, or kept by the system for itself); "
                         "nothing was written");
    if (!clashes.empty())
        throw EPackError(from + "the entries " + some(clashes) +
                         " differ only in letter case and would be one file; nothing was written");
}

// Without Force a folder of that name stands in the way just as a file does.
void RequireFree(const std::string& path, const TUnpackOptions& options) {
    if (!options.Force && (platform::FileExists(path) || platform::FolderExists(path)))
        throw EPackError("\"" + PathForMessage(path) + "\" is there already: remove it, or give --force to replace it");
}

// The stream is opened before the file beside the target, so an entry refused at opening never
// gets that far. An empty entry gives no block but is still committed, as a file of no bytes. The
// counts grow only after Commit, so they cover finished files alone.
void WriteEntry(TRawArchive& raw, size_t index, const std::string& target, TUnpackResult& result) {
    TEntryStream stream(raw, index);
    TFileBeside file(target);
    std::vector<uint8_t> block(kCopyBlock);
    for (;;) {
        const size_t got = stream.Read(block);
        if (got == 0) break;
        file.Append(std::span<const uint8_t>(block.data(), got));
    }
    file.Commit();
    ++result.Files;
    result.Bytes += stream.Size();
}

TUnpackResult WriteEntries(const std::string& archive, const std::vector<TArchiveListing>& listing,
                           const std::vector<size_t>& chosen, const std::string& folder,
                           const TUnpackOptions& options) {
    // For UnpackLod this repeats a check already passed; for ExtractEntries it is the only one.
    RequireFileNames(archive, listing, chosen);
    const std::string base = WithSeparator(folder);
    // Full paths are compared, so a relative and an absolute spelling of the same place still
    // match.
    const std::string self = platform::FullPath(archive);
    // A loop of its own, apart from the writing: a target found taken at the last entry must stop
    // the first from being written.
    for (const size_t i : chosen) {
        RequireFree(base + listing[i].Name, options);
        // Even with --force, the archive being read is never written over.
        if (SameIgnoringCase(platform::FullPath(base + listing[i].Name), self))
            throw EPackError("entry " + Shown(listing[i].Name) + " would be written over the archive \"" +
                             PathForMessage(archive) + "\" itself: unpack into another folder; nothing was written");
    }
    // Opened afresh, apart from the listing. Positions in the listing serve as entry numbers here,
    // so both must keep the same order.
    TRawArchive raw(archive);
    TUnpackResult result;
    for (const size_t i : chosen) WriteEntry(raw, i, base + listing[i].Name, result);
    return result;
}

// The folder's entries for itself and its parent do not count as contents.
bool FolderEmpty(const std::string& folder) {
    for (const std::string& name : platform::ListFolder(WithSeparator(folder), "*"))
        if (name != "." && name != "..") return false;
    return true;
}

}  // namespace

TUnpackResult UnpackLod(const std::string& archive, const std::string& folder, const TUnpackOptions& options) {
    const std::vector<TArchiveListing> listing = ListArchive(archive);
    std::vector<size_t> chosen;
    for (size_t i = 0; i < listing.size(); ++i) chosen.push_back(i);
    // Checked ahead of the folder, so that a refusal over names does not leave a newly made folder
    // behind.
    RequireFileNames(archive, listing, chosen);
    // Force does not lift this: a file is not replaced by a folder.
    if (platform::FileExists(folder))
        throw EPackError("\"" + PathForMessage(folder) + "\" is a file: give a folder to unpack into");
    if (platform::FolderExists(folder)) {
        if (!options.Force && !FolderEmpty(folder))
            throw EPackError("the folder \"" + PathForMessage(folder) +
                             "\" is not empty: give an empty or new folder, or --force to unpack into it anyway "
                             "(replacing files of the entries' names)");
    } else if (!ForceFolder(folder)) {
        throw EPackError("the folder \"" + PathForMessage(folder) + "\" cannot be made (" + LastOSErrorText() + ")");
    }
    return WriteEntries(archive, listing, chosen, folder, options);
}

TUnpackResult ExtractEntries(const std::string& archive, const std::vector<std::string>& names,
                             const std::string& folder, const TUnpackOptions& options) {
    const std::vector<TArchiveListing> listing = ListArchive(archive);
    std::vector<size_t> chosen;
    // All names are looked up before anything is written, so one unknown name refuses the whole
    // request.
    for (const std::string& name : names) {
        const int64_t found = FindEntry(listing, name);
        if (found < 0)
            throw EPackError("archive \"" + PathForMessage(archive) + "\" holds no entry \"" + name +
                             "\": tovrel-cli list ARCHIVE names its entries; nothing was written");
        // Two spellings, such as "a.txt" and "A.TXT", can find the same entry. Kept twice, it
        // would clash with itself in RequireFileNames and refuse the request; dropped here, it is
        // written once, at the place of its first mention.
        bool twice = false;
        for (const size_t c : chosen) twice = twice || c == static_cast<size_t>(found);
        if (!twice) chosen.push_back(static_cast<size_t>(found));
    }
    // An empty folder means the current one and needs no test. Unlike UnpackLod, a missing folder
    // is not made here.
    if (!folder.empty() && !platform::FolderExists(folder))
        throw EPackError("the folder \"" + PathForMessage(folder) + "\" does not exist: give a folder that does (--to)");
    return WriteEntries(archive, listing, chosen, folder, options);
}

}  // namespace tovrel

#include "pack/lodpacker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

#include "common/bytewriter.h"
#include "common/kvsysutils.h"
#include "common/zlibstream.h"
#include "lod/lod.h"
#include "pack/besidefile.h"
#include "pack/packerror.h"
#include "pack/packinput.h"
#include "pack/rawarchive.h"
#include "platform/asciicase.h"
#include "platform/filekind.h"
#include "platform/files.h"
#include "platform/outputfile.h"

namespace tovrel {
namespace {

constexpr int64_t kEntrySize = 32;
constexpr int64_t kMaxArchiveBytes = std::numeric_limits<int32_t>::max();
// Entries of the old archive are copied through a buffer of this size.
constexpr int64_t kCopyBlock = int64_t{1} << 20;
// The head of a new archive: its signature and version word; the rest is zero.
constexpr std::array<uint8_t, 8> kNewHead = {'L', 'O', 'D', 0, 200, 0, 0, 0};

// One entry of the new archive: from a file, or copied from the old archive.
struct PlannedEntry {
    std::string Name;
    std::string File;              // when from a file
    std::optional<size_t> OldIndex;  // when copied
};

std::array<char, 16> NameField(const std::string& name) {
    std::array<char, 16> field{};
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size() - 1));
    return field;
}

int32_t CompareNames(const std::string& a, const std::string& b) { return TLOD::CompareLodName(NameField(a), b); }

// The name of a file's entry, refused when the index cannot hold it.
std::string EntryNameOf(const std::string& file) {
    const std::string name = FileNamePart(file);
    if (name.empty()) throw EPackError("\"" + file + "\" names no file: give the path of a file");
    if (name.size() > kMaxLodEntryName)
        throw EPackError("the file \"" + PathForMessage(file) + "\" has a name of " + std::to_string(name.size()) +
                         " characters: an archive entry's name holds at most " + std::to_string(kMaxLodEntryName) +
                         "; rename the file");
    return name;
}

// The entry name of a file found in a folder: its whole name, which must fit
// the index and hold no backslash (a path's separator here, and in every
// name given to the options).
std::string EntryNameInFolder(const std::string& folder, const std::string& name) {
    if (name.find('\\') != std::string::npos)
        throw EPackError("the file \"" + name + "\" in \"" + PathForMessage(folder) +
                         "\" has a backslash in its name, which no archive entry's name may hold (it separates "
                         "folders): rename the file");
    return EntryNameOf(folder + name);
}

// Sorts the entries in the LOD name order and refuses two that are one name.
void SortAndCheck(std::vector<PlannedEntry>& entries, const std::string& archive) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PlannedEntry& a, const PlannedEntry& b) { return CompareNames(a.Name, b.Name) < 0; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (CompareNames(entries[i - 1].Name, entries[i].Name) == 0)
            throw EPackError("\"" + entries[i - 1].Name + "\" and \"" + entries[i].Name +
                             "\" are one name in an archive (the letters A to Z count as a to z): \"" +
                             PathForMessage(archive) + "\" was not written; rename or remove one of them");
}

class ArchiveWriter {
public:
    // out: the new archive, beside the one it replaces; old: the archive an
    // update copies entries from.
    ArchiveWriter(TFileBeside& out, const TLodPackOptions& options, TRawArchive* old)
        : out_(out), options_(options), old_(old) {}

    TLodPackResult Write(const std::vector<PlannedEntry>& entries) {
        std::array<uint8_t, TRawArchive::kHeadSize> head{};
        if (old_) head = old_->Head();
        else std::copy(kNewHead.begin(), kNewHead.end(), head.begin());
        PutI32(head.data() + 8, static_cast<int64_t>(entries.size()));
        std::vector<uint8_t> index(entries.size() * kEntrySize, 0);
        RequireRoom(TRawArchive::kHeadSize + static_cast<int64_t>(index.size()), "its index");
        out_.Append(head);
        out_.Append(index);

        TLodPackResult result;
        for (size_t i = 0; i < entries.size(); ++i) {
            const PlannedEntry& entry = entries[i];
            uint8_t* slot = index.data() + i * kEntrySize;
            const std::array<char, 16> name = NameField(entry.Name);
            std::memcpy(slot, name.data(), name.size());
            PutI32(slot + 16, out_.Size());
            if (entry.OldIndex) {
                Copy(*entry.OldIndex, slot);
                ++result.Copied;
            } else if (Pack(entry, slot)) {
                ++result.Compressed;
            } else {
                ++result.Stored;
            }
        }
        out_.WriteAt(8, std::span<const uint8_t>(head).subspan(8, 4));
        out_.WriteAt(TRawArchive::kHeadSize, index);
        if (old_) old_->Close();  // the old archive can then be replaced on every system
        result.Entries = static_cast<int64_t>(entries.size());
        result.Bytes = out_.Size();
        out_.Commit();
        return result;
    }

private:
    void RequireRoom(int64_t more, const std::string& what) {
        if (more > kMaxArchiveBytes - out_.Size())
            throw EPackError("\"" + PathForMessage(out_.Target()) + "\" was not written: with " + what +
                             " it would pass " + std::to_string(kMaxArchiveBytes) +
                             " bytes, more than an archive's offsets can reach; pack fewer files into it");
    }

    // A file's contents, compressed when that saves space; true when compressed.
    bool Pack(const PlannedEntry& entry, uint8_t* slot) {
        // Never the archive itself, nor the file it is being written into.
        if (out_.IsOwnFile(entry.File))
            throw EPackError("the file \"" + PathForMessage(entry.File) + "\" is the archive \"" +
                             PathForMessage(out_.Target()) + "\" itself, or the file its new contents are written "
                             "into: it cannot be packed into it; \"" + PathForMessage(out_.Target()) +
                             "\" is left as it was; give another file");
        const std::vector<uint8_t> bytes =
            ReadPackInput(entry.File, kMaxArchiveBytes,
                          {"file", ", more than an archive entry holds",
                           "; \"" + PathForMessage(out_.Target()) + "\" is left as it was"});
        PutI32(slot + 20, static_cast<int64_t>(bytes.size()));
        if (!options_.Store && !bytes.empty()) {
            std::vector<uint8_t> packed = RaisingOutOfMemory([&] { return ZlibCompress(bytes, options_.Level); });
            if (packed.size() < bytes.size()) {
                RequireRoom(static_cast<int64_t>(packed.size()), "\"" + entry.Name + "\"");
                out_.Append(packed);
                PutI32(slot + 24, static_cast<int64_t>(packed.size()));  // the stored length, as archives carry it
                PutI32(slot + 28, 1);
                return true;
            }
        }
        RequireRoom(static_cast<int64_t>(bytes.size()), "\"" + entry.Name + "\"");
        out_.Append(bytes);
        return false;
    }

    // An entry of the old archive, its stored bytes as they stand: a stored
    // entry's size, a compressed entry's whole zlib stream; an empty entry
    // becomes an empty stored one.
    void Copy(size_t oldIndex, uint8_t* slot) {
        const TLodEntry& entry = old_->Entries()[oldIndex];
        const int64_t stored = old_->StoredLength(oldIndex);
        const std::string name = LodEntryName(entry);
        RequireRoom(stored, "\"" + name + "\"");
        if (buffer_.empty() && stored > 0) buffer_.resize(static_cast<size_t>(kCopyBlock));
        for (int64_t done = 0; done < stored;) {
            const int64_t piece = std::min(kCopyBlock, stored - done);
            const std::span<uint8_t> block(buffer_.data(), static_cast<size_t>(piece));
            old_->ReadStored(entry.Offset + done, block);
            out_.Append(block);
            done += piece;
        }
        const bool compressed = entry.Compressed != 0 && stored > 0;
        PutI32(slot + 20, entry.Size);
        PutI32(slot + 24, compressed ? stored : 0);
        PutI32(slot + 28, compressed ? entry.Compressed : 0);
    }

    TFileBeside& out_;
    const TLodPackOptions& options_;
    TRawArchive* old_;
    std::vector<uint8_t> buffer_;
};

// An archive inside the folder it is made of would be packed into itself:
// refused when the archive's folder is FOLDER, however reached (links, letter
// case, another spelling of the path).
void RefuseArchiveInsideFolder(const std::string& base, const std::string& archive) {
    const std::string refusal = "the archive \"" + PathForMessage(archive) +
                                "\" would lie in the folder it is made of: write it into another folder";
    const std::optional<platform::OutputPlace> place = platform::PlaceOfOutput(archive);
    const std::optional<platform::FileIdentity> folderId = platform::IdentityOf(base);
    if (place && folderId) {
        const std::string archiveFolder = platform::FolderOfPath(place->path);
        const std::optional<platform::FileIdentity> archiveFolderId =
            platform::IdentityOf(archiveFolder.empty() ? std::string(".") : archiveFolder);
        if (archiveFolderId) {
            if (platform::SameFile(*archiveFolderId, *folderId)) throw EPackError(refusal);
            return;
        }
    }
    // Without the folders' identities (the archive's folder is missing): their full paths.
    const std::string archiveFolder = platform::FullPath(FolderPart(platform::FullPath(archive)));
    if (!archiveFolder.empty() && SameIgnoringCase(archiveFolder, platform::FullPath(base))) throw EPackError(refusal);
}

// A part file that an interrupted run left in FOLDER is half a file: never packed.
void RefusePartFilesIn(const std::string& base, const std::string& archive) {
    std::string pattern(1, '*');
    pattern += kPartSuffix;
    for (const std::string& name : platform::ListFolder(base, pattern))
        if (IsPartFileName(name))
            throw EPackError("the folder \"" + PathForMessage(base) + "\" holds \"" + name +
                             "\", a part file that an interrupted run left: \"" + PathForMessage(archive) +
                             "\" was not written; remove that file, or move it out of the folder");
}

// An update rewrites an archive of exactly the name given: one spelt in
// another letter case is another file.
void RequireArchiveToUpdate(const std::string& archive) {
    const std::optional<platform::OutputPlace> place = platform::PlaceOfOutput(archive);
    if (!place || place->existing) return;  // TFileBeside says why it cannot be looked up
    std::string other;
    if (const std::string native = platform::NativePath(archive); native != place->path && platform::FileExists(native))
        other = " (there is \"" + PathForMessage(native) + "\": the letter case of the archive's name counts)";
    throw EPackError("the archive \"" + PathForMessage(archive) + "\" does not exist" + other +
                     ": give the name of the archive to update as it is spelt");
}

}  // namespace

bool SameLodName(const std::string& a, const std::string& b) { return SameIgnoringCase(a, b); }

TLodPackResult PackLodFolder(const std::string& folder, const std::string& archive, const TLodPackOptions& options) {
    if (!platform::FolderExists(folder))
        throw EPackError("the folder \"" + PathForMessage(folder) + "\" does not exist: give the folder of the files to pack");
    std::string base = folder;
    if (base.find_last_of(platform::kFolderPartEnds) + 1 != base.size()) base += platform::kPathSeparator;
    RefuseArchiveInsideFolder(base, archive);
    RefusePartFilesIn(base, archive);
    TFileBeside out(archive);
    // Every name of the folder but a folder's (or a link to one) is a file
    // packed or refused by name.
    constexpr uint32_t kAllButFolders = platform::kAnyFileMask & ~platform::kAttrDirectory;
    std::vector<std::string> names = platform::ListFolder(base, "*", kAllButFolders);
    std::sort(names.begin(), names.end());
    std::vector<PlannedEntry> entries;
    for (const std::string& name : names) {
        const std::string entryName = EntryNameInFolder(base, name);
        const std::string path = base + name;
        const platform::FileKind kind = platform::KindOfPath(path);
        if (kind == platform::FileKind::Folder) continue;
        if (kind != platform::FileKind::Regular)
            throw EPackError("the file \"" + PathForMessage(path) + "\" " + NotAFileText(kind) + "; \"" +
                             PathForMessage(archive) + "\" was not written");
        entries.push_back({entryName, path, std::nullopt});
    }
    SortAndCheck(entries, archive);
    return ArchiveWriter(out, options, nullptr).Write(entries);
}

TLodPackResult UpdateLod(const std::string& archive, const TLodUpdate& update, const TLodPackOptions& options) {
    RequireArchiveToUpdate(archive);
    // Claimed before it is read: no other run changes it between the reading and the move.
    TFileBeside out(archive);
    TRawArchive old(out.TargetPath());
    const std::vector<TLodEntry>& oldEntries = old.Entries();
    auto find = [&](const std::string& name) -> std::optional<size_t> {
        for (size_t i = 0; i < oldEntries.size(); ++i)
            if (SameLodName(LodEntryName(oldEntries[i]), name)) return i;
        return std::nullopt;
    };
    std::vector<bool> dropped(oldEntries.size(), false);
    std::vector<std::string> named;  // every name an option names, once
    auto claim = [&](const std::string& name) {
        for (const std::string& earlier : named)
            if (SameLodName(earlier, name))
                throw EPackError("\"" + name + "\" is named twice by the options: name each entry once");
        named.push_back(name);
    };
    const std::string in = " archive \"" + PathForMessage(archive) + "\"";
    // A file to pack that is no regular file is refused before anything is written.
    auto requireFile = [&](const std::string& file) {
        const platform::FileKind kind = platform::KindOfPath(file);
        if (kind != platform::FileKind::Regular)
            throw EPackError("the file \"" + PathForMessage(file) + "\" " + NotAFileText(kind) + "; the" + in +
                             " is left as it was");
    };

    std::vector<PlannedEntry> entries;
    for (const std::string& file : update.Add) {
        const std::string name = EntryNameOf(file);
        claim(name);
        if (const auto at = find(name))
            throw EPackError("the" + in + " holds \"" + LodEntryName(oldEntries[*at]) +
                             "\" already: use --replace to put \"" + file + "\" in its place");
        requireFile(file);
        entries.push_back({name, file, std::nullopt});
    }
    for (const std::string& file : update.Replace) {
        const std::string name = EntryNameOf(file);
        claim(name);
        const auto at = find(name);
        if (!at)
            throw EPackError("the" + in + " holds no entry \"" + name + "\" to replace: the file \"" +
                             PathForMessage(file) + "\" stands for the entry of its file name, \"" + name +
                             "\"; to replace one of its entries, give the file that entry's name (rename or copy it), "
                             "or use --add to add \"" + name + "\" as a new entry");
        requireFile(file);
        dropped[*at] = true;
        // The entry keeps its name as the archive spells it.
        entries.push_back({LodEntryName(oldEntries[*at]), file, std::nullopt});
    }
    TLodPackResult removed;
    for (const std::string& name : update.Remove) {
        claim(name);
        const auto at = find(name);
        if (!at) throw EPackError("the" + in + " holds no entry \"" + name + "\" to remove: check its spelling");
        dropped[*at] = true;
        ++removed.Removed;
    }
    for (size_t i = 0; i < oldEntries.size(); ++i) {
        if (dropped[i]) continue;
        const std::string name = LodEntryName(oldEntries[i]);
        if (name.size() > kMaxLodEntryName)
            throw EPackError("entry \"" + name + "\" of the" + in + " has no end inside its name field: the archive "
                             "is damaged; remove that entry");
        old.StoredLength(i);  // an entry that cannot be copied whole is refused before anything is written
        entries.push_back({name, {}, i});
    }
    SortAndCheck(entries, archive);
    TLodPackResult result = ArchiveWriter(out, options, &old).Write(entries);
    result.Removed = removed.Removed;
    return result;
}

}  // namespace tovrel

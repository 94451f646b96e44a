/*
 * Answers the list and info questions about an archive, one of its entries or a loose file, as
 * tab-separated text or as JSON. Both info paths fill a TArchiveListing and a stream, then share
 * Describe, which adds the sprite or image detail. ListArchive keeps the archive's entry order,
 * and EntryInfo relies on that when it opens an entry by its listing index. An entry's kind comes
 * from its name, a loose file's from KindOfFile.
 */
#include "pack/inventory.h"

#include <algorithm>
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/cp1252.h"
#include "common/kvsysutils.h"
#include "def/spritemanifest.h"
#include "lod/lod.h"
#include "pack/entryheaders.h"
#include "pack/entrystream.h"
#include "pack/contentkind.h"
#include "pack/packerror.h"
#include "pack/rawarchive.h"
#include "platform/asciicase.h"
#include "platform/files.h"

namespace tovrel {
namespace {

using Json = nlohmann::ordered_json;

// Names are converted before they are put in; a path that is not UTF-8
// gets the replacement character rather than no answer.
std::string Dump(const Json& document) {
    return document.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json ListingEntryJson(const TArchiveListing& e) {
    Json entry{{"name", Cp1252ToUtf8(e.Name)}};
    // The converted name does not show which bytes the archive holds, so a name beyond plain ASCII
    // is also given as hex.
    if (!IsPlainAscii(e.Name)) entry["nameBytes"] = BytesAsHex(e.Name);
    entry["kind"] = e.Kind;
    entry["size"] = e.Size;
    entry["stored"] = e.Stored;
    entry["compressed"] = e.Compressed;
    return entry;
}

std::string Dimensions(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

void SpriteText(const TSpriteManifest& m, std::string& text) {
    text += "groups\t" + std::to_string(m.Groups.size()) + "\n";
    text += "frames\t" + std::to_string(m.FramesCount()) + "\n";
    for (const TManifestGroup& g : m.Groups) {
        text += "group\t" + std::to_string(g.Number) + "\t" + std::to_string(g.Frames.size()) + " frames\n";
        for (const TManifestFrame& f : g.Frames) {
            text += "frame\t" + Cp1252ForTerminal(f.Name) + "\tencoding " + std::to_string(f.Encoding) + "\tfull " +
                    Dimensions(f.FullWidth, f.FullHeight) + "\t" + Dimensions(f.Width, f.Height) + " at " +
                    std::to_string(f.LeftMargin) + ", " + std::to_string(f.TopMargin);
            if (f.ShortHeader) text += "\tshort header";
            // A negative value means the frame shares no other's data; 0 is a valid frame number.
            if (f.SharesDataOf >= 0) text += "\tshares frame " + std::to_string(f.SharesDataOf);
            text += "\n";
        }
    }
}

// The entry's own detail: a sprite's groups and frames, an image's size and
// depth, read from the stream as far as they need; nothing of another kind.
void Describe(TEntryStream& stream, const TArchiveListing& listed, Json& document, std::string& text,
              const std::string& what) {
    // Leaves before the stream is touched; EntryInfo depends on this for its stream without a
    // reader.
    if (listed.Kind == "other") return;
    try {
        if (listed.Kind == "sprite") {
            const TSpriteManifest m = DescribeSpriteHeaders(stream, listed.Name);
            // Going through the manifest's JSON writer gives info the same keys for header and
            // groups; the manifest's other parts are left out.
            Json described = Json::parse(SpriteManifestJson(m));
            document["sprite"] = Json{{"header", described["header"]}, {"groups", described["groups"]}};
            SpriteText(m, text);
        } else {
            const TLodImageShape image = ReadImageShape(stream);
            document["image"] = Json{{"width", image.Width}, {"height", image.Height}, {"bits", image.Bits}};
            text += "image\t" + Dimensions(image.Width, image.Height) + "\t" + std::to_string(image.Bits) + " bits\n";
        }
    } catch (const EPackError&) {
        // Errors already raised for the user pass unwrapped; those of the sprite and image readers
        // gain the name of the entry or file below.
        throw;
    } catch (...) {
        throw EPackError(what + " cannot be read as a" + (listed.Kind == "image" ? "n image: " : " sprite: ") +
                         CurrentExceptionMessage());
    }
}

// Builds both forms and returns one, so an error while describing is raised whichever form was
// asked for, and no partial answer is given.
std::string Describe(TEntryStream& stream, const TArchiveListing& listed, bool json, const std::string& what) {
    Json document = ListingEntryJson(listed);
    std::string text = "entry\t" + Cp1252ForTerminal(listed.Name) + "\nkind\t" + listed.Kind + "\nsize\t" +
                       std::to_string(listed.Size) + "\nstored\t" + std::to_string(listed.Stored) +
                       "\ncompressed\t" + (listed.Compressed ? "yes" : "no") + "\n";
    Describe(stream, listed, document, text, what);
    return json ? Dump(document) : text;
}

// What a file that is no archive is, for the message that says so.
std::string NoArchive(const std::string& path, TFileKind kind) {
    const std::string file = "\"" + PathForMessage(path) + "\" is no LOD archive: ";
    switch (kind) {
        case TFileKind::Sprite: return file + "it is a DEF sprite; tovrel-cli info FILE describes it";
        case TFileKind::Image: return file + "it is a LOD image; tovrel-cli info FILE describes it";
        case TFileKind::Bmp: return file + "it is a BMP picture; tovrel-cli pack-image packs it as a LOD image";
        case TFileKind::Png: return file + "it is a PNG picture; tovrel-cli pack-image packs it as a LOD image";
        default: return file + "its first bytes are not those of an archive";
    }
}

}  // namespace

// The first test knows two spellings only, the second ignores case: "A.DEF" is a sprite and
// "A.Def" is other, while "A.Pcx" is an image. No dot is asked for, so a name that merely ends in
// those letters counts too.
std::string EntryKind(const std::string& name) {
    // The kinds the jobs take: sprites by exactly "def" or "DEF" at the end,
    // images by "pcx" in any case.
    if (name.ends_with("def") || name.ends_with("DEF")) return "sprite";
    if (EndsWithIgnoringCase(name, "pcx")) return "image";
    return "other";
}

std::vector<TArchiveListing> ListArchive(const std::string& archive) {
    // A file of unknown kind is not refused here but left to TRawArchive, which opens it next.
    const TFileKind kind = KindOfFile(archive);
    if (kind != TFileKind::Archive && kind != TFileKind::Unknown) throw EPackError(NoArchive(archive, kind));
    TRawArchive raw(archive);
    std::vector<TArchiveListing> listing;
    for (size_t i = 0; i < raw.Entries().size(); ++i) {
        const TLodEntry& entry = raw.Entries()[i];
        TArchiveListing& e = listing.emplace_back();
        e.Name = LodEntryName(entry);
        e.Kind = EntryKind(e.Name);
        e.Size = entry.Size;
        e.Stored = raw.ClaimedLength(i);
        e.Compressed = entry.Compressed != 0;
    }
    return listing;
}

// The columns stand in a fixed order without a heading: a compressed image of 780 bytes held in
// 200 reads a.pcx, image, 780, 200, compressed.
std::string ListingText(const std::vector<TArchiveListing>& listing) {
    std::string text;
    for (const TArchiveListing& e : listing)
        text += Cp1252ForTerminal(e.Name) + "\t" + e.Kind + "\t" + std::to_string(e.Size) + "\t" +
                std::to_string(e.Stored) + "\t" + (e.Compressed ? "compressed" : "stored") + "\n";
    return text;
}

std::string ListingJson(const std::string& archive, const std::vector<TArchiveListing>& listing) {
    Json entries = Json::array();
    for (const TArchiveListing& e : listing) entries.push_back(ListingEntryJson(e));
    return Dump(Json{{"archive", PathForMessage(archive)}, {"entries", entries}});
}

// Returns the index of the first match, so of two names differing only in case the earlier one is
// found. The whole listing is searched for the name as given before its cp1252 form is tried.
int64_t FindEntry(const std::vector<TArchiveListing>& listing, const std::string& name) {
    // A name given as UTF-8 differs from the archive's bytes beyond ASCII: é arrives as C3 A9 and
    // is E9 in cp1252. A name with no cp1252 form is looked for only as given.
    const std::optional<std::string> bytes = Utf8ToCp1252(name);
    for (const std::string& key : {name, bytes.value_or(name)})
        for (size_t i = 0; i < listing.size(); ++i)
            if (SameIgnoringCase(listing[i].Name, key)) return static_cast<int64_t>(i);
    return -1;
}

std::string EntryInfo(const std::string& archive, const std::string& entry, bool json) {
    const std::vector<TArchiveListing> listing = ListArchive(archive);
    const int64_t found = FindEntry(listing, entry);
    if (found < 0)
        throw EPackError("archive \"" + PathForMessage(archive) + "\" holds no entry \"" + entry +
                         "\": tovrel-cli list ARCHIVE names its entries");
    const TArchiveListing& listed = listing[static_cast<size_t>(found)];
    // The archive is opened a second time, since ListArchive returns the listing and not its open
    // archive.
    TRawArchive raw(archive);
    const std::string what = "archive \"" + PathForMessage(archive) + "\" entry \"" + Cp1252ForTerminal(listed.Name) + "\"";
    if (listed.Kind == "other") {
        // Nothing of its contents is read: not even where they lie is checked.
        TEntryStream none(what, nullptr, 0, 0, 0, false);
        // The stream has no read function, which its size of 0 makes harmless: Read would return
        // before calling it.
        return Describe(none, listed, json, what);
    }
    TEntryStream stream(raw, static_cast<size_t>(found));
    return Describe(stream, listed, json, what);
}

std::string FileInfo(const std::string& file, bool json) {
    const TFileKind kind = KindOfFile(file);
    if (kind == TFileKind::Archive)
        throw EPackError("\"" + PathForMessage(file) +
                         "\" is a LOD archive: tovrel-cli info ARCHIVE ENTRY describes one of its entries, "
                         "tovrel-cli list ARCHIVE names them");
    if (kind != TFileKind::Sprite && kind != TFileKind::Image)
        throw EPackError("\"" + PathForMessage(file) +
                         "\" is neither a DEF sprite nor a LOD image: tovrel-cli info FILE describes those");
    TLooseFile loose(file);
    TArchiveListing listed;
    listed.Name = file.substr(FolderPart(file).size());
    // The kind is the one KindOfFile gave, not EntryKind of the name, and Describe picks its
    // reader by it.
    listed.Kind = kind == TFileKind::Sprite ? "sprite" : "image";
    // The file's bytes are the contents themselves, so both sizes are its length.
    listed.Size = listed.Stored = loose.Length();
    const std::string what = "file \"" + PathForMessage(file) + "\"";
    TEntryStream stream = loose.Stream(what);
    return Describe(stream, listed, json, what);
}

}  // namespace tovrel

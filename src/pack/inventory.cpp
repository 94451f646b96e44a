#include "pack/inventory.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "common/bitmap.h"
#include "common/kvsysutils.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "lod/lod.h"
#include "lod/lodimage.h"
#include "pack/packerror.h"
#include "pack/rawarchive.h"
#include "platform/asciicase.h"

namespace tovrel {
namespace {

using Json = nlohmann::ordered_json;

// The kinds the jobs take: sprites by exactly "def" or "DEF" at the end,
// images by "pcx" in any case.
std::string KindOf(const std::string& name) {
    if (name.ends_with("def") || name.ends_with("DEF")) return "sprite";
    if (EndsWithIgnoringCase(name, "pcx")) return "image";
    return "other";
}

Json ListingEntryJson(const TArchiveListing& e) {
    return Json{{"name", e.Name}, {"kind", e.Kind}, {"size", e.Size}, {"stored", e.Stored}, {"compressed", e.Compressed}};
}

std::string Dimensions(int64_t w, int64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

void SpriteText(const TSpriteManifest& m, std::string& text) {
    text += "groups\t" + std::to_string(m.Groups.size()) + "\n";
    text += "frames\t" + std::to_string(m.FramesCount()) + "\n";
    for (const TManifestGroup& g : m.Groups) {
        text += "group\t" + std::to_string(g.Number) + "\t" + std::to_string(g.Frames.size()) + " frames\n";
        for (const TManifestFrame& f : g.Frames) {
            text += "frame\t" + f.Name + "\tencoding " + std::to_string(f.Encoding) + "\tfull " +
                    Dimensions(f.FullWidth, f.FullHeight) + "\t" + Dimensions(f.Width, f.Height) + " at " +
                    std::to_string(f.LeftMargin) + ", " + std::to_string(f.TopMargin);
            if (f.ShortHeader) text += "\tshort header";
            if (f.SharesDataOf >= 0) text += "\tshares frame " + std::to_string(f.SharesDataOf);
            text += "\n";
        }
    }
}

// The entry's own detail: a sprite's groups and frames, an image's size and depth.
void Describe(const TLOD& lod, const TArchiveListing& listed, Json& document, std::string& text) {
    if (listed.Kind == "sprite") {
        TKvDefWrapper sprite(lod.Buffer);
        const TSpriteManifest m = DescribeSprite(sprite, listed.Name);
        Json described = Json::parse(SpriteManifestJson(m));
        document["sprite"] = Json{{"header", described["header"]}, {"groups", described["groups"]}};
        SpriteText(m, text);
    } else if (listed.Kind == "image") {
        const std::unique_ptr<TBitmap> image = ImageToBitmap(lod.Buffer);
        const int bits = image->PixelFormat() == TPixelFormat::pf8bit ? 8 : 24;
        document["image"] = Json{{"width", image->Width()}, {"height", image->Height()}, {"bits", bits}};
        text += "image\t" + Dimensions(image->Width(), image->Height()) + "\t" + std::to_string(bits) + " bits\n";
    }
}

}  // namespace

std::vector<TArchiveListing> ListArchive(const std::string& archive) {
    TRawArchive raw(archive);
    std::vector<TArchiveListing> listing;
    for (size_t i = 0; i < raw.Entries().size(); ++i) {
        const TLodEntry& entry = raw.Entries()[i];
        TArchiveListing& e = listing.emplace_back();
        e.Name = LodEntryName(entry);
        e.Kind = KindOf(e.Name);
        e.Size = entry.Size;
        try {
            e.Stored = raw.StoredLength(i);
        } catch (const EPackError&) {
            // Data that lie past the end of the file: what the file holds of them.
            e.Stored = std::clamp<int64_t>(raw.FileLength() - entry.Offset, 0, std::max(0, entry.Size));
        }
        e.Compressed = entry.Compressed != 0;
    }
    return listing;
}

std::string ListingText(const std::vector<TArchiveListing>& listing) {
    std::string text;
    for (const TArchiveListing& e : listing)
        text += e.Name + "\t" + e.Kind + "\t" + std::to_string(e.Size) + "\t" + std::to_string(e.Stored) + "\t" +
                (e.Compressed ? "compressed" : "stored") + "\n";
    return text;
}

std::string ListingJson(const std::string& archive, const std::vector<TArchiveListing>& listing) {
    Json entries = Json::array();
    for (const TArchiveListing& e : listing) entries.push_back(ListingEntryJson(e));
    return Json{{"archive", PathForMessage(archive)}, {"entries", entries}}.dump(1) + "\n";
}

std::string EntryInfo(const std::string& archive, const std::string& entry, bool json) {
    TArchiveListing listed;
    {
        const std::vector<TArchiveListing> listing = ListArchive(archive);
        bool found = false;
        for (const TArchiveListing& e : listing)
            if (!found && SameIgnoringCase(e.Name, entry)) {
                listed = e;
                found = true;
            }
        if (!found)
            throw EPackError("archive \"" + PathForMessage(archive) + "\" holds no entry \"" + entry +
                             "\": tovrel-cli list ARCHIVE names its entries");
    }
    TLOD lod;
    lod.FileName = archive;
    lod.ReadIndex();
    lod.ExtractFileByName(listed.Name);

    Json document = ListingEntryJson(listed);
    std::string text = "entry\t" + listed.Name + "\nkind\t" + listed.Kind + "\nsize\t" + std::to_string(listed.Size) +
                       "\nstored\t" + std::to_string(listed.Stored) + "\ncompressed\t" +
                       (listed.Compressed ? "yes" : "no") + "\n";
    try {
        Describe(lod, listed, document, text);
    } catch (const EPackError&) {
        throw;
    } catch (...) {
        throw EPackError("archive \"" + PathForMessage(archive) + "\" entry \"" + listed.Name +
                         "\" cannot be read as a" + (listed.Kind == "image" ? "n image: " : " sprite: ") +
                         CurrentExceptionMessage());
    }
    return json ? document.dump(1) + "\n" : text;
}

}  // namespace tovrel

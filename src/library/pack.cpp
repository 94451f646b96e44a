// The packers of pack/ with the notes tovrel-cli prints after them.
#include "tovrel/pack.h"

#include "common/kvsysutils.h"
#include "def/spritemanifest.h"
#include "library/translated.h"
#include "pack/defpacker.h"
#include "pack/imagepacker.h"
#include "pack/lodpacker.h"

namespace tovrel {
namespace {

// One line for the user: three entries, two of them compressed, in 500 bytes read "3 entries, 500
// bytes (2 compressed, 1 stored)". The bracket opened in the first statement is closed only by the
// return, so anything added in between lands inside it.
std::string ArchiveSummary(const std::string& archive, const TLodPackResult& r) {
    std::string line = "wrote \"" + PathForMessage(archive) + "\": " + std::to_string(r.Entries) + " entries, " +
                       std::to_string(r.Bytes) + " bytes (" + std::to_string(r.Compressed) + " compressed, " +
                       std::to_string(r.Stored) + " stored";
    // A count of zero is left out, so an archive with nothing copied or removed gets the short
    // form.
    if (r.Copied > 0) line += ", " + std::to_string(r.Copied) + " copied as they stood";
    if (r.Removed > 0) line += ", " + std::to_string(r.Removed) + " removed";
    return line + ")";
}

// The fields are filled by position, so this order must follow the declaration of
// ArchivePackResult; two swapped counts of one type would still compile. The summary becomes the
// only note.
ArchivePackResult ArchiveResult(const std::string& archive, const TLodPackResult& r) {
    return ArchivePackResult{r.Entries, r.Compressed, r.Stored, r.Copied, r.Removed, r.Bytes,
                             {ArchiveSummary(archive, r)}};
}

// Only Store is carried over; whatever else TLodPackOptions holds keeps its default.
TLodPackOptions LodOptions(const ArchivePackOptions& options) {
    TLodPackOptions lod;
    lod.Store = options.Store;
    return lod;
}

}  // namespace

// The notes of PackDef come first, then the one on nearest colours if there were such pixels, and
// the "wrote" line last. A failure in PackDef leaves through Translated before a note is added, so
// no line claims a file was written.
SpritePackResult PackSprite(const std::string& source, const std::string& out, const SpritePackOptions& options) {
    return library::Translated<PackError>([&] {
        TDefPackOptions def;
        def.Encoding = options.Encoding;
        def.Nearest = options.Nearest;
        def.AnySize = options.AnySize;
        const TDefPackResult r = PackDef(source, out, def);
        SpritePackResult result{r.Manifest, r.Groups, r.Frames, r.StoredFrames, r.NearestPixels, r.Bytes, r.Notes};
        if (r.NearestPixels > 0)
            result.Notes.push_back(std::to_string(r.NearestPixels) + (r.NearestPixels == 1 ? " pixel" : " pixels") +
                                   " took the nearest colour of the palette (--nearest)");
        std::string line = "wrote \"" + PathForMessage(out) + "\": " + std::to_string(r.Groups) +
                           (r.Groups == 1 ? " group, " : " groups, ") + std::to_string(r.Frames) +
                           (r.Frames == 1 ? " frame" : " frames");
        // StoredFrames is what remains once identical frames are shared: 10 frames with 7 stored
        // give "(3 sharing an identical one)".
        if (r.StoredFrames < r.Frames)
            line += " (" + std::to_string(r.Frames - r.StoredFrames) + " sharing an identical one)";
        line += ", " + std::to_string(r.Bytes) + " bytes";
        if (!r.Manifest) line += "; without a " + std::string(kSpriteManifestName) + ", as one group of every picture";
        result.Notes.push_back(line);
        return result;
    });
}

// The result and its note both take the size and bits PackImage reports, so the two cannot
// disagree.
ImagePackResult PackLodImage(const std::string& source, const std::string& out) {
    return library::Translated<PackError>([&] {
        const TImagePackResult r = PackImage(source, out);
        return ImagePackResult{r.Width, r.Height, r.Bits,
                               {"wrote \"" + PathForMessage(out) + "\": an image of " + std::to_string(r.Width) +
                                " x " + std::to_string(r.Height) + " pixels, " + std::to_string(r.Bits) + " bits"}};
    });
}

ArchivePackResult PackArchive(const std::string& folder, const std::string& out, const ArchivePackOptions& options) {
    return library::Translated<PackError>(
        [&] { return ArchiveResult(out, PackLodFolder(folder, out, LodOptions(options))); });
}

// The archive is both the input and the name in the summary, as there is no separate output path.
ArchivePackResult UpdateArchive(const std::string& archive, const ArchiveUpdate& update,
                                const ArchivePackOptions& options) {
    return library::Translated<PackError>([&] {
        // Filled by position too: additions, replacements, removals.
        const TLodUpdate changes{update.Add, update.Replace, update.Remove};
        return ArchiveResult(archive, UpdateLod(archive, changes, LodOptions(options)));
    });
}

}  // namespace tovrel

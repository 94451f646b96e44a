#include "jobs/spriteframes.h"

#include <algorithm>
#include <optional>

#include "common/bitmap.h"
#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "common/pngencoder.h"
#include "def/kvdef.h"
#include "def/spritemanifest.h"
#include "def/spritesheet.h"
#include "jobs/archiveexport.h"
#include "jobs/gallery.h"
#include "jobs/outputpath.h"
#include "jobs/outputwriter.h"
#include "jobs/spritepreviews.h"
#include "common/exceptions.h"
#include "platform/files.h"

namespace tovrel {
namespace {

std::string SpriteAt(const std::string& spriteName) { return "sprite \"" + spriteName + "\" "; }

// The sheet the sprite's frames will make, from their headers alone; a frame
// whose header cannot be read takes no place (drawing it raises in turn).
TSheetPlan PlanSheet(TKvDefWrapper& sprite) {
    std::vector<TSheetPlanFrame> frames;
    frames.reserve(static_cast<size_t>(sprite.FramesCount()));
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        try {
            frames.push_back(TSpriteSheet::PlanFrame(sprite.GroupOfFrame(f), sprite.FrameHeader(f)));
        } catch (const Exception&) {
            frames.push_back(TSheetPlanFrame{sprite.GroupOfFrame(f), 0, 0});
        }
    }
    return TSpriteSheet::Plan(frames);
}

// What a sprite's manifest may take at most: its palette and keys, and a
// line or so for each frame's fields.
int64_t ManifestBytes(const TKvDefWrapper& sprite) { return 16384 + int64_t{512} * sprite.FramesCount(); }

// The manifest of a sprite whose frames were written into folder as files.
void WriteManifest(TKvDefWrapper& sprite, const std::string& spriteName, const std::string& folder,
                   const std::vector<std::string>& files, const JobSettings& settings, OutputWriter& writer,
                   platform::PathCache& paths) {
    TSpriteManifest manifest = DescribeSprite(sprite, spriteName);
    manifest.Format = std::string(writer.Extension().substr(1));
    manifest.Alpha = settings.Alpha;
    size_t f = 0;
    for (TManifestGroup& group : manifest.Groups)
        for (TManifestFrame& frame : group.Frames) frame.File = files.at(f++);
    const std::string text = SpriteManifestJson(manifest);
    writer.WriteInTurn(folder + kSpriteManifestName,
                       std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), paths);
}

// A frame written, as the gallery shows its sprite: its group's count,
// first file and largest full size.
void RecordFrame(GallerySprite& shown, int64_t group, const std::string& path, const TBitmap& frame) {
    auto it = std::find_if(shown.Groups.begin(), shown.Groups.end(),
                           [group](const GalleryGroup& g) { return g.Number == group; });
    if (it == shown.Groups.end()) it = shown.Groups.insert(shown.Groups.end(), GalleryGroup{group, 0, path, 0, 0});
    ++it->Frames;
    it->Width = std::max(it->Width, frame.Width());
    it->Height = std::max(it->Height, frame.Height());
}

// The sprite's sheet picture and JSON beside its folder, unless its folder
// was not made (counted) or a frame of this run has either name (warned of).
void WriteSheetFiles(TSpriteSheet&& sheet, const TPngPalette& colours, const std::string& spriteName,
                     const SpriteTarget& target, bool folderMade, OutputWriter& writer, platform::PathCache& paths,
                     JobReporter& reporter, OutputCount& count, GallerySprite& shown) {
    if (!folderMade) {
        ++count.NotWritten;
        return;
    }
    const std::string picture = target.SheetBase + ".png";
    const std::string json = target.SheetBase + kSheetAtlasSuffix;
    const std::string animations = target.SheetBase + kSheetAnimationSuffix;
    const std::string& owner = target.SheetBase;
    std::optional<SharedFile> other = writer.Conflict(picture, SharedFile::Sheet, owner);
    if (!other) other = writer.Conflict(json, SharedFile::Sheet, owner);
    if (!other) other = writer.Conflict(animations, SharedFile::Sheet, owner);
    if (other) {
        reporter.Warn("the sheet \"" + PathForMessage(picture) + "\" of " + SpriteAt(spriteName) + "would replace " +
                      std::string(SharedFileText(*other)) + " written before, so it was not written");
        ++count.NotWritten;
        return;
    }
    TSheetMeta meta{"Tovrel", TOVREL_VERSION, FileNamePart(picture), std::nullopt};
    meta.ImageText = platform::FileNameAsUtf8(meta.Image);
    TSpriteSheet::JsonFiles texts = sheet.Json(meta);
    std::vector<OutputWriter::TextBeside> beside{{json, std::move(texts.Atlas)},
                                                 {animations, std::move(texts.Animations)}};
    writer.WriteSheet(picture, std::move(sheet), colours, paths, std::move(beside));
    writer.Record(picture, SharedFile::Sheet, owner);
    writer.Record(json, SharedFile::Sheet, owner);
    writer.Record(animations, SharedFile::Sheet, owner);
    count.Written += 3;
    shown.Sheet = picture;
    shown.SheetJson = json;
}

}  // namespace

OutputCount ExportSpriteFrames(TKvDefWrapper& sprite, int64_t heldBytes, const std::string& spriteName,
                               TBitmap& bitmap, const SpriteTarget& target, UnmadeFolder policy,
                               const JobSettings& settings, OutputWriter& writer, platform::PathCache& paths,
                               JobReporter& reporter) {
    // Before anything of the sprite is written: its frames' count and sizes
    // as BMP files (which also bounds the work of planning its sheet and
    // previews), then every byte it will make in the run's format, its
    // sheet's RGBA pixels and its previews included.
    sprite.RequireBoundedOutput(heldBytes);
    std::optional<TSpriteSheet> sheet;
    int64_t sheetBytes = 0;
    if (settings.Sheets && sprite.FramesCount() > 0) {
        if (target.SheetBase.empty()) {
            reporter.Warn(SpriteAt(spriteName) + target.NoSheet);
        } else {
            const TSheetPlan plan = PlanSheet(sprite);
            if (plan.Pixels() > TSpriteSheet::kMaxSheetPixels) {
                // Too large for one picture: the frames are written all the same.
                reporter.Warn(SpriteAt(spriteName) + "gets no sheet: its frames would make a picture of " +
                              std::to_string(plan.Width) + " x " + std::to_string(plan.Height) +
                              " pixels, more than " + std::to_string(TSpriteSheet::kMaxSheetPixels));
            } else {
                sheetBytes = plan.RgbaBytes();
                sheet.emplace(plan);
            }
        }
    }
    // Previews, like sheets, only beside a folder of the sprite's own.
    PreviewPlan previews;
    if (settings.Previews && sprite.FramesCount() > 0) {
        if (target.SheetBase.empty()) {
            reporter.Warn(SpriteAt(spriteName) + "gets no previews: it has no folder of its own (its name has four "
                          "characters or fewer, or its folder's path was cut at 255 characters)");
        } else {
            previews = PlanPreviews(sprite);
            if (!previews.TooLarge.empty()) {
                // The frames are written all the same.
                reporter.Warn(SpriteAt(spriteName) + "gets no previews: " + previews.TooLarge);
                previews = {};
            }
        }
    }
    // A manifest only for a sprite with a folder of its own: in a shared one
    // it would describe another sprite's frames as well.
    const bool manifest = settings.Manifest && sprite.FramesCount() > 0 && !target.SheetBase.empty();
    if (settings.Manifest && sprite.FramesCount() > 0 && target.SheetBase.empty())
        reporter.Warn(SpriteAt(spriteName) + "gets no manifest: it has no folder of its own (its name has four "
                      "characters or fewer, or its folder's path was cut at 255 characters), so pack-def cannot "
                      "pack it back from its frames");
    std::vector<std::string> frameFiles;  // each frame's file in its folder, for the manifest
    const auto frameBytes = [&writer](int64_t w, int64_t h) { return writer.FrameBytes(w, h); };
    const int64_t moreBytes = sheetBytes + (manifest ? ManifestBytes(sprite) : 0);
    if (!previews.Groups.empty()) {
        try {
            sprite.RequireBoundedOutput(heldBytes, frameBytes, moreBytes + previews.Bytes);
        } catch (const EDefInvalid&) {
            // Without the previews the sprite may still be within its limit:
            // then only they are left out, as a sheet too large is.
            sprite.RequireBoundedOutput(heldBytes, frameBytes, moreBytes);
            reporter.Warn(SpriteAt(spriteName) + "gets no previews: they could take " +
                          std::to_string(previews.Bytes) + " bytes, more than one sprite may write beside its "
                          "frames");
            previews = {};
        }
    } else {
        sprite.RequireBoundedOutput(heldBytes, frameBytes, moreBytes);
    }
    std::optional<TPngPalette> colours;  // the sprite's colours with its transparency, once
    const bool loose = target.SheetBase.empty() && !target.NoSheet.empty() && (settings.Sheets || settings.Previews);
    const std::string& folder = target.Folder;
    size_t previewGroup = 0;  // the group whose preview the next frame belongs to

    GallerySprite shown{spriteName, target.Parent, folder, {}, {}, {}};  // what the gallery shows of it
    GalleryPreviews shownPreviews;                                        // and the previews written
    OutputCount count;
    bool folderTried = false;
    bool folderMade = false;
    for (int32_t f = 0; f < sprite.FramesCount(); ++f) {
        sprite.ExtractFrame(f, bitmap);
        if (!folderTried) {
            folderMade = writer.MakeFolder(folder, paths);
            folderTried = true;
            if (!folderMade)
                ExplainUnmadeFolder(reporter, folder,
                                    policy == UnmadeFolder::SkipAndCount
                                        ? static_cast<uint64_t>(sprite.FramesCount() - f) + (sheet ? 1 : 0) +
                                              (manifest ? 1 : 0) + previews.Groups.size()
                                        : 1);
        }
        if (!folderMade && policy == UnmadeFolder::SkipAndCount) {
            ++count.NotWritten;
            continue;
        }
        if ((writer.UsesSpriteColours() || sheet || !previews.Groups.empty()) && !colours)
            colours = SpritePngPalette(bitmap.Palette(), settings.Alpha);
        const std::string name = sprite.GetFrameName(f);
        const std::string path = writer.Paths().File(folder, name, writer.Extension());
        if (manifest) frameFiles.push_back(path.substr(folder.size()));
        // A frame outside a folder of its own never replaces a sheet or a preview of this run.
        const std::optional<SharedFile> other = loose ? writer.Conflict(path, SharedFile::LooseFrame) : std::nullopt;
        if (other) {
            reporter.Warn("the frame \"" + PathForMessage(path) + "\" of " + SpriteAt(spriteName) +
                          "would replace " + std::string(SharedFileText(*other)) +
                          " written before, so it was not written: give the sprite a name of more than four "
                          "characters");
            ++count.NotWritten;
        } else {
            if (loose) writer.Record(path, SharedFile::LooseFrame);
            writer.WriteFrame(path, bitmap, colours ? *colours : TPngPalette{}, paths);
            ++count.Written;
            if (writer.Gallery()) RecordFrame(shown, sprite.GroupOfFrame(f), path, bitmap);
        }
        if (sheet) {
            try {
                sheet->AddFrame(name, sprite.GroupOfFrame(f), sprite.FrameHeader(f), bitmap);
            } catch (const EOutOfMemory&) {
                // Too large for one picture: the frames are written all the same.
                reporter.Warn(SpriteAt(spriteName) + "gets no sheet: its frames would make a picture of more than " +
                              std::to_string(TSpriteSheet::kMaxSheetPixels) + " pixels");
                sheet.reset();
            }
        }
        if (previewGroup < previews.Groups.size()) {
            const PreviewGroup& g = previews.Groups[previewGroup];
            if (f == g.FirstFrame) writer.BeginPreview(g.Width, g.Height, g.Frames, settings.FrameTime, *colours);
            writer.AddPreviewFrame(bitmap);
            if (f == g.FirstFrame + g.Frames - 1) {
                ++previewGroup;
                const std::string preview = PreviewPath(target.SheetBase, g.Group);
                if (const std::optional<SharedFile> taken = writer.Conflict(preview, SharedFile::Preview)) {
                    reporter.Warn("the preview \"" + PathForMessage(preview) + "\" of " + SpriteAt(spriteName) +
                                  "would replace " + std::string(SharedFileText(*taken)) +
                                  " written before, so it was not written");
                    ++count.NotWritten;
                } else {
                    writer.WritePreview(preview, paths);
                    writer.Record(preview, SharedFile::Preview);
                    ++count.Written;
                    shownPreviews[g.Group] = preview;
                }
            }
        }
    }
    if (!previews.Groups.empty() && folderTried && !folderMade && policy == UnmadeFolder::SkipAndCount)
        count.NotWritten += previews.Groups.size();

    if (manifest && folderTried && (folderMade || policy == UnmadeFolder::FailOnSave)) {
        WriteManifest(sprite, spriteName, folder, frameFiles, settings, writer, paths);
        ++count.Written;
    } else if (manifest && folderTried) {
        ++count.NotWritten;
    }

    if (sheet && folderTried) WriteSheetFiles(std::move(*sheet), *colours, spriteName, target, folderMade || policy == UnmadeFolder::FailOnSave,
                                              writer, paths, reporter, count, shown);
    if (GalleryRecorder* gallery = writer.Gallery()) {
        // Once the files are written: the gallery looks them up.
        writer.After([gallery, shown = std::move(shown), shownPreviews = std::move(shownPreviews), &paths] {
            gallery->AddSprite(shown, shownPreviews, paths);
        });
    }
    return count;
}

}  // namespace tovrel

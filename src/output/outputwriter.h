// The one output writer of a run, chosen once from the settings: it writes
// every file the outputs make (sprite frames, images, sheets, previews,
// texts), owns what it reuses from file to file (the PNG encoder, the
// preview's canvases), says how many bytes a frame will take before it is
// written, builds every path below the output root (OutputPaths), keeps the
// registry of the files a run shares (SharedFiles) and hides the order in
// which files reach the disk (WriteQueue). The outputs ask it to write; they
// never branch on the format.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/pngencoder.h"
#include "common/reporter.h"
#include "output/outputpaths.h"
#include "output/outputsettings.h"
#include "output/sharedfiles.h"
#include "output/writequeue.h"

namespace tovrel {

class GalleryRecorder;
class PictureFormat;
class PreviewAnimation;
struct PreviewFrames;
class TBitmap;
class TSpriteSheet;
namespace platform {
class PathCache;
}

class OutputWriter {
public:
    explicit OutputWriter(const OutputSettings& settings);
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // The writer of the settings' format, below the settings' output root.
    static std::unique_ptr<OutputWriter> For(const OutputSettings& settings);

    const OutputPaths& Paths() const { return paths_; }

    // Claims paths beside sprites' folders for one output (SharedFiles::Claim):
    // the kind already written there when they may not be written.
    std::optional<SharedFile> Claim(std::initializer_list<std::string_view> paths, SharedFile kind,
                                    std::string_view owner = {}) {
        return shared_.Claim(paths, kind, owner);
    }

    // The run's gallery, when the settings ask for one: the outputs record
    // in it what they wrote. None otherwise.
    GalleryRecorder* Gallery() { return gallery_.get(); }
    // At the end of a run that got through all its entries: every file
    // written, then the gallery page, when there is one. Raises when one
    // cannot be written.
    void FinishRun(platform::PathCache& paths, JobReporter& reporter);

    // The order of the files (WriteQueue): a step behind, unless the
    // settings say otherwise.
    void Settle() { queue_.Settle(); }
    void After(std::function<void()> action) { queue_.After(std::move(action)); }
    bool MakeFolder(const std::string& folder, platform::PathCache& paths) { return queue_.MakeFolder(folder, paths); }
    std::exception_ptr SettleBefore(std::exception_ptr error) noexcept { return queue_.SettleBefore(error); }

    // The files' extension, with its dot.
    std::string_view Extension() const;
    // Whether frames need the sprite's colours with their transparency.
    bool UsesSpriteColours() const;
    // The most bytes the file of a frame of that full size takes.
    int64_t FrameBytes(int64_t width, int64_t height) const;
    // Writes a sprite frame (an 8-bit bitmap of its full size) as a whole
    // file, replacing one of that name; colours as the sprite's transparency
    // gives them (used only when UsesSpriteColours()).
    void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours,
                    platform::PathCache& paths);
    // Writes an image of the bitmap archive (8-bit opaque, or 24-bit), its
    // folder forced and a read-only file of that name replaced.
    void WriteImage(const std::string& path, const TBitmap& image, platform::PathCache& paths);
    // Writes a sprite's sheet picture (PNG in every format) as a whole file,
    // then the texts beside it (its JSON files); the sheet is handed over.
    void WriteSheet(const std::string& path, TSpriteSheet&& sheet, const TPngPalette& colours,
                    platform::PathCache& paths, std::vector<TextBeside> beside);

    // An animated preview (APNG, indexed, the sprite frames' colours) of one
    // group, in every format: BeginPreview for a canvas of width x height
    // (each at least 1) and its number of frames, each shown frameTime
    // milliseconds, played for ever; then each frame, as its BMP shows it
    // (the 8-bit bitmap ExtractFrame draws), which lies at the canvas's top
    // left, the rest index 0; then WritePreview, which writes the file whole,
    // replacing one of that name. The canvases and the file's bytes are kept
    // for the next preview. Raises as TPngEncoder's animation does.
    void BeginPreview(int32_t width, int32_t height, int32_t frames, int32_t frameTime, const TPngPalette& colours);
    void AddPreviewFrame(const TBitmap& frame);
    void WritePreview(const std::string& path, platform::PathCache& paths);
    // A file whose bytes are made already (held by the caller until this
    // returns): written after the files being encoded, without waiting for
    // them. Raises what writing a file before it raised, then what writing it raises.
    void WriteInTurn(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths) {
        queue_.WriteInTurn(path, bytes, paths);
    }

private:
    OutputPaths paths_;
    std::unique_ptr<PictureFormat> format_;
    SharedFiles shared_;
    WriteQueue queue_;
    // Adds the frames waiting in pending_ to preview_, begun now: a preview
    // that grew too large to hand to the second thread is made here.
    void BeginPreviewHere();

    std::unique_ptr<PreviewAnimation> preview_;  // made for the first preview made here
    // A preview waiting for its last frame, to be encoded on the second
    // thread; its frames' rows are kept for the next one.
    std::unique_ptr<PreviewFrames> pending_;
    bool previewPending_ = false;
    std::unique_ptr<GalleryRecorder> gallery_;
};

}  // namespace tovrel

// The one output writer of a run, chosen once from the settings: it writes
// every file a job makes (sprite frames, images, sheets), owns what it reuses
// from file to file, says how many bytes a frame will take before it is
// written, and builds every path below the output root from uncut
// components, applying the 255 cut and the safe-name rules in one place and
// checking that each path lies inside the root before anything is created.
// The jobs ask it to write; they never branch on the format.
//
// A new file format is one new writer class and one row of the formats table.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/pngencoder.h"
#include "jobs/jobport.h"

namespace tovrel {

class GalleryRecorder;
class TBitmap;
class TSpriteSheet;
namespace platform {
class PathCache;
}

// The format a name stands for: in any letter case, as the key "format"
// takes it, or exactly, as the option --format does; none for another name.
enum class LetterCase { Any, Exact };
std::optional<OutputFormat> ParseOutputFormat(std::string_view name, LetterCase letterCase);
// "bmp or png", for messages.
std::string OutputFormatChoices();

// Where one sprite's files go.
struct SpriteTarget {
    std::string Folder;     // its frames' folder: ends in a separator unless the 255 cut took it
    std::string SheetBase;  // its sheet's path without ".png"/".json"/".anim.json"; empty when it gets none
    std::string NoSheet;    // why it gets none, for a warning; empty when it gets one
    std::string Parent;     // the folder that holds its folder (its frames' folder when it has none)
};

// The paths of a run below one output root (ending in a separator).
class OutputPaths {
public:
    explicit OutputPaths(std::string root) : root_(std::move(root)) {}
    const std::string& Root() const { return root_; }

    // The folder of a run named after an archive or list: root + its name less
    // its last four characters, made safe, + separator; cut to 255 characters
    // as the archive jobs cut it.
    std::string RunFolder(std::string_view archiveOrList) const;
    // A sprite of the sprite archive job: RunFolder + the sprite's name less
    // its last four characters, made safe, + separator, cut to 255 characters.
    SpriteTarget ArchiveSprite(const std::string& runFolder, std::string_view spriteName) const;
    // An object of the map objects job: root + "mapobjects" + its type's name
    // + its name less its last four characters, made safe; never cut.
    SpriteTarget MapObject(std::string_view typeName, std::string_view objectName) const;
    // The folder where the map objects job writes.
    std::string MapObjectsFolder() const;
    // A file in a folder made here: its name less its last four characters,
    // made safe, + extension. Raises when the result would not lie inside the root.
    std::string File(const std::string& folder, std::string_view name, std::string_view extension) const;

    // Raises when path does not lie inside the root: it must start with the
    // root and hold no "." or ".." step after it.
    void RequireInside(const std::string& path) const;

private:
    SpriteTarget Sprite(std::string folder, const std::string& uncut, const std::string& parent,
                        const std::string& component) const;

    std::string root_;
};

// The kinds of files that lie beside sprites' folders.
enum class SharedFile { Sheet, LooseFrame, Preview };
// "a sheet", "a frame", "a preview", for messages.
std::string_view SharedFileText(SharedFile kind);

class PreviewAnimation;
class EncodeAhead;
struct PictureToEncode;

class OutputWriter {
public:
    explicit OutputWriter(const std::string& root);
    virtual ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // The writer of the settings' format, below the settings' output root.
    static std::unique_ptr<OutputWriter> For(const JobSettings& settings);

    const OutputPaths& Paths() const { return paths_; }

    // Sheets (their picture and JSON), the frames of sprites without a folder
    // of their own and animated previews share folders: none of them ever
    // replaces a file of another kind that the run wrote, nor a sheet's file
    // another sprite's (the animations "X.anim.json" of a sprite X are the
    // atlas of a sprite "X.anim"). Conflict gives the kind the run already
    // wrote under path (in any letter case) when it is not `kind`, or when
    // `owner` (the sprite's sheet path, for sheets; empty otherwise) is not
    // the one recorded with it; Record notes what the run writes.
    std::optional<SharedFile> Conflict(const std::string& path, SharedFile kind, const std::string& owner = {}) const;
    void Record(const std::string& path, SharedFile kind, const std::string& owner = {});

    // The run's gallery, when the settings ask for one: the jobs record in
    // it what they wrote. None otherwise.
    GalleryRecorder* Gallery() { return gallery_.get(); }
    // At the end of a run that got through all its entries: writes the
    // gallery page, when there is one. Raises when it cannot be written.
    void FinishRun(platform::PathCache& paths, JobReporter& reporter);

    // PNG files are encoded on a second thread while the job goes on (unless
    // the settings say otherwise); each is written on the job's thread once
    // encoded, at the writer's next call or when the job settles. Settle
    // writes the files being encoded (up to sixteen), in order, each followed
    // by what was put off behind it (After). A job settles before anything it does outside the
    // writer that must come after the files before it (a file of its own, a
    // message; a SettledReporter settles for its messages; a folder is made
    // through MakeFolder, which need not wait), so
    // that files, messages and errors come in the order of one thread. Raises
    // what writing or encoding that file raised; what was put off behind it
    // is dropped then, as one thread would not have got to it.
    void Settle();
    // Does `action` now, or after the files being encoded are written.
    void After(std::function<void()> action);
    // Makes a folder with every missing folder above it (ForceFolder) without
    // waiting for the files being encoded: should writing one of those fail,
    // the folders made here are taken away again before the error is raised,
    // so the output root is left as one thread would leave it.
    bool MakeFolder(const std::string& folder, platform::PathCache& paths);
    // In a job's error path, before it reports `error`: settles, and gives
    // the error of a file being encoded when writing it fails (it came
    // first), else `error`.
    std::exception_ptr SettleBefore(std::exception_ptr error) noexcept;

    // The files' extension, with its dot.
    virtual std::string_view Extension() const = 0;
    // Whether frames need the sprite's colours with their transparency.
    virtual bool UsesSpriteColours() const = 0;
    // The most bytes the file of a frame of that full size takes.
    virtual int64_t FrameBytes(int64_t width, int64_t height) const = 0;
    // Writes a sprite frame (an 8-bit bitmap of its full size) as a whole
    // file, replacing one of that name; colours as the sprite's transparency
    // gives them (used only when UsesSpriteColours()).
    virtual void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours,
                            platform::PathCache& paths) = 0;
    // Writes an image of the bitmap archive (8-bit opaque, or 24-bit), its
    // folder forced and a read-only file of that name replaced.
    virtual void WriteImage(const std::string& path, const TBitmap& image, platform::PathCache& paths) = 0;
    // A text file written right after the picture it lies beside.
    struct TextBeside {
        std::string Path;
        std::string Text;
    };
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
    void WriteInTurn(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths);

protected:
    // The run's PNG encoder: one deflate stream and its buffers for every
    // PNG file of the run, made when the first one is written.
    TPngEncoder& Png();

    // Whether files are encoded on the second thread.
    bool EncodesAhead() const { return encodeAhead_; }
    // How a picture goes into its slot: its rows copied, or (a sheet) the
    // picture itself handed over, so that only its own memory is held.
    enum class Held { Copied, HandedOver };
    // A PNG file of a picture of rawBytes bytes of rows: encoded on the
    // second thread from the picture `fill` puts into its slot, or, when
    // that thread is behind, here by `encodeHere` (a view of the encoder's
    // buffer); written as `path` (its folder forced and a read-only file
    // replaced when makeFolder), then the texts beside it, in turn. A copy
    // too large for a slot is encoded and written at once, after the files
    // before it; a picture handed over waits for the files before it when
    // those hold too much already. Raises what writing a file before raised,
    // and what filling or encoding this one raised, after the files before
    // it are written.
    void WriteAhead(const std::string& path, platform::PathCache& paths, bool makeFolder, int64_t rawBytes, Held held,
                    const std::function<void(PictureToEncode&)>& fill,
                    const std::function<std::span<const uint8_t>(TPngEncoder&)>& encodeHere,
                    std::vector<TextBeside> beside = {});

private:
    struct PendingFile {
        std::string Path;
        platform::PathCache* Paths = nullptr;
        bool MakeFolder = false;
        std::vector<TextBeside> Beside;
    };
    // What waits to be done, in order: a file (encoded on the thread, or
    // here into Bytes), or something put off behind the files before it.
    struct Queued {
        std::optional<PendingFile> File;
        bool OnThread = false;
        std::vector<uint8_t> Bytes;
        std::function<void()> Action;
    };
    // Writes the files at the front of the queue and does the actions
    // between them: all of them when `wait`, else those already encoded.
    void WriteQueued(bool wait);
    void WritePending(const PendingFile& file, std::span<const uint8_t> bytes);
    // After a failure: forgets the queue, letting the thread finish what it holds.
    void DropQueued() noexcept;

    OutputPaths paths_;
    std::optional<TPngEncoder> png_;
    struct SharedEntry {
        SharedFile Kind;
        std::string Owner;  // folded
    };
    std::unordered_map<std::string, SharedEntry> shared_;  // by folded path
    bool encodeAhead_ = false;
    std::unique_ptr<EncodeAhead> ahead_;                 // started for the first file it encodes
    std::deque<Queued> queue_;
    // Folders made (MakeFolder) while files before them were still to be
    // written, oldest first, each with the number of its MakeFolder call.
    std::deque<std::pair<uint64_t, std::string>> madeAhead_;
    uint64_t makeFolderCalls_ = 0;
    std::vector<uint8_t> ready_;                         // the bytes of the file collected last
    std::unique_ptr<PreviewAnimation> preview_;          // made for the first preview
    std::unique_ptr<GalleryRecorder> gallery_;
};

}  // namespace tovrel

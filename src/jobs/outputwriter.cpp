#include "jobs/outputwriter.h"

#include <algorithm>
#include <system_error>

#include "common/bitmap.h"
#include "common/cp1252.h"
#include "common/exceptions.h"
#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "common/zlibsegments.h"
#include "def/spritesheet.h"
#include "jobs/encodeahead.h"
#include "jobs/gallery.h"
#include "jobs/outputpath.h"
#include "jobs/previewanimation.h"
#include "platform/asciicase.h"
#include "platform/files.h"
#include "platform/safename.h"

namespace tovrel {
namespace {

constexpr char kSeparator = '\\';

// The file a path names, as the file system finds it: letters in any case,
// either separator, and separators in a row as one (the folder of a sprite
// without a folder of its own ends in two).
std::string Folded(const std::string& path) {
    std::string folded;
    folded.reserve(path.size());
    for (char c : path) {
        const bool separator = c == '\\' || c == '/';
        if (separator && !folded.empty() && folded.back() == kSeparator) continue;
        folded.push_back(separator ? kSeparator : FoldAscii(c));
    }
    return folded;
}

// An 8-bit BMP file: file and information headers, 256 colours, rows of whole words.
int64_t Bmp8Bytes(int64_t width, int64_t height) { return 14 + 40 + 4 * 256 + (width + 3) / 4 * 4 * height; }

// The bytes of a bitmap's rows, as the encoder takes them.
int64_t RawBytes(const TBitmap& bitmap) {
    return int64_t{bitmap.Width()} * bitmap.Height() * (bitmap.PixelFormat() == TPixelFormat::pf24bit ? 3 : 1);
}

class BmpWriter final : public OutputWriter {
public:
    using OutputWriter::OutputWriter;
    std::string_view Extension() const override { return ".bmp"; }
    bool UsesSpriteColours() const override { return false; }
    int64_t FrameBytes(int64_t width, int64_t height) const override { return Bmp8Bytes(width, height); }
    void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& /*colours*/,
                    platform::PathCache& paths) override {
        frame.SaveToFile(path, paths);
    }
    void WriteImage(const std::string& path, const TBitmap& image, platform::PathCache& paths) override {
        // A folder that cannot be made is not reported here: the save below then fails.
        ForceFolder(FolderPart(path), paths);
        ClearReadOnly(path, paths);
        image.SaveToFile(path, paths);
    }
};

class PngWriter final : public OutputWriter {
public:
    using OutputWriter::OutputWriter;
    std::string_view Extension() const override { return ".png"; }
    bool UsesSpriteColours() const override { return true; }
    // deflate at its worst (the deflater's bound) over a filter byte a row,
    // plus the signature, the chunks' headers, the palette and its transparency.
    int64_t FrameBytes(int64_t width, int64_t height) const override {
        const auto raw = static_cast<uint64_t>((width + 1) * height);
        return static_cast<int64_t>(ZSegmentDeflater::Bound(raw)) + 8 + 5 * 12 + 13 + 3 * 256 + 256;
    }
    void WriteFrame(const std::string& path, const TBitmap& frame, const TPngPalette& colours,
                    platform::PathCache& paths) override {
        if (EncodesAhead())
            return WriteAhead(
                path, paths, false, RawBytes(frame), Held::Copied,
                [&](PictureToEncode& p) { p.CopyFrom(frame, &colours); },
                [&](TPngEncoder& png) { return png.Encode(frame, colours); });
        SaveBytesToFile(path, Png().Encode(frame, colours), paths);
    }
    void WriteImage(const std::string& path, const TBitmap& image, platform::PathCache& paths) override {
        if (EncodesAhead())
            return WriteAhead(
                path, paths, true, RawBytes(image), Held::Copied,
                [&](PictureToEncode& p) { p.CopyFrom(image, nullptr); },
                [&](TPngEncoder& png) { return png.Encode(image); });
        ForceFolder(FolderPart(path), paths);
        ClearReadOnly(path, paths);
        SaveBytesToFile(path, Png().Encode(image), paths);
    }
};

template <class Writer>
std::unique_ptr<OutputWriter> Make(const std::string& root) {
    return std::make_unique<Writer>(root);
}

// Every format: its value, its name in Tovrel.ini and on the command line,
// and its writer.
struct OutputFormatRow {
    OutputFormat Format;
    std::string_view Name;
    std::unique_ptr<OutputWriter> (*MakeWriter)(const std::string& root);
};
constexpr OutputFormatRow kOutputFormats[] = {
    {OutputFormat::Bmp, "bmp", Make<BmpWriter>},
    {OutputFormat::Png, "png", Make<PngWriter>},
};

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view name, LetterCase letterCase) {
    for (const OutputFormatRow& row : kOutputFormats)
        if (letterCase == LetterCase::Any ? SameIgnoringCase(name, row.Name) : name == row.Name) return row.Format;
    return std::nullopt;
}

std::string OutputFormatChoices() {
    std::string choices;
    for (size_t i = 0; i < std::size(kOutputFormats); ++i) {
        if (i > 0) choices += i + 1 == std::size(kOutputFormats) ? " or " : ", ";
        choices += kOutputFormats[i].Name;
    }
    return choices;
}

std::string OutputPaths::RunFolder(std::string_view archiveOrList) const {
    return root_ + OutputComponent(archiveOrList) + kSeparator;
}

SpriteTarget OutputPaths::Sprite(std::string folder, const std::string& uncut, const std::string& parent,
                                 const std::string& component) const {
    RequireInside(folder);
    SpriteTarget target;
    target.Folder = std::move(folder);
    target.Parent = component.empty() ? target.Folder : parent;
    if (component.empty()) {
        target.NoSheet = "has no folder of its own (its name has four characters or fewer), so its frames lie in \"" +
                         PathForMessage(parent) + "\" and it gets no sheet";
    } else if (target.Folder != uncut) {
        target.NoSheet = "gets no sheet: the path of its folder passes 255 characters and was cut; choose a "
                         "shorter output root";
    } else {
        // The sheet's files are named as the JSON can name them: where the
        // system keeps names as bytes and the sprite's name is not UTF-8,
        // its Windows-1252 letters are written in UTF-8.
        target.SheetBase = parent + (platform::FileNameAsUtf8(component) ? component : Cp1252ToUtf8(component));
        RequireInside(target.SheetBase);
    }
    return target;
}

SpriteTarget OutputPaths::ArchiveSprite(const std::string& runFolder, std::string_view spriteName) const {
    const std::string component = OutputComponent(spriteName);
    const std::string uncut = runFolder + component + kSeparator;
    return Sprite(CutOutputFolder(root_, uncut), uncut, runFolder, component);
}

std::string OutputPaths::MapObjectsFolder() const { return root_ + "mapobjects" + kSeparator; }

SpriteTarget OutputPaths::MapObject(std::string_view typeName, std::string_view objectName) const {
    const std::string parent = MapObjectsFolder() + SafeName(typeName) + kSeparator;
    const std::string component = OutputComponent(objectName);
    const std::string folder = parent + component + kSeparator;
    return Sprite(folder, folder, parent, component);
}

std::string OutputPaths::File(const std::string& folder, std::string_view name, std::string_view extension) const {
    std::string path = folder + OutputComponent(name);
    path += extension;
    RequireInside(path);
    return path;
}

void OutputPaths::RequireInside(const std::string& path) const {
    bool inside = path.size() >= root_.size() && path.compare(0, root_.size(), root_) == 0;
    size_t start = root_.size();
    while (inside && start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string_view step(path.data() + start, end - start);
        if (step == "." || step == "..") inside = false;
        start = end + 1;
    }
    if (!inside)
        throw Exception("the output path \"" + path + "\" would lie outside the output root \"" + root_ +
                        "\": nothing was written there");
}

OutputWriter::OutputWriter(const std::string& root) : paths_(root) {}
OutputWriter::~OutputWriter() = default;

void OutputWriter::WritePending(const PendingFile& file, std::span<const uint8_t> bytes) {
    if (file.MakeFolder) {
        // A folder that cannot be made is not reported here: the save below then fails.
        ForceFolder(FolderPart(file.Path), *file.Paths);
        ClearReadOnly(file.Path, *file.Paths);
    }
    SaveBytesToFile(file.Path, bytes, *file.Paths);
    for (const TextBeside& text : file.Beside)
        SaveBytesToFile(text.Path, std::span(reinterpret_cast<const uint8_t*>(text.Text.data()), text.Text.size()),
                        *file.Paths);
}

void OutputWriter::DropQueued() noexcept {
    queue_.clear();
    // The folders made ahead of the file that failed: newest first, so that
    // a folder made inside another goes before it.
    for (auto it = madeAhead_.rbegin(); it != madeAhead_.rend(); ++it) platform::RemoveEmptyFolder(it->second);
    madeAhead_.clear();
    if (ahead_) ahead_->DropAll();  // their errors do not count: an earlier one ended the job
}

void OutputWriter::WriteQueued(bool wait) {
    try {
        while (!queue_.empty()) {
            Queued& front = queue_.front();
            if (!front.File) {
                const std::function<void()> action = std::move(front.Action);
                queue_.pop_front();
                action();
            } else if (front.OnThread) {
                if (!wait && !ahead_->OldestDone()) return;
                ahead_->CollectOldest(ready_, Png());
                const PendingFile file = std::move(*front.File);
                queue_.pop_front();
                WritePending(file, ready_);
            } else {
                const Queued done = std::move(front);
                queue_.pop_front();
                WritePending(*done.File, done.Bytes);
            }
        }
    } catch (...) {
        DropQueued();
        throw;
    }
}

void OutputWriter::Settle() { WriteQueued(true); }

void OutputWriter::After(std::function<void()> action) {
    if (queue_.empty())
        action();
    else
        queue_.push_back(Queued{std::nullopt, false, {}, std::move(action)});
}

bool OutputWriter::MakeFolder(const std::string& folder, platform::PathCache& paths) {
    if (queue_.empty()) return ForceFolder(folder, paths);
    std::vector<std::string> made;
    const bool exists = ForceFolder(folder, paths, &made);
    if (!made.empty()) {
        const uint64_t call = ++makeFolderCalls_;
        for (std::string& f : made) madeAhead_.emplace_back(call, std::move(f));
        // Once the files before them are written, they are there to stay.
        const auto settled = [this, call] {
            while (!madeAhead_.empty() && madeAhead_.front().first <= call) madeAhead_.pop_front();
        };
        queue_.push_back(Queued{std::nullopt, false, {}, settled});
    }
    return exists;
}

std::exception_ptr OutputWriter::SettleBefore(std::exception_ptr error) noexcept {
    try {
        Settle();
    } catch (...) {
        return std::current_exception();
    }
    return error;
}

void OutputWriter::WriteAhead(const std::string& path, platform::PathCache& paths, bool makeFolder, int64_t rawBytes,
                              Held held,
                              const std::function<void(PictureToEncode&)>& fill,
                              const std::function<std::span<const uint8_t>(TPngEncoder&)>& encodeHere,
                              std::vector<TextBeside> beside) {
    PendingFile file{path, &paths, makeFolder, std::move(beside)};
    if (!ahead_) {
        try {
            ahead_ = std::make_unique<EncodeAhead>();
        } catch (const std::system_error&) {
            encodeAhead_ = false;  // no second thread to be had: this one does it all
            Settle();
            WritePending(file, encodeHere(Png()));
            return;
        }
    }
    if (held == Held::Copied && rawBytes > EncodeAhead::kLargestPicture) {
        // Too large for a slot: after the files before it, here and now
        // (one longer than libdeflate takes whole is deflated by zlib's
        // segments on both cores).
        Settle();
        WritePending(file, encodeHere(Png()));
        return;
    }
    const int64_t handed = held == Held::HandedOver ? rawBytes : 0;
    if (handed > 0 && ahead_->HandedBytes() + handed > EncodeAhead::kMostHanded) Settle();
    WriteQueued(false);  // what is done by now
    Queued queued{std::move(file), true, {}, {}};
    try {
        if (!ahead_->Full()) {
            fill(ahead_->Next());
            ahead_->Start(handed);
        } else {
            // The thread is behind: this one is encoded here meanwhile.
            const std::span<const uint8_t> bytes = encodeHere(Png());
            queued.OnThread = false;
            queued.Bytes.assign(bytes.begin(), bytes.end());
        }
    } catch (const std::bad_alloc&) {
        Settle();  // an earlier failure came first
        throw EOutOfMemory();
    } catch (...) {
        Settle();
        throw;
    }
    queue_.push_back(std::move(queued));
}

std::unique_ptr<OutputWriter> OutputWriter::For(const JobSettings& settings) {
    std::unique_ptr<OutputWriter> writer = kOutputFormats[0].MakeWriter(settings.ExeFolder);
    for (const OutputFormatRow& row : kOutputFormats)
        if (row.Format == settings.Format) writer = row.MakeWriter(settings.ExeFolder);
    if (settings.Gallery) writer->gallery_ = std::make_unique<GalleryRecorder>(settings.ExeFolder);
    writer->encodeAhead_ = settings.EncodeAhead;
    return writer;
}

void OutputWriter::FinishRun(platform::PathCache& paths, JobReporter& reporter) {
    Settle();
    if (gallery_) gallery_->Write(paths, reporter);
}

TPngEncoder& OutputWriter::Png() {
    if (!png_) png_.emplace();
    return *png_;
}

void OutputWriter::WriteSheet(const std::string& path, TSpriteSheet&& sheet, const TPngPalette& colours,
                              platform::PathCache& paths, std::vector<TextBeside> beside) {
    PendingFile file{path, &paths, false, std::move(beside)};
    if (!encodeAhead_) return WritePending(file, sheet.EncodePng(Png(), colours));
    WriteAhead(
        path, paths, false, int64_t{sheet.Width()} * sheet.Height(), Held::HandedOver,
        [&](PictureToEncode& p) { p.TakeSheet(std::move(sheet), colours); },
        [&](TPngEncoder& png) { return sheet.EncodePng(png, colours); }, std::move(file.Beside));
}

std::string_view SharedFileText(SharedFile kind) {
    switch (kind) {
        case SharedFile::Sheet: return "a sheet";
        case SharedFile::LooseFrame: return "a frame";
        case SharedFile::Preview: return "a preview";
    }
    return "a file";
}

std::optional<SharedFile> OutputWriter::Conflict(const std::string& path, SharedFile kind,
                                                 const std::string& owner) const {
    const auto found = shared_.find(Folded(path));
    if (found == shared_.end()) return std::nullopt;
    if (found->second.Kind == kind && found->second.Owner == Folded(owner)) return std::nullopt;
    return found->second.Kind;
}

void OutputWriter::Record(const std::string& path, SharedFile kind, const std::string& owner) {
    shared_[Folded(path)] = SharedEntry{kind, Folded(owner)};
}

void OutputWriter::BeginPreview(int32_t width, int32_t height, int32_t frames, int32_t frameTime,
                                const TPngPalette& colours) {
    if (!preview_) preview_ = std::make_unique<PreviewAnimation>();
    preview_->Begin(Png(), width, height, frames, frameTime, colours);
}

void OutputWriter::AddPreviewFrame(const TBitmap& frame) {
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    preview_->Add(Png(), frame);
}

void OutputWriter::WritePreview(const std::string& path, platform::PathCache& paths) {
    if (!preview_) throw EInvalidGraphicOperation("Invalid PNG image");
    paths_.RequireInside(path);
    std::span<const uint8_t> bytes;
    try {
        bytes = preview_->Finish(Png());  // the preview's own buffer, not the encoder's
    } catch (...) {
        Settle();  // an earlier failure came first
        throw;
    }
    WriteInTurn(path, bytes, paths);
}

void OutputWriter::WriteInTurn(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths) {
    WriteQueued(false);  // what is done by now
    PendingFile file{path, &paths, false, {}};
    if (queue_.empty()) return WritePending(file, bytes);
    Queued queued{std::move(file), false, {}, {}};
    try {
        queued.Bytes.assign(bytes.begin(), bytes.end());
        queue_.push_back(std::move(queued));
    } catch (const std::bad_alloc&) {
        // No room to hold it: written after the files before it, from where it is.
        Settle();
        WritePending(*queued.File, bytes);
    }
}

}  // namespace tovrel

// The order in which a run's files reach the disk. PNG files are encoded on
// a second thread while the job goes on (unless the settings say otherwise);
// each is written on the job's thread once encoded, at the queue's next call
// or when it settles, so that files, messages and errors come in the order
// of one thread. Folders made meanwhile are taken away again when a file
// before them fails, and actions put off behind the files (a message, the
// gallery's record of what was written) are done once those are written.
// Only the output writer and the outputs it serves use it.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/pngencoder.h"

namespace tovrel {

class EncodeAhead;
struct PictureToEncode;
namespace platform {
class PathCache;
}

// A text file written right after the picture it lies beside.
struct TextBeside {
    std::string Path;
    std::string Text;
};

class WriteQueue {
public:
    explicit WriteQueue(bool encodeAhead);
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // The run's PNG encoder: one deflate stream and its buffers for every
    // PNG file of the run, made when the first one is written.
    TPngEncoder& Png();
    // Whether files are encoded on the second thread.
    bool EncodesAhead() const { return encodeAhead_; }

    // Writes the files being encoded (up to sixteen), in order, each
    // followed by what was put off behind it (After). Raises what writing or
    // encoding that file raised; what was put off behind it is dropped then,
    // as one thread would not have got to it.
    void Settle();
    // Does `action` now, or after the files being encoded are written.
    void After(std::function<void()> action);
    // Makes a folder with every missing folder above it (ForceFolder) without
    // waiting for the files being encoded: should writing one of those fail,
    // the folders made here are taken away again before the error is raised,
    // so the output root is left as one thread would leave it.
    bool MakeFolder(const std::string& folder, platform::PathCache& paths);
    // In an error path, before `error` is reported: settles, and gives the
    // error of a file being encoded when writing it fails (it came first),
    // else `error`.
    std::exception_ptr SettleBefore(std::exception_ptr error) noexcept;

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
    // it are written. Only when EncodesAhead().
    void WriteAhead(const std::string& path, platform::PathCache& paths, bool makeFolder, int64_t rawBytes, Held held,
                    const std::function<void(PictureToEncode&)>& fill,
                    const std::function<std::span<const uint8_t>(TPngEncoder&)>& encodeHere,
                    std::vector<TextBeside> beside = {});
    // A file whose bytes are made already (held by the caller until this
    // returns): written after the files being encoded, without waiting for
    // them. Raises what writing a file before it raised, then what writing it raises.
    void WriteInTurn(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths);
    // A file and the texts beside it, written now; only when nothing waits.
    void WriteNow(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths,
                  const std::vector<TextBeside>& beside = {});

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
    static void WritePending(const PendingFile& file, std::span<const uint8_t> bytes);
    // After a failure: forgets the queue, letting the thread finish what it holds.
    void DropQueued() noexcept;

    std::optional<TPngEncoder> png_;
    bool encodeAhead_ = false;
    std::unique_ptr<EncodeAhead> ahead_;  // started for the first file it encodes
    std::deque<Queued> queue_;
    // Folders made (MakeFolder) while files before them were still to be
    // written, oldest first, each with the number of its MakeFolder call.
    std::deque<std::pair<uint64_t, std::string>> madeAhead_;
    uint64_t makeFolderCalls_ = 0;
    std::vector<uint8_t> ready_;  // the bytes of the file collected last
};

}  // namespace tovrel

#include "output/writequeue.h"

#include <system_error>

#include "common/exceptions.h"
#include "common/filebytes.h"
#include "common/kvsysutils.h"
#include "output/encodeahead.h"
#include "platform/files.h"

namespace tovrel {

WriteQueue::WriteQueue(bool encodeAhead) : encodeAhead_(encodeAhead) {}
WriteQueue::~WriteQueue() = default;

TPngEncoder& WriteQueue::Png() {
    if (!png_) png_.emplace();
    return *png_;
}

void WriteQueue::WriteNow(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths,
                          const std::vector<TextBeside>& beside) {
    WritePending(PendingFile{path, &paths, false, beside}, bytes);
}

void WriteQueue::WritePending(const PendingFile& file, std::span<const uint8_t> bytes) {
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

void WriteQueue::DropQueued() noexcept {
    queue_.clear();
    // The folders made ahead of the file that failed: newest first, so that
    // a folder made inside another goes before it.
    for (auto it = madeAhead_.rbegin(); it != madeAhead_.rend(); ++it) platform::RemoveEmptyFolder(it->second);
    madeAhead_.clear();
    if (ahead_) ahead_->DropAll();  // their errors do not count: an earlier one ended the job
}

void WriteQueue::WriteQueued(bool wait) {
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

void WriteQueue::Settle() { WriteQueued(true); }

void WriteQueue::After(std::function<void()> action) {
    if (queue_.empty())
        action();
    else
        queue_.push_back(Queued{std::nullopt, false, {}, std::move(action)});
}

bool WriteQueue::MakeFolder(const std::string& folder, platform::PathCache& paths) {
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

std::exception_ptr WriteQueue::SettleBefore(std::exception_ptr error) noexcept {
    try {
        Settle();
    } catch (...) {
        return std::current_exception();
    }
    return error;
}

void WriteQueue::WriteAhead(const std::string& path, platform::PathCache& paths, bool makeFolder, int64_t rawBytes,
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

void WriteQueue::WriteInTurn(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths) {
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

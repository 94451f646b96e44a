#include "pack/besidefile.h"

#include "common/kvsysutils.h"
#include "pack/packerror.h"

namespace tovrel {
namespace {

// How many names beside the target are tried before giving up.
constexpr int kPartNames = 100;

}  // namespace

std::string LastOSErrorText() { return platform::OSErrorText(platform::LastOSError()); }

TFileBeside::TFileBeside(std::string target) : target_(std::move(target)) {
    for (int n = 0; n < kPartNames; ++n) {
        part_ = target_ + ".part" + (n == 0 ? std::string() : std::to_string(n));
        // A new name only: a file already there may be someone's.
        file_ = platform::CreateFile(part_, platform::kGenericWrite, 0, platform::Disposition::CreateNew);
        if (file_.Valid()) return;
        if (!platform::FileExists(part_)) break;
    }
    const std::string why = LastOSErrorText();
    throw EPackError("cannot create \"" + PathForMessage(part_) + "\" beside \"" + PathForMessage(target_) + "\" (" +
                     why + "): nothing was written; check that the folder exists and may be written");
}

TFileBeside::~TFileBeside() {
    if (finished_) return;
    file_.Close();
    platform::DeleteFile(part_);
}

void TFileBeside::Fail(const std::string& what) {
    const int code = platform::LastOSError();
    file_.Close();
    platform::DeleteFile(part_);
    finished_ = true;  // nothing left to remove
    throw EPackError("cannot " + what + " \"" + PathForMessage(part_) + "\" (" + platform::OSErrorText(code) +
                     "): \"" + PathForMessage(target_) +
                     "\" is left as it was; free some space or choose another folder");
}

void TFileBeside::Append(std::span<const uint8_t> bytes) {
    if (finished_) Fail("write");
    if (position_ != size_ && !file_.Seek(size_)) Fail("write");
    position_ = size_;
    const auto count = static_cast<int64_t>(bytes.size());
    if (count > 0 && file_.Write(bytes.data(), count) != count) Fail("write");
    size_ += count;
    position_ = size_;
}

void TFileBeside::WriteAt(int64_t position, std::span<const uint8_t> bytes) {
    if (finished_) Fail("write");
    const auto count = static_cast<int64_t>(bytes.size());
    if (!file_.Seek(position) || (count > 0 && file_.Write(bytes.data(), count) != count)) Fail("write");
    position_ = position + count;
}

void TFileBeside::Commit() {
    if (finished_) Fail("write");
    if (!file_.Close()) Fail("finish writing");
    if (!platform::ReplaceFile(part_, target_)) {
        const int code = platform::LastOSError();
        platform::DeleteFile(part_);
        finished_ = true;
        throw EPackError("cannot move \"" + PathForMessage(part_) + "\" over \"" + PathForMessage(target_) + "\" (" +
                         platform::OSErrorText(code) + "): \"" + PathForMessage(target_) +
                         "\" is left as it was; check that it is not read-only, open elsewhere, or a folder");
    }
    finished_ = true;
}

}  // namespace tovrel

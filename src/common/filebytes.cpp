#include "common/filebytes.h"

#include <optional>
#include <random>

#include "common/exceptions.h"
#include "common/kvsysutils.h"
#include "common/partfilename.h"
#include "platform/interruptcleanup.h"
#include "platform/outputfile.h"

namespace tovrel {
namespace {

// How many times a part file is tried while other runs write the same file.
constexpr int kPartAttempts = 100;

[[noreturn]] void RaiseCreateError(const std::string& path, int code) {
    throw EFCreateError(PathForMessage(path), platform::OSErrorText(code));
}

// A code of its own for a part file that vanished before it was moved.
constexpr int kPartGone = -1;

// Writes the pieces into a new part file beside target and moves it over
// target; false with the OS error in code (kPartGone when another run removed
// the finished part before it was moved), the part file removed.
bool WriteThroughPart(const std::string& target, std::span<const platform::WritePiece> pieces,
                      std::optional<std::mt19937>& random, int& code) {
    std::string part = FixedPartName(target);
    platform::FileHandle file;
    std::optional<platform::PartFileGuard> guard;
    for (int attempt = 0; attempt < kPartAttempts; ++attempt) {
        file = platform::CreateGuardedPartFile(part, false, guard);
        if (file.Valid()) break;
        code = platform::LastOSError();  // before the looks below
        if (platform::FileExists(part)) {
            // A killed run left it (then removed), or another run writes the
            // same file right now (then a name of this run's own).
            if (platform::RemoveLeftover(part) != platform::LeftoverStatus::Removed) {
                if (!random) random.emplace(std::random_device{}());
                part = RandomPartName(target, *random);
            }
        } else if (!platform::NameTakenError(code)) {
            return false;  // the folder's fault, not the name's
        }  // else: another run's part file, moved away meanwhile: the name is free again
    }
    if (!file.Valid()) return false;
    int64_t count = 0;
    for (const platform::WritePiece& piece : pieces) count += piece.size > 0 ? piece.size : 0;
    const bool written = count == 0 || file.WritePieces(pieces) == count;
    guard->HandleClosing();
    const bool closed = written && file.Close();
    if (closed && platform::ReplaceFileExactly(part, target)) return true;
    code = platform::LastOSError();  // before the calls below can change it
    if (closed && !platform::FileExists(part)) {
        code = kPartGone;
        return false;
    }
    file.Close();
    platform::DeleteFileExactly(part);
    platform::SetLastOSError(code);
    return false;
}

enum class Unnamed { Written, Failed, NameTaken };

// Writes a new file without a name and names it target when whole; NameTaken
// when the OS has no unnamed files or it cannot be named target (taken meanwhile).
Unnamed WriteUnnamed(const std::string& target, std::span<const platform::WritePiece> pieces, int& code) {
    platform::FileHandle file = platform::CreateUnnamedFile(platform::FolderOfPath(target));
    if (!file.Valid()) {
        code = platform::LastOSError();
        return platform::UnnamedFilesUnsupported(code) ? Unnamed::NameTaken : Unnamed::Failed;
    }
    int64_t count = 0;
    for (const platform::WritePiece& piece : pieces) count += piece.size > 0 ? piece.size : 0;
    if (count > 0 && file.WritePieces(pieces) != count) {
        code = platform::LastOSError();
        return Unnamed::Failed;  // nothing has a name: closing it removes it
    }
    // Taken meanwhile, or no way to name it here (no /proc): a part file
    // serves, and says why if that fails too.
    if (!platform::NameUnnamedFile(file, target)) return Unnamed::NameTaken;
    if (!file.Close()) {
        code = platform::LastOSError();
        platform::DeleteFileExactly(target);
        platform::SetLastOSError(code);
        return Unnamed::Failed;
    }
    return Unnamed::Written;
}

}  // namespace

bool WriteWholeOrRemove(platform::FileHandle& file, const std::string& path,
                        std::span<const platform::WritePiece> pieces) {
    int64_t count = 0;
    for (const platform::WritePiece& piece : pieces) count += piece.size > 0 ? piece.size : 0;
    if ((count == 0 || file.WritePieces(pieces) == count) && file.SetEnd() && file.Close()) return true;
    const int code = platform::LastOSError();  // before the calls below can change it
    file.Close();
    platform::DeleteFile(path);
    platform::SetLastOSError(code);
    return false;
}

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes) {
    platform::PathCache paths;
    SaveBytesToFile(path, bytes, paths);
}

void SaveBytesToFile(const std::string& path, std::span<const uint8_t> bytes, platform::PathCache& paths) {
    const platform::WritePiece piece{bytes.data(), static_cast<int64_t>(bytes.size())};
    SaveBytesToFile(path, std::span(&piece, 1), paths);
}

void SaveBytesToFile(const std::string& path, std::span<const platform::WritePiece> pieces,
                     platform::PathCache& paths) {
    // Written under a part name beside the target and moved over it when
    // whole: an interrupted run never leaves a cut file under a final name.
    // The target's folders and an existing target are found in any letter
    // case, as every path of a run is.
    const std::string target = paths.NativePath(path);
    int code = 0;
    if (!paths.FileExists(path)) {
        // A new file: written without a name and named when whole.
        switch (WriteUnnamed(target, pieces, code)) {
            case Unnamed::Written: paths.FileMade(path); return;
            case Unnamed::Failed: RaiseCreateError(path, code);
            case Unnamed::NameTaken: break;  // another run wrote it meanwhile: replaced below
        }
    } else if (!platform::MayReplace(target)) {
        RaiseCreateError(path, platform::LastOSError());
    }
    std::optional<std::mt19937> random;
    for (int round = 0; round < kPartAttempts; ++round) {
        if (WriteThroughPart(target, pieces, random, code)) {
            paths.FileMade(path);
            return;
        }
        // Between the closing of a finished part file and its move, another
        // run that writes the same file may take it for a leftover and
        // remove it: then it is written again. Any other failure is final.
        if (code != kPartGone) break;
    }
    RaiseCreateError(path, code == kPartGone ? platform::LastOSError() : code);
}

}  // namespace tovrel

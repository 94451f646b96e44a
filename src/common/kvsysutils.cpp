/*
 * Writes whole files, making missing folders on the way, and turns a failed OS call into an
 * exception. A write clears the read-only flag, makes the folders, opens the file and then fills
 * it. The folder and open helpers report failure by false or an invalid handle; RaiseOSError then
 * reads the last OS error, so no other OS call may come in between.
 */
#include "common/kvsysutils.h"

#include "common/filebytes.h"
#include "common/exceptions.h"

namespace tovrel {

void RaiseOSError() {
    // Read first, so that nothing below can overwrite it.
    const int code = platform::LastOSError();
    if (code == 0) throw EOSError("A call to an OS function failed", 0);
    throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + platform::OSErrorText(code), code);
}

std::string PathForMessage(const std::string& path) {
    return platform::DisplayPath(path);
}

// The closing separator stays with the folder, so FolderPart plus FileNamePart gives the path
// back: "a/b.def" splits into "a/" and "b.def".
std::string FolderPart(const std::string& path) {
    const size_t last = path.find_last_of(platform::kFolderPartEnds);
    return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string FileNamePart(const std::string& path) {
    const size_t last = path.find_last_of(platform::kFolderPartEnds);
    return last == std::string::npos ? path : path.substr(last + 1);
}

bool ForceFolder(const std::string& folder) {
    platform::PathCache paths;
    return ForceFolder(folder, paths);
}

bool ForceFolder(const std::string& folder, platform::PathCache& paths, std::vector<std::string>* made) {
    if (folder.empty() || paths.FolderExists(folder)) return true;
    std::string parent = platform::FullPath(folder);
    if (parent.empty()) return false;  // no full path: nothing can be made
    // With a closing separator left on, FolderPart would return the folder itself; "/a/b/" must
    // become "/a/b" to yield "/a/".
    if (!parent.empty() && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    parent = FolderPart(parent);
    if (parent == folder) return true;  // nothing left to climb
    // Parents come first, so made lists outer folders before inner ones and keeps those already
    // made when a later step fails.
    if (!ForceFolder(parent, paths, made)) return false;
    // A folder another run made meanwhile is there all the same (not made here).
    if (!paths.CreateFolder(folder)) return paths.FolderExists(folder);
    if (made) {
        try {
            made->push_back(folder);
        } catch (const std::bad_alloc&) {
            // Only the record is lost: the folder is there.
        }
    }
    return true;
}

platform::FileHandle CreateFileForcingFolder(const std::string& fileName, uint32_t access, uint32_t shareMode,
                                             platform::Disposition disposition) {
    using platform::Disposition;
    if (disposition == Disposition::CreateNew || disposition == Disposition::CreateAlways ||
        disposition == Disposition::OpenAlways) {
        if (!ForceFolder(FolderPart(fileName))) return platform::FileHandle();
    }
    return platform::CreateFile(fileName, access, shareMode, disposition);
}

void ClearReadOnly(const std::string& fileName) {
    platform::PathCache paths;
    ClearReadOnly(fileName, paths);
}

void ClearReadOnly(const std::string& fileName, platform::PathCache& paths) {
    const uint32_t attributes = paths.GetFileAttributes(fileName);
    // The invalid value must be ruled out first, or its bits would be read as attributes.
    if (attributes != platform::kInvalidAttributes && (attributes & platform::kAttrReadOnly))
        paths.SetFileAttributes(fileName, attributes & ~platform::kAttrReadOnly);
}

void WriteBytesToFile(const std::string& fileName, const uint8_t* bytes, int64_t count) {
    // Must come before the open, since Windows refuses CreateAlways on a read-only file.
    ClearReadOnly(fileName);

    platform::FileHandle file =
        CreateFileForcingFolder(fileName, platform::kGenericWrite, 0, platform::Disposition::CreateAlways);
    const platform::WritePiece piece{bytes, count};
    // An invalid handle skips the write, leaving the error of the failed step for RaiseOSError.
    if (!file.Valid() || !WriteWholeOrRemove(file, fileName, std::span(&piece, 1))) RaiseOSError();
}

void SaveBufferToFile(const std::string& fileName, const TByteDynArray& bytes) {
    // This copy shares ownership, so the bytes stay alive even if the caller's array is reassigned
    // during the write.
    const TByteDynArray held = bytes;
    WriteBytesToFile(fileName, held.Data(), static_cast<int64_t>(held.Size()));
}

}  // namespace tovrel

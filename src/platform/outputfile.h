// The OS services of writing an output file safely: where a file the user
// named as output lies (its own name exactly as given, links followed), which
// file a path names (device and file number), an exclusive claim on an
// existing file for one run, the part file a new version is written into,
// its permissions, and the removal of part files that interrupted runs left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace tovrel::platform {

// What tells one file from another, and what is kept of it when it is replaced.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;        // the file's number on its device (inode, file index)
    int64_t size = 0;
    int64_t modified = 0;      // the time of its last change, in the OS's finest unit
    uint32_t links = 1;        // how many names (hard links) the file has
    uint32_t permissions = 0;  // POSIX: the mode's permission bits; Windows: the file attributes
    bool folder = false;
};

// One file: the same device and file number.
inline bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.index == b.index;
}
// One file, and neither its size nor its time of change differs.
inline bool Unchanged(const FileIdentity& a, const FileIdentity& b) {
    return SameFile(a, b) && a.size == b.size && a.modified == b.modified;
}

// The file or folder a path names, links followed, found as the other
// services find it (the exact spelling first, then any letter case); none,
// with the last OS error set, when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The file an open handle holds; none, with the last OS error set, on failure.
std::optional<FileIdentity> IdentityOf(const FileHandle& file);

// Where an output file lies.
struct OutputPlace {
    // The file to create or replace, as the OS takes it: the folders found in
    // any letter case like every other path, the file's own name exactly as
    // given; when that name is a symbolic link, the file the link leads to.
    std::string path;
    bool throughLink = false;
    std::optional<FileIdentity> existing;  // the file there now, if any
};

// The place of an output path; none, with the last OS error set, when a link
// leads to nothing or the path cannot be looked into.
std::optional<OutputPlace> PlaceOfOutput(const std::string& path);

// The folder part of an OS path, up to and with its last separator ("" for a bare name).
std::string FolderOfPath(const std::string& path);

// Creates a file of exactly that name, failing when anything of that name
// exists, held so that no other run takes it for a leftover while it is open
// (POSIX: an exclusive flock; Windows: no sharing at all). With privately, only
// its owner may read it until SetPermissions (POSIX 0600); otherwise it gets a
// new file's permissions. Invalid handle, last OS error set, on failure.
FileHandle CreatePartFile(const std::string& path, bool privately);

// A new file without a name in an existing folder (Linux: O_TMPFILE), to be
// given its name when whole: a run killed before leaves nothing behind.
// Invalid, with the last OS error set, on failure; Unsupported tells when the
// OS or the file system has no such files (then a part file serves).
FileHandle CreateUnnamedFile(const std::string& folder);
bool UnnamedFilesUnsupported(int code);
// Gives an unnamed file its name, which must be free: false with the last OS
// error set otherwise (the OS's "already exists" when another file took it).
bool NameUnnamedFile(const FileHandle& file, const std::string& path);

// Whether an OS error code says that a file of the name exists (or is being
// created by another program), as CreatePartFile reports it.
bool NameTakenError(int code);

// Gives an open file the permissions of the file it replaces (POSIX: fchmod
// to the kept mode; Windows: the kept attributes, without read-only, which
// would stop the move). False with the last OS error set on failure.
bool SetPermissions(FileHandle& file, uint32_t permissions);

// A part file that an earlier run left: removed when no running program holds it.
enum class LeftoverStatus { Removed, InUse, Failed };
// Failed leaves the last OS error set.
LeftoverStatus RemoveLeftover(const std::string& path);

// An exclusive claim on an existing file for one run, held by an open handle
// on it (POSIX: flock, which closing other handles of the file does not end;
// Windows: LockFileEx on a byte far past the end, so that reading is not
// stopped). Busy when another program holds it; Failed with the last OS error
// set. The handle is checked to hold the file the path names at the moment
// the claim is made.
enum class ClaimStatus { Claimed, Busy, Failed };
ClaimStatus ClaimFile(const std::string& path, FileHandle& claim);

// Whether a file must be closed by every handle of this program before
// another is moved over it (Windows); POSIX replaces a file that is open.
#ifdef _WIN32
inline constexpr bool kReplaceNeedsTargetClosed = true;
#else
inline constexpr bool kReplaceNeedsTargetClosed = false;
#endif

// Moves the file `from` over `to` in one step, both OS paths taken exactly as
// they are (no lookup in any letter case). False with the last OS error set.
bool ReplaceFileExactly(const std::string& from, const std::string& to);

// Whether a file at an exact OS path may be replaced as it could be written
// in place: true when there is none; POSIX: when the user may write it (a
// read-only file is not replaced, as it could not be opened for writing);
// Windows: always (the move refuses a read-only file itself). False with the
// last OS error set.
bool MayReplace(const std::string& path);

// Removes a file by its exact OS path; false with the last OS error set.
bool DeleteFileExactly(const std::string& path);

}  // namespace tovrel::platform

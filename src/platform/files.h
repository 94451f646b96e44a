// The OS services the program calls on: files, folders, attributes, paths,
// folder search and the last OS error. Every OS call of the project lives
// below src/platform/.
//
// Paths may use "\" and "/" alike as separators. An existing file or folder
// is found without regard to letter case when the exact spelling does not
// exist: the exact spelling wins, and among several other spellings the
// first in byte order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::platform {

// The separator the OS writes in the paths it gives, and the characters that
// end the folder part of a path (on Windows also the ":" of a drive).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr std::string_view kFolderPartEnds = "\\/:";
#else
inline constexpr char kPathSeparator = '/';
inline constexpr std::string_view kFolderPartEnds = "\\/";
#endif

// Access rights and share modes, with the values the program passes.
inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;
inline constexpr uint32_t kFileShareRead = 1;
inline constexpr uint32_t kFileShareWrite = 2;

enum class Disposition : uint32_t {
    CreateNew = 1,
    CreateAlways = 2,
    OpenExisting = 3,
    OpenAlways = 4,
    TruncateExisting = 5,
};

// File attributes, as the program tests and sets them.
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

// One piece of a gathered write.
struct WritePiece {
    const void* data = nullptr;
    int64_t size = 0;
};

// What a path names (platform/filekind.h).
enum class FileKind;

// An open file; closed when destroyed. Move-only. What it holds is the OS's
// own handle, known only to the platform's implementation.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(FileHandle&& other) noexcept : native_(other.native_) { other.native_ = kNoFile; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    bool Valid() const { return native_ != kNoFile; }
    // Reads up to count bytes; returns the number read (less only at the end
    // of the file), or -1 on failure with the last OS error set.
    int64_t Read(void* buffer, int64_t count);
    // Writes count bytes; returns the number written, or -1 on failure.
    int64_t Write(const void* buffer, int64_t count);
    // Writes the pieces one after the other with one gathered write (more
    // only when the OS takes less); returns the number of bytes written, or -1.
    int64_t WritePieces(std::span<const WritePiece> pieces);
    // Moves to an absolute position; false on failure.
    bool Seek(int64_t position);
    // Length of the file in bytes, or -1 on failure.
    int64_t Length() const;
    // Ends the file at the current position, cutting off what lies after it
    // (SetEndOfFile); false on failure, with the last OS error set.
    bool SetEnd();
    // Closes the file; true when it was open and closed cleanly.
    bool Close();

private:
    static constexpr std::intptr_t kNoFile = -1;
    friend class PathCache;
    friend FileHandle OpenRegularFile(const std::string& path, FileKind& kind);
    friend struct FileHandleAccess;  // the implementations' other services (outputfile.h)
    explicit FileHandle(std::intptr_t native) : native_(native) {}

    std::intptr_t native_ = kNoFile;
};

// The path services below, remembering between calls what the
// case-insensitive lookup learns: which paths exist and whether they are
// folders, and the names of every folder it had to read, so that a folder is
// read at most once for the life of the object (one job run). What is
// created through the object (files, folders) is added to what it knows;
// changes that others make meanwhile are not seen. The free functions below
// each use a fresh one, so they see the disk as it is at each call. Not for
// use by several threads at once.
class PathCache {
public:
    PathCache();
    ~PathCache();
    PathCache(const PathCache&) = delete;
    PathCache& operator=(const PathCache&) = delete;

    std::string NativePath(const std::string& path);
    FileHandle CreateFile(const std::string& path, uint32_t access, uint32_t shareMode, Disposition disposition);
    uint32_t GetFileAttributes(const std::string& path);
    bool SetFileAttributes(const std::string& path, uint32_t attributes);
    bool FileExists(const std::string& path);
    bool FolderExists(const std::string& path);
    // Fails with the OS's "already exists" error for a folder that exists,
    // also when another program made it since the object looked.
    bool CreateFolder(const std::string& path);
    // A file now exists at path, put there by other means (moved into place).
    void FileMade(const std::string& path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Opens or creates a file as CreateFileA would: the handle is invalid on
// failure and the last OS error says why. Share modes are accepted and not
// enforced.
FileHandle CreateFile(const std::string& path, uint32_t access, uint32_t shareMode, Disposition disposition);

// Attributes of an existing file or folder, or kInvalidAttributes (last OS error set).
uint32_t GetFileAttributes(const std::string& path);
// Sets the read-only flag as the attributes say (kAttrReadOnly); other flags are ignored.
bool SetFileAttributes(const std::string& path, uint32_t attributes);

bool FileExists(const std::string& path);    // an existing file; folders do not count
bool FolderExists(const std::string& path);  // an existing folder

// Whether the running user may create files in an existing folder, as the OS
// decides it (its rights, a read-only file system); false with the last OS
// error set when not, or when there is no such folder. Nothing is written.
bool FolderWritable(const std::string& path);

// Removes a file; false with the last OS error set when it cannot.
bool DeleteFile(const std::string& path);
// Removes an empty folder; false with the last OS error set when it cannot.
bool RemoveEmptyFolder(const std::string& path);

// Moves the file `from` over `to` in one step, replacing a file of that name
// (both in the same folder): whoever opens `to` sees the old file or the new
// one, never a part. False with the last OS error set when it cannot; then
// nothing has moved.
bool ReplaceFile(const std::string& from, const std::string& to);

// Creates one folder (its parent must exist); false with the last OS error set otherwise.
bool CreateFolder(const std::string& path);

// Makes path the current folder (where bare file names such as "Tovrel.ini"
// are looked for); false with the last OS error set otherwise.
bool SetCurrentFolder(const std::string& path);

// The path resolved against the current folder, "." and ".." steps removed,
// with the OS's separators (and drive on Windows). A trailing separator is kept. Empty, with the last OS
// error set, when the current folder cannot be had.
std::string FullPath(const std::string& path);

// A file name (bytes, as the program passes it to the OS) as UTF-8 text, the
// way the file system shows it: Windows reads the bytes in the ANSI code page;
// POSIX keeps the bytes, so a name that is not UTF-8 has no text (none).
std::optional<std::string> FileNameAsUtf8(std::string_view name);

// A path as people should read it in a message: its full path with the OS's
// separators, each existing folder and file spelt as it is on disk; the
// path with the OS's separators when no full path can be made.
std::string DisplayPath(const std::string& path);

// The full file name of the running program.
std::string ProgramFileName();

// Names (without folder) of the entries of a folder whose names match a
// pattern of "*" and "?" without regard to case, in the order the OS returns
// them; "." and ".." are never listed. The attribute mask selects as a folder
// search does: an entry that is hidden, a system file or a folder is listed
// only when the mask holds that attribute (the default, 63, lists all).
inline constexpr uint32_t kAnyFileMask = 63;
std::vector<std::string> ListFolder(const std::string& folder, const std::string& pattern,
                                    uint32_t attributeMask = kAnyFileMask);

// The calling thread's last OS error, and setting it.
int LastOSError();
void SetLastOSError(int code);
// Sets the last OS error to the OS's own code for a file too large to handle.
void SetLastOSErrorFileTooLarge();
// The OS's text for an error code, with trailing blanks, control characters
// and full stops removed.
std::string OSErrorText(int code);

// The path as the OS must see it. On POSIX: "\" turned into "/", runs of separators
// made one, each existing component found without regard to case when the
// exact spelling is missing (the first other spelling in byte order); once a
// component is missing, the rest stays as written. On Windows: "/" turned into
// "\", and a path too long for the OS's plain form given in its "\\?\" form.
std::string NativePath(const std::string& path);

}  // namespace tovrel::platform

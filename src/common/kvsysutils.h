// kvsysutils: files, folders and OS errors. The folder and file-name parts of
// a path and its full form for messages; folders created with every missing
// one above them; read-only files made replaceable; buffers written whole to
// files; failed OS calls turned into EOSError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytearray.h"
#include "platform/files.h"

namespace tovrel {

// Raises EOSError for the calling thread's last OS error.
[[noreturn]] void RaiseOSError();

// Returns the handle when it is set; raises as RaiseOSError when it is not.
template <class Handle>
Handle CheckOSResult(Handle handle) {
    if (!handle) RaiseOSError();
    return handle;
}

// The full path for an error message; the path as given when no full path can be made.
std::string PathForMessage(const std::string& path);

// The path up to and including its last separator; empty when it has none.
std::string FolderPart(const std::string& path);
// The path after its last separator: its file name.
std::string FileNamePart(const std::string& path);

// Creates a folder with every missing folder above it; one that another
// program makes meanwhile counts as there. Never raises.
bool ForceFolder(const std::string& folder);
// The same through a run's path cache; `made`, when given, gets each folder
// this call created, the outermost first.
bool ForceFolder(const std::string& folder, platform::PathCache& paths, std::vector<std::string>* made = nullptr);

// Clears the read-only flag of an existing file, so that it can be replaced.
void ClearReadOnly(const std::string& fileName);
void ClearReadOnly(const std::string& fileName, platform::PathCache& paths);

// Opens or creates a file; for the creating dispositions the folder is forced
// first. An invalid handle means failure, the last OS error says why.
platform::FileHandle CreateFileForcingFolder(const std::string& fileName, uint32_t access, uint32_t shareMode,
                                             platform::Disposition disposition);

// Writes count bytes to a file that replaces any file of that name (a
// read-only one included); the folder is created when missing.
void WriteBytesToFile(const std::string& fileName, const uint8_t* bytes, int64_t count);

void SaveBufferToFile(const std::string& fileName, const TByteDynArray& bytes);

}  // namespace tovrel

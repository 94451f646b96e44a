// The OS's own codes for the failures the tests provoke, their texts, and
// paths in the OS's own spelling, so that one expectation holds on POSIX
// and on Windows.
#pragma once

#include <algorithm>
#include <string>

#include "platform/files.h"

#ifndef _WIN32
#include <cerrno>
#endif

namespace tovrel::testing {

#ifdef _WIN32
inline constexpr int kNoSuchFile = 2;        // ERROR_FILE_NOT_FOUND
inline constexpr int kNoSuchFolder = 3;      // ERROR_PATH_NOT_FOUND
inline constexpr int kNotAFolder = 3;        // a file where a folder should be: the path is not found
inline constexpr int kIsAFolder = 5;         // ERROR_ACCESS_DENIED: a folder opened as a file
inline constexpr int kFileExists = 80;       // ERROR_FILE_EXISTS
inline constexpr int kFileTooLarge = 223;    // ERROR_FILE_TOO_LARGE
inline constexpr int kAccessDenied = 5;      // ERROR_ACCESS_DENIED
#else
inline constexpr int kNoSuchFile = ENOENT;
inline constexpr int kNoSuchFolder = ENOENT;
inline constexpr int kNotAFolder = ENOTDIR;
inline constexpr int kIsAFolder = EISDIR;
inline constexpr int kFileExists = EEXIST;
inline constexpr int kFileTooLarge = EFBIG;
inline constexpr int kAccessDenied = EACCES;
#endif

// The OS's text for a code, as messages carry it.
inline std::string ErrorText(int code) { return platform::OSErrorText(code); }

// A path with every "/" in the OS's own separator, as full paths come back.
inline std::string OsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
    return path;
}

}  // namespace tovrel::testing

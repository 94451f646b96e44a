// The errors of the library face. Each carries the explanation the command
// line prints for the same failure, word for word; the class says which part
// of the work failed, so that a program can tell a damaged sprite from a
// missing file without reading the text.
#pragma once

#include <stdexcept>
#include <string>

namespace tovrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file or folder that cannot be opened, read or written.
class FileError : public Error {
public:
    using Error::Error;
};

// An archive that cannot be read, or is no LOD archive.
class ArchiveError : public Error {
public:
    using Error::Error;
};

// The archive holds no entry of the name asked for.
class EntryNotFoundError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// A DEF sprite whose container or frames do not fit its data.
class SpriteError : public Error {
public:
    using Error::Error;
};

// A LOD image that does not hold what its head promises.
class ImageError : public Error {
public:
    using Error::Error;
};

// A sprite, image or archive that cannot be packed from the files given.
class PackError : public Error {
public:
    using Error::Error;
};

}  // namespace tovrel

// The errors of the library face. Each carries the explanation the command
// line prints for the same failure, word for word; the class says which part
// of the work failed, so that a program can tell a damaged sprite from a
// missing file without reading the text. Their destructors are defined in
// the library, so that one type of each serves every program and module.
#pragma once

#include <stdexcept>
#include <string>

namespace tovrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~Error() override;
};

// A file or folder that cannot be opened, read or written.
class FileError : public Error {
public:
    using Error::Error;
    ~FileError() override;
};

// An archive that cannot be read, or is no LOD archive.
class ArchiveError : public Error {
public:
    using Error::Error;
    ~ArchiveError() override;
};

// The archive holds no entry of the name asked for.
class EntryNotFoundError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
    ~EntryNotFoundError() override;
};

// A DEF sprite whose container or frames do not fit its data.
class SpriteError : public Error {
public:
    using Error::Error;
    ~SpriteError() override;
};

// A LOD image that does not hold what its head promises.
class ImageError : public Error {
public:
    using Error::Error;
    ~ImageError() override;
};

// A sprite, image or archive that cannot be packed from the files given.
class PackError : public Error {
public:
    using Error::Error;
    ~PackError() override;
};

}  // namespace tovrel

// The way out of an archive without converting anything: every entry
// (unpack-lod) or the entries named (extract) written as files, each as it is
// stored, inflated, under its own name, so that pack-lod of the folder gives
// the same entries again.
//
// Nothing is written outside the folder named: an entry whose name cannot be
// a file name as it stands (a separator, a control byte, a device name, a
// name the system would change, no name at all) is refused, named, before
// anything is written, and so are two entries whose names differ only in
// letter case (one file would take both). Each file is written under a name
// of its own beside its target and renamed when whole; a file that is there
// is replaced only with Force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrel {

struct TUnpackOptions {
    // unpack-lod: a folder that is not empty is taken; both: files of the
    // entries' names that are there are replaced.
    bool Force = false;
};

struct TUnpackResult {
    int64_t Files = 0;  // written
    int64_t Bytes = 0;  // in them
};

// Writes every entry of archive into folder (made when missing; refused when
// it holds anything, unless options.Force). Raises EPackError.
TUnpackResult UnpackLod(const std::string& archive, const std::string& folder, const TUnpackOptions& options);

// Writes the entries named (in any ASCII letter case, or as the UTF-8
// characters of their Windows-1252 bytes, as info takes them) into folder
// (which must exist; "" for the current folder). A name the archive does
// not hold is refused, named, before anything is written. Raises EPackError.
TUnpackResult ExtractEntries(const std::string& archive, const std::vector<std::string>& names,
                             const std::string& folder, const TUnpackOptions& options);

}  // namespace tovrel

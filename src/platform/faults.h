// A seam for tests: makes chosen OS operations of the calling thread fail as
// the OS would (the operation reports failure and the last OS error is set),
// so that every path of a failing open, read, write, folder creation or close
// can be driven on purpose, also where the OS itself would not fail (a root
// user reads any file). The programs never install a fault.
#pragma once

#include <cstdint>

namespace tovrel::platform {

// Open is the opening or creation of a file (CreateFile): it fails before the
// OS is asked, so nothing is created. WriteAccess is the test whether a
// folder may be written to (FolderWritable). Rename is the move of a finished
// file over its target (ReplaceFile): nothing is moved.
enum class FaultPoint { Read, Write, CreateFolder, Close, Open, WriteAccess, Rename };

struct Fault {
    FaultPoint point = FaultPoint::Read;
    int64_t skip = 0;   // calls at that point that still succeed first
    int64_t count = 1;  // calls that then fail; a negative count: every one after
    int error = 0;      // the OS error code to set; 0 for the OS's input/output error
};

// The OS's own codes for a device error and a full disk.
int IOErrorCode();
int DiskFullErrorCode();

// Installs a fault for the calling thread while it lives; they do not nest.
class ScopedFault {
public:
    explicit ScopedFault(const Fault& fault);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    // How many calls the fault has made fail so far.
    int64_t Injected() const;
};

// For the implementations of the OS services: true when the operation at
// point must fail now, with the last OS error set.
bool FaultNow(FaultPoint point);

}  // namespace tovrel::platform

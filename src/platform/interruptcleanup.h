// Part files removed when the program is interrupted: while one is
// registered, SIGINT, SIGTERM and SIGHUP (Windows: Ctrl-C, Ctrl-Break and the
// console's closing) remove it before the program ends as the signal ends it.
//
// The registry of the part file being written is the program's one mutable
// global: a signal handler can reach nothing else. It holds one file (a run
// writes one output at a time) in a fixed buffer, set before it is marked
// valid, so that the handler reads it without allocating or locking.
// SIGKILL cannot be caught: the next run that writes the same output removes
// what such a run left (RemoveLeftover).
#pragma once

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/files.h"

namespace tovrel::platform {

class PartFileGuard {
public:
    // Registers the part file (its exact OS path and open handle); the
    // handlers are installed at the first registration. A path too long for
    // the registry is not registered.
    PartFileGuard(const std::string& path, const FileHandle& file);
    // Unregisters it.
    ~PartFileGuard();
    // The handle is about to be closed (before the file is moved into place):
    // from now on only what the path allows is done (POSIX removes the file by
    // its path; Windows, which removes it through its handle, no longer can).
    void HandleClosing();
    PartFileGuard(const PartFileGuard&) = delete;
    PartFileGuard& operator=(const PartFileGuard&) = delete;
};

// Holds the interruptions back while it lives (POSIX: the three signals
// blocked for the calling thread; one that comes meanwhile is delivered when
// it ends), so that a part file is never created without being registered.
// Windows: nothing (its handler runs on a thread of its own).
class InterruptionsHeld {
public:
    InterruptionsHeld();
    ~InterruptionsHeld();
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;

private:
    alignas(8) unsigned char saved_[128];  // the signal mask before, as the OS keeps it
};

// Creates a part file (CreatePartFile, platform/outputfile.h) with the
// interruptions held and registers it in guard before any can come, so that
// no part file ever exists unregistered. Invalid handle, last OS error set
// and guard left empty, on failure.
FileHandle CreateGuardedPartFile(const std::string& path, bool privately, std::optional<PartFileGuard>& guard);

// Starts a thread that never takes the interruptions (a new thread starts
// with its creator's signal mask): they reach only the thread that writes and
// registers part files, so none comes between a part file's creation and its
// registration.
template <class Body>
std::thread ThreadWithoutInterruptions(Body&& body) {
    const InterruptionsHeld held;
    return std::thread(std::forward<Body>(body));
}

}  // namespace tovrel::platform

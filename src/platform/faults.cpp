#include "platform/faults.h"

#include "platform/files.h"

namespace tovrel::platform {
namespace {

struct ActiveFault {
    Fault fault;
    int64_t seen = 0;
    int64_t injected = 0;
};

// The one piece of thread state of the program, set only by a test's
// ScopedFault: with none installed every operation runs as the OS decides.
thread_local ActiveFault* active = nullptr;
thread_local ActiveFault storage;

}  // namespace

ScopedFault::ScopedFault(const Fault& fault) {
    storage = ActiveFault{fault, 0, 0};
    active = &storage;
}

ScopedFault::~ScopedFault() { active = nullptr; }

int64_t ScopedFault::Injected() const { return storage.injected; }

bool FaultNow(FaultPoint point) {
    if (active == nullptr || active->fault.point != point) return false;
    const int64_t call = active->seen++;
    if (call < active->fault.skip) return false;
    if (active->fault.count >= 0 && call >= active->fault.skip + active->fault.count) return false;
    ++active->injected;
    SetLastOSError(active->fault.error != 0 ? active->fault.error : IOErrorCode());
    return true;
}

}  // namespace tovrel::platform

// POSIX: SIGINT, SIGTERM and SIGHUP remove the registered part file, then end
// the program as the signal would have (the default action, raised again).
#include "platform/interruptcleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace tovrel::platform {
namespace {

// The registry (interruptcleanup.h says why it is global): the path, then the
// flag that makes it valid; the handler reads the flag first.
std::array<char, 4096> gPartPath{};
volatile sig_atomic_t gPartRegistered = 0;
std::atomic<bool> gHandlersInstalled{false};

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePartAndEnd(int signal) {
    if (gPartRegistered) ::unlink(gPartPath.data());
    // SA_RESETHAND restored the default action; the signal, blocked while
    // this runs, ends the program as soon as the handler returns.
    ::raise(signal);
}

void InstallHandlers() {
    if (gHandlersInstalled.exchange(true)) return;
    for (const int signal : kSignals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0) continue;
        // A signal the program was told to ignore (nohup) stays ignored; one a
        // front end handles itself stays its own.
        if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
        struct sigaction action {};
        action.sa_handler = RemovePartAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

static_assert(sizeof(sigset_t) <= 128, "the saved signal mask must fit InterruptionsHeld's buffer");

InterruptionsHeld::InterruptionsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, reinterpret_cast<sigset_t*>(saved_));
}

InterruptionsHeld::~InterruptionsHeld() {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

PartFileGuard::PartFileGuard(const std::string& path, const FileHandle& /*file*/) {
    InstallHandlers();
    if (path.size() >= gPartPath.size()) return;
    gPartRegistered = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(gPartPath.data(), path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gPartRegistered = 1;
}

void PartFileGuard::HandleClosing() {}

PartFileGuard::~PartFileGuard() {
    gPartRegistered = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace tovrel::platform

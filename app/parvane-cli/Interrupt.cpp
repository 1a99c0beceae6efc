#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

// A shell's exit status for a program a signal ended.
constexpr int SignalExitBase = 128;

std::atomic<int> Received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a flag");

void OnInterrupt(int signal) {
    int none = 0;
    if (!Received.compare_exchange_strong(none, signal))
        ::_exit(InterruptExitCode(signal));
}

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait on a FIFO with no reader ends too.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM})
        ::sigaction(signal, &action, nullptr);
}

int InterruptSignal() {
    return Received.load();
}

int InterruptExitCode(int signal) {
    return SignalExitBase + signal;
}

} // namespace cli

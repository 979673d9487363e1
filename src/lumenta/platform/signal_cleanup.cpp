#include "lumenta/platform/signal_cleanup.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "lumenta/util/cleanup_registry.h"

namespace lumenta::platform {

namespace {

// Time LibreOffice gets to end on SIGTERM before it is killed.
constexpr std::chrono::milliseconds CHILD_GRACE{1500};

// The terminating signals watched, plus the one that wakes the watcher to stop it (a
// real-time signal, which nobody sends to this program otherwise).
sigset_t watched_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGRTMIN);
    return set;
}

void write_line(const std::string& line) {
    std::string text = line + "\n";
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, left);
        if (n <= 0) {
            return;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

SignalCleanup::SignalCleanup() {
    const sigset_t set = watched_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_mask_);
    watcher_ = std::thread([this] { watch(); });
}

SignalCleanup::~SignalCleanup() {
    stopping_ = true;
    pthread_kill(watcher_.native_handle(), SIGRTMIN);
    watcher_.join();
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void SignalCleanup::watch() {
    const sigset_t set = watched_signals();
    while (true) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) {
            continue;
        }
        if (sig == SIGRTMIN) {
            if (stopping_) {
                return;
            }
            continue;
        }
        util::clean_up_for_exit(CHILD_GRACE);
        const char* name = sigabbrev_np(sig);
        write_line("Abgebrochen durch Signal SIG" + std::string(name != nullptr ? name : "?") +
                   "; temporaere Dateien wurden entfernt.");
        ::_exit(128 + sig);
    }
}

}  // namespace lumenta::platform

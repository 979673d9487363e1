#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace lumenta::platform {

// While it lives, SIGTERM, SIGINT and SIGHUP no longer end the process on the spot: a watcher
// thread receives them, ends the child process groups and removes the temporary files and
// folders recorded in util/cleanup_registry.h, writes one line to standard error and exits
// with status 128 + signal number.
//
// Construct it on the thread that runs the work, before that thread starts any other: the
// signals are blocked on the constructing thread, and threads it starts later inherit that
// (a thread that does not block them would receive them with their default action). The
// destructor stops the watcher and restores the thread's signal mask; a signal that arrives
// after that takes its default action again.
class SignalCleanup {
  public:
    SignalCleanup();
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;
    ~SignalCleanup();

  private:
    void watch();

    sigset_t previous_mask_{};
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace lumenta::platform

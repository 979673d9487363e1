#pragma once

// What a run leaves behind while it works: temporary files beside results, temporary
// folders, child process groups. Each is normally removed or ended by its owner; this record
// exists for the one case in which no owner gets to run, the process being ended by a signal
// (SIGTERM, SIGINT). The signal watcher (platform/signal_cleanup.h) then clears everything
// recorded here before the process exits.
//
// The record is process-wide on purpose: a signal ends the process, not one run, and the
// watcher has no other way to reach what the modules have made. It holds only these small
// records behind one mutex; nothing else is shared.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace lumenta::util {

struct Leftover {
    enum class Kind { file, folder, process_group };
    Kind kind = Kind::file;
    std::filesystem::path path;  // file or folder: removed (a folder with its contents)
    int process_group = 0;       // process group: ended with SIGTERM, then SIGKILL
};

// Owns one entry of the record; the entry is dropped when the ticket is destroyed or
// forget() is called. Move-only; an empty ticket owns nothing.
class LeftoverTicket {
  public:
    LeftoverTicket() = default;
    LeftoverTicket(LeftoverTicket&& other) noexcept;
    LeftoverTicket& operator=(LeftoverTicket&& other) noexcept;
    LeftoverTicket(const LeftoverTicket&) = delete;
    LeftoverTicket& operator=(const LeftoverTicket&) = delete;
    ~LeftoverTicket();

    bool empty() const { return id_ == 0; }
    // Drops the entry: the owner has removed (or kept, or reaped) the thing itself. Call it
    // before the thing's name can be reused (a process group: before the leader is reaped).
    void forget() noexcept;

  private:
    friend LeftoverTicket record_leftover(const std::function<std::optional<Leftover>()>& make);
    explicit LeftoverTicket(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

// Runs `make`, which creates the thing (or starts the process) and describes it, and records
// what it returns, both under the record's lock: a concurrent clean_up_for_exit() sees either
// nothing or the finished thing. When `make` returns nullopt nothing is recorded and the
// ticket is empty; an exception from `make` propagates and nothing is recorded.
LeftoverTicket record_leftover(const std::function<std::optional<Leftover>()>& make);

// Ends every recorded process group (SIGTERM; SIGKILL for what is still there after
// `grace`), then removes every recorded file and folder. It takes the record's lock and
// never gives it back: call it only right before the process exits. A thread that then tries
// to record or forget blocks until the exit.
void clean_up_for_exit(std::chrono::milliseconds grace) noexcept;

namespace detail {
// Number of live entries (for tests).
std::size_t leftover_count();
}  // namespace detail

}  // namespace lumenta::util

#include "lumenta/util/cleanup_registry.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace lumenta::util {

namespace {

using Clock = std::chrono::steady_clock;

struct Record {
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, Leftover> entries;
};

Record& record() {
    static Record r;
    return r;
}

// True once no process of the group is left. Reaps the leader when it is our child and has
// ended (a zombie still counts as a member of its group).
bool group_gone(int group) {
    int status = 0;
    ::waitpid(group, &status, WNOHANG);
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

bool wait_for_groups(const std::map<std::uint64_t, Leftover>& entries, Clock::time_point until) {
    while (true) {
        bool all_gone = true;
        for (const auto& [id, e] : entries) {
            if (e.kind == Leftover::Kind::process_group && !group_gone(e.process_group)) {
                all_gone = false;
            }
        }
        if (all_gone || Clock::now() >= until) {
            return all_gone;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void signal_groups(const std::map<std::uint64_t, Leftover>& entries, int sig) {
    for (const auto& [id, e] : entries) {
        if (e.kind == Leftover::Kind::process_group && e.process_group > 0) {
            ::kill(-e.process_group, sig);
        }
    }
}

}  // namespace

LeftoverTicket::LeftoverTicket(LeftoverTicket&& other) noexcept
    : id_(std::exchange(other.id_, 0)) {}

LeftoverTicket& LeftoverTicket::operator=(LeftoverTicket&& other) noexcept {
    if (this != &other) {
        forget();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

LeftoverTicket::~LeftoverTicket() {
    forget();
}

void LeftoverTicket::forget() noexcept {
    if (id_ == 0) {
        return;
    }
    Record& r = record();
    const std::lock_guard lock(r.mutex);
    r.entries.erase(id_);
    id_ = 0;
}

LeftoverTicket record_leftover(const std::function<std::optional<Leftover>()>& make) {
    Record& r = record();
    const std::lock_guard lock(r.mutex);
    std::optional<Leftover> made = make();
    if (!made) {
        return LeftoverTicket();
    }
    const std::uint64_t id = r.next_id++;
    r.entries.emplace(id, std::move(*made));
    return LeftoverTicket(id);
}

void clean_up_for_exit(std::chrono::milliseconds grace) noexcept {
    Record& r = record();
    r.mutex.lock();  // kept until the process exits, so that nothing new is made meanwhile
    try {
        // Children first: LibreOffice writes into its folders until it has ended.
        signal_groups(r.entries, SIGTERM);
        if (!wait_for_groups(r.entries, Clock::now() + grace)) {
            signal_groups(r.entries, SIGKILL);
            wait_for_groups(r.entries, Clock::now() + std::chrono::seconds(2));
        }
        for (const auto& [id, e] : r.entries) {
            std::error_code ec;
            if (e.kind == Leftover::Kind::file) {
                std::filesystem::remove(e.path, ec);
            } else if (e.kind == Leftover::Kind::folder) {
                std::filesystem::remove_all(e.path, ec);
            }
        }
    } catch (...) {
        // Out of memory while removing: nothing more can be done on the way out.
    }
}

std::size_t detail::leftover_count() {
    Record& r = record();
    const std::lock_guard lock(r.mutex);
    return r.entries.size();
}

}  // namespace lumenta::util

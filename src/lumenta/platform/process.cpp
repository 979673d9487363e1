/*
 * Starts programs in two ways. run_process supervises a child in its own process group: it
 * alternates between checking for the exit and pumping both output pipes, stops the group at the
 * deadline, then drains the pipes and reaps the child last. spawn_detached lets go of the program
 * after a double fork and learns through a pipe only whether the exec worked. Both find the
 * program with find_executable before starting anything.
 */
#include "lumenta/platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lumenta/platform/platform_error.h"
#include "lumenta/platform/unique_fd.h"
#include "lumenta/util/cleanup_registry.h"

extern char** environ;

namespace lumenta::platform {

namespace {

using detail::UniqueFd;
using Clock = std::chrono::steady_clock;

// The longest single wait for output, and so roughly the delay with which the exit of a silent
// child is noticed.
constexpr std::chrono::milliseconds POLL_SLICE{20};
// Reads made after the child has exited, so that a grandchild that keeps the pipe open and
// keeps writing cannot hold the caller.
constexpr int DRAIN_READS = 64;

// The environment of the child: the parent's, with `additions` replacing or adding entries.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& additions) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // An entry without "=" makes find return npos, so the whole entry counts as the key.
        const std::string_view key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : additions) {
            replaced = replaced || k == key;
        }
        // With HOME=/a inherited and HOME set to /b in the additions, the inherited entry is
        // dropped here and HOME=/b is appended below, so the child does not see both.
        if (!replaced) {
            env.emplace_back(entry);
        }
    }
    for (const auto& [k, v] : additions) {
        env.push_back(k + "=" + v);
    }
    return env;
}

// The result points into the given strings, which must stay alive and unchanged until the exec has
// used it. The closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

// A PATH given for the child also decides where its program is looked up; the first such entry
// wins, else the caller's own PATH applies.
std::string search_path_for(const RunOptions& options) {
    for (const auto& [k, v] : options.env) {
        if (k == "PATH") {
            return v;
        }
    }
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "";
}

// Ties the destroy call to the scope, so that every return from run_process releases the actions.
// Not copyable, since two owners would destroy the same object.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() { posix_spawnattr_init(&attr); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// One captured output stream of the child.
struct Capture {
    UniqueFd fd;
    // Borrowed, like the flag below: both point into the caller's result, which must outlive the
    // capture.
    std::string* text;
    bool* truncated;
    std::size_t cap;

    // Reads what is available; closes the descriptor at end of file or on error.
    void read_some() {
        std::array<char, 65536> buf;
        const ssize_t n = ::read(fd.get(), buf.data(), buf.size());
        if (n > 0) {
            // Bytes beyond the cap are still read but dropped, since a full pipe would block the
            // child. With a cap of 100, 90 bytes held and 30 read, room is 10: ten are kept and
            // the output is marked truncated. The comparison keeps the unsigned subtraction from
            // wrapping.
            const std::size_t room = cap > text->size() ? cap - text->size() : 0;
            const std::size_t keep = std::min(room, static_cast<std::size_t>(n));
            text->append(buf.data(), keep);
            if (keep < static_cast<std::size_t>(n)) {
                *truncated = true;
            }
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            fd.reset();
        }
    }
};

// Waits up to `slice` for output and reads what arrived.
void pump(std::array<Capture, 2>& captures, std::chrono::milliseconds slice) {
    std::array<pollfd, 2> fds{};
    nfds_t n = 0;
    // Maps each poll slot back to its capture, as a closed stream takes no slot and the indexes
    // shift.
    std::array<Capture*, 2> which{};
    for (auto& c : captures) {
        if (c.fd.valid()) {
            fds[n] = pollfd{c.fd.get(), POLLIN, 0};
            which[n] = &c;
            ++n;
        }
    }
    if (n == 0) {
        // A child may close both outputs and run on; without this sleep the caller's loop would
        // spin.
        std::this_thread::sleep_for(slice);
        return;
    }
    const int ready = ::poll(fds.data(), n, static_cast<int>(slice.count()));
    // A timeout and an interrupted poll are treated alike: the caller's loop simply comes round
    // again.
    if (ready <= 0) {
        return;
    }
    for (nfds_t i = 0; i < n; ++i) {
        // A hang-up or error is also answered with a read, because read_some is what notices the
        // end and closes the descriptor.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            which[i]->read_some();
        }
    }
}

// Reads what the pipes still hold once the child has gone, without waiting for writers
// that outlived it.
void drain(std::array<Capture, 2>& captures) {
    for (auto& c : captures) {
        if (!c.fd.valid()) {
            continue;
        }
        // A grandchild may hold the write end open, and then a blocking read would wait for it.
        const int flags = ::fcntl(c.fd.get(), F_GETFL);
        ::fcntl(c.fd.get(), F_SETFL, flags | O_NONBLOCK);
        for (int i = 0; i < DRAIN_READS && c.fd.valid(); ++i) {
            const std::size_t before = c.text->size();
            const bool was_truncated = *c.truncated;
            errno = 0;
            c.read_some();
            // An open descriptor with nothing changed means that the read found no data. It also
            // holds once the text is full and already marked truncated; further bytes would be
            // dropped anyway.
            if (c.fd.valid() && c.text->size() == before && *c.truncated == was_truncated) {
                break;  // nothing available right now
            }
        }
        c.fd.reset();
    }
}

// True once the child has ended; the child stays a zombie (not reaped), so its process id,
// which is also its process group id, cannot be reused while we may still signal the group.
bool has_exited(pid_t pid) {
    // Zeroed because WNOHANG reports success even when no child has ended; si_pid then stays 0 and
    // differs from pid.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        // ECHILD means there is no such child left to wait for, so it counts as ended; otherwise
        // the caller would wait until its deadline.
        return errno == ECHILD;
    }
    return info.si_pid == pid;
}

// The negative id addresses the whole group, which works because run_process makes the child the
// leader of a group with its own number.
void stop_group(pid_t pid, std::array<Capture, 2>& captures, std::chrono::milliseconds grace) {
    ::kill(-pid, SIGTERM);
    const auto grace_end = Clock::now() + grace;
    while (!has_exited(pid) && Clock::now() < grace_end) {
        // Output is still read during the grace period, so a child that writes while shutting down
        // does not block on a full pipe.
        pump(captures, POLL_SLICE);
    }
    // Also ends members of the group that outlived the leader or ignored SIGTERM.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// The wait status of the ended child; absent when it was reaped elsewhere (for instance with
// SIGCHLD ignored), in which case its status is unknown.
std::optional<int> reap(pid_t pid) {
    int status = 0;
    pid_t r = -1;
    // waitpid blocks until the child has ended, which after stop_group may be a moment later; a
    // signal arriving meanwhile only repeats the call.
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? std::optional(status) : std::nullopt;
}

bool is_executable_file(const std::filesystem::path& p) {
    struct stat st {};
    // Directories usually carry the execute bit too, so the regular-file test is needed besides
    // access.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_executable(std::string_view name,
                                                     std::string_view search_path) {
    if (name.empty()) {
        return std::nullopt;
    }
    // A name with a slash is a path already and is not searched for, as in a shell.
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path p(name);
        return is_executable_file(p) ? std::optional(p) : std::nullopt;
    }
    std::size_t start = 0;
    // For "/a::/b" start takes the values 0, 3 and 4: "/a", an empty element that is skipped,
    // "/b". The next start, 7, exceeds the size of 6 and ends the loop. An empty search path gives
    // one empty element and no result.
    while (start <= search_path.size()) {
        const std::size_t end = std::min(search_path.find(':', start), search_path.size());
        const std::string_view dir = search_path.substr(start, end - start);
        if (!dir.empty()) {
            std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_executable(std::string_view name) {
    const char* path = std::getenv("PATH");
    return find_executable(name, path != nullptr ? path : "");
}

RunResult run_process(const std::vector<std::string>& argv, const RunOptions& options) {
    if (argv.empty()) {
        // An empty argv is a mistake of the caller and throws; failures to find or start the
        // program are reported in the result instead.
        throw PlatformError("Kein Programm zum Starten angegeben.");
    }
    RunResult result;
    const auto program = find_executable(argv[0], search_path_for(options));
    if (!program) {
        result.error = "Programm nicht gefunden: " + argv[0];
        return result;
    }

    std::array<int, 2> out_pipe{-1, -1};
    std::array<int, 2> err_pipe{-1, -1};
    if (::pipe2(out_pipe.data(), O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    // Owned from here on, so each early return below closes the descriptors.
    UniqueFd out_read(out_pipe[0]);
    UniqueFd out_write(out_pipe[1]);
    if (::pipe2(err_pipe.data(), O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    UniqueFd err_read(err_pipe[0]);
    UniqueFd err_write(err_pipe[1]);

    SpawnActions fa;
    // The duplicates made by dup2 lose the close-on-exec flag, while the pipe ends themselves keep
    // it and vanish at the exec.
    posix_spawn_file_actions_adddup2(&fa.actions, out_write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa.actions, err_write.get(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!options.cwd.empty()) {
        posix_spawn_file_actions_addchdir_np(&fa.actions, options.cwd.c_str());
    }

    SpawnAttributes sa;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t all_signals;
    sigfillset(&all_signals);
    posix_spawnattr_setflags(
        &sa.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's pid; stop_group relies on this to reach
    // the child's own children.
    posix_spawnattr_setpgroup(&sa.attr, 0);
    // Blocked and ignored signals would otherwise be inherited, and a child that ignores SIGTERM
    // could not be ended gently.
    posix_spawnattr_setsigmask(&sa.attr, &no_signals);
    posix_spawnattr_setsigdefault(&sa.attr, &all_signals);

    // Copied because exec wants pointers to mutable characters; args and env must outlive the
    // spawn below.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = child_environment(options.env);
    std::vector<char*> arg_ptrs = pointers(args);
    std::vector<char*> env_ptrs = pointers(env);

    pid_t pid = -1;
    int rc = 0;
    // Recorded as it starts, so that a terminating signal ends the child's group as well.
    util::LeftoverTicket group = util::record_leftover([&]() -> std::optional<util::Leftover> {
        rc = ::posix_spawn(&pid, program->c_str(), &fa.actions, &sa.attr, arg_ptrs.data(),
                           env_ptrs.data());
        if (rc != 0) {
            return std::nullopt;
        }
        return util::Leftover{util::Leftover::Kind::process_group, {}, pid};
    });
    // The parent's write ends must go, or the reads would never see end of file even after the
    // child has closed its own.
    out_write.reset();
    err_write.reset();
    if (rc != 0) {
        result.error = argv[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;

    std::array<Capture, 2> captures{
        Capture{std::move(out_read), &result.out, &result.out_truncated, options.output_cap},
        Capture{std::move(err_read), &result.err, &result.err_truncated, options.output_cap}};

    // Limits the run itself; the grace period of stop_group comes on top.
    const auto deadline = Clock::now() + options.timeout;
    while (!has_exited(pid)) {
        const auto now = Clock::now();
        if (now >= deadline) {
            result.timed_out = true;
            stop_group(pid, captures, options.kill_grace);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // The cast cuts off fractions: with 0.4 ms left it yields 0, and poll would return at once
        // and spin. The extra millisecond makes that a wait of 1; with 300 ms left the slice of 20
        // applies.
        pump(captures, std::min(left + std::chrono::milliseconds(1), POLL_SLICE));
    }
    drain(captures);

    // Before the reap: from then on the group's number may belong to someone else.
    group.forget();
    const std::optional<int> status = reap(pid);
    // The program did run, so started stays true, but neither an exit code nor a signal can be
    // given.
    if (!status) {
        result.error = argv[0] + ": Exit-Status unbekannt";
    } else if (WIFEXITED(*status)) {
        result.exit_code = WEXITSTATUS(*status);
    } else if (WIFSIGNALED(*status)) {
        result.term_signal = WTERMSIG(*status);
    }
    return result;
}

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    const auto program = find_executable(argv[0]);
    if (!program) {
        return false;
    }
    // Everything that allocates or opens is done before the fork, as a child forked from a
    // threaded process may not safely do it.
    std::vector<std::string> args = argv;
    std::vector<char*> arg_ptrs = pointers(args);
    const std::string path = program->string();

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    std::array<int, 2> report{-1, -1};
    if (::pipe2(report.data(), O_CLOEXEC) != 0) {
        return false;
    }
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);
    const int dev_null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (dev_null < 0) {
        return false;
    }
    UniqueFd null_fd(dev_null);

    // Only async-signal-safe calls between fork and exec.
    const pid_t middle = ::fork();
    if (middle < 0) {
        return false;
    }
    if (middle == 0) {
        ::setsid();
        // The middle process exits at once, so the grandchild passes to init or a subreaper and
        // the caller never has to reap it. Not being the session leader, it also does not pick up
        // a controlling terminal by opening one.
        const pid_t child = ::fork();
        if (child != 0) {
            ::_exit(child > 0 ? 0 : 1);
        }
        ::dup2(null_fd.get(), STDIN_FILENO);
        ::dup2(null_fd.get(), STDOUT_FILENO);
        ::dup2(null_fd.get(), STDERR_FILENO);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(path.c_str(), arg_ptrs.data(), environ);
        // Saved before write can overwrite it.
        const int e = errno;
        [[maybe_unused]] const ssize_t w = ::write(report_write.get(), &e, sizeof e);
        ::_exit(127);
    }
    // Without this the read below would wait forever, since the parent itself would still hold a
    // write end.
    report_write.reset();
    const std::optional<int> status = reap(middle);
    // Covers a failed second fork. When the status is unknown because the middle process was
    // reaped elsewhere, the pipe alone decides.
    if (status && (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)) {
        return false;
    }
    int exec_errno = 0;
    ssize_t n = 0;
    do {
        n = ::read(report_read.get(), &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    // End of file means that the exec closed the last write end, so the program is running;
    // received bytes are the errno of a failed exec. What the program does afterwards is not
    // observed.
    return n == 0;
}

}  // namespace lumenta::platform

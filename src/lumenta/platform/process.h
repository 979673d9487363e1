#pragma once

// Child processes started from an argument vector, never through a shell.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumenta::platform {

struct RunOptions {
    // Wall-clock limit; when it passes, the child's whole process group is ended.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // Time between SIGTERM and SIGKILL once the limit has passed.
    std::chrono::milliseconds kill_grace{std::chrono::seconds(2)};
    // Bytes kept of stdout and of stderr each; the rest is read and discarded.
    std::size_t output_cap = 1 << 20;
    // Variables added to (or replacing those of) the parent's environment. A PATH given here
    // is also the one searched for argv[0].
    std::vector<std::pair<std::string, std::string>> env;
    // Working folder of the child; empty keeps the parent's.
    std::filesystem::path cwd;
};

struct RunResult {
    bool started = false;        // false: the program could not be started (see error)
    bool timed_out = false;      // the time limit passed and the process group was ended
    int exit_code = -1;          // exit status when the child exited normally, else -1
    int term_signal = 0;         // signal that ended the child, 0 when it exited
    std::string out;             // captured stdout, at most output_cap bytes
    std::string err;             // captured stderr, at most output_cap bytes
    bool out_truncated = false;  // stdout held more than output_cap bytes
    bool err_truncated = false;  // stderr held more than output_cap bytes
    std::string error;           // why the child could not be started, for diagnostics

    // Started, ended on its own within the limit, and with exit status 0.
    bool ok() const { return started && !timed_out && term_signal == 0 && exit_code == 0; }
};

// Runs argv[0] with the arguments argv[1..] literally (no shell, no expansion) in a new
// process group, stdin from /dev/null, stdout and stderr captured, and waits for it to end
// or for the time limit. A bare argv[0] is searched on PATH; one with a slash is used as is.
// Never throws for a child that fails; throws PlatformError only for an empty argv.
RunResult run_process(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts argv detached (own session, all standard streams on /dev/null) and does not wait
// for it. Returns false when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);

// The full path of an executable regular file: `name` itself when it holds a slash, else the
// first match in the ':'-separated `search_path` (empty entries are skipped, so the current
// folder is never searched implicitly).
std::optional<std::filesystem::path> find_executable(std::string_view name,
                                                     std::string_view search_path);
// Same, searching the process's PATH.
std::optional<std::filesystem::path> find_executable(std::string_view name);

}  // namespace lumenta::platform

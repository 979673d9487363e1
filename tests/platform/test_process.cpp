/*
 * Runs real programs, mostly short shell scripts, to pin down how child processes are started,
 * limited, read and ended, and how programs are looked up on a path. Tests that leave a background
 * process behind let the script write its process id to a file; read_pid waits for that file and
 * wait_gone then watches the process disappear. Time limits are generous where a run should
 * succeed and short where the limit itself is tested. Environment variables and the working folder
 * belong to the whole test process, so tests that change them put them back.
 */
#include "lumenta/platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "lumenta/platform/platform_error.h"
#include "lumenta/platform/temp_dir.h"
#include "support_scripts.h"

namespace lumenta::platform {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::write_script;

RunOptions limit(std::chrono::milliseconds timeout) {
    RunOptions o;
    o.timeout = timeout;
    return o;
}

// True once the process is gone or only a zombie waiting for a parent that does not reap.
bool process_gone(pid_t pid) {
    // The program name stands in parentheses and may itself contain spaces or a ')', so the last
    // ')' is the one to look for. The state letter follows two characters later: in "123 (sleep) Z
    // 1" the ')' is at index 10 and the Z at 12.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) {
        return true;
    }
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Waits (generously) for a process to disappear; only a leaked process makes this slow.
bool wait_gone(pid_t pid) {
    // Up to 500 checks 20 ms apart, about ten seconds in all.
    for (int i = 0; i < 500; ++i) {
        if (process_gone(pid)) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Waits about five seconds for the script to write the id. The closing newline shows that the
// number is complete; without that check a half-written file could give a wrong id. Returns -1
// when nothing arrives, so callers must check before using it.
pid_t read_pid(const std::filesystem::path& file) {
    for (int i = 0; i < 500; ++i) {
        const std::string text = read_file(file);
        if (!text.empty() && text.back() == '\n') {
            return static_cast<pid_t>(std::stol(text));
        }
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

// The two values exclude each other: a normal exit has signal 0, and a process ended by a signal
// has exit code -1.
struct StatusCase {
    const char* script;
    int exit_code;
    int term_signal;
};

TEST(RunProcess, ReportsExitStatusAndSignal) {
    const StatusCase cases[] = {
        {"exit 0", 0, 0},
        {"exit 3", 3, 0},
        {"kill -KILL $$", -1, SIGKILL},
    };
    for (const auto& c : cases) {
        const RunResult r = run_process({"sh", "-c", c.script}, limit(10s));
        EXPECT_TRUE(r.started) << c.script;
        EXPECT_FALSE(r.timed_out) << c.script;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.script;
        EXPECT_EQ(r.term_signal, c.term_signal) << c.script;
        // ok() is true for exit code 0 only; a signal does not count as success.
        EXPECT_EQ(r.ok(), c.exit_code == 0) << c.script;
    }
}

TEST(RunProcess, CapturesStdoutAndStderrSeparately) {
    const RunResult r =
        run_process({"sh", "-c", "echo out1; echo err1 >&2; echo out2; exit 1"}, limit(10s));
    EXPECT_EQ(r.out, "out1\nout2\n");
    EXPECT_EQ(r.err, "err1\n");
    EXPECT_EQ(r.exit_code, 1);
}

TEST(RunProcess, PassesArgumentsLiterallyWithoutShell) {
    TempDir dir = TempDir::create("lumenta_test_");
    const std::vector<std::string> args = {"two words",
                                           "it's \"quoted\"",
                                           "a;b && touch " + (dir.path() / "pwned").string(),
                                           "$HOME `id` $(id)",
                                           "*",
                                           "",
                                           "back\\slash",
                                           "line\nbreak"};
    // printf repeats its format for every argument, so each one comes back in its own brackets and
    // the empty one as []. Lost, split or expanded arguments would all change the output.
    std::vector<std::string> argv = {"printf", "[%s]"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = run_process(argv, limit(10s));
    std::string expected;
    for (const auto& a : args) {
        expected += "[" + a + "]";
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, expected);
    // This file would exist if a shell had carried out the text after "&&".
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST(RunProcess, StdinIsEmpty) {
    // `cat` would wait forever on an inherited terminal or pipe.
    const RunResult r = run_process({"cat"}, limit(10s));
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "");
}

TEST(RunProcess, CapsCapturedOutputAndStillDrainsIt) {
    RunOptions o = limit(20s);
    o.output_cap = 1000;
    // Three million bytes are far more than a pipe holds. If reading stopped at the cap, head
    // would block and "tail" would never be written. The cap counts for each stream separately, so
    // the short error output stays whole.
    const RunResult r = run_process({"sh", "-c", "head -c 3000000 /dev/zero; echo tail >&2"}, o);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), 1000u);
    EXPECT_TRUE(r.out_truncated);
    EXPECT_EQ(r.err, "tail\n");
    EXPECT_FALSE(r.err_truncated);
}

TEST(RunProcess, AddsAndReplacesEnvironmentAndSetsWorkingFolder) {
    ::setenv("LUMENTA_TEST_OLD", "old", 1);
    ::setenv("LUMENTA_TEST_KEEP", "kept", 1);
    TempDir dir = TempDir::create("lumenta_test_");
    RunOptions o = limit(10s);
    // One variable is replaced and one added; LUMENTA_TEST_KEEP is not listed and must be
    // inherited unchanged.
    o.env = {{"LUMENTA_TEST_OLD", "new value"}, {"LUMENTA_TEST_ADDED", "a;b"}};
    o.cwd = dir.path();
    const RunResult r =
        run_process({"sh", "-c",
                     "printf '%s|%s|%s|%s' \"$LUMENTA_TEST_OLD\" \"$LUMENTA_TEST_ADDED\" "
                     "\"$LUMENTA_TEST_KEEP\" \"$(pwd -P)\""},
                    o);
    ::unsetenv("LUMENTA_TEST_OLD");
    ::unsetenv("LUMENTA_TEST_KEEP");
    // pwd -P resolves symbolic links, so the expected path has to be resolved as well; the
    // temporary folder may be reached through a link.
    EXPECT_EQ(r.out, "new value|a;b|kept|" + std::filesystem::canonical(dir.path()).string());
}

TEST(RunProcess, SearchesThePathGivenInTheEnvironment) {
    TempDir dir = TempDir::create("lumenta_test_");
    write_script(dir.path(), "lumenta-hello", "echo hello");
    RunOptions o = limit(10s);
    // The program exists only in this folder, so it is found only if the search uses the child's
    // PATH and not that of the test process. The script needs nothing else from PATH: /bin/sh is
    // absolute and echo is built in.
    o.env = {{"PATH", dir.path().string()}};
    const RunResult r = run_process({"lumenta-hello"}, o);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.out, "hello\n");
}

TEST(RunProcess, ReportsProgramsThatCannotStart) {
    TempDir dir = TempDir::create("lumenta_test_");
    // A file created this way has no execute bit. The temporary stream closes at the end of the
    // statement, before the program is tried.
    std::ofstream(dir.path() / "not-executable") << "#!/bin/sh\n";
    for (const std::string& program :
         {std::string("lumenta-no-such-program"), (dir.path() / "missing").string(),
          (dir.path() / "not-executable").string()}) {
        const RunResult r = run_process({program}, limit(10s));
        EXPECT_FALSE(r.started) << program;
        EXPECT_FALSE(r.ok()) << program;
        EXPECT_FALSE(r.error.empty()) << program;
    }
    // A command without a program is a mistake of the caller and throws, unlike a program that
    // cannot be started, which is reported in the result.
    EXPECT_THROW(run_process({}), PlatformError);
}

TEST(RunProcess, TimeLimitEndsTheWholeProcessGroup) {
    TempDir dir = TempDir::create("lumenta_test_");
    const auto pid_file = dir.path() / "grandchild.pid";
    RunOptions o = limit(1s);
    // The argument after the script text becomes $0, which passes the file name without quoting it
    // into the script. `wait` keeps the shell alive until the limit, with sleep as a second
    // process in its group.
    const RunResult r = run_process(
        {"sh", "-c", "sleep 300 & echo $! > \"$0\"; echo started; wait", pid_file.string()}, o);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.term_signal, SIGTERM);
    // Output written before the time limit is kept.
    EXPECT_EQ(r.out, "started\n");
    const pid_t grandchild = read_pid(pid_file);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(wait_gone(grandchild));
}

TEST(RunProcess, ChildThatIgnoresTermIsKilled) {
    TempDir dir = TempDir::create("lumenta_test_");
    const auto pid_file = dir.path() / "grandchild.pid";
    RunOptions o = limit(1s);
    o.kill_grace = 200ms;
    // An ignored signal stays ignored in the programs a shell starts, so neither the shell nor
    // sleep reacts to SIGTERM. Both end only through the SIGKILL that follows after the 200 ms
    // grace period.
    const RunResult r = run_process(
        {"sh", "-c", "trap '' TERM; sleep 300 & echo $! > \"$0\"; wait", pid_file.string()}, o);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.term_signal, SIGKILL);
    const pid_t grandchild = read_pid(pid_file);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(wait_gone(grandchild));
}

TEST(RunProcess, DoesNotWaitForGrandchildrenHoldingTheOutput) {
    // The child exits at once; its background child keeps the pipes open for minutes.
    TempDir dir = TempDir::create("lumenta_test_");
    const auto pid_file = dir.path() / "grandchild.pid";
    // The sleeping process inherits both pipes, so they do not reach their end when the shell
    // exits. Waiting for that end would use up the 60 s and report a timeout.
    const RunResult r = run_process(
        {"sh", "-c", "sleep 300 & echo $! > \"$0\"; echo done", pid_file.string()}, limit(60s));
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "done\n");
    const pid_t grandchild = read_pid(pid_file);
    // Must stop the test on -1: kill with that id would signal every process the user may signal.
    ASSERT_GT(grandchild, 0);
    ::kill(grandchild, SIGKILL);
}

TEST(SpawnDetached, StartsWithoutWaiting) {
    TempDir dir = TempDir::create("lumenta_test_");
    const auto marker = dir.path() / "marker";
    // The text goes to marker.tmp first and is then renamed, so once the marker exists its content
    // is complete. The loop below relies on that.
    const auto script = write_script(dir.path(), "touch-later",
                                     "echo \"$1\" > \"$(dirname \"$0\")/marker.tmp\"; "
                                     "mv \"$(dirname \"$0\")/marker.tmp\" \"$(dirname "
                                     "\"$0\")/marker\"");
    ASSERT_TRUE(spawn_detached({script.string(), "a b;c"}));
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(read_file(marker), "a b;c\n");
    EXPECT_FALSE(spawn_detached({(dir.path() / "missing").string()}));
    // An empty command gives false here, whereas run_process throws.
    EXPECT_FALSE(spawn_detached({}));
}

TEST(FindExecutable, SearchesTheGivenPathInOrder) {
    TempDir a = TempDir::create("lumenta_test_");
    TempDir b = TempDir::create("lumenta_test_");
    // The first folder holds two decoys: a file that is not executable, and a folder that has
    // execute bits but is no program. Both must be skipped in favour of the second folder.
    std::ofstream(a.path() / "tool") << "not executable";
    std::filesystem::create_directory(a.path() / "dirtool");
    std::filesystem::permissions(a.path() / "dirtool", std::filesystem::perms::owner_all);
    const auto tool = write_script(b.path(), "tool", "exit 0");
    write_script(b.path(), "dirtool", "exit 0");
    // The empty entries at the start, in the middle and at the end must not disturb the search.
    const std::string path = ":" + a.path().string() + "::" + b.path().string() + ":";

    EXPECT_EQ(find_executable("tool", path), tool);
    EXPECT_EQ(find_executable("dirtool", path), b.path() / "dirtool");
    EXPECT_EQ(find_executable("absent", path), std::nullopt);
    // A name with a slash is checked directly and the path is not searched, but the file must
    // still be executable, as the next line shows.
    EXPECT_EQ(find_executable(tool.string(), ""), tool);
    EXPECT_EQ(find_executable((a.path() / "tool").string(), path), std::nullopt);
    EXPECT_EQ(find_executable("", path), std::nullopt);
    EXPECT_TRUE(find_executable("sh").has_value());
}

TEST(FindExecutable, NeverSearchesTheCurrentFolderImplicitly) {
    TempDir dir = TempDir::create("lumenta_test_");
    write_script(dir.path(), "here-only", "exit 0");
    const auto old = std::filesystem::current_path();
    // By Unix custom an empty PATH entry means the current folder. The script lies right there, so
    // a search that followed the custom would find it.
    std::filesystem::current_path(dir.path());
    EXPECT_EQ(find_executable("here-only", ":"), std::nullopt);
    EXPECT_EQ(find_executable("here-only", ""), std::nullopt);
    // Goes back before `dir` is removed, so that later tests do not run in a deleted folder.
    std::filesystem::current_path(old);
}

}  // namespace
}  // namespace lumenta::platform

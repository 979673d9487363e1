#include "lumenta/platform/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "lumenta/platform/process.h"
#include "lumenta/platform/temp_dir.h"
#include "lumenta/util/pending_file.h"
#include "support_scripts.h"

namespace lumenta::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Waits until `file` holds a line; its content, or empty after `limit`.
std::string wait_for_line(const fs::path& file, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = testing::read_file(file);
        if (!text.empty() && text.back() == '\n') {
            return text;
        }
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

// A process in the middle of a run (a temporary folder, a half-written result beside its
// target, a child process group) ended by a signal: everything goes with it, and its status
// says which signal.
TEST(SignalCleanup, ATerminatingSignalEndsChildrenAndRemovesTemporaryFiles) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        // A plain folder: a TempDir of ours would be recorded, and the forked child would clear
        // its copy of the record, this folder included.
        struct Folder {
            fs::path p =
                fs::temp_directory_path() / ("lumenta_sigtest_" + std::to_string(::getpid()));
            Folder() { fs::create_directories(p); }
            ~Folder() { fs::remove_all(p); }
            const fs::path& path() const { return p; }
        } const work;
        const fs::path pid_file = work.path() / "child.pid";
        const pid_t runner = ::fork();
        ASSERT_GE(runner, 0);
        if (runner == 0) {
            try {
                const SignalCleanup cleanup;
                const TempDir own = TempDir::create("lumenta_run_", work.path());
                testing::write_file(own.path() / "copy.docx", "data");
                util::PendingFile part(work.path() / "r.pdf", util::IfTaken::next_number);
                part.write(std::string(1 << 20, 'x'));
                RunOptions options;
                options.timeout = 60s;
                run_process(
                    {"/bin/sh", "-c", "echo $$ > '" + pid_file.string() + "'; exec sleep 60"},
                    options);
            } catch (...) {
            }
            ::_exit(99);
        }
        const std::string pid_text = wait_for_line(pid_file, 10s);
        ASSERT_FALSE(pid_text.empty()) << "the child process did not start";
        const pid_t grandchild = std::stoi(pid_text);
        ::kill(runner, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(runner, &status, 0), runner);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_NE(::kill(grandchild, 0), 0) << "the child process is still there";
        for (const auto& entry : fs::directory_iterator(work.path())) {
            EXPECT_EQ(entry.path(), pid_file) << "left behind: " << entry.path();
        }
    }
}

TEST(SignalCleanup, RestoresTheSignalMaskWhenDone) {
    sigset_t before;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    {
        const SignalCleanup cleanup;
        sigset_t during;
        pthread_sigmask(SIG_SETMASK, nullptr, &during);
        EXPECT_TRUE(sigismember(&during, SIGTERM));
        EXPECT_TRUE(sigismember(&during, SIGINT));
    }
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGTERM), sigismember(&before, SIGTERM));
    EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
}

}  // namespace
}  // namespace lumenta::platform

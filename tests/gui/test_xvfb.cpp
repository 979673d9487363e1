// The program started without arguments on a real X display (Xvfb): its window appears with
// the version in its title and at least its minimum size, and SIGTERM ends it cleanly.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lumenta/platform/process.h"
#include "support/require_tool.h"
#include "support_gui.h"

extern char** environ;

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process started from an argument vector with extra environment variables; ended
// with SIGKILL if still running when the object goes.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> storage = env;
        for (char** e = environ; *e != nullptr; ++e) {
            storage.emplace_back(*e);  // later duplicates lose to the ones given first
        }
        std::vector<char*> argv, envp;
        std::vector<std::string> arg_storage = args;
        for (auto& a : arg_storage) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& e : storage) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The wait status once the child ended within `limit`; -1 otherwise.
    int wait_for(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return status;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

TEST(RealDisplay, WindowAppearsAndEndsCleanlyOnSigterm) {
    const auto xvfb = platform::find_executable("Xvfb");
    const auto xwininfo = platform::find_executable("xwininfo");
    PARALOOM_REQUIRE_INSTALLED(xvfb && xwininfo, "Xvfb and xwininfo (packages xvfb, x11-utils)");
    const fs::path paraloom = fs::path(PARALOOM_BIN_DIR) / "paraloom";
    ASSERT_TRUE(fs::exists(paraloom));
    testing::ScratchFolder scratch;
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "xdg");
    fs::permissions(scratch / "xdg", fs::perms::owner_all);

    // A display number of our own: Xvfb picks a free one and tells it on the descriptor.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Child server({xvfb->string(), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                  "1280x1024x24", "-nolisten", "tcp"},
                 {});
    ::close(fds[1]);
    ASSERT_TRUE(server.started());
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
    const std::string display = ":" + number;

    Child app({paraloom.string()},
              {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + (scratch / "home").string(),
               "XDG_RUNTIME_DIR=" + (scratch / "xdg").string(), "APPDATA="});
    ASSERT_TRUE(app.started());

    const std::regex line(
        R"re("ParaLoom 3\.7\.5 - Dokumentenvergleich": \("paraloom" "paraloom"\)\s+(\d+)x(\d+))re");
    std::smatch match;
    std::string tree;
    bool found = false;
    for (int i = 0; i < 200 && !found; ++i) {
        platform::RunOptions options;
        options.env = {{"DISPLAY", display}};
        options.timeout = 10s;
        tree = platform::run_process({xwininfo->string(), "-root", "-tree"}, options).out;
        found = std::regex_search(tree, match, line);
        if (!found) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(found) << tree;
    EXPECT_GE(std::stoi(match[1]), 820);
    EXPECT_GE(std::stoi(match[2]), 600);

    ASSERT_EQ(::kill(app.pid(), SIGTERM), 0);
    const int status = app.wait_for(30s);
    ASSERT_NE(status, -1) << "the program did not end after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::kill(server.pid(), SIGTERM);
    server.wait_for(10s);
}

}  // namespace
}  // namespace lumenta::gui

/*
 * Checks what is handed to the desktop's opener, without opening anything. FakeOpener puts its own
 * scripts first in line by replacing PATH, and the script writes the arguments it got to a file.
 * Since the opener runs detached, a test calls shell_open and then arguments(), which waits for
 * that file and removes it.
 */
#include "lumenta/platform/shell_open.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "lumenta/platform/temp_dir.h"
#include "support_scripts.h"

namespace lumenta::platform {
namespace {

using namespace std::chrono_literals;

// Replaces the desktop's opener by a script that records its arguments, for one test.
class FakeOpener {
  public:
    // PATH holds nothing but this folder afterwards, which is why the script calls mv by its
    // absolute path. The rename makes the file appear only when it is complete. "open" passes its
    // arguments on to "xdg-open", so either command name leaves the same record.
    FakeOpener() {
        const char* old = std::getenv("PATH");
        old_path_ = old != nullptr ? old : "";
        testing::write_script(dir_.path(), "xdg-open",
                              "printf '%s\\n' \"$@\" > \"${0%/*}/args.tmp\"\n"
                              "/bin/mv \"${0%/*}/args.tmp\" \"${0%/*}/args\"");
        testing::write_script(dir_.path(), "open", "exec \"${0%/*}/xdg-open\" \"$@\"");
        ::setenv("PATH", dir_.path().c_str(), 1);
    }
    // Runs before the members are destroyed, so PATH no longer names the folder when it is
    // removed.
    ~FakeOpener() { ::setenv("PATH", old_path_.c_str(), 1); }

    // The arguments of the opener's one run, waiting for it (it runs detached).
    std::string arguments() const {
        const auto file = dir_.path() / "args";
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        std::string text = testing::read_file(file);
        // Without this, the next call would return the old arguments at once instead of waiting
        // for the next run.
        std::filesystem::remove(file);
        return text;
    }

  private:
    TempDir dir_ = TempDir::create("lumenta_test_");
    std::string old_path_;
};

TEST(ShellOpen, PassesFilesAsAbsolutePathsAndLinksUnchanged) {
    const FakeOpener opener;
    const auto cwd = std::filesystem::current_path();
    ASSERT_TRUE(shell_open("Vergleich (2).pdf"));
    EXPECT_EQ(opener.arguments(), (cwd / "Vergleich (2).pdf").string() + "\n");
    ASSERT_TRUE(shell_open("https://example.org/a?b=c;d&e=$HOME"));
    EXPECT_EQ(opener.arguments(), "https://example.org/a?b=c;d&e=$HOME\n");
}

// The opener would read a leading dash as an option, so such targets are turned down, even one
// that looks like a file name.
TEST(ShellOpen, RefusesTargetsThatCouldBeOptions) {
    const FakeOpener opener;
    EXPECT_FALSE(shell_open(""));
    EXPECT_FALSE(shell_open("--help"));
    EXPECT_FALSE(shell_open("-x.pdf"));
}

}  // namespace
}  // namespace lumenta::platform

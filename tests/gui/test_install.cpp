// Installing like a Linux desktop program: `cmake --install` into a staging folder puts the
// executable, its assets, a valid desktop entry and the icon in their places, and
// `cpack -G DEB` makes a package that depends on the runtime packages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lumenta/platform/process.h"
#include "support_gui.h"

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path BUILD_DIR = fs::path(PARALOOM_BIN_DIR).parent_path();

// Decides whether a missing tool fails a test or skips it. Only the exact value "true" counts, so
// CI=1 or an unset CI means skipping.
bool required_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Returns at most the given number of bytes. The buffer is cut to what was really read, so a short
// file gives a shorter string and an unreadable one gives an empty string.
std::string head(const fs::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string data(bytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

TEST(Install, StagingFolderHoldsProgramDesktopEntryAndIcon) {
    testing::ScratchFolder scratch;
    platform::RunOptions options;
    options.timeout = 120s;
    // CMake puts DESTDIR in front of the prefix, so files meant for /usr land in stage/usr and the
    // system's own /usr stays untouched.
    options.env = {{"DESTDIR", (scratch / "stage").string()}};
    const auto install = platform::run_process(
        {"cmake", "--install", BUILD_DIR.string(), "--prefix", "/usr"}, options);
    ASSERT_TRUE(install.ok()) << install.out << install.err;

    const fs::path usr = scratch / "stage" / "usr";
    const fs::path exe = usr / "bin" / "paraloom";
    ASSERT_TRUE(fs::is_regular_file(exe));
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::others_exec, fs::perms::none);
    // The installed program finds its window module under <prefix>/lib/paraloom: without a
    // display, the window's own start-up reports the missing display.
    ASSERT_TRUE(fs::is_regular_file(usr / "lib" / "paraloom" / "paraloom_window.so"));
    // The three variables are emptied so that a display or a Qt platform set for the test run does
    // not reach the started program and let it open a window.
    platform::RunOptions bare;
    bare.timeout = 60s;
    bare.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    const auto started = platform::run_process({exe.string()}, bare);
    EXPECT_EQ(started.exit_code, 1);
    EXPECT_NE((started.out + started.err).find("Keine grafische Anzeige"), std::string::npos)
        << started.out << started.err;
    EXPECT_TRUE(fs::is_regular_file(usr / "share" / "paraloom" / "assets" / "orvel-logo-512.jpg"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share" / "paraloom" / "assets" / "orvel-mark.ico"));
    for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256"}) {
        const fs::path icon = usr / "share" / "icons" / "hicolor" / size / "apps" / "paraloom.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        // These eight bytes are the PNG signature. A file that merely carries the .png name fails
        // here.
        EXPECT_EQ(head(icon, 8), "\x89PNG\r\n\x1a\n") << icon;
    }
    EXPECT_FALSE(fs::exists(usr / "share" / "icons" / "hicolor" / ".stamp"));

    const fs::path desktop = usr / "share" / "applications" / "paraloom.desktop";
    ASSERT_TRUE(fs::is_regular_file(desktop));
    std::ifstream in(desktop);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string entry((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line breaks on both sides make this a match of the whole line: "Exec=paraloom %F" or
    // "TryExec=paraloom" would not satisfy it.
    EXPECT_NE(entry.find("\nExec=paraloom\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=paraloom\n"), std::string::npos);
    EXPECT_NE(entry.find("GenericName[de]=Dokumentenvergleich"), std::string::npos);
    EXPECT_NE(
        entry.find("application/vnd.openxmlformats-officedocument.wordprocessingml.document;"),
        std::string::npos);
    EXPECT_NE(entry.find("application/pdf;"), std::string::npos);
    // The validator is looked up last, so the checks above also run on machines without it. Both
    // FAIL and GTEST_SKIP leave the test at once.
    const auto validator = platform::find_executable("desktop-file-validate");
    if (!validator) {
        if (required_in_ci()) {
            FAIL() << "desktop-file-validate (package desktop-file-utils) is needed";
        }
        GTEST_SKIP() << "desktop-file-validate not installed (package desktop-file-utils)";
    }
    const auto valid = platform::run_process({validator->string(), desktop.string()});
    EXPECT_TRUE(valid.ok()) << valid.out << valid.err;
    EXPECT_TRUE(valid.out.empty()) << valid.out;  // no warnings either
}

TEST(Install, DebianPackageListsItsRuntimeDependencies) {
    // The test itself does not run dpkg-shlibdeps. CPack's DEB generator can call it to derive
    // package dependencies from the linked libraries.
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps"}) {
        if (!platform::find_executable(tool)) {
            if (required_in_ci()) {
                FAIL() << tool << " is needed";
            }
            GTEST_SKIP() << tool << " not installed";
        }
    }
    testing::ScratchFolder scratch;
    platform::RunOptions options;
    options.timeout = 180s;
    const auto pack = platform::run_process(
        {"cpack", "-G", "DEB", "--config", (BUILD_DIR / "CPackConfig.cmake").string(), "-B",
         scratch.path().string()},
        options);
    ASSERT_TRUE(pack.ok()) << pack.out << pack.err;
    fs::path deb;
    // Looks only at the top level of the output folder, not into subfolders. Without a package the
    // path stays empty, which the assertion after the loop reports.
    for (const auto& e : fs::directory_iterator(scratch.path())) {
        if (e.path().extension() == ".deb") {
            deb = e.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << pack.out;
    // The name holds version and architecture, so this line must follow every version change and
    // expects an amd64 build.
    EXPECT_EQ(deb.filename(), "paraloom_3.7.5_amd64.deb");

    const auto depends = platform::run_process({"dpkg-deb", "-f", deb.string(), "Depends"});
    ASSERT_TRUE(depends.ok());
    // A substring search, so a version condition after a name does no harm. The certificates and
    // fonts are not linked libraries, so dependencies on them cannot come from examining the
    // binaries and have to be declared.
    for (const char* package :
         {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libcurl4", "libssl3", "libxml2",
          "libzip4", "libqpdf29", "libcairo2", "libpango-1.0-0", "libicu72", "ca-certificates",
          "fonts-liberation2"}) {
        EXPECT_NE(depends.out.find(package), std::string::npos) << package << " in " << depends.out;
    }
    const auto contents = platform::run_process({"dpkg-deb", "-c", deb.string()});
    // dpkg-deb lists archive members with a leading "./", which the expected paths therefore
    // carry.
    for (const char* file : {"./usr/bin/paraloom", "./usr/share/applications/paraloom.desktop",
                             "./usr/share/icons/hicolor/256x256/apps/paraloom.png",
                             "./usr/share/paraloom/assets/orvel-logo-512.jpg"}) {
        EXPECT_NE(contents.out.find(file), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace lumenta::gui

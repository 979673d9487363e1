/*
 * Checks how an output folder is chosen and how a free file name is found in it. A folder is
 * probed by creating a file; if the wanted one fails, candidates below HOME are tried in order,
 * and the temporary folder comes last. Each test works in its own temporary root, and tests of the
 * fallback point HOME into it, so the user's real folders are not touched. Unusable folders are
 * built from plain files, missing write permission and /proc.
 */
#include "lumenta/util/output_paths.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using lumenta::util::fallback_dir;
using lumenta::util::is_writable;
using lumenta::util::resolve_output_dir;
using lumenta::util::unique_path;

namespace {

// Root ignores permission bits, so tests that rely on mode 0555 ask this first.
bool running_as_root() {
    return ::geteuid() == 0;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void touch(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "x";
    ASSERT_TRUE(out.good()) << file;
}

// Names only, in no fixed order, so callers compare a single entry or the count.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.push_back(entry.path().filename());
    }
    return found;
}

// Points HOME somewhere else for the lifetime of the object.
class HomeOverride {
  public:
    explicit HomeOverride(const fs::path& home) {
        // The text is copied, as setenv may make the pointer from getenv invalid.
        if (const char* old = std::getenv("HOME")) {
            saved_ = old;
        }
        ::setenv("HOME", home.c_str(), 1);
    }
    HomeOverride(const HomeOverride&) = delete;
    HomeOverride& operator=(const HomeOverride&) = delete;
    ~HomeOverride() {
        if (saved_) {
            ::setenv("HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

  private:
    // Empty when HOME was not set at all, in which case the destructor removes it again instead of
    // setting an empty value.
    std::optional<std::string> saved_;
};

class OutputPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "paraloom-util-XXXXXX").string();
        // mkdtemp writes the final name over the six X, so it needs the string's own buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        // Give back write access taken away by a test so that everything can be removed.
        std::error_code ec;
        // Permissions are restored on each folder before the iterator steps into it. Errors go to
        // `ec`, so cleaning up does not throw.
        for (auto it = fs::recursive_directory_iterator(root_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Links are left alone: one test links to /proc, and changing permissions would follow
            // the link.
            if (it->is_directory() && !it->is_symlink()) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        // The iterator visits only what is below the root, not the root itself.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    // A fresh home folder below the test's root.
    fs::path make_home(const std::string& name) {
        const fs::path home = root_ / name;
        fs::create_directories(home);
        return home;
    }

    fs::path root_;
};

// --- is_writable -------------------------------------------------------------------------

TEST_F(OutputPaths, IsWritableLeavesTheFolderAsItWas) {
    touch(root_ / "keep.txt");
    EXPECT_TRUE(is_writable(root_));
    // The probe file must be gone again, with the existing file untouched.
    EXPECT_EQ(entries(root_), std::vector<fs::path>{"keep.txt"});
}

TEST_F(OutputPaths, IsWritableProbesWithARandomHiddenName) {
    // Non-blocking, so the read below fails at once when no file was created, instead of hanging.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The probe is gone when is_writable returns, so only a watch set up beforehand can show its
    // name.
    ASSERT_GE(::inotify_add_watch(fd, root_.c_str(), IN_CREATE), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(is_writable(root_));
    }

    // Events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    ASSERT_GT(length, 0);
    std::vector<std::string> names;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        names.emplace_back(event->name);
        // Events vary in size: `len` counts the name with its padding. A 22-character name plus
        // its end mark is padded to 32 bytes, which makes 48 with the 16-byte header.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }

    // One created file for each call.
    ASSERT_EQ(names.size(), 3u);
    const std::regex pattern(R"(\.paraloom-[0-9a-f]{8}\.tmp)");
    for (const auto& name : names) {
        EXPECT_TRUE(std::regex_match(name, pattern)) << name;
    }
    // A set drops duplicates, so fewer than three entries means a name was used twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u) << "probe names repeat";
}

TEST_F(OutputPaths, IsWritableAnswersFalseForUnusableFolders) {
    touch(root_ / "plain-file");
    // The missing folder must be reported as unusable, not created; creating is left to
    // resolve_output_dir.
    const std::vector<fs::path> unusable = {
        root_ / "missing", root_ / "plain-file", root_ / "plain-file" / "below",
        "/proc",  // exists, but nobody, not even root, can create files there
    };
    for (const auto& folder : unusable) {
        EXPECT_FALSE(is_writable(folder)) << folder;
    }
}

TEST_F(OutputPaths, IsWritableFalseForReadOnlyFolder) {
    if (running_as_root()) {
        GTEST_SKIP() << "running as root: mode 0555 does not stop root from writing";
    }
    const fs::path folder = root_ / "ro";
    fs::create_directory(folder);
    // Mode 0555 allows listing and entering, but not creating files.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_FALSE(is_writable(folder));
}

// --- resolve_output_dir ------------------------------------------------------------------

TEST_F(OutputPaths, ResolveCreatesAMissingFolder) {
    // None of the three levels exists yet, so all must be created.
    const fs::path wanted = root_ / "a" / "b" / "c";
    const auto [folder, fell_back] = resolve_output_dir(wanted);
    EXPECT_EQ(folder, wanted);
    EXPECT_FALSE(fell_back);
    EXPECT_TRUE(fs::is_directory(wanted));
    // The write probe must leave nothing in the new folder.
    EXPECT_TRUE(entries(wanted).empty());
}

TEST_F(OutputPaths, ResolveUsesAnExistingWritableFolder) {
    touch(root_ / "earlier.docx");
    const auto [folder, fell_back] = resolve_output_dir(root_);
    EXPECT_EQ(folder, root_);
    EXPECT_FALSE(fell_back);
}

// Any reason that makes the folder unusable, even an empty path, leads to the same fallback and
// sets the flag, so that callers can tell the user.
TEST_F(OutputPaths, ResolveFallsBackToDocumentsWhenTheFolderIsUnusable) {
    touch(root_ / "plain-file");
    struct Case {
        const char* what;
        fs::path wanted;
    };
    std::vector<Case> cases = {
        {"parent is a regular file", root_ / "plain-file" / "out"},
        {"a regular file stands where the folder should be", root_ / "plain-file"},
        {"existing folder nobody may write to", "/proc"},
        {"empty path", ""},
    };
    if (!running_as_root()) {
        const fs::path ro = root_ / "ro";
        fs::create_directory(ro);
        ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);
        cases.push_back({"folder with mode 0555", ro});
    } else {
        std::cout << "[ INFO     ] running as root: the mode-0555 case is left out\n";
    }

    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so the fallback folder made by one case cannot help the next.
        const fs::path home = make_home("home" + std::to_string(n++));
        // Ends with the loop body, which restores HOME before the next case.
        const HomeOverride override_home(home);
        const auto [folder, fell_back] = resolve_output_dir(c.wanted);
        EXPECT_EQ(folder, home / "Documents" / "ParaLoom");
        EXPECT_TRUE(fell_back);
        // The fallback is created, not just named.
        EXPECT_TRUE(fs::is_directory(home / "Documents" / "ParaLoom"));
    }
}

// --- fallback_dir ------------------------------------------------------------------------

TEST_F(OutputPaths, FallbackTakesTheFirstUsableCandidate) {
    // Each blocker is a regular file where a candidate folder (or its parent) would go.
    struct Case {
        const char* what;
        std::vector<std::string> blockers;
        std::optional<std::string> expected;  // below home; nullopt: the temporary folder
    };
    // Each row blocks one more place and so shows the order: Documents, the German Dokumente,
    // ParaLoom directly in the home folder, and then the temporary folder. Blocking only
    // Documents/ParaLoom also moves on to Dokumente.
    const std::vector<Case> cases = {
        {"nothing in the way", {}, "Documents/ParaLoom"},
        {"Documents is a file", {"Documents"}, "Dokumente/ParaLoom"},
        {"Documents/ParaLoom is a file", {"Documents/ParaLoom"}, "Dokumente/ParaLoom"},
        {"Documents and Dokumente are files", {"Documents", "Dokumente"}, "ParaLoom"},
        {"all three blocked", {"Documents", "Dokumente", "ParaLoom"}, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = make_home("home" + std::to_string(n++));
        for (const auto& blocker : c.blockers) {
            // A blocker such as Documents/ParaLoom needs its parent folder first.
            fs::create_directories((home / blocker).parent_path());
            touch(home / blocker);
        }
        const HomeOverride override_home(home);
        const fs::path got = fallback_dir();
        if (c.expected) {
            EXPECT_EQ(got, home / *c.expected);
            EXPECT_TRUE(fs::is_directory(got));
        } else {
            EXPECT_EQ(got, fs::temp_directory_path());
        }
    }
}

TEST_F(OutputPaths, FallbackSkipsAnExistingButUnwritableCandidate) {
    // Documents/ParaLoom exists (creating it succeeds) but refuses files, even for root.
    const fs::path home = make_home("home");
    fs::create_directories(home / "Documents");
    // The link counts as an existing folder, so only the write probe can reject this candidate.
    fs::create_directory_symlink("/proc", home / "Documents" / "ParaLoom");
    const HomeOverride override_home(home);
    EXPECT_EQ(fallback_dir(), home / "Dokumente" / "ParaLoom");
}

// --- unique_path -------------------------------------------------------------------------

TEST_F(OutputPaths, UniquePathNumbersTakenNames) {
    // Files and folders that exist beforehand, and the name expected for "x" with ".docx".
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string expected;
    };
    // Numbers start at 2, and the lowest free one is taken: with "x.docx" and "x (3).docx" present
    // the result is "x (2).docx". A folder takes a name just as a file does.
    const std::vector<Case> cases = {
        {"free", {}, {}, "x.docx"},
        {"one file", {"x.docx"}, {}, "x (2).docx"},
        {"two files", {"x.docx", "x (2).docx"}, {}, "x (3).docx"},
        {"folder under the first name", {}, {"x.docx"}, "x (2).docx"},
        {"first free number fills a gap", {"x.docx", "x (3).docx"}, {}, "x (2).docx"},
        {"other extension does not count", {"x.pdf"}, {}, "x.docx"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root_ / ("case" + std::to_string(n++));
        fs::create_directory(folder);
        for (const auto& f : c.files) {
            touch(folder / f);
        }
        for (const auto& d : c.folders) {
            fs::create_directory(folder / d);
        }
        const auto before = entries(folder).size();
        EXPECT_EQ(unique_path(folder, "x", ".docx"), folder / c.expected);
        // The name is only suggested, so creating the file is up to the caller.
        EXPECT_EQ(entries(folder).size(), before) << "unique_path must not create anything";
    }
}

TEST_F(OutputPaths, UniquePathCountsADanglingLinkAsTaken) {
    // The link's target does not exist, so a check that follows links would call the name free,
    // and writing there would create the target instead.
    fs::create_symlink(root_ / "nowhere", root_ / "r.pdf");
    EXPECT_EQ(unique_path(root_, "r", ".pdf"), root_ / "r (2).pdf");
}

TEST_F(OutputPaths, UniquePathKeepsSpacesAndDotsOfTheBaseName) {
    // The base ends in ".v2", which must not be taken for an extension and replaced: the number
    // goes after it.
    const std::string base = "orvel-Compare alt.v1 vs neu.v2";
    touch(root_ / (base + ".pdf"));
    EXPECT_EQ(unique_path(root_, base, ".pdf"), root_ / (base + " (2).pdf"));
}

}  // namespace

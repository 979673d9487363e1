/*
 * Checks the life of a temporary folder: it is created under a fresh name with access for the
 * owner only, belongs to one object at a time, and is deleted with its content when that object
 * ends. Releasing it hands the duty to delete it to the caller, and moving it hands that duty to
 * another object.
 */
#include "lumenta/platform/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "lumenta/platform/platform_error.h"

namespace lumenta::platform {
namespace {

// The mask keeps the set-id and sticky bits as well, so a comparison with 0700 also proves that
// none of them is set.
mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(TempDir, IsPrivateFreshAndNamedWithThePrefix) {
    TempDir parent = TempDir::create("lumenta_test_");
    std::set<std::filesystem::path> seen;
    for (const char* prefix : {"lumenta_", "paraloom_native_", "paraloom_pdf_"}) {
        for (int i = 0; i < 2; ++i) {
            TempDir d = TempDir::create(prefix, parent.path());
            EXPECT_TRUE(std::filesystem::is_directory(d.path()));
            EXPECT_EQ(d.path().parent_path(), parent.path());
            EXPECT_EQ(d.path().filename().string().rfind(prefix, 0), 0u) << d.path();
            // Something must follow the prefix, or two folders with the same prefix could not
            // exist together.
            EXPECT_GT(d.path().filename().string().size(), std::string(prefix).size());
            EXPECT_EQ(mode_of(d.path()), 0700u) << d.path();
            EXPECT_TRUE(seen.insert(d.path()).second);
            // Keeps the folder on disk, so the next round meets an existing name and has to choose
            // another. `parent` removes them all at the end.
            d.release();
        }
    }
    TempDir in_system = TempDir::create("paraloom_update_");
    EXPECT_EQ(in_system.path().parent_path(), std::filesystem::temp_directory_path());
}

TEST(TempDir, RemovesItselfWithItsContentUnlessReleased) {
    std::filesystem::path removed;
    std::filesystem::path kept;
    {
        TempDir a = TempDir::create("lumenta_test_");
        removed = a.path();
        std::filesystem::create_directories(removed / "sub" / "deeper");
        std::ofstream(removed / "sub" / "deeper" / "file.txt") << "x";
        TempDir b = TempDir::create("lumenta_test_");
        // `b` is empty from here on, so the test has to delete this folder itself.
        kept = b.release();
        EXPECT_TRUE(b.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(removed));
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    std::filesystem::remove_all(kept);
}

TEST(TempDir, MoveTransfersOwnership) {
    TempDir a = TempDir::create("lumenta_test_");
    const auto first = a.path();
    TempDir b = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.path(), first);
    TempDir c = TempDir::create("lumenta_test_");
    const auto second = c.path();
    // After the move only `c` refers to the first folder.
    c = std::move(b);  // the folder c owned before is removed
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(c.path(), first);
    c.remove();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(c.empty());
}

TEST(TempDir, RefusesBadPrefixesAndMissingParents) {
    // A prefix with a slash could place the folder outside its parent. A missing parent is an
    // error too and is not created.
    EXPECT_THROW(TempDir::create("../escape_"), PlatformError);
    EXPECT_THROW(TempDir::create("a/b"), PlatformError);
    EXPECT_THROW(TempDir::create("lumenta_", "/nonexistent/lumenta/parent"), PlatformError);
}

}  // namespace
}  // namespace lumenta::platform

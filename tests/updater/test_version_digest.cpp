// Version reading and comparison, digests and the constant-time comparison.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lumenta/updater/detail.h"
#include "lumenta/updater/updater.h"

namespace lumenta::updater {
namespace {

namespace fs = std::filesystem;

// The text to read and the numbers expected from it, one for each dotted piece.
struct VersionCase {
    const char* text;
    std::vector<std::uint64_t> numbers;
};

// Other characters in a piece are dropped and the remaining digits are joined: "5-beta2" gives 52.
// A piece without digits counts as 0, so ".." gives three zeros, and a number too large for 64
// bits stays at the maximum.
TEST(ParseVersion, DigitsOfEachDottedPiece) {
    const std::vector<VersionCase> cases = {
        {"3.7.5", {3, 7, 5}},
        {"v3.8", {3, 8}},
        {"3.7.5-beta2", {3, 7, 52}},
        {"  3.10\n", {3, 10}},
        {"", {0}},
        {"..", {0, 0, 0}},
        {"x.y", {0, 0}},
        {"99999999999999999999999.1", {UINT64_MAX, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::parse_version(c.text), c.numbers) << '"' << c.text << '"';
    }
}

TEST(IsNewer, PadsWithZerosAndComparesFromTheLeft) {
    struct Case {
        const char* candidate;
        const char* installed;
        bool newer;
    };
    // Pieces compare as numbers: 10 is above 9 in "3.10" against "3.9". The first difference
    // decides, so "4" beats "3.99.99". An empty text reads as 0 and is not newer than "0".
    const Case cases[] = {
        {"3.10", "3.9", true},       {"3.7.5", "3.7.5.0", false},
        {"3.7.5.0", "3.7.5", false}, {"3.7.5.1", "3.7.5", true},
        {"v3.8", "3.7.5", true},     {"3.7.4", "3.7.5", false},
        {"4", "3.99.99", true},      {"", "0", false},
        {"3.7.5", "3.7.5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_newer(c.candidate, c.installed), c.newer)
            << c.candidate << " vs " << c.installed;
    }
}

// A missing or null version, or a manifest that is no object, gives an empty text instead of an
// exception.
TEST(ManifestVersion, TextOrNumberByItsTextForm) {
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"({"version":"3.8"})")), "3.8");
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"({"version":4})")), "4");
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"({"version":3.8})")), "3.8");
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"({"version":null})")), "");
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"({})")), "");
    EXPECT_EQ(detail::manifest_version(Manifest::parse(R"([1])")), "");
}

// Texts of different length are unequal whichever side is longer, and two empty texts are equal.
// Callers must therefore refuse an empty digest themselves.
TEST(HmacCompare, EqualOnlyForEqualAsciiTexts) {
    EXPECT_TRUE(hmac_compare("abc", "abc"));
    EXPECT_TRUE(hmac_compare("", ""));
    EXPECT_FALSE(hmac_compare("abc", "abd"));
    EXPECT_FALSE(hmac_compare("abc", "ab"));
    EXPECT_FALSE(hmac_compare("ab", "abc"));
    EXPECT_FALSE(hmac_compare("", "a"));
    EXPECT_FALSE(hmac_compare("\xC3\xA4", "\xC3\xA4"));  // "ä" on both sides: not ASCII
}

// Gives each test a folder with a three-byte file whose digest is known.
class DigestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("paraloom_digest_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        file_ = folder_ / "abc.bin";
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a test reads it.
        std::ofstream(file_, std::ios::binary) << "abc";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_, file_;
};

// SHA-256("abc"), the standard's own example.
constexpr const char* ABC = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST_F(DigestTest, Sha256OfAFile) {
    EXPECT_EQ(detail::sha256_file(file_), ABC);
    // An unreadable file gives an empty text, not an exception.
    EXPECT_EQ(detail::sha256_file(folder_ / "missing"), "");
}

TEST_F(DigestTest, ExpectedDigestInEitherCaseWithBlanksMatches) {
    // The file's digest is computed in lower case, so the expected one has to be brought to the
    // same form.
    std::string upper = ABC;
    for (auto& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(detail::verify_sha256(file_, ABC));
    EXPECT_TRUE(detail::verify_sha256(file_, "  " + upper + " \n"));
}

TEST_F(DigestTest, MissingWrongOrUnreadableFails) {
    std::string wrong = ABC;
    // The digest ends in "d", so this changes exactly the last digit.
    wrong.back() = 'e';
    EXPECT_FALSE(detail::verify_sha256(file_, ""));
    // Blanks are trimmed away, which leaves an empty digest: that must fail like a missing one.
    EXPECT_FALSE(detail::verify_sha256(file_, "   "));
    EXPECT_FALSE(detail::verify_sha256(file_, wrong));
    // A correct beginning is not enough: all 64 digits are needed.
    EXPECT_FALSE(detail::verify_sha256(file_, std::string(ABC).substr(0, 63)));
    EXPECT_FALSE(detail::verify_sha256(folder_ / "missing", ABC));
}

// The query is cut off before the last slash is looked for; otherwise "?token=a/b" would give "b".
// An empty name, "." and ".." name no file, so the default name is used.
TEST(InstallerFileName, LastComponentBeforeTheQuery) {
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {"https://h/dl/ParaLoom-3.8.exe?token=a/b", "ParaLoom-3.8.exe"},
        {"https://h/dl/setup.exe", "setup.exe"},
        {"https://h/dl/", "ParaLoom-Setup.exe"},
        {"https://h/dl/?x=1", "ParaLoom-Setup.exe"},
        {"https://h/dl/..", "ParaLoom-Setup.exe"},
        {"https://h/dl/.?x", "ParaLoom-Setup.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::installer_file_name(c.url), c.name) << c.url;
    }
}

// Checks that launching is refused on this system for a missing file, an empty path, a folder, and
// even a script that could run.
TEST(LaunchInstaller, NothingIsStartedHere) {
    const fs::path folder =
        fs::temp_directory_path() / ("paraloom_launch_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path marker = folder / "ran";
    const fs::path script = folder / "ParaLoom-Setup.exe";
    // The script would create the marker file if anything started it.
    std::ofstream(script) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    // Executable, so a refusal cannot be put down to missing permission.
    fs::permissions(script, fs::perms::owner_all);

    EXPECT_FALSE(launch_installer_and_exit(folder / "missing.exe"));
    EXPECT_FALSE(launch_installer_and_exit(""));
    EXPECT_FALSE(launch_installer_and_exit(folder));
    EXPECT_FALSE(launch_installer_and_exit(script));
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(folder);
}

TEST(VersionUrl, IsAnHttpsAddress) {
    EXPECT_EQ(VERSION_URL.substr(0, 8), "https://");
}

}  // namespace
}  // namespace lumenta::updater

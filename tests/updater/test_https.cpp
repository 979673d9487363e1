// The manifest fetch and the installer download against a local HTTPS server with a
// certificate made for the test: verification, size cap, time-out, digests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "lumenta/updater/updater.h"
#include "support_https_server.h"

namespace lumenta::updater {
namespace {

namespace fs = std::filesystem;
using test::HttpsServer;
using test::write_file;

// One server serves the whole suite, so the shared objects are static pointers made in
// SetUpTestSuite and freed in TearDownTestSuite. Tests write the files they request into the
// served folder first, and may overwrite a name used by another test.
class HttpsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps parallel runs apart. This path is taken before TMPDIR changes
        // below, so it lies in the usual temporary folder.
        folder_ = new fs::path(fs::temp_directory_path() /
                               ("paraloom_https_test_" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        // Temporary folders of the downloads go here, so the test sees what is left behind.
        downloads_ = new fs::path(*folder_ / "tmp");
        fs::create_directories(*downloads_);
        ::setenv("TMPDIR", downloads_->c_str(), 1);
        // A failed start is only noted here; SetUp then decides for each test whether that means a
        // skip or a failure.
        try {
            server_ = new HttpsServer(*folder_ / "server");
        } catch (const std::exception& e) {
            start_error_ = new std::string(e.what());
        }
        // Written even when the server did not start, as write_file makes the folders itself. The
        // size, 200,000 bytes, is what the download test expects in its progress figures.
        const std::string installer(200'000, 'I');
        write_file(server_root() / "files" / "ParaLoom-Setup.exe", installer);
    }
    static void TearDownTestSuite() {
        // The server goes first, so that its process has ended before its folder is removed.
        // Deleting a null pointer is fine when the start failed.
        delete server_;
        ::unsetenv("TMPDIR");
        fs::remove_all(*folder_);
        delete folder_;
        delete downloads_;
        delete start_error_;
    }
    void SetUp() override {
        // Under CI=true a missing server must not pass as a skipped test; elsewhere the test is
        // skipped with the stored reason.
        if (start_error_ != nullptr) {
            if (const char* ci = std::getenv("CI"); ci != nullptr && std::string(ci) == "true") {
                FAIL() << "test HTTPS server: " << *start_error_;
            }
            GTEST_SKIP() << "test HTTPS server not available: " << *start_error_;
        }
    }

    // Same folder as HttpsServer::root(), but usable while server_ is null.
    static fs::path server_root() { return *folder_ / "server" / "www"; }
    // Connection settings that accept the test's own authority. Only the time-out test passes a
    // shorter read time-out.
    static Connection trusted(std::chrono::seconds read_timeout = CONNECT_TIMEOUT) {
        Connection c;
        c.ca_file = *folder_ / "server" / "ca.pem";
        c.read_timeout = read_timeout;
        return c;
    }
    // Counts the direct entries of the download folder, so an empty temporary folder left behind
    // counts as well as a file.
    static std::size_t leftovers() {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(*downloads_)) {
            ++n;
        }
        return n;
    }
    // Computed by the openssl command and not by the updater, so the expected value is independent
    // of the code under test.
    static std::string installer_digest() {
        return test::sha256_hex(server_root() / "files" / "ParaLoom-Setup.exe");
    }

    // Null until SetUpTestSuite has run; server_ stays null and start_error_ is set when the start
    // fails.
    static fs::path* folder_;
    static fs::path* downloads_;
    static HttpsServer* server_;
    static std::string* start_error_;
};

fs::path* HttpsTest::folder_ = nullptr;
fs::path* HttpsTest::downloads_ = nullptr;
HttpsServer* HttpsTest::server_ = nullptr;
std::string* HttpsTest::start_error_ = nullptr;

TEST_F(HttpsTest, GoodManifestNamesANewerVersion) {
    write_file(
        server_root() / "good.json",
        R"({"version": "9.9.9", "url": "https://x/y.exe", "sha256": "ab", "notes_de": "x"})");
    const auto manifest = fetch_manifest(server_->url("/good.json"), trusted());
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest.value("version", ""), "9.9.9");

    // 9.9.9 is above 3.7.5, so an update is reported. The two-digit "sha256" does not matter here,
    // as the digest is only compared on download.
    const auto update = check_for_update("3.7.5", server_->url("/good.json"), trusted());
    ASSERT_TRUE(update.has_value());
    EXPECT_EQ(update->value("available", false), true);
    EXPECT_EQ(update->value("url", ""), "https://x/y.exe");

    // An equal version is no update. Against "10" the first numbers decide, 9 < 10, where a
    // comparison as text would put "9" above "1".
    EXPECT_FALSE(check_for_update("9.9.9", server_->url("/good.json"), trusted()));
    EXPECT_FALSE(check_for_update("10", server_->url("/good.json"), trusted()));
    // The line break in the search text makes the match end at the end of a line, so the agent has
    // nothing after the name.
    EXPECT_NE(server_->agents().find("ParaLoom-Updater\n"), std::string::npos);
}

TEST_F(HttpsTest, BodiesThatAreNoManifestMeanNoUpdate) {
    write_file(server_root() / "array.json", R"([{"version": "9.9.9"}])");
    write_file(server_root() / "noversion.json", R"({"url": "https://x/y.exe"})");
    write_file(server_root() / "empty_version.json", R"({"version": ""})");
    // The closing brace is missing on purpose.
    write_file(server_root() / "broken.json", R"({"version": "9.9.9")");
    // E4 is "ä" in Latin-1, but in UTF-8 it starts a three-byte character, so the body is
    // ill-formed.
    write_file(server_root() / "latin1.json", "{\"version\": \"9.9.9\", \"n\": \"\xE4\"}");
    // Longer than the cap: cut at 1,000,000 bytes, the object no longer parses.
    write_file(server_root() / "big.json",
               R"({"version": "9.9.9", "pad": ")" + std::string(1'100'000, 'x') + R"("})");
    // The last two paths have no file written by this test: failed requests must end like bad
    // bodies, with no update and no exception.
    for (const char* path :
         {"/array.json", "/noversion.json", "/empty_version.json", "/broken.json", "/latin1.json",
          "/big.json", "/missing.json", "/error"}) {
        EXPECT_FALSE(check_for_update("3.7.5", server_->url(path), trusted())) << path;
    }
    // fetch_manifest itself gives an empty value for these, so callers need no separate error
    // check.
    EXPECT_TRUE(fetch_manifest(server_->url("/array.json"), trusted()).empty());
    EXPECT_TRUE(fetch_manifest(server_->url("/big.json"), trusted()).empty());

    // Just under the cap is read whole.
    write_file(server_root() / "large.json",
               R"({"version": "9.9.9", "pad": ")" + std::string(999'900, 'x') + R"("})");
    // The text around the padding is 31 bytes, so the body has 999,931 bytes, 69 below the cap.
    EXPECT_TRUE(check_for_update("3.7.5", server_->url("/large.json"), trusted()));
}

TEST_F(HttpsTest, CertificateAndHostNameAreVerified) {
    // A valid manifest, so an empty result below can only come from the refused connection.
    write_file(server_root() / "good.json", R"({"version": "9.9.9"})");
    // The certificate names "localhost" only: addressed by IP the host name check refuses.
    EXPECT_TRUE(fetch_manifest(server_->ip_url("/good.json"), trusted()).empty());
    // Without the test's authority the system's store does not trust the server.
    EXPECT_TRUE(fetch_manifest(server_->url("/good.json"), Connection{}).empty());
    // Plain HTTP is never spoken.
    std::string http = server_->url("/good.json");
    // Replaces the five letters "https" and keeps host, port and path, so only the scheme differs.
    http.replace(0, 5, "http");
    EXPECT_TRUE(fetch_manifest(http, trusted()).empty());
}

TEST_F(HttpsTest, ServerThatDoesNotAnswerTimesOut) {
    // The steady clock is not moved by changes of the system time.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetch_manifest(server_->url("/hang"), trusted(std::chrono::seconds(2))).empty());
    // Bounded by the read time-out, far below the server's 30 s wait (a bound, not a figure).
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(HttpsTest, StopFlagEndsACheckEarly) {
    // Set before the request starts, so the check has to notice it without any answer from the
    // server. The connection holds only a pointer, so the flag is declared first and outlives it.
    std::atomic<bool> stop{true};
    Connection c = trusted();
    c.stop = &stop;
    write_file(server_root() / "good.json", R"({"version": "9.9.9"})");
    EXPECT_TRUE(fetch_manifest(server_->url("/good.json"), c).empty());
}

TEST_F(HttpsTest, VerifiedDownloadIsKept) {
    // The query must not become part of the file name checked below.
    Manifest manifest = {
        {"version", "9.9.9"},
        {"url", server_->url("/files/ParaLoom-Setup.exe?token=abc")},
    };
    std::string upper = installer_digest();
    for (auto& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Upper case and surrounding blanks must still match the lower-case digest.
    manifest["sha256"] = "  " + upper + " ";
    std::uint64_t last_done = 0, last_expected = 0;
    int calls = 0;
    const auto path = download_installer(
        manifest,
        [&](std::uint64_t done, std::uint64_t expected) {
            ++calls;
            last_done = done;
            last_expected = expected;
            // An exception from the progress callback must not stop the download. The figures are
            // stored before the throw, so the last call can still be checked.
            throw std::runtime_error("ignored");
        },
        trusted());
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->filename(), "ParaLoom-Setup.exe");
    // rfind with position 0 tests for a prefix: the file sits in a folder of its own.
    EXPECT_EQ(path->parent_path().filename().string().rfind("paraloom_update_", 0), 0U);
    EXPECT_EQ(fs::file_size(*path), 200'000U);
    // How many calls arrive depends on how the data is split, so only the last figures are exact.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(last_done, 200'000U);
    EXPECT_EQ(last_expected, 200'000U);
    // Starting it is not available on this system: nothing is run.
    EXPECT_FALSE(launch_installer_and_exit(*path));
    // The kept download belongs to the caller. Without this removal leftovers() would count its
    // folder in another test.
    fs::remove_all(path->parent_path());
}

TEST_F(HttpsTest, DownloadWithoutMatchingDigestIsDeleted) {
    const std::string url = server_->url("/files/ParaLoom-Setup.exe");
    std::string wrong = installer_digest();
    // Changes the first digit to one that surely differs, and keeps length and alphabet valid.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    // In order: wrong digest, none, empty, not a text, no address, a failed request, and a host
    // name the certificate does not cover.
    const Manifest cases[] = {
        {{"url", url}, {"sha256", wrong}},
        {{"url", url}},
        {{"url", url}, {"sha256", ""}},
        {{"url", url}, {"sha256", 42}},
        {{"sha256", installer_digest()}},
        {{"url", server_->url("/missing.exe")}, {"sha256", installer_digest()}},
        {{"url", server_->ip_url("/files/ParaLoom-Setup.exe")}, {"sha256", installer_digest()}},
    };
    for (const auto& manifest : cases) {
        EXPECT_FALSE(download_installer(manifest, {}, trusted())) << manifest.dump();
        // Checked after each case, so a leftover is reported with the manifest that caused it.
        EXPECT_EQ(leftovers(), 0U) << manifest.dump();
    }
}

}  // namespace
}  // namespace lumenta::updater

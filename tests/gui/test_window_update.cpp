// The window's side of the update service against a local HTTPS server: the background
// check at start-up, the question in "manual" mode, the check on demand, a verified download
// that cannot be started here, and a wrong digest.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QPushButton>
#include <filesystem>

#include "lumenta/gui/main_window.h"
#include "lumenta/i18n/i18n.h"
#include "support_gui.h"
#include "support_https_server.h"

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;
using testing::Recorder;

QString tr_q(const char* key, const i18n::TrArgs& values = {}) {
    return QString::fromStdString(i18n::tr(key, "de", values));
}

// Each test publishes a manifest on a local server, opens a window that asks this server, and
// reads from the recorder what the user would have seen.
class WindowUpdateTest : public ::testing::Test, public GuiTest {
  protected:
    void SetUp() override {
        // Temporary files are redirected into a folder of the test's own, so that a download left
        // behind can be counted.
        fs::create_directories(scratch() / "tmp");
        ::setenv("TMPDIR", (scratch() / "tmp").c_str(), 1);
        try {
            server_ = std::make_unique<test::HttpsServer>(scratch() / "server");
        } catch (const std::exception& e) {
            const char* ci = std::getenv("CI");
            // A missing server is a failure on the build server, where it would otherwise hide the
            // whole group, and a skip elsewhere.
            if (ci != nullptr && std::string(ci) == "true") {
                FAIL() << e.what();
            }
            GTEST_SKIP() << "test HTTPS server not available: " << e.what();
        }
        // The installer is 5000 equal bytes, enough for a download and a digest; it could not be
        // run as a program.
        test::write_file(server_->root() / "ParaLoom-Setup.exe", std::string(5000, 'S'));
        digest_ = test::sha256_hex(server_->root() / "ParaLoom-Setup.exe");
    }
    void TearDown() override {
        // This also runs after a skipped or failed SetUp, when the pointer is still null;
        // resetting it is harmless then.
        server_.reset();
        ::unsetenv("TMPDIR");
    }
    void manifest(const std::string& version, const std::string& sha256) {
        // The values are joined into the JSON without escaping, so they must not contain quotes or
        // backslashes.
        test::write_file(server_->root() / "version.json",
                         R"({"version": ")" + version + R"(", "url": ")" +
                             server_->url("/ParaLoom-Setup.exe") + R"(", "sha256": ")" + sha256 +
                             R"("})");
    }
    WindowOptions update_options(bool background) {
        // The server must exist when this is called. Its own certificate authority is handed over
        // so that the HTTPS connection can be verified.
        WindowOptions o = options(recorder_);
        o.check_for_updates = background;
        o.update_url = server_->url("/version.json");
        o.connection.ca_file = server_->ca_file();
        return o;
    }
    std::size_t downloads_left() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch() / "tmp")) {
            ++n;
        }
        return n;
    }

    Recorder recorder_;
    std::unique_ptr<test::HttpsServer> server_;
    std::string digest_;
};

TEST_F(WindowUpdateTest, BackgroundCheckAsksInManualModeAndNoLeavesAllAsItWas) {
    manifest("9.1", digest_);
    // The mode has to be stored before the window is built, because the background check starts
    // with the window.
    store()->setValue("update/mode", "manual");
    recorder_.yes_answer = false;
    MainWindow window(update_options(true));
    ASSERT_TRUE(testing::spin_until([&] { return recorder_.count("question") > 0; },
                                    std::chrono::seconds(30)));
    EXPECT_EQ(recorder_.messages[0].title, tr_q("upd_title"));
    EXPECT_EQ(recorder_.messages[0].text, tr_q("upd_available_manual", {{"v", "9.1"}}));
    EXPECT_EQ(recorder_.messages.size(), 1U);
    EXPECT_EQ(downloads_left(), 0U);
    EXPECT_TRUE(window.isEnabled());
}

TEST_F(WindowUpdateTest, AutomaticInstallThatCannotStartHereWarnsAndCleansUp) {
    manifest("9.1", digest_);
    MainWindow window(update_options(false));
    window.widgets().lang_combo->setCurrentIndex(0);
    window.widgets().btn_check_update->click();
    // The messages are checked directly after the click, with no waiting: a check on demand has
    // finished, download included, when click() returns.
    ASSERT_EQ(recorder_.messages.size(), 2U);
    EXPECT_EQ(recorder_.messages[0].kind, "information");
    EXPECT_EQ(recorder_.messages[0].text, tr_q("upd_available_auto", {{"v", "9.1"}}));
    // Downloaded and verified, but a Windows installer is never started here.
    EXPECT_EQ(recorder_.messages[1].kind, "warning");
    EXPECT_EQ(recorder_.messages[1].text, tr_q("upd_failed"));
    EXPECT_EQ(downloads_left(), 0U);
    // The settings were written before the installer would have started.
    EXPECT_EQ(store()->value("format").toString(), "docx");
}

TEST_F(WindowUpdateTest, WrongDigestDeletesTheDownloadAndWarns) {
    std::string wrong = digest_;
    // One digit is exchanged for another valid one, so the digest keeps its length and form and
    // fails only in the comparison with the file.
    wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
    manifest("9.1", wrong);
    MainWindow window(update_options(false));
    window.widgets().update_combo->setCurrentIndex(1);
    // Choosing the mode writes it to the settings at once, without a run or a closed window.
    EXPECT_EQ(store()->value("update/mode").toString(), "manual");
    recorder_.yes_answer = true;
    window.widgets().btn_check_update->click();
    ASSERT_EQ(recorder_.messages.size(), 2U);
    EXPECT_EQ(recorder_.messages[0].kind, "question");
    EXPECT_EQ(recorder_.messages[1].kind, "warning");
    EXPECT_EQ(recorder_.messages[1].text, tr_q("upd_failed"));
    EXPECT_EQ(downloads_left(), 0U);
    EXPECT_FALSE(store()->contains("format"));  // nothing to install: settings untouched
}

TEST_F(WindowUpdateTest, CheckOnDemandWithoutANewerVersionOrAServer) {
    // This equals the program's own version, and an equal version is not offered.
    manifest("3.7.5", digest_);
    {
        MainWindow window(update_options(false));
        window.widgets().btn_check_update->click();
        ASSERT_EQ(recorder_.messages.size(), 1U);
        EXPECT_EQ(recorder_.messages[0].kind, "information");
        EXPECT_EQ(recorder_.messages[0].text, tr_q("upd_none"));
    }
    // The options take their addresses from the server and must be built before it is destroyed.
    WindowOptions o = update_options(false);
    server_.reset();  // no server at all: the same answer
    // The message of the first window is dropped so that the count below belongs to the second
    // one.
    recorder_.messages.clear();
    MainWindow window(std::move(o));
    window.widgets().btn_check_update->click();
    ASSERT_EQ(recorder_.messages.size(), 1U);
    EXPECT_EQ(recorder_.messages[0].text, tr_q("upd_none"));
}

}  // namespace
}  // namespace lumenta::gui

// Start-up: the window's size and place, the start-up error log and its message, and the
// program itself started without a display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lumenta/gui/app.h"
#include "lumenta/gui/diagnostics.h"
#include "lumenta/platform/process.h"
#include "support_gui.h"

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;

// The expected sizes follow from content height plus 48, at most 95 percent of the available space
// and at least 820 by 600. Content 900 on 1000 x 700 wants 948 but gets 665. On 800 x 560 the
// minimum wins, so the window is larger than the screen and starts at -10, -20.
TEST(StartupGeometry, CutToTheScreenNeverBelowTheMinimumAndCentred) {
    struct Case {
        int content_height;
        QRect available;
        QRect frame;
    };
    const Case cases[] = {
        {900, QRect(0, 0, 1000, 700), QRect(40, 17, 920, 665)},
        {900, QRect(0, 0, 800, 560), QRect(-10, -20, 820, 600)},
        {500, QRect(0, 0, 1920, 1040), QRect(500, 220, 920, 600)},
        {700, QRect(100, 50, 1920, 1040), QRect(600, 246, 920, 748)},
        {2000, QRect(0, 0, 1280, 1024), QRect(180, 26, 920, 972)},
    };
    for (const auto& c : cases) {
        const QRect frame = detail::startup_geometry(c.content_height, c.available);
        EXPECT_EQ(frame.size(), c.frame.size()) << c.content_height;
        // The position is checked through the centre of the available area, which need not begin
        // at 0, 0, for example beside a panel.
        EXPECT_EQ(frame.center(), c.available.center()) << c.content_height;
    }
}

TEST(StartupLog, EntryWithTimeStampAndWholeText) {
    using namespace std::chrono;
    const auto when = system_clock::now();
    // Cutting to whole seconds gives a stamp without a fraction. The digits themselves are not
    // compared, only their layout, so the time zone plays no part.
    const auto whole = time_point_cast<seconds>(when);
    const std::string plain = detail::startup_log_entry("Fehler\nZeile 2", whole);
    ASSERT_EQ(plain.rfind("\n--- ", 0), 0U);
    // "\n--- YYYY-MM-DDTHH:MM:SS ---\n" then the text, without a line break at its end.
    EXPECT_EQ(plain.size(), 5 + 19 + 5 + 14);
    EXPECT_EQ(plain.substr(5 + 10, 1), "T");
    EXPECT_EQ(plain.substr(5 + 19, 5), " ---\n");
    EXPECT_EQ(plain.substr(29), "Fehler\nZeile 2");

    // 1234 microseconds must be padded to six digits. The fraction takes 7 characters with its
    // point, which moves the end of the line from 24 to 31.
    const std::string micro = detail::startup_log_entry("x", whole + microseconds(1234));
    EXPECT_EQ(micro.substr(5 + 19, 7), ".001234");
    EXPECT_EQ(micro.substr(5 + 26), " ---\nx");
}

TEST(StartupMessage, ShowsTheLastFifteenHundredCharacters) {
    std::string text = "Anfang ";
    for (int i = 0; i < 4993; ++i) {
        text += (i % 2 == 0) ? "\u00E4" : "b";  // two-byte and one-byte characters
    }
    const std::string message = detail::startup_message(text);
    const std::string head = "ParaLoom konnte nicht gestartet werden.\n\n";
    ASSERT_EQ(message.rfind(head, 0), 0U);
    const std::string tail = message.substr(head.size());
    // Copying into a u32string makes one element of each byte and decodes nothing. The last 1500
    // characters hold 750 two-byte ones, so the tail has 2250 bytes, and subtracting 750 gives
    // 1500. A limit counted in bytes would give 750.
    EXPECT_EQ(std::u32string(tail.begin(), tail.end()).size() - 750, 1500U);  // 750 two-byte
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(detail::startup_message("kurz"), head + "kurz");
}

TEST(Diagnostics, KindMessageAndCause) {
    try {
        try {
            throw std::invalid_argument("innen");
        } catch (...) {
            // Thrown inside the handler, so the inner exception is attached as the cause. The
            // thrown object has an unspecified type derived from runtime_error, which is why the
            // kind is searched for without a prefix.
            std::throw_with_nested(std::runtime_error("aussen"));
        }
    } catch (...) {
        const std::string text = diagnostic_text(std::current_exception());
        EXPECT_NE(text.find("runtime_error"), std::string::npos) << text;
        EXPECT_NE(text.find("aussen"), std::string::npos);
        EXPECT_NE(text.find("\nverursacht durch: std::invalid_argument: innen"), std::string::npos)
            << text;
    }
}

// The program without arguments and without any display: a start-up error, logged and
// written to standard output, exit status 1. Two failed starts, two entries.
TEST(StartupError, WithoutADisplayTheProgramReportsAndLogs) {
    const fs::path paraloom = fs::path(PARALOOM_BIN_DIR) / "paraloom";
    ASSERT_TRUE(fs::exists(paraloom)) << paraloom;
    testing::ScratchFolder scratch;
    const auto run = [&](const std::vector<std::pair<std::string, std::string>>& env) {
        // The variables a display would come from are emptied, which Qt reads as unset.
        platform::RunOptions options;
        options.timeout = std::chrono::seconds(30);
        options.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
        options.env.insert(options.env.end(), env.begin(), env.end());
        return platform::run_process({paraloom.string()}, options);
    };
    const fs::path log_home =
        scratch / "home" / "ORVEL Projektentwicklung GmbH" / "ParaLoom-Fehlerprotokoll.txt";
    for (int i = 0; i < 2; ++i) {
        // APPDATA is emptied so that a value inherited from the test run cannot lead the log away
        // from the scratch home folder.
        const auto result = run({{"HOME", (scratch / "home").string()}, {"APPDATA", ""}});
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_NE(result.out.find("Keine grafische Anzeige"), std::string::npos) << result.out;
    }
    std::ifstream in(log_home, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::size_t entries = 0;
    // Counts the line that opens each entry. Two of them show that the second start added to the
    // log and did not overwrite it.
    for (auto at = text.find("\n--- "); at != std::string::npos; at = text.find("\n--- ", at + 1)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2U) << text;
    EXPECT_NE(text.find("std::runtime_error: Keine grafische Anzeige"), std::string::npos);

    // Both variables are set now, and the log must appear below APPDATA, which takes precedence
    // over HOME.
    const auto appdata =
        run({{"HOME", (scratch / "home").string()}, {"APPDATA", (scratch / "appdata").string()}});
    EXPECT_EQ(appdata.exit_code, 1);
    EXPECT_TRUE(fs::exists(scratch / "appdata" / "ORVEL Projektentwicklung GmbH" /
                           "ParaLoom-Fehlerprotokoll.txt"));
}

}  // namespace
}  // namespace lumenta::gui

#pragma once

// Start-up of the desktop application.

#include <QRect>
#include <QSize>
#include <chrono>
#include <filesystem>
#include <string>

namespace lumenta::gui {

// Runs the desktop application until its window closes and returns the process's exit code:
// the event loop's, or 1 after a failed start (reported by report_startup_error). SIGTERM and
// SIGINT close the window as the user would, so a running comparison is finished first.
int run(int argc, char** argv);

// Reports a failed start: appends an entry to startup_log_path() and shows the end of the
// text in a message box (on standard output when no application object exists, that is,
// without a display). Never fails.
void report_startup_error(const std::string& diagnostic);

namespace detail {

// True when Qt can be given a display: QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY is set.
bool display_available();

// The start-up proper: application, style sheet, main window, size and place, event loop.
// Throws on a failed start.
int run_inner(int argc, char** argv);

inline constexpr int NEEDED_WIDTH = 920;  // pixels
inline constexpr int MIN_WIDTH = 820;
inline constexpr int MIN_HEIGHT = 600;
inline constexpr int CONTENT_EXTRA_HEIGHT = 48;  // added to the content's preferred height

// The window's frame for a content of `content_height` on a screen whose available area is
// `available`: at most 920 wide and the content's height plus 48, each cut to 95 % of the
// available size, never below 820 by 600, centred on the available area.
QRect startup_geometry(int content_height, const QRect& available);

// "<APPDATA or home>/ORVEL Projektentwicklung GmbH/ParaLoom-Fehlerprotokoll.txt".
std::filesystem::path startup_log_path();

// One log entry: "\n--- YYYY-MM-DDTHH:MM:SS[.ffffff] ---\n" and the text (local time; the
// microseconds are left out when they are zero).
std::string startup_log_entry(const std::string& diagnostic,
                              std::chrono::system_clock::time_point when);

// "ParaLoom konnte nicht gestartet werden.", two line breaks and the last 1,500 characters
// (code points) of the text.
std::string startup_message(const std::string& diagnostic);

}  // namespace detail

}  // namespace lumenta::gui

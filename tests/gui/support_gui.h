#pragma once

// Shared set-up of the window tests: one QApplication on the offscreen platform, a settings
// store and a home folder of the test's own, and window services that record their calls
// and answer as the test says.

#include <QSettings>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumenta/gui/main_window.h"
#include "lumenta/gui/window_services.h"

namespace lumenta::gui::testing {

// The application of the test process (created on first use, offscreen, with STYLESHEET).
void ensure_app();

// A fresh folder removed with its contents when the object goes.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    QString q(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

// The answers of the dialogs and the record of every call.
struct Recorder {
    struct Message {
        std::string kind;  // "information", "warning", "critical", "question", "revision"
        QString title, text;
    };
    std::vector<Message> messages;
    std::vector<QString> opened;          // open_target calls
    std::vector<QString> shown_folders;   // open_folder calls
    std::vector<QString> save_proposals;  // proposed path of each save dialog
    std::vector<QString> save_filters;
    std::vector<QString> folder_starts;

    QString save_answer;  // empty: cancelled
    QString folder_answer;
    bool yes_answer = false;
    RevisionChoice revision_answer = RevisionChoice::final_version;
    bool open_succeeds = true;

    WindowServices services();
    std::size_t count(const std::string& kind) const;
};

// Per test: HOME and the settings store in a scratch folder, so nothing of the user's is
// read or written.
class GuiTest {
  public:
    GuiTest();
    ~GuiTest();
    const ScratchFolder& scratch() const { return scratch_; }
    // A store for the same organisation and application as the window's.
    std::unique_ptr<QSettings> store() const;
    WindowOptions options(Recorder& recorder) const;

  private:
    ScratchFolder scratch_;
    std::string old_home_;
};

// Runs the event loop until `done` holds or `limit` passes; true when it holds.
bool spin_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(60));

// Writes a UTF-8 text file of the given paragraphs, one a line.
std::filesystem::path write_text(const std::filesystem::path& path,
                                 const std::vector<std::string>& paragraphs);

// The texts of every line of the window's log.
QStringList log_lines(const MainWindow& window);

}  // namespace lumenta::gui::testing

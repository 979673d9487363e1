/*
 * Sets up what the window tests share and takes the place of the user in them. GuiTest starts the
 * one QApplication, then points HOME and the settings store into its ScratchFolder. Its options
 * hand a window the services of a Recorder, which log each dialog call and return the answer the
 * test has set. Tests then act on the window, let spin_until run the event loop until a condition
 * holds, and read the records or the log.
 */
#include "support_gui.h"

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <cstdlib>
#include <fstream>
#include <random>

#include "lumenta/gui/style.h"

namespace lumenta::gui::testing {

namespace fs = std::filesystem;

void ensure_app() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // static and not locals of this call.
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own process-wide objects are gone by the time static destructors
    // run, and destroying the application then crashes. It stays reachable, so it is no leak.
    static QApplication* app = new QApplication(argc, argv);
    app->setStyleSheet(
        QString::fromUtf8(STYLESHEET.data(), static_cast<qsizetype>(STYLESHEET.size())));
}

ScratchFolder::ScratchFolder() {
    std::random_device rd;
    // The process id and a random number keep test processes running side by side, and several
    // folders within one process, apart.
    path_ = fs::temp_directory_path() /
            ("paraloom_gui_test_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // A test may have taken write permission from the folder, which would stop remove_all. The
    // error_code overloads are used because an exception leaving a destructor would end the
    // process.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

QString ScratchFolder::q(const std::string& name) const {
    return QString::fromStdString((path_ / name).string());
}

// The callbacks capture this, so the Recorder must outlive every window using them and must not be
// moved. Answers are read at the time of the call, so a test can change them between two clicks.
WindowServices Recorder::services() {
    WindowServices s;
    const auto note = [this](const char* kind) {
        return [this, kind](QWidget*, const QString& title, const QString& text) {
            messages.push_back({kind, title, text});
        };
    };
    s.information = note("information");
    s.warning = note("warning");
    s.critical = note("critical");
    s.ask_yes_no = [this](QWidget*, const QString& title, const QString& text) {
        messages.push_back({"question", title, text});
        return yes_answer;
    };
    s.ask_revision = [this](QWidget*, const QString& title, const QString& text, const QString&,
                            const QString&, const QString&) {
        messages.push_back({"revision", title, text});
        return revision_answer;
    };
    s.save_file = [this](QWidget*, const QString&, const QString& proposed,
                         const QString& filters) {
        save_proposals.push_back(proposed);
        save_filters.push_back(filters);
        return save_answer;
    };
    s.choose_folder = [this](QWidget*, const QString&, const QString& start) {
        folder_starts.push_back(start);
        return folder_answer;
    };
    s.open_target = [this](const QString& target) {
        opened.push_back(target);
        return open_succeeds;
    };
    s.open_folder = [this](const QString& path) { shown_folders.push_back(path); };
    return s;
}

std::size_t Recorder::count(const std::string& kind) const {
    std::size_t n = 0;
    for (const auto& m : messages) {
        n += m.kind == kind ? 1 : 0;
    }
    return n;
}

GuiTest::GuiTest() {
    ensure_app();
    // The value is copied before setenv below, which may invalidate the pointer getenv returned.
    if (const char* home = std::getenv("HOME")) {
        old_home_ = home;
    }
    fs::create_directories(scratch_ / "home");
    ::setenv("HOME", (scratch_ / "home").c_str(), 1);
    // setPath affects only QSettings objects created afterwards, so it has to come before store()
    // and before any window is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((scratch_ / "settings").string()));
    store()->clear();
}

GuiTest::~GuiTest() {
    if (!old_home_.empty()) {
        ::setenv("HOME", old_home_.c_str(), 1);
    }
}

std::unique_ptr<QSettings> GuiTest::store() const {
    return std::make_unique<QSettings>(SETTINGS_ORGANISATION, SETTINGS_APPLICATION);
}

WindowOptions GuiTest::options(Recorder& recorder) const {
    WindowOptions options;
    options.check_for_updates = false;
    options.services = recorder.services();
    return options;
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time limit, so a condition that already holds succeeds
    // even with a limit of zero. processEvents does not wait for new events, so the loop polls; a
    // handler that runs long can overshoot the limit.
    while (!done()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

fs::path write_text(const fs::path& path, const std::vector<std::string>& paragraphs) {
    // Binary mode keeps each line end a single '\n' on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& p : paragraphs) {
        out << p << '\n';
    }
    return path;
}

QStringList log_lines(const MainWindow& window) {
    // An empty log gives a list with one empty string, not an empty list.
    return window.widgets().log->toPlainText().split('\n');
}

}  // namespace lumenta::gui::testing

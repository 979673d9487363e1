#include "lumenta/gui/app.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "lumenta/gui/diagnostics.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/gui/style.h"

namespace lumenta::gui {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MESSAGE_TAIL = 1500;  // code points of the diagnostic shown

// The write end of the pipe that turns SIGTERM and SIGINT into an event of the event loop.
// A signal handler can reach nothing but a process-wide value; it is set once, before the
// handlers are installed, and only read afterwards.
int signal_write_fd = -1;

extern "C" void on_termination_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_write_fd, &byte, 1);
}

// Closes the window when SIGTERM or SIGINT arrives, through a socket pair read by the event
// loop (a signal handler may not call Qt). Restores the default handlers when destroyed.
class TerminationSignals {
  public:
    explicit TerminationSignals(QWidget& window) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
            fds_[0] = fds_[1] = -1;
            return;
        }
        ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
        signal_write_fd = fds_[1];
        notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, &window, [this, &window] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(fds_[0], &byte, 1);
            window.close();
        });
        struct sigaction action = {};
        action.sa_handler = &on_termination_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals() {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        notifier_.reset();
        for (const int fd : fds_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

  private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Qt's default platform on this system needs a display; without one it would abort the
// process instead of failing, so the missing display is reported as a start-up error.
void require_display() {
    if (!detail::display_available()) {
        throw std::runtime_error(
            "Keine grafische Anzeige gefunden (DISPLAY und WAYLAND_DISPLAY sind nicht "
            "gesetzt). Ohne Argumente startet ParaLoom sein Fenster; fuer die Kommandozeile "
            "siehe \"paraloom --help\".");
    }
}

void place_window(MainWindow& window) {
    try {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const auto* scroll = window.widgets().root_scroll;
        if (screen == nullptr || scroll == nullptr || scroll->widget() == nullptr) {
            throw std::runtime_error("no screen");
        }
        const QRect frame = detail::startup_geometry(scroll->widget()->sizeHint().height(),
                                                     screen->availableGeometry());
        window.resize(frame.size());
        // Centre the frame (with its decorations) on the available area.
        QRect outer = window.frameGeometry();
        outer.moveCenter(frame.center());
        window.move(outer.topLeft());
    } catch (...) {
        window.resize(920, 940);
    }
}

}  // namespace

namespace detail {

bool display_available() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

QRect startup_geometry(int content_height, const QRect& available) {
    const int needed_height = content_height + CONTENT_EXTRA_HEIGHT;
    const int width = std::min(NEEDED_WIDTH, static_cast<int>(available.width() * 0.95));
    const int height = std::min(needed_height, static_cast<int>(available.height() * 0.95));
    QRect frame(0, 0, std::max(width, MIN_WIDTH), std::max(height, MIN_HEIGHT));
    frame.moveCenter(available.center());
    return frame;
}

fs::path startup_log_path() {
    fs::path base;
    if (const char* appdata = std::getenv("APPDATA"); appdata != nullptr && *appdata != '\0') {
        base = appdata;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = home;
    } else {
        base = fs::temp_directory_path();
    }
    return base / "ORVEL Projektentwicklung GmbH" / "ParaLoom-Fehlerprotokoll.txt";
}

std::string startup_log_entry(const std::string& diagnostic,
                              std::chrono::system_clock::time_point when) {
    const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(when);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when - seconds).count();
    const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
    std::tm local = {};
    ::localtime_r(&t, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    std::string text = "\n--- " + std::string(stamp);
    if (micros < 0) {
        micros += 1000000;
    }
    if (micros != 0) {
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(micros));
        text += fraction;
    }
    return text + " ---\n" + diagnostic;
}

std::string startup_message(const std::string& diagnostic) {
    // Walk back over MESSAGE_TAIL code points (UTF-8 lead bytes) from the end.
    std::size_t start = diagnostic.size();
    std::size_t count = 0;
    while (start > 0 && count < MESSAGE_TAIL) {
        --start;
        if ((static_cast<unsigned char>(diagnostic[start]) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return "ParaLoom konnte nicht gestartet werden.\n\n" + diagnostic.substr(start);
}

int run_inner(int argc, char** argv) {
    require_display();
    QApplication app(argc, argv);
    app.setStyleSheet(
        QString::fromUtf8(STYLESHEET.data(), static_cast<qsizetype>(STYLESHEET.size())));
    MainWindow window;
    place_window(window);
    // Before the window shows: once it is on the screen, a SIGTERM must close it cleanly.
    const TerminationSignals close_on_signal(window);
    window.show();
    return app.exec();
}

}  // namespace detail

void report_startup_error(const std::string& diagnostic) {
    try {
        const fs::path log = detail::startup_log_path();
        fs::create_directories(log.parent_path());
        std::ofstream out(log, std::ios::binary | std::ios::app);
        out << detail::startup_log_entry(diagnostic, std::chrono::system_clock::now());
    } catch (...) {
    }
    try {
        if (detail::display_available()) {
            // The failed start's application is gone by now; a fresh one shows the box.
            std::unique_ptr<QApplication> own;
            if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
                static int argc = 1;
                static char name[] = "paraloom";
                static char* argv[] = {name, nullptr};
                own = std::make_unique<QApplication>(argc, argv);
            }
            QMessageBox box(QMessageBox::Critical, QStringLiteral("ParaLoom"),
                            QString::fromStdString(detail::startup_message(diagnostic)),
                            QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return;
        }
    } catch (...) {
    }
    std::cout << diagnostic << std::endl;
}

int run(int argc, char** argv) {
    try {
        return detail::run_inner(argc, argv);
    } catch (...) {
        report_startup_error(diagnostic_text(std::current_exception()));
        return 1;
    }
}

}  // namespace lumenta::gui

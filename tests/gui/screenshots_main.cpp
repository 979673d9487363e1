// Renders the window for the documentation: empty, with two files chosen, and after a
// finished comparison of the example pair, in German and English.
//
// usage: gui_screenshots OUTPUT_DIR EXAMPLE_OLD EXAMPLE_NEW
// Writes window-{de,en}-{empty,files,done}.png. Runs on the offscreen platform with a
// settings store and home folder of its own; the result files go to a temporary folder.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <cstdlib>
#include <iostream>

#include "lumenta/gui/app.h"
#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/gui/style.h"
#include "support_gui.h"

using namespace lumenta::gui;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: gui_screenshots OUTPUT_DIR EXAMPLE_OLD EXAMPLE_NEW\n";
        return 2;
    }
    const QString out_dir = QString::fromLocal8Bit(argv[1]);
    const QString example_old = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString example_new = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    QDir().mkpath(out_dir);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A fixed folder, so that the pictures show a steady path in the log.
    QDir scratch(QDir::temp().filePath(QStringLiteral("paraloom-screenshots")));
    scratch.removeRecursively();
    const QString home = scratch.filePath(QStringLiteral("anna"));
    const QString results = QDir(home).filePath(QStringLiteral("Vertraege"));
    QDir().mkpath(results);
    ::setenv("HOME", home.toLocal8Bit().constData(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       scratch.filePath(QStringLiteral("settings")));
    testing::ensure_app();

    bool ok = true;
    for (const char* lang : {"de", "en"}) {
        QSettings(SETTINGS_ORGANISATION, SETTINGS_APPLICATION).setValue("language", lang);
        testing::Recorder recorder;
        recorder.save_answer =
            QDir(results).filePath(QStringLiteral("orvel-Compare alt vs neu (%1).docx").arg(lang));
        WindowOptions options;
        options.check_for_updates = false;
        options.services = recorder.services();
        MainWindow window(std::move(options));
        const int content = window.widgets().root->sizeHint().height();
        window.resize(detail::startup_geometry(content, QRect(0, 0, 1280, 1024)).size());
        window.show();
        QCoreApplication::processEvents();
        const auto shot = [&](const char* state) {
            QCoreApplication::processEvents();
            const QString path =
                QDir(out_dir).filePath(QStringLiteral("window-%1-%2.png").arg(lang, state));
            if (!window.grab().save(path)) {
                std::cerr << "cannot write " << path.toStdString() << '\n';
                ok = false;
            }
        };
        shot("empty");
        window.widgets().zone_old->set_path(example_old);
        window.widgets().zone_new->set_path(example_new);
        shot("files");
        window.widgets().btn_compare->click();
        if (!testing::spin_until([&] { return window.worker() != nullptr && !window.running(); })) {
            std::cerr << "the comparison did not finish\n";
            return 1;
        }
        shot("done");
    }
    scratch.removeRecursively();
    return ok ? 0 : 1;
}

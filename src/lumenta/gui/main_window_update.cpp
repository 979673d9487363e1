// The update service's side in the window: the background check at start-up, the question
// or announcement, the verified download and the installer start.

#include <QComboBox>

#include "lumenta/branding/branding.h"
#include "lumenta/gui/background_tasks.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/updater/detail.h"

namespace lumenta::gui {

// Runs the start-up check when the options allow it. The window owns the task object, and
// `background_` stays empty when the check is switched off or could not start.
void MainWindow::start_background_tasks() {
    if (!options_.check_for_updates) {
        return;
    }
    try {
        background_ = std::make_unique<BackgroundTasks>(std::string(PROGRAM_VERSION),
                                                        options_.update_url, options_.connection);
        // Connected before start(), so that an early result is not lost. With the window as
        // context, the handler runs in the window's thread and the connection ends with the
        // window.
        connect(background_.get(), &BackgroundTasks::update_available, this,
                [this](const updater::Manifest& manifest) { on_update_available(manifest); });
        background_->start();
    } catch (...) {
        // The update check is optional: a failure here must not keep the window from working.
        background_.reset();
    }
}

// Both the start-up check and check_update_now() end here. In manual mode a No stops everything;
// in any other mode the message only informs, and the download follows once it is closed.
void MainWindow::on_update_available(const updater::Manifest& manifest) {
    const std::string language = lang();
    const i18n::TrArgs version = {{"v", updater::detail::manifest_version(manifest)}};
    const QString title = t("upd_title");
    const QString mode = settings_.value("update/mode", QString()).toString();
    if (mode == "manual") {
        if (!options_.services.ask_yes_no(
                this, title,
                QString::fromStdString(i18n::tr("upd_available_manual", language, version)))) {
            return;
        }
    } else {
        options_.services.information(
            this, title, QString::fromStdString(i18n::tr("upd_available_auto", language, version)));
    }
    download_and_install(manifest);
}

void MainWindow::download_and_install(const updater::Manifest& manifest) {
    const auto installer = updater::download_installer(manifest, {}, options_.connection);
    if (!installer) {
        options_.services.warning(this, t("upd_title"), t("upd_failed"));
        return;
    }
    // Must come before the launch, because a successful start closes the window.
    save_settings();
    if (updater::launch_installer_and_exit(*installer, true)) {
        close();
        return;
    }
    // Not started: the verified download is of no further use.
    std::error_code ec;
    // Removes the whole folder around the installer, so that folder must hold nothing but the
    // download. With `ec` a failed removal throws nothing, and the warning below still appears.
    std::filesystem::remove_all(installer->parent_path(), ec);
    options_.services.warning(this, t("upd_title"), t("upd_failed"));
}

void MainWindow::update_mode_changed() {
    settings_.setValue("update/mode", ui_.update_combo->currentData().toString() == "manual"
                                          ? QStringLiteral("manual")
                                          : QStringLiteral("auto"));
}

// Does not look at `check_for_updates`, which governs only the start-up check. The call waits for
// the answer and always responds: a manifest takes the same path as one found at start-up, and an
// empty result brings a message.
void MainWindow::check_update_now() {
    if (auto manifest =
            updater::check_for_update(PROGRAM_VERSION, options_.update_url, options_.connection)) {
        on_update_available(*manifest);
        return;
    }
    options_.services.information(this, t("upd_title"), t("upd_none"));
}

}  // namespace lumenta::gui

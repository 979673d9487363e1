// The main window's settings, languages, legal links and target folder.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "lumenta/branding/branding.h"
#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/gui/open_source.h"
#include "lumenta/gui/style.h"
#include "lumenta/i18n/i18n.h"

namespace lumenta::gui {

namespace {

// Marks the link that the window answers itself: retranslate() puts it into the link row, and
// open_legal_link() catches it before the desktop is asked to open anything.
constexpr const char* OPEN_SOURCE_LINK = "opensource:local";

// The length is passed along because a string_view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Selects the entry whose item data is `code`; false when the list has none.
bool select_code(QComboBox* combo, const QString& code) {
    // findData() compares the entry's stored code, not its translated label, so the selection
    // works in every language. The combo stays as it was when the code is unknown.
    const int index = combo->findData(code);
    if (index < 0) {
        return false;
    }
    combo->setCurrentIndex(index);
    return true;
}

QString code_of(const QComboBox* combo) {
    return combo->currentData().toString();
}

}  // namespace

// Fills the widgets from the stored values; a missing or unknown value ends in a default instead
// of an error. The combos for report, target and update mode are set by position, so their entries
// must keep the order that retranslate() labels them in.
void MainWindow::load_settings() {
    {
        // Putting the stored language back must not look like a choice by the user, so the combo
        // sends no signals inside this block.
        const QSignalBlocker block(ui_.lang_combo);
        const QString code = settings_.value("language", q(i18n::DEFAULT_LANGUAGE)).toString();
        if (!select_code(ui_.lang_combo, code)) {
            ui_.lang_combo->setCurrentIndex(0);
        }
    }
    ui_.author_edit->setText(settings_.value("author", QString()).toString());
    ui_.chk_format->setChecked(settings_.value("ignore_format", false).toBool());
    ui_.report_combo->setCurrentIndex(
        settings_.value("report", QStringLiteral("detail")).toString() == "summary" ? 1 : 0);
    const QString mode = settings_.value("target_mode", QStringLiteral("new")).toString();
    // "old" gives entry 1 and "fixed" entry 2; "new" and any unknown text give entry 0.
    ui_.target_combo->setCurrentIndex(mode == "old" ? 1 : mode == "fixed" ? 2 : 0);
    ui_.target_path_edit->setText(settings_.value("target_fixed_path", QString()).toString());
    ui_.chk_case->setChecked(settings_.value("ignore_case", false).toBool());
    ui_.chk_punct->setChecked(settings_.value("ignore_punct", false).toBool());
    const QString format = settings_.value("format", QStringLiteral("docx")).toString();
    (format == "pdf" ? ui_.rb_pdf : format == "both" ? ui_.rb_both : ui_.rb_docx)->setChecked(true);
    {
        const QSignalBlocker block(ui_.update_combo);
        const QString update_mode = settings_.value("update/mode", QString()).toString();
        // Everything but "manual" counts as automatic, the same reading as in
        // on_update_available().
        ui_.update_combo->setCurrentIndex(update_mode == "manual" ? 1 : 0);
    }
}

// Writes the current state of the widgets under the keys that load_settings() reads. The update
// mode is left out, as update_mode_changed() stores it at once.
void MainWindow::save_settings() {
    settings_.setValue("language", QString::fromStdString(lang()));
    settings_.setValue("author", ui_.author_edit->text().trimmed());
    settings_.setValue("report", code_of(ui_.report_combo));
    settings_.setValue("ignore_format", ui_.chk_format->isChecked());
    settings_.setValue("target_mode", code_of(ui_.target_combo));
    settings_.setValue("target_fixed_path", ui_.target_path_edit->text().trimmed());
    settings_.setValue("ignore_case", ui_.chk_case->isChecked());
    settings_.setValue("ignore_punct", ui_.chk_punct->isChecked());
    // "both" is what remains when neither of the other two buttons is checked, while
    // load_settings() takes an unknown format for "docx".
    settings_.setValue("format", ui_.rb_docx->isChecked()  ? QStringLiteral("docx")
                                 : ui_.rb_pdf->isChecked() ? QStringLiteral("pdf")
                                                           : QStringLiteral("both"));
    // Writes to permanent storage now instead of at some later time; download_and_install() relies
    // on this before it starts the installer and closes the window.
    settings_.sync();
}

void MainWindow::language_changed() {
    settings_.setValue("language", QString::fromStdString(lang()));
    retranslate();
}

// Sets the visible texts again in the current language and can run any number of times. Only
// labels change: the selected entries, their codes and what the user typed stay as they are.
void MainWindow::retranslate() {
    ui_.subtitle->setText(t("subtitle"));
    ui_.zone_old->set_title(t("drop_old"));
    ui_.zone_new->set_title(t("drop_new"));
    ui_.zone_old->set_hint(t("drop_hint"));
    ui_.zone_new->set_hint(t("drop_hint"));
    ui_.swap_btn->setText(t("swap"));
    ui_.options_label->setText(t("options"));
    ui_.chk_case->setText(t("ignore_case"));
    ui_.chk_punct->setText(t("ignore_punct"));
    ui_.chk_format->setText(t("ignore_format"));
    ui_.author_label->setText(t("author_label"));
    ui_.author_edit->setPlaceholderText(t("author_ph"));
    ui_.format_label->setText(t("format"));
    ui_.rb_docx->setText(t("fmt_docx"));
    ui_.rb_pdf->setText(t("fmt_pdf"));
    ui_.rb_both->setText(t("fmt_both"));
    ui_.report_label->setText(t("report_label"));
    ui_.report_combo->setItemText(0, t("report_detail"));
    ui_.report_combo->setItemText(1, t("report_summary"));
    ui_.target_label->setText(t("target_label"));
    ui_.target_combo->setItemText(0, t("target_new"));
    ui_.target_combo->setItemText(1, t("target_old"));
    ui_.target_combo->setItemText(2, t("target_fixed"));
    ui_.target_browse->setText(t("target_choose"));
    // Shows or hides the path row by the selected mode, so that the row also fits when this runs
    // after load_settings().
    update_target_row();
    ui_.btn_compare->setText(t("btn_compare"));
    ui_.btn_open->setText(t("btn_open"));
    ui_.btn_reset->setText(t("btn_reset"));
    ui_.lang_label->setText(t("language"));
    ui_.update_label->setText(t("upd_mode_label"));
    ui_.update_combo->setItemText(0, t("upd_mode_auto"));
    ui_.update_combo->setItemText(1, t("upd_mode_manual"));
    ui_.btn_check_update->setText(t("upd_check_now"));

    const QString separator = QStringLiteral(" &nbsp;\u00B7&nbsp; ");
    const auto link = [](std::string_view address, const QString& text) {
        // The label shows rich text, so the translated text is escaped; address and colour go in
        // as they are and must not contain a double quote. One arg() call with three values fills
        // all places in a single pass, so a "%2C" in an address is not mistaken for place 2.
        return QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
            .arg(q(address), q(NAVY), text.toHtmlEscaped());
    };
    ui_.legal_links->setText(QStringList{link(branding::URL_TERMS, t("link_terms")),
                                         link(branding::URL_PRIVACY, t("link_privacy")),
                                         link(branding::URL_IMPRINT, t("link_imprint")),
                                         link(OPEN_SOURCE_LINK, t("link_opensource")),
                                         link(branding::URL_WEBSITE, q(branding::COMPANY_WEB))}
                                 .join(separator));
    // Each connect() with a lambda adds a further connection. Without the flag, a click after two
    // language changes would open the link three times.
    if (!links_connected_) {
        connect(ui_.legal_links, &QLabel::linkActivated, this,
                [this](const QString& address) { open_legal_link(address); });
        links_connected_ = true;
    }
}

void MainWindow::open_legal_link(const QString& link) {
    if (link == QLatin1String(OPEN_SOURCE_LINK)) {
        show_open_source_notice();
        return;
    }
    options_.services.open_target(link);
}

// Builds plain text: the intro, one line for each library such as "GLib — LGPL-2.1-or-later — The
// GLib contributors", then the two closing paragraphs. Only the paragraphs around the list depend
// on `lang`.
QString MainWindow::open_source_notice(const std::string& lang) {
    QStringList lines;
    for (const auto& library : OPEN_SOURCE_LIBRARIES) {
        lines << QStringLiteral("%1 \u2014 %2 \u2014 %3")
                     .arg(q(library.name), q(library.licence), q(library.holder));
    }
    const auto text = [&lang](const char* key) {
        return QString::fromStdString(i18n::tr(key, lang));
    };
    return text("os_intro") + "\n\n" + lines.join('\n') + "\n\n" + text("os_lgpl_note") + "\n\n" +
           text("os_outro");
}

void MainWindow::show_open_source_notice() {
    options_.services.information(this, t("link_opensource"), open_source_notice(lang()));
}

// Hiding the field does not clear it, so a fixed path survives a change to another mode and back,
// and save_settings() still stores it.
void MainWindow::update_target_row() {
    const bool fixed = code_of(ui_.target_combo) == "fixed";
    ui_.target_path_edit->setVisible(fixed);
    ui_.target_browse->setVisible(fixed);
}

void MainWindow::target_mode_changed() {
    settings_.setValue("target_mode", code_of(ui_.target_combo));
    update_target_row();
}

// Starts the dialog at the path in the field, or at the home folder when the field is blank. The
// result is stored at once, without waiting for save_settings().
void MainWindow::choose_fixed_target() {
    QString start = ui_.target_path_edit->text().trimmed();
    if (start.isEmpty()) {
        start = QDir::homePath();
    }
    const QString chosen = options_.services.choose_folder(this, t("target_choose"), start);
    // A cancelled dialog leaves both the field and the stored path alone.
    if (chosen.isEmpty()) {
        return;
    }
    ui_.target_path_edit->setText(chosen);
    settings_.setValue("target_fixed_path", chosen.trimmed());
}

// Finds a folder for the result from the target mode. The folder of the new file is also the
// fallback: for "old" while no old file is set, and for "fixed" while the path is blank or not an
// existing folder.
QString MainWindow::suggested_target_dir() const {
    const auto folder_of = [](const QString& file) {
        // "/data/b.docx" gives "/data". A bare "b.docx" gives "." and an empty path gives an empty
        // folder; both lead to the home folder, not to the working directory.
        const QString folder = QFileInfo(file).path();
        return folder.isEmpty() || folder == "." ? QDir::homePath() : folder;
    };
    const QString mode = code_of(ui_.target_combo);
    if (mode == "old" && !ui_.zone_old->path().isEmpty()) {
        return folder_of(ui_.zone_old->path());
    }
    if (mode == "fixed") {
        const QString fixed = ui_.target_path_edit->text().trimmed();
        if (!fixed.isEmpty() && QFileInfo(fixed).isDir()) {
            return fixed;
        }
    }
    return folder_of(ui_.zone_new->path());
}

}  // namespace lumenta::gui

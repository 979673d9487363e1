/*
 * Supplies the real dialogs and desktop calls behind the window's replaceable functions.
 * default_services() fills a WindowServices with lambdas that capture nothing, so the result can
 * be copied and kept freely. The dialogs block until the user answers, and the answer comes back
 * as a plain value. The three message boxes share message(), and open_target goes through
 * target_url() to tell web addresses from file paths.
 */
#include "lumenta/gui/window_services.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace lumenta::gui {

namespace {

void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Without this Qt guesses the format, and a text containing tags could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QUrl target_url(const QString& target) {
    const QUrl url(target);
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1) {
        return url;
    }
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

}  // namespace

WindowServices default_services() {
    WindowServices s;
    s.information = [](QWidget* parent, const QString& title, const QString& text) {
        message(parent, QMessageBox::Information, title, text);
    };
    s.warning = [](QWidget* parent, const QString& title, const QString& text) {
        message(parent, QMessageBox::Warning, title, text);
    };
    s.critical = [](QWidget* parent, const QString& title, const QString& text) {
        message(parent, QMessageBox::Critical, title, text);
    };
    s.ask_yes_no = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        box.setTextFormat(Qt::PlainText);
        // No is also the answer when the box is closed with Escape, so only a click on Yes gives
        // true.
        return box.exec() == QMessageBox::Yes;
    };
    s.ask_revision = [](QWidget* parent, const QString& title, const QString& text,
                        const QString& use_final, const QString& use_original,
                        const QString& cancel) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        // Both version buttons have the same role, so the clicked button itself is compared below.
        // The box owns the buttons, and the pointers are valid only as long as it exists.
        QPushButton* final_button = box.addButton(use_final, QMessageBox::AcceptRole);
        QPushButton* original_button = box.addButton(use_original, QMessageBox::AcceptRole);
        QPushButton* cancel_button = box.addButton(cancel, QMessageBox::RejectRole);
        box.setEscapeButton(cancel_button);
        box.exec();
        if (box.clickedButton() == final_button) {
            return RevisionChoice::final_version;
        }
        if (box.clickedButton() == original_button) {
            return RevisionChoice::original_version;
        }
        return RevisionChoice::cancel;
    };
    s.save_file = [](QWidget* parent, const QString& title, const QString& proposed,
                     const QString& filters) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filters);
    };
    s.choose_folder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    s.open_target = [](const QString& target) {
        return QDesktopServices::openUrl(target_url(target));
    };
    s.open_folder = [](const QString& path) {
        // The folder holding the file, opened in the file manager; failures are ignored.
        const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return s;
}

}  // namespace lumenta::gui

/*
 * A frame that takes one document, by click or by drop, and shows its file name. Both ways end in
 * set_path, which stores the path, updates label and look and emits fileChanged. The look hangs on
 * two dynamic properties, "active" during a drag and "filled" once a path is set, which a style
 * sheet can select on; repolish makes a change visible.
 */
#include "lumenta/gui/drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "lumenta/extract/extract.h"

namespace lumenta::gui {

namespace {

constexpr int ZONE_HEIGHT = 158;  // pixels

QString open_document_dialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("Dokument auswaehlen"), QString(),
        QStringLiteral("Dokumente (*.docx *.doc *.rtf *.txt *.pdf)"));
}

}  // namespace

bool is_supported_document(const QString& path) {
    const std::string ext = extract::file_extension(path.toStdString());
    return std::find(extract::SUPPORTED_EXTENSIONS.begin(), extract::SUPPORTED_EXTENSIONS.end(),
                     ext) != extract::SUPPORTED_EXTENSIONS.end();
}

DropZone::DropZone(const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("dropzone"));
    setAcceptDrops(true);
    setFixedHeight(ZONE_HEIGHT);
    // The properties hold the strings "true" and "false", so style sheet selectors compare against
    // text.
    setProperty("active", QStringLiteral("false"));
    setProperty("filled", QStringLiteral("false"));

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    title_label_ = new QLabel(title, this);
    title_label_->setAlignment(Qt::AlignCenter);
    title_label_->setProperty("class", QStringLiteral("dropTitle"));
    QFont font = title_label_->font();
    font.setPointSize(11);
    font.setBold(true);
    title_label_->setFont(font);
    info_label_ = new QLabel(this);
    info_label_->setAlignment(Qt::AlignCenter);
    info_label_->setProperty("class", QStringLiteral("dropInfo"));
    layout->addWidget(title_label_);
    layout->addWidget(info_label_);
}

// An empty path clears the zone and brings the hint back. The signal is emitted even if the path
// is unchanged, and after the zone's own state is complete, so a receiver sees the new state.
void DropZone::set_path(const QString& path) {
    path_ = path;
    if (path_.isEmpty()) {
        info_label_->setText(hint_text_);
        setProperty("filled", QStringLiteral("false"));
    } else {
        info_label_->setText(QFileInfo(path_).fileName());
        setProperty("filled", QStringLiteral("true"));
    }
    repolish();
    emit fileChanged(path_);
}

void DropZone::set_hint(const QString& hint) {
    hint_text_ = hint;
    // With a file chosen, the label keeps its name; the stored hint appears once the path is
    // cleared.
    if (path_.isEmpty()) {
        info_label_->setText(hint_text_);
    }
}

void DropZone::set_title(const QString& title) {
    title_label_->setText(title);
}

void DropZone::set_chooser(Chooser chooser) {
    chooser_ = std::move(chooser);
}

bool DropZone::first_file_supported(const QMimeData* data) {
    // Only the first of several dragged files counts.
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty()) {
        return false;
    }
    return is_supported_document(data->urls().first().toLocalFile());
}

void DropZone::mousePressEvent(QMouseEvent* event) {
    // A chooser that has been set replaces the file dialog. An empty answer, as from a cancelled
    // dialog, leaves the present path alone.
    const QString chosen = chooser_ ? chooser_(this) : open_document_dialog(this);
    if (!chosen.isEmpty()) {
        set_path(chosen);
    }
    event->accept();
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted here gets no highlight, and Qt delivers no drop for it.
    if (first_file_supported(event->mimeData())) {
        set_active(true);
        event->acceptProposedAction();
    }
}

void DropZone::dragLeaveEvent(QDragLeaveEvent* event) {
    set_active(false);
    QFrame::dragLeaveEvent(event);
}

void DropZone::dropEvent(QDropEvent* event) {
    // No leave event follows a drop, so the highlight is removed here.
    set_active(false);
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls() && !data->urls().isEmpty()) {
        set_path(data->urls().first().toLocalFile());
    }
    event->acceptProposedAction();
}

void DropZone::set_active(bool active) {
    setProperty("active", active ? QStringLiteral("true") : QStringLiteral("false"));
    repolish();
}

void DropZone::repolish() {
    // Qt does not re-evaluate property selectors when a dynamic property changes; removing and
    // reapplying the style forces it.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

}  // namespace lumenta::gui

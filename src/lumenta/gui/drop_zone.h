#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QMimeData;

namespace lumenta::gui {

// Where the user chooses one document: by dragging a file onto the zone or by clicking it.
// The zone is empty (hint shown, property filled = "false") or holds a file (its file name
// shown, filled = "true"); while an acceptable file is dragged over it, active = "true".
// Accepted are the extensions of extract::SUPPORTED_EXTENSIONS, in any case.
class DropZone : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString path READ path)

  public:
    // Opens the file dialog and returns the chosen file, or an empty text when cancelled.
    using Chooser = std::function<QString(QWidget* parent)>;

    explicit DropZone(const QString& title, QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Sets (or with an empty text clears) the chosen file and emits fileChanged, every time.
    void set_path(const QString& path);
    // The text shown while no file is chosen.
    void set_hint(const QString& hint);
    void set_title(const QString& title);
    // Replaces the file dialog that a click opens (for tests); an empty chooser restores it.
    void set_chooser(Chooser chooser);

    QLabel* title_label() const { return title_label_; }
    QLabel* info_label() const { return info_label_; }

    // True when the first file address of `data` has a supported extension.
    static bool first_file_supported(const QMimeData* data);

  signals:
    void fileChanged(const QString& path);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void set_active(bool active);
    void repolish();

    QString path_;
    QString hint_text_;
    QLabel* title_label_ = nullptr;
    QLabel* info_label_ = nullptr;
    Chooser chooser_;
};

// True when the lower-cased extension of `path` is one of extract::SUPPORTED_EXTENSIONS.
bool is_supported_document(const QString& path);

}  // namespace lumenta::gui

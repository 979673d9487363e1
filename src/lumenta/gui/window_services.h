#pragma once

// The dialogs and desktop calls of the main window, as replaceable functions: the window
// uses the Qt dialogs and desktop services given by default_services(); tests put their own
// answers in their place.

#include <QString>
#include <functional>

class QWidget;

namespace lumenta::gui {

enum class RevisionChoice { final_version, original_version, cancel };

struct WindowServices {
    // Message boxes (plain text, one OK button).
    std::function<void(QWidget* parent, const QString& title, const QString& text)> information;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warning;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> critical;
    // A question with Yes and No; true for Yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask_yes_no;
    // The tracked-changes question with its three buttons; Escape and closing mean cancel.
    std::function<RevisionChoice(QWidget* parent, const QString& title, const QString& text,
                                 const QString& use_final, const QString& use_original,
                                 const QString& cancel)>
        ask_revision;
    // A save dialog proposing `proposed` with `filters` (";;"-separated); empty: cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filters)>
        save_file;
    // A folder dialog starting at `start`; empty: cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>
        choose_folder;
    // Opens a file (a local path) or a web address with the program the desktop associates
    // with it; false when that failed.
    std::function<bool(const QString& target)> open_target;
    // Shows a file in the system's file manager; failures are ignored.
    std::function<void(const QString& path)> open_folder;
};

WindowServices default_services();

}  // namespace lumenta::gui

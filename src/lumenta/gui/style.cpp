/*
 * Builds the application's style sheet once from fixed rules and the brand colours, and offers it
 * as a view. stylesheet_text() owns the finished string for the rest of the program, and
 * STYLESHEET only points into it.
 */
#include "lumenta/gui/style.h"

#include <string>

namespace lumenta::gui {

namespace {

const std::string& stylesheet_text() {
    // The static local is built on the first call and never changed afterwards, which keeps the
    // view in STYLESHEET valid.
    static const std::string text = [] {
        // Copies as std::string, because a string_view cannot be joined to text with +.
        const std::string navy(NAVY), navy_dark(NAVY_DARK), gold(GOLD), cream(CREAM), grey(GREY);
        std::string s;
        // Names the root widgets and the two levels inside the scroll area; a plain QWidget rule
        // would colour every widget.
        s += "QMainWindow, QWidget#root, QScrollArea#rootscroll, "
             "QScrollArea#rootscroll > QWidget > QWidget { background-color: " +
             cream + "; }\n";
        s += "QLabel#subtitle { color: " + grey + "; }\n";
        s += "QFrame#dropzone { background: #FFFFFF; border: 2px dashed #B9C4D8; "
             "border-radius: 10px; }\n";
        // Qt does not evaluate a property selector again by itself when the property changes: the
        // widget must be polished anew for the border to follow.
        s += "QFrame#dropzone[active=\"true\"] { border: 2px dashed " + gold +
             "; background: #FFFDF6; }\n";
        s += "QFrame#dropzone[filled=\"true\"] { border: 2px solid " + navy + "; }\n";
        s += "QLabel.dropTitle { color: " + navy + "; font-weight: 600; }\n";
        s += "QLabel.dropInfo { color: " + grey + "; }\n";
        s += "QPushButton#primary { background: " + navy +
             "; color: #FFFFFF; border: none; border-radius: 6px; padding: 12px 28px; "
             "font-weight: 600; font-size: 14px; }\n";
        s += "QPushButton#primary:hover { background: " + navy_dark + "; }\n";
        // Has the same weight as the hover rule, so its later place decides if both apply.
        s += "QPushButton#primary:disabled { background: #A9B4C6; }\n";
        s += "QPushButton.linkbtn { background: transparent; color: " + navy +
             "; border: 1px solid " + navy + "; border-radius: 5px; padding: 6px 14px; }\n";
        s += "QPushButton.linkbtn:hover { background: #EDF1F8; }\n";
        s += "QCheckBox, QRadioButton { color: #222222; }\n";
        s += "QTextEdit#log { background: #FFFFFF; border: 1px solid #D8DEE9; "
             "border-radius: 6px; color: #333333; font-family: Consolas, monospace; "
             "font-size: 12px; }\n";
        s += "QProgressBar { border: 1px solid #D8DEE9; border-radius: 5px; "
             "background: #FFFFFF; height: 10px; }\n";
        s += "QProgressBar::chunk { background: " + gold + "; border-radius: 5px; }\n";
        s += "QLineEdit { background: #FFFFFF; border: 1px solid #D8DEE9; border-radius: 5px; "
             "padding: 6px 10px; color: #222222; }\n";
        s += "QLineEdit:focus { border: 1px solid " + navy + "; }\n";
        return s;
    }();
    return text;
}

}  // namespace

// Set during static initialisation; an initialiser in another source file must not rely on it
// being filled yet.
const std::string_view STYLESHEET = stylesheet_text();

}  // namespace lumenta::gui

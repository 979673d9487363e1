// The drop zone: which drags it takes, what a drop and a click choose, its state properties,
// and the style sheet's rule order.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>

#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/style.h"
#include "support_gui.h"

namespace lumenta::gui {
namespace {

using testing::ensure_app;

// Builds the data a file manager would offer: local file URLs in the given order. The paths are
// only names here; nothing checks that the files exist.
std::unique_ptr<QMimeData> files(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& p : paths) {
        urls << QUrl::fromLocalFile(p);
    }
    data->setUrls(urls);
    return data;
}

// Sends a drag-enter with the files; true when the zone took it.
bool drag_enter(QWidget& target, const QStringList& paths) {
    // The event stores just a raw pointer to the mime data, so data must stay alive until
    // sendEvent has returned. sendEvent delivers synchronously, which is why the accepted flag can
    // be read right after it.
    const auto data = files(paths);
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

// Delivers the drop alone, without a preceding drag-enter. A test that wants the full sequence
// calls drag_enter first.
void drop(QWidget& target, const QStringList& paths) {
    const auto data = files(paths);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

// Gives each test a fresh zone with a title and a hint. ensure_app has to run first because Qt
// aborts when a widget is created without a QApplication.
class DropZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensure_app();
        zone_ = std::make_unique<DropZone>(QStringLiteral("Titel"));
        zone_->set_hint(QStringLiteral("Hinweis"));
    }
    std::unique_ptr<DropZone> zone_;
};

TEST_F(DropZoneTest, ConstructedEmpty) {
    EXPECT_EQ(zone_->objectName(), "dropzone");
    EXPECT_TRUE(zone_->acceptDrops());
    // Equal minimum and maximum heights pin the zone to 158 pixels, so choosing a file cannot
    // shift the layout below it.
    EXPECT_EQ(zone_->minimumHeight(), 158);
    EXPECT_EQ(zone_->maximumHeight(), 158);
    EXPECT_EQ(zone_->title_label()->text(), "Titel");
    EXPECT_EQ(zone_->title_label()->property("class").toString(), "dropTitle");
    EXPECT_EQ(zone_->info_label()->property("class").toString(), "dropInfo");
    EXPECT_EQ(zone_->info_label()->text(), "Hinweis");
    EXPECT_TRUE(zone_->path().isEmpty());
    // The state properties hold the strings "true" and "false", not booleans, matching the values
    // that the style sheet's attribute selectors compare with.
    EXPECT_EQ(zone_->property("filled").toString(), "false");
    EXPECT_EQ(zone_->property("active").toString(), "false");
}

TEST_F(DropZoneTest, DragIsTakenOnlyForASupportedFirstFile) {
    struct Case {
        QStringList paths;
        bool taken;
    };
    // Only the first path decides, and its extension is matched without regard to case: a
    // spreadsheet followed by a DOCX is refused, the same two files in reverse order are taken.
    const Case cases[] = {
        {{"/d/tabelle.xlsx"}, false},
        {{"/d/VERTRAG.DOCX"}, true},
        {{"/d/a.pdf"}, true},
        {{"/d/a.Rtf"}, true},
        {{"/d/a.doc"}, true},
        {{"/d/a.txt"}, true},
        {{"/d/ohne_endung"}, false},
        {{"/d/tabelle.xlsx", "/d/vertrag.docx"}, false},
        {{"/d/vertrag.docx", "/d/tabelle.xlsx"}, true},
    };
    for (const auto& c : cases) {
        // An accepted drag leaves the property at "true". Without this reset a refused drag after
        // an accepted one would see the old value and fail.
        zone_->setProperty("active", QStringLiteral("false"));
        EXPECT_EQ(drag_enter(*zone_, c.paths), c.taken) << c.paths.join(", ").toStdString();
        EXPECT_EQ(zone_->property("active").toString(), c.taken ? "true" : "false")
            << c.paths.join(", ").toStdString();
    }
    // The last case above was accepted, so the zone is active at this point and the leave event
    // really has something to undo.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(zone_.get(), &leave);
    EXPECT_EQ(zone_->property("active").toString(), "false");
}

TEST_F(DropZoneTest, DropTakesTheFirstFileOnly) {
    // The spy records only signals emitted after its creation, so it must exist before the drop.
    QSignalSpy changed(zone_.get(), &DropZone::fileChanged);
    drag_enter(*zone_, {"/d/erster.docx", "/d/zweiter.docx"});
    drop(*zone_, {"/d/erster.docx", "/d/zweiter.docx"});
    EXPECT_EQ(zone_->path(), "/d/erster.docx");
    EXPECT_EQ(zone_->info_label()->text(), "erster.docx");
    EXPECT_EQ(zone_->property("filled").toString(), "true");
    // The drag-enter had set the property to "true"; the drop has to clear it, since no leave
    // event is sent here.
    EXPECT_EQ(zone_->property("active").toString(), "false");
    // Stops the test on a wrong count, because reading the first entry of an empty spy would be
    // out of range.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "/d/erster.docx");
}

TEST_F(DropZoneTest, SetPathEmitsEveryTimeAndHintFollowsTheState) {
    QSignalSpy changed(zone_.get(), &DropZone::fileChanged);
    zone_->set_path("/d/a.txt");
    zone_->set_path("/d/a.txt");
    // Setting the same path again still emits, so listeners cannot take the signal as proof of a
    // different file.
    EXPECT_EQ(changed.count(), 2);

    // A hint set while a file is chosen is stored but not shown. It appears once the path is
    // cleared, and clearing emits as well, with an empty path, which makes three signals in all.
    zone_->set_hint(QStringLiteral("Neuer Hinweis"));
    EXPECT_EQ(zone_->info_label()->text(), "a.txt");
    zone_->set_path(QString());
    EXPECT_EQ(zone_->info_label()->text(), "Neuer Hinweis");
    EXPECT_EQ(zone_->property("filled").toString(), "false");
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(changed.at(2).at(0).toString().isEmpty());
}

TEST_F(DropZoneTest, ClickChoosesThroughTheDialogAndCancelKeepsTheFile) {
    // The chooser captures both locals by reference, so the test can change the answer between
    // clicks. An empty answer stands for a cancelled dialog.
    QString answer = "/d/gewaehlt.rtf";
    int asked = 0;
    zone_->set_chooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    // A press of the right button is enough to open the chooser: the zone does not insist on the
    // left one. The same event object is sent twice.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone_.get(), &press);
    EXPECT_EQ(zone_->path(), "/d/gewaehlt.rtf");
    answer.clear();
    QCoreApplication::sendEvent(zone_.get(), &press);
    EXPECT_EQ(zone_->path(), "/d/gewaehlt.rtf");
    // Shows that the second click did ask again, so the unchanged path comes from the cancelled
    // dialog and not from an ignored click.
    EXPECT_EQ(asked, 2);
}

TEST(StyleSheet, RulesInTheirOrderWithTheBrandColours) {
    const std::string sheet(STYLESHEET);
    // Each selector is written with its opening brace, so "QFrame#dropzone {" cannot match the
    // [active] or [filled] variants of the same rule.
    const char* selectors[] = {
        "QMainWindow, QWidget#root, QScrollArea#rootscroll, QScrollArea#rootscroll > QWidget > "
        "QWidget {",
        "QLabel#subtitle {",
        "QFrame#dropzone {",
        "QFrame#dropzone[active=\"true\"] {",
        "QFrame#dropzone[filled=\"true\"] {",
        "QLabel.dropTitle {",
        "QLabel.dropInfo {",
        "QPushButton#primary {",
        "QPushButton#primary:hover {",
        "QPushButton#primary:disabled {",
        "QPushButton.linkbtn {",
        "QPushButton.linkbtn:hover {",
        "QCheckBox, QRadioButton {",
        "QTextEdit#log {",
        "QProgressBar {",
        "QProgressBar::chunk {",
        "QLineEdit {",
        "QLineEdit:focus {",
    };
    // Each search starts just behind the previous match, so a rule that has moved ahead of its
    // predecessor is not found and fails the test. The order matters because of two rules of equal
    // specificity the later one wins: a zone that is both active and filled takes its border from
    // the filled rule.
    std::size_t at = 0;
    for (const char* selector : selectors) {
        const auto found = sheet.find(selector, at);
        ASSERT_NE(found, std::string::npos) << selector;
        at = found + 1;
    }
    // Compares the whole rule text, spacing included, so even a reformatting of the style sheet
    // has to be repeated here.
    EXPECT_NE(sheet.find("QFrame#dropzone[active=\"true\"] { border: 2px dashed #B8963E; "
                         "background: #FFFDF6; }"),
              std::string::npos);
    EXPECT_NE(sheet.find("QFrame#dropzone[filled=\"true\"] { border: 2px solid #1F3864; }"),
              std::string::npos);
    EXPECT_NE(sheet.find("background-color: #FAF7F0"), std::string::npos);
}

}  // namespace
}  // namespace lumenta::gui

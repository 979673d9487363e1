// The main window: its rows, the settings store and its fall-backs, language switching,
// drops on the window, swap and reset, the target-folder modes and the legal links.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QUrl>
#include <filesystem>
#include <map>

#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/gui/open_source.h"
#include "lumenta/i18n/i18n.h"
#include "support_gui.h"

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;
using testing::Recorder;

// The language is passed explicitly, so an expected text does not depend on the language the
// window is currently showing.
QString tr_q(const char* key, const char* lang) {
    return QString::fromStdString(i18n::tr(key, lang));
}

class MainWindowTest : public ::testing::Test, public GuiTest {
  protected:
    // Settings a test wants to see loaded must be in the store before this call, because the
    // window shows them as soon as it is built. A second call gives a second window that starts
    // from what is stored by then.
    std::unique_ptr<MainWindow> make_window() {
        return std::make_unique<MainWindow>(options(recorder_));
    }
    // Stands in for dialogs and the browser: tests set its answers beforehand and read afterwards
    // which folders, links and messages the window asked for. As a fixture member it outlives the
    // windows, which are local to the test bodies.
    Recorder recorder_;
};

TEST_F(MainWindowTest, RowsObjectNamesAndTooltips) {
    const auto window = make_window();
    const auto& w = window->widgets();
    EXPECT_EQ(window->windowTitle(), "ParaLoom 3.7.5 - Dokumentenvergleich");
    EXPECT_EQ(window->minimumSize(), QSize(820, 600));
    EXPECT_TRUE(window->acceptDrops());
    EXPECT_EQ(window->centralWidget(), w.root_scroll);
    EXPECT_EQ(w.root_scroll->objectName(), "rootscroll");
    EXPECT_EQ(w.root->objectName(), "root");
    EXPECT_TRUE(w.root_scroll->widgetResizable());
    // Object names need not be unique in Qt: the subtitle and the footer share one, and a style
    // sheet rule for that name would reach both.
    EXPECT_EQ(w.subtitle->objectName(), "subtitle");
    EXPECT_EQ(w.btn_compare->objectName(), "primary");
    EXPECT_EQ(w.log->objectName(), "log");
    EXPECT_EQ(w.footer->objectName(), "subtitle");
    EXPECT_EQ(w.legal_links->objectName(), "footer");
    EXPECT_EQ(w.title->objectName(), "title");
    for (QPushButton* b :
         {w.swap_btn, w.target_browse, w.btn_reset, w.btn_open, w.btn_check_update}) {
        EXPECT_EQ(b->property("class").toString(), "linkbtn") << b->objectName().toStdString();
    }
    // No document is chosen yet, so there is nothing to compare, and no result exists that could
    // be opened.
    EXPECT_FALSE(w.btn_compare->isEnabled());
    EXPECT_TRUE(w.btn_compare->isDefault());
    EXPECT_FALSE(w.btn_open->isEnabled());
    EXPECT_EQ(w.progress->value(), 0);
    EXPECT_FALSE(w.progress->isTextVisible());
    EXPECT_TRUE(w.log->isReadOnly());
    EXPECT_GE(w.log->minimumHeight(), 90);
    EXPECT_TRUE(w.target_path_edit->isReadOnly());
    EXPECT_EQ(w.author_edit->maximumWidth(), 280);
    EXPECT_FALSE(w.logo->pixmap().isNull());
    EXPECT_EQ(w.logo->pixmap().height(), 52);
    EXPECT_FALSE(window->windowIcon().isNull());
    // Tooltips are compared with German literals instead of tr_q, since they are fixed texts: the
    // language switch test expects this same tooltip after changing to English.
    EXPECT_EQ(w.btn_reset->toolTip(), "Leert beide Dateifelder fuer einen neuen Vergleich.");
    EXPECT_EQ(w.btn_compare->toolTip(), "Startet den Vergleich (Eingabetaste).");
    EXPECT_EQ(w.btn_open->toolTip(), "Oeffnet das zuletzt erstellte Vergleichsergebnis.");
    EXPECT_EQ(w.chk_punct->toolTip(),
              "Unterschiede in Satzzeichen werden nicht als Abweichung gewertet.");
    EXPECT_TRUE(w.chk_format->toolTip().isEmpty());
    EXPECT_TRUE(w.author_edit->toolTip().startsWith("Dieser Name erscheint in Word"));
    EXPECT_TRUE(w.footer->text().contains("v3.7.5"));
    EXPECT_TRUE(w.footer->text().contains("Handelsgericht Wien"));
    EXPECT_TRUE(
        w.footer->text().contains("<a href=\"https://paraloom.example\">paraloom.example</a>"));
    EXPECT_TRUE(w.footer->openExternalLinks());
    EXPECT_TRUE(w.title->text().contains("#0080FF"));
    EXPECT_TRUE(w.title->text().contains("#FF8041"));
    // Count, last code and one name in the middle together pin the list's order, which matters
    // because other tests select English by its index 1.
    ASSERT_EQ(w.lang_combo->count(), 9);
    EXPECT_EQ(w.lang_combo->itemData(8).toString(), "tr");
    EXPECT_EQ(w.lang_combo->itemText(2), QString::fromUtf8("Fran\u00E7ais"));
}

TEST_F(MainWindowTest, DefaultsOfAnEmptyStore) {
    const auto window = make_window();
    const auto& w = window->widgets();
    EXPECT_EQ(window->lang(), "de");
    EXPECT_EQ(w.lang_combo->currentText(), "Deutsch");
    EXPECT_TRUE(w.author_edit->text().isEmpty());
    EXPECT_EQ(w.report_combo->currentData().toString(), "detail");
    EXPECT_EQ(w.target_combo->currentData().toString(), "new");
    EXPECT_TRUE(w.rb_docx->isChecked());
    EXPECT_EQ(w.update_combo->currentData().toString(), "auto");
    EXPECT_FALSE(w.chk_case->isChecked() || w.chk_punct->isChecked() || w.chk_format->isChecked());
    // isHidden is used because the window is never shown here. isVisible would be false for every
    // child of an unshown window and would prove nothing about these two.
    EXPECT_TRUE(w.target_path_edit->isHidden());
    EXPECT_TRUE(w.target_browse->isHidden());
    EXPECT_EQ(w.subtitle->text(), tr_q("subtitle", "de"));
}

TEST_F(MainWindowTest, StoredValuesAreShownAndOutOfRangeValuesFallBack) {
    struct Case {
        std::map<QString, QVariant> stored;
        std::map<std::string, QString> shown;  // widget -> code or state
    };
    // The first case stores unknown or empty codes and expects the default for each. The second
    // stores valid ones that all differ from the defaults, so ignoring the store would be noticed.
    // The third mixes both and leaves out "report", so a missing key must give "detail" just as an
    // unknown code does.
    const Case cases[] = {
        {{{"language", "xx"},
          {"update/mode", ""},
          {"report", "bogus"},
          {"target_mode", "bogus"},
          {"format", "bogus"}},
         {{"lang", "de"},
          {"update", "auto"},
          {"report", "detail"},
          {"target", "new"},
          {"format", "docx"}}},
        {{{"language", "en"},
          {"update/mode", "manual"},
          {"report", "summary"},
          {"target_mode", "fixed"},
          {"format", "both"}},
         {{"lang", "en"},
          {"update", "manual"},
          {"report", "summary"},
          {"target", "fixed"},
          {"format", "both"}}},
        {{{"language", "tr"},
          {"update/mode", "sometimes"},
          {"target_mode", "old"},
          {"format", "pdf"}},
         {{"lang", "tr"},
          {"update", "auto"},
          {"report", "detail"},
          {"target", "old"},
          {"format", "pdf"}}},
    };
    for (const auto& c : cases) {
        auto s = store();
        // Without clearing, keys of the previous case would remain. The third case stores no
        // report and would then find "summary" from the second.
        s->clear();
        for (const auto& [key, value] : c.stored) {
            s->setValue(key, value);
        }
        s->sync();
        const auto window = make_window();
        const auto& w = window->widgets();
        // The format has three radio buttons and no single code to read. "both" is inferred when
        // neither of the other two is checked.
        const QString format = w.rb_docx->isChecked()  ? "docx"
                               : w.rb_pdf->isChecked() ? "pdf"
                                                       : "both";
        EXPECT_EQ(QString::fromStdString(window->lang()), c.shown.at("lang"));
        EXPECT_EQ(w.update_combo->currentData().toString(), c.shown.at("update"));
        EXPECT_EQ(w.report_combo->currentData().toString(), c.shown.at("report"));
        EXPECT_EQ(w.target_combo->currentData().toString(), c.shown.at("target"));
        EXPECT_EQ(format, c.shown.at("format"));
        // The language and the update mode are not written back by loading.
        EXPECT_EQ(store()->value("language"), c.stored.at("language"));
        // In the first case the window shows "de" and "auto" while the store still holds "xx" and
        // an empty mode. Both keys are read with at(), which throws if they are absent, so every
        // new case must store them.
        EXPECT_EQ(store()->value("update/mode"), c.stored.at("update/mode"));
    }
    // An unknown target mode selects "new", and that change is written back at once.
    EXPECT_EQ(store()->value("target_mode").toString(), "old");
}

TEST_F(MainWindowTest, ClosingWritesNothingStartingAComparisonWritesAll) {
    auto s = store();
    s->setValue("author", "Dr. Alt");
    s->setValue("ignore_case", true);
    s->sync();
    {
        // The inner scope destroys the window before the store is read, so neither closing nor
        // destruction can have saved the edits unnoticed.
        const auto window = make_window();
        const auto& w = window->widgets();
        EXPECT_EQ(w.author_edit->text(), "Dr. Alt");
        EXPECT_TRUE(w.chk_case->isChecked());
        w.author_edit->setText("  Neu  ");
        w.chk_case->setChecked(false);
        w.rb_pdf->setChecked(true);
        window->close();
    }
    EXPECT_EQ(store()->value("author").toString(), "Dr. Alt");
    // The format was never stored, and a missing value converts to an empty string. Had closing
    // saved the choice, this would be "pdf".
    EXPECT_EQ(store()->value("format").toString(), "");

    const auto old_file = testing::write_text(scratch() / "alt.txt", {"Eins zwei."});
    const auto new_file = testing::write_text(scratch() / "neu.txt", {"Eins drei."});
    const auto window = make_window();
    const auto& w = window->widgets();
    // The spaces are there to be trimmed: the store must end up with "Neu". The check boxes,
    // format and report also get values other than the stored or default ones, so each saved key
    // proves a real write.
    w.author_edit->setText("  Neu  ");
    w.chk_case->setChecked(false);
    w.chk_punct->setChecked(true);
    w.chk_format->setChecked(true);
    w.rb_both->setChecked(true);
    w.report_combo->setCurrentIndex(1);
    w.zone_old->set_path(QString::fromStdString(old_file.string()));
    w.zone_new->set_path(QString::fromStdString(new_file.string()));
    recorder_.save_answer.clear();  // the save dialog is cancelled: the settings stay written
    w.btn_compare->click();
    // The settings are written before the save dialog is answered, so cancelling keeps them but
    // starts no worker.
    EXPECT_EQ(window->worker(), nullptr);
    const auto after = store();
    EXPECT_EQ(after->value("author").toString(), "Neu");
    EXPECT_EQ(after->value("ignore_case").toBool(), false);
    EXPECT_EQ(after->value("ignore_punct").toBool(), true);
    EXPECT_EQ(after->value("ignore_format").toBool(), true);
    EXPECT_EQ(after->value("format").toString(), "both");
    EXPECT_EQ(after->value("report").toString(), "summary");
    EXPECT_EQ(after->value("target_mode").toString(), "new");
    // The language is written even though nobody chose one here, with the default in use. The
    // update mode is not part of this save, so its key must still be absent.
    EXPECT_EQ(after->value("language").toString(), "de");
    EXPECT_FALSE(after->contains("update/mode"));
}

TEST_F(MainWindowTest, LanguageSwitchChangesEveryTextAndKeepsSelections) {
    const auto window = make_window();
    const auto& w = window->widgets();
    // Each selection is moved away from its default first. If translating the combo boxes rebuilt
    // them and fell back to the first entry, the index checks after the switch would fail.
    w.report_combo->setCurrentIndex(1);
    w.target_combo->setCurrentIndex(2);
    w.update_combo->setCurrentIndex(1);
    w.rb_pdf->setChecked(true);
    w.zone_old->set_path("/d/vertrag.docx");
    w.log->append("Zeile bleibt");

    // Reads the texts anew at each call, in a fixed order, so position i means the same widget
    // before and after the switch. The old zone's info label is left out because it shows a file
    // name, which must not be translated.
    const auto texts = [&] {
        return std::vector<QString>{w.subtitle->text(),
                                    w.zone_old->title_label()->text(),
                                    w.zone_new->title_label()->text(),
                                    w.zone_new->info_label()->text(),
                                    w.swap_btn->text(),
                                    w.options_label->text(),
                                    w.chk_case->text(),
                                    w.chk_punct->text(),
                                    w.chk_format->text(),
                                    w.author_label->text(),
                                    w.author_edit->placeholderText(),
                                    w.format_label->text(),
                                    w.rb_docx->text(),
                                    w.rb_pdf->text(),
                                    w.rb_both->text(),
                                    w.report_label->text(),
                                    w.report_combo->itemText(0),
                                    w.report_combo->itemText(1),
                                    w.target_label->text(),
                                    w.target_combo->itemText(0),
                                    w.target_combo->itemText(1),
                                    w.target_combo->itemText(2),
                                    w.target_browse->text(),
                                    w.btn_compare->text(),
                                    w.btn_open->text(),
                                    w.btn_reset->text(),
                                    w.lang_label->text(),
                                    w.update_label->text(),
                                    w.update_combo->itemText(0),
                                    w.update_combo->itemText(1),
                                    w.btn_check_update->text(),
                                    w.legal_links->text()};
    };
    const auto german = texts();
    w.lang_combo->setCurrentIndex(w.lang_combo->findData("en"));
    const auto english = texts();
    ASSERT_EQ(german.size(), english.size());
    // Every listed text has to differ between German and English. A text that reads the same in
    // both languages cannot be added to the list without failing here.
    for (std::size_t i = 0; i < german.size(); ++i) {
        EXPECT_NE(german[i], english[i]) << "text " << i << ": " << english[i].toStdString();
        EXPECT_FALSE(english[i].isEmpty()) << "text " << i;
    }
    EXPECT_EQ(w.btn_compare->text(), tr_q("btn_compare", "en"));
    // The empty zone shows the translated hint, while the zone with a document keeps its file
    // name. Retranslating must therefore look at whether a path is set.
    EXPECT_EQ(w.zone_new->info_label()->text(), tr_q("drop_hint", "en"));
    EXPECT_EQ(w.zone_old->info_label()->text(), "vertrag.docx");
    EXPECT_EQ(w.report_combo->currentIndex(), 1);
    EXPECT_EQ(w.target_combo->currentIndex(), 2);
    EXPECT_EQ(w.update_combo->currentIndex(), 1);
    EXPECT_TRUE(w.rb_pdf->isChecked());
    EXPECT_EQ(w.log->toPlainText(), "Zeile bleibt");
    // The window title and the tooltips are not translated and stay German after the switch.
    EXPECT_EQ(window->windowTitle(), "ParaLoom 3.7.5 - Dokumentenvergleich");
    EXPECT_EQ(w.btn_reset->toolTip(), "Leert beide Dateifelder fuer einen neuen Vergleich.");
    // Choosing a language stores it at once, without a comparison being started. Loading one, in
    // contrast, leaves the store alone.
    EXPECT_EQ(store()->value("language").toString(), "en");
    EXPECT_EQ(window->lang(), "en");
}

// The caller owns the returned data and must keep it alive while an event uses it, since Qt's drag
// and drop events hold only a pointer to it.
std::unique_ptr<QMimeData> urls(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const auto& p : paths) {
        list << QUrl::fromLocalFile(p);
    }
    data->setUrls(list);
    return data;
}

// A drag over the window and its drop, as a real drag delivers them.
void drop_on(QWidget& window, const QStringList& paths) {
    // Kept in a local variable so that it outlives both events. sendEvent delivers synchronously,
    // so nothing refers to the data once the function returns.
    const auto data = urls(paths);
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDropEvent event(QPointF(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

TEST_F(MainWindowTest, DropsOnTheWindowFillTheZonesInOrder) {
    const auto window = make_window();
    const auto& w = window->widgets();
    {
        // One usable file is enough for the drag to be accepted, even next to a spreadsheet, and
        // the upper-case ".PDF" shows that the extension's case does not matter. With no usable
        // file at all, the drag is refused.
        const auto data = urls({"/d/tabelle.xlsx", "/d/b.PDF"});
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        const auto none = urls({"/d/tabelle.xlsx", "/d/bild.png"});
        QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction, none.get(), Qt::LeftButton,
                                Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &refused);
        EXPECT_FALSE(refused.isAccepted());
    }
    // The spreadsheet is skipped before the zones are filled, so a.docx becomes the old document
    // and b.txt the new one. With both zones taken, c.rtf is dropped.
    drop_on(*window, {"/d/x.xlsx", "/d/a.docx", "/d/b.txt", "/d/c.rtf"});
    EXPECT_EQ(w.zone_old->path(), "/d/a.docx");
    EXPECT_EQ(w.zone_new->path(), "/d/b.txt");
    EXPECT_TRUE(w.btn_compare->isEnabled());

    // With both zones filled, a single file replaces the new document and the old one stays.
    drop_on(*window, {"/d/ersatz.pdf"});
    EXPECT_EQ(w.zone_old->path(), "/d/a.docx");
    EXPECT_EQ(w.zone_new->path(), "/d/ersatz.pdf");

    // A drop is filtered again on its own: an unsupported file leaves the zones as they were.
    drop_on(*window, {"/d/nur.xlsx"});
    EXPECT_EQ(w.zone_new->path(), "/d/ersatz.pdf");

    // An empty old zone comes first, even though the new zone is filled. The single file must not
    // replace the new document here.
    w.zone_old->set_path(QString());
    drop_on(*window, {"/d/erst.doc"});
    EXPECT_EQ(w.zone_old->path(), "/d/erst.doc");
}

TEST_F(MainWindowTest, SwapAndReset) {
    const auto window = make_window();
    const auto& w = window->widgets();
    w.zone_old->set_path("/d/a.txt");
    // Swapping also works with one empty zone: the empty path moves too. Comparing stays disabled
    // because it needs both paths.
    w.swap_btn->click();
    EXPECT_TRUE(w.zone_old->path().isEmpty());
    EXPECT_EQ(w.zone_new->path(), "/d/a.txt");
    EXPECT_FALSE(w.btn_compare->isEnabled());
    w.zone_old->set_path("/d/b.txt");
    EXPECT_TRUE(w.btn_compare->isEnabled());
    // Before this click the old zone holds b.txt and the new one a.txt, the latter from the first
    // swap. Afterwards they are the other way round.
    w.swap_btn->click();
    EXPECT_EQ(w.zone_old->path(), "/d/a.txt");
    EXPECT_EQ(w.zone_new->path(), "/d/b.txt");

    // Log and progress get some content first, as otherwise the checks after the reset would pass
    // without anything having been cleared.
    w.log->append("alt");
    w.progress->setValue(40);
    w.btn_reset->click();
    EXPECT_TRUE(w.zone_old->path().isEmpty());
    EXPECT_TRUE(w.zone_new->path().isEmpty());
    EXPECT_TRUE(w.log->toPlainText().isEmpty());
    EXPECT_EQ(w.progress->value(), 0);
    EXPECT_FALSE(w.btn_compare->isEnabled());
}

TEST_F(MainWindowTest, TargetFolderModes) {
    const auto window = make_window();
    const auto& w = window->widgets();
    // Only folders are created, not the documents, since the suggestion is taken from the path's
    // folder part. The fixed folder has to exist, because its deletion is tested further down.
    fs::create_directories(scratch() / "alt" / "x");
    fs::create_directories(scratch() / "neu");
    fs::create_directories(scratch() / "fest");
    w.zone_old->set_path(scratch().q("alt/x/a.txt"));
    w.zone_new->set_path(scratch().q("neu/b.txt"));
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("neu"));

    // Changing the mode stores it immediately, like the language. The suggestion is the document's
    // direct folder, "alt/x", not a folder above it.
    w.target_combo->setCurrentIndex(1);
    EXPECT_EQ(store()->value("target_mode").toString(), "old");
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("alt/x"));
    // Without an old document the "old" mode has no folder to offer and falls back to that of the
    // new document.
    w.zone_old->set_path(QString());
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("neu"));

    w.target_combo->setCurrentIndex(2);
    EXPECT_EQ(store()->value("target_mode").toString(), "fixed");
    EXPECT_FALSE(w.target_path_edit->isHidden());
    EXPECT_FALSE(w.target_browse->isHidden());
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("neu"));  // no folder chosen yet

    // An empty answer means the folder dialog was cancelled. It started in the home folder, as no
    // fixed folder was known, and the path field must stay empty.
    recorder_.folder_answer.clear();
    w.target_browse->click();
    ASSERT_EQ(recorder_.folder_starts.size(), 1U);
    EXPECT_EQ(recorder_.folder_starts[0], QDir::homePath());
    EXPECT_TRUE(w.target_path_edit->text().isEmpty());

    recorder_.folder_answer = scratch().q("fest");
    w.target_browse->click();
    EXPECT_EQ(w.target_path_edit->text(), scratch().q("fest"));
    EXPECT_EQ(store()->value("target_fixed_path").toString(), scratch().q("fest"));
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("fest"));
    // Browsing again must start in the folder chosen last. This is the third dialog, so its start
    // is the last one recorded.
    w.target_browse->click();
    EXPECT_EQ(recorder_.folder_starts.back(), scratch().q("fest"));

    // A fixed folder deleted since: the new document's folder.
    fs::remove_all(scratch() / "fest");
    EXPECT_EQ(window->suggested_target_dir(), scratch().q("neu"));

    w.target_combo->setCurrentIndex(0);
    EXPECT_TRUE(w.target_path_edit->isHidden());
    // A bare file name has no folder part: the home folder.
    w.zone_new->set_path("b.txt");
    EXPECT_EQ(window->suggested_target_dir(), QDir::homePath());
}

TEST_F(MainWindowTest, LegalLinksAndOpenSourceNotice) {
    const auto window = make_window();
    const QString links = window->widgets().legal_links->text();
    // The last address ends with the closing quote of its href, so only the bare home page matches
    // and not an address that merely begins with it.
    const char* order[] = {
        "https://paraloom.example/lizenz", "https://paraloom.example/datenschutz",
        "https://paraloom.example/impressum", "opensource:local", "https://paraloom.example\""};
    int at = 0;
    for (const char* address : order) {
        const int found = links.indexOf(address, at);
        ASSERT_GE(found, 0) << address;
        // The next search starts behind the last match, so an address that appears too early is
        // not found. This checks the order as well as the presence.
        at = found + 1;
    }
    // Five links have five styles but only four separators, as a separator stands between links
    // and not after the last one.
    EXPECT_EQ(links.count("style=\"color:#1F3864;\""), 5);
    EXPECT_EQ(links.count(QString::fromUtf8(" &nbsp;\u00B7&nbsp; ")), 4);
    // With openExternalLinks switched on, the label would open addresses itself and not emit
    // linkActivated. The window needs the signal to handle "opensource:local" on its own. The
    // footer has no such link and leaves opening to Qt.
    EXPECT_FALSE(window->widgets().legal_links->openExternalLinks());

    // Emitting the label's signal stands for a click on the link. A web address must reach the
    // opener unchanged.
    emit window->widgets().legal_links->linkActivated("https://paraloom.example/impressum");
    ASSERT_EQ(recorder_.opened.size(), 1U);
    EXPECT_EQ(recorder_.opened[0], "https://paraloom.example/impressum");

    window->widgets().lang_combo->setCurrentIndex(1);
    // This address is not opened in a browser but answered with a message in the current language,
    // English since the line above. The list of opened links therefore still holds one entry at
    // the end.
    emit window->widgets().legal_links->linkActivated("opensource:local");
    ASSERT_EQ(recorder_.count("information"), 1U);
    EXPECT_EQ(recorder_.messages[0].title, tr_q("link_opensource", "en"));
    const QString notice = recorder_.messages[0].text;
    EXPECT_TRUE(notice.startsWith(tr_q("os_intro", "en") + "\n\n"));
    EXPECT_TRUE(notice.endsWith("\n\n" + tr_q("os_outro", "en")));
    EXPECT_TRUE(notice.contains("\n\n" + tr_q("os_lgpl_note", "en") + "\n\n"));
    // Every library in the table must appear in the notice, followed by a dash, so a new entry is
    // covered without changing the test. The name is passed with its length and need not end in a
    // null character.
    for (const auto& library : OPEN_SOURCE_LIBRARIES) {
        EXPECT_TRUE(notice.contains(QString::fromUtf8(library.name.data(), library.name.size()) +
                                    QString::fromUtf8(" \u2014 ")))
            << library.name;
    }
    EXPECT_TRUE(
        notice.contains(QString::fromUtf8("Qt 6 (Core, Gui, Widgets) \u2014 LGPL-3.0 \u2014 ")));
    EXPECT_EQ(recorder_.opened.size(), 1U);
}

}  // namespace
}  // namespace lumenta::gui

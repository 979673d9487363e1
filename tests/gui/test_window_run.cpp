// A comparison run from the window and on the worker thread: button states, the log, the
// saved files with numbered and fallback names, the tracked-changes question, failures, and
// closing the window while a run is going.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "lumenta/cli/json_result.h"
#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/gui/compare_worker.h"
#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/platform/process.h"
#include "support_docx_package.h"
#include "support_gui.h"

namespace lumenta::gui {
namespace {

namespace fs = std::filesystem;
using testing::GuiTest;
using testing::Recorder;
using testing::spin_until;
using testing::write_text;

// An unreadable or missing file gives an empty string, not an error, so a caller that compares two
// results must know by other means that the file was written.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The language is passed on each call because the tests here expect texts in both German and
// English.
QString tr_q(const char* key, const std::string& lang, const i18n::TrArgs& values = {}) {
    return QString::fromStdString(i18n::tr(key, lang, values));
}

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Paragraphs of about 33 words, deterministic; every `edit_every`th one changed in `changed`.
std::vector<std::string> contract(int paragraphs, bool changed, int edit_every = 50) {
    static const char* words[] = {"Der",      "Auftragnehmer", "erbringt",  "die",
                                  "Leistung", "gemäß",         "Absatz",    "innerhalb",
                                  "von",      "Tagen",         "nach",      "Zugang",
                                  "der",      "Rechnung",      "zuzüglich", "Umsatzsteuer"};
    std::vector<std::string> out;
    // The seed is fixed and the state does not depend on `changed`, so both sides get the same
    // words and differ only in the sentences added below.
    unsigned state = 12345;
    for (int p = 0; p < paragraphs; ++p) {
        std::string text = "§ " + std::to_string(p + 1) + ".";
        for (int w = 0; w < 32; ++w) {
            // Unsigned arithmetic wraps without undefined behaviour. The word is picked from the
            // upper bits because the low bits of such a generator repeat after a few steps.
            state = state * 1103515245U + 12345U;
            text += ' ';
            text += words[(state >> 16) % 16];
        }
        // With 1500 paragraphs and a step of 50 this hits p = 7, 57, ... 1457, which is 30
        // paragraphs; with 3000 and a step of 40 it hits 75. A step of 7 or less never gives the
        // remainder 7 and so changes nothing. p counts from 0, so p = 7 is the paragraph headed "§
        // 8.".
        if (changed && p % edit_every == 7) {
            text += " Neu eingefügt am " + std::to_string(p) + ".";
        }
        out.push_back(text + ".");
    }
    return out;
}

// Each test drives a real window whose dialogs and file openings are answered and noted by the
// recorder, so nothing blocks on a user. A test sets the answers first, clicks compare, waits with
// finished() and then reads the recorder, the log and the output folder.
class WindowRunTest : public ::testing::Test, public GuiTest {
  protected:
    void SetUp() override {
        // The two files differ in one word, the date, and share the second paragraph. The counts
        // expected in the log below depend on exactly this.
        old_file_ = write_text(scratch() / "alt.txt",
                               {"Der Vertrag beginnt am 1.1.2020.", "Zweiter Absatz bleibt."});
        new_file_ = write_text(scratch() / "neu.txt",
                               {"Der Vertrag beginnt am 1.1.2021.", "Zweiter Absatz bleibt."});
        fs::create_directories(scratch() / "out");
        // This is the name the save dialog will seem to return; a test that wants another target
        // overwrites it before the click.
        recorder_.save_answer = scratch().q("out/Ergebnis.docx");
    }
    // The window comes with both files already chosen, so compare can be clicked at once. Tests
    // hold it as a local variable, which means it is gone before the recorder in the fixture.
    std::unique_ptr<MainWindow> make_window() {
        auto window = std::make_unique<MainWindow>(options(recorder_));
        window->widgets().zone_old->set_path(qs(old_file_));
        window->widgets().zone_new->set_path(qs(new_file_));
        return window;
    }
    // The worker stays available after a run so that its job can be inspected, which is why a
    // non-null worker alone does not mean the end. Before the first run there is no worker and the
    // answer is false. A second click must set running() at once, or a wait on this would be
    // satisfied by the previous run.
    static bool finished(const MainWindow& window) {
        return window.worker() != nullptr && !window.running();
    }

    Recorder recorder_;
    fs::path old_file_, new_file_;
};

// Follows one run from the click to the opened result: first the state while the worker is busy,
// then what the finished run leaves in the window, on disk and in the recorder.
TEST_F(WindowRunTest, WordResultButtonsLogAndOpening) {
    const auto window = make_window();
    const auto& w = window->widgets();
    // This line is missing from the exact log expected below, so the test also proves that a run
    // starts with an empty log.
    w.log->append("alte Zeile");
    // An author made of blanks counts as none; the job must then carry the default name checked
    // further down.
    w.author_edit->setText("  ");
    w.btn_compare->click();
    ASSERT_NE(window->worker(), nullptr);
    // The test does not spin the event loop between the click and these checks, so they see what
    // the click itself set, however far the worker has already got.
    EXPECT_TRUE(window->running());
    EXPECT_FALSE(w.btn_compare->isEnabled());
    EXPECT_FALSE(w.btn_open->isEnabled());
    EXPECT_EQ(w.progress->value(), 0);
    // A file chosen during the run does not allow a second one.
    w.zone_new->set_path(qs(new_file_));
    EXPECT_FALSE(w.btn_compare->isEnabled());
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));

    EXPECT_TRUE(w.btn_compare->isEnabled());
    EXPECT_TRUE(w.btn_open->isEnabled());
    EXPECT_EQ(w.progress->value(), 100);
    const QString docx = scratch().q("out/Ergebnis.docx");
    EXPECT_EQ(window->last_outputs(), QStringList{docx});
    EXPECT_TRUE(fs::exists(scratch() / "out" / "Ergebnis.docx"));
    // The result was checked, and its appendix says so.
    EXPECT_NE(lumenta::package::ZipReader(scratch() / "out" / "Ergebnis.docx")
                  .read("word/document.xml")
                  .find(i18n::tr("verify_both_ok", "de")),
              std::string::npos);
    EXPECT_EQ(window->worker()->job().author, "ParaLoom\u00AE");
    // The proposed name is built from the stems of both inputs, alt and neu, and lies in the
    // folder they came from.
    ASSERT_EQ(recorder_.save_proposals.size(), 1U);
    EXPECT_EQ(recorder_.save_proposals[0], scratch().q("orvel-Compare alt vs neu.docx"));
    EXPECT_EQ(recorder_.save_filters[0], tr_q("filter_docx", "de"));

    // The replaced date gives one change with one insertion and one deletion. Seven of the eight
    // words on each side are equal, and 7 / 8 is the 87.5 in the statistics line.
    const QStringList expected = {
        tr_q("log_read_old", "de"),
        tr_q("log_read_new", "de"),
        tr_q("log_compare", "de"),
        tr_q("log_docx", "de"),
        tr_q("verify_done", "de") + ": " + tr_q("verify_both_ok", "de"),
        tr_q("log_done", "de"),
        "",
        tr_q("res_changes", "de", {{"n", 1LL}}),
        tr_q("res_stats", "de", {{"i", 1LL}, {"d", 1LL}, {"m", 0LL}, {"s", "87.5"}}),
        tr_q("created", "de") + docx};
    EXPECT_EQ(testing::log_lines(*window), expected);
    // The run has opened its result by itself, before the open button is touched.
    ASSERT_EQ(recorder_.opened.size(), 1U);
    EXPECT_EQ(recorder_.opened[0], docx);

    // The open button opens the first file; a failure shows it in the file manager.
    recorder_.open_succeeds = false;
    w.btn_open->click();
    ASSERT_EQ(recorder_.shown_folders.size(), 1U);
    EXPECT_EQ(recorder_.shown_folders[0], docx);
}

// Covers the choices that differ from the defaults of the test above, and shows that each output
// file gets its number independently of the other.
TEST_F(WindowRunTest, BothFormatsInEnglishOpenThePdfAndNumberTakenNames) {
    const auto window = make_window();
    const auto& w = window->widgets();
    w.lang_combo->setCurrentIndex(1);
    w.rb_both->setChecked(true);
    w.report_combo->setCurrentIndex(1);
    // Something that cannot be replaced stands under the chosen name: a folder.
    fs::create_directories(scratch() / "out" / "Ergebnis.docx");
    // The extension typed by the user does not survive: the outputs below end in .docx and .pdf on
    // the same base name.
    recorder_.save_answer = scratch().q("out/Ergebnis.anything");
    w.btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));
    // Only the Word name is taken, so only that file becomes "Ergebnis (2)"; the PDF keeps the
    // plain name.
    const QStringList outputs = {scratch().q("out/Ergebnis (2).docx"),
                                 scratch().q("out/Ergebnis.pdf")};
    EXPECT_EQ(window->last_outputs(), outputs);
    // Two semicolons are Qt's separator between filters, so the dialog offers one entry for each
    // format.
    EXPECT_EQ(recorder_.save_filters[0],
              tr_q("filter_docx", "en") + ";;" + tr_q("filter_pdf", "en"));
    EXPECT_FALSE(window->worker()->job().detail);
    EXPECT_EQ(window->worker()->job().lang, "en");
    // With two outputs a single file is opened, the PDF, although it is second in the list.
    ASSERT_EQ(recorder_.opened.size(), 1U);
    EXPECT_EQ(recorder_.opened[0], outputs[1]);
    const QStringList log = testing::log_lines(*window);
    EXPECT_TRUE(log.contains(tr_q("log_pdf", "en")));
    EXPECT_TRUE(log.contains(tr_q("created", "en") + outputs[0]));
    EXPECT_TRUE(log.contains(tr_q("created", "en") + outputs[1]));

    // Run again into the same name: the earlier result stays, the new one takes the next
    // name, and that is the name reported and opened.
    const std::string earlier = file_bytes(scratch() / "out" / "Ergebnis.pdf");
    // The plain PDF name is now taken by the first run, so this time the PDF moves on to "(2)".
    // The bytes of the earlier file are compared afterwards, because its mere existence would not
    // show that it was left alone.
    w.btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));
    EXPECT_EQ(window->last_outputs()[1], scratch().q("out/Ergebnis (2).pdf"));
    EXPECT_EQ(recorder_.opened.back(), scratch().q("out/Ergebnis (2).pdf"));
    EXPECT_EQ(file_bytes(scratch() / "out" / "Ergebnis.pdf"), earlier);
}

TEST_F(WindowRunTest, UnwritableFolderSendsTheResultToTheFallbackFolder) {
    const auto window = make_window();
    // A folder below a regular file can neither be made nor written.
    write_text(scratch() / "datei", {"x"});
    // The folder "unter" would have to be created below a regular file, which fails even for a
    // privileged user; removed write permissions would not stop such a user.
    recorder_.save_answer = scratch().q("datei/unter/Ergebnis.docx");
    window->widgets().btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));
    // HOME has to be set at this point, since a path cannot be built from a null pointer.
    const fs::path fallback = fs::path(std::getenv("HOME")) / "Documents" / "ParaLoom";
    EXPECT_EQ(window->last_outputs(), QStringList{qs(fallback / "Ergebnis.docx")});
    EXPECT_TRUE(fs::exists(fallback / "Ergebnis.docx"));
    EXPECT_TRUE(testing::log_lines(*window).contains(
        tr_q("out_fallback", "de", {{"d", fallback.string()}})));
}

// An input that cannot be read has to end the run in an orderly way: the reason goes to the log,
// one general message goes to the user, and the window is ready for another attempt.
TEST_F(WindowRunTest, FailureIsLoggedAndReported) {
    const auto window = make_window();
    // The name says PDF but the content is plain text, so the file exists and can be chosen, and
    // the failure comes when it is read.
    write_text(scratch() / "kaputt.pdf", {"kein PDF"});
    window->widgets().zone_old->set_path(scratch().q("kaputt.pdf"));
    window->widgets().progress->setValue(0);
    window->widgets().btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));
    const QStringList log = testing::log_lines(*window);
    // indexOf gives -1 when the heading is missing. Both assertions must hold before the next line
    // of the log is accessed, and the wording of the reason is left open.
    const int at = log.indexOf("FEHLER:");
    ASSERT_GE(at, 0) << log.join('\n').toStdString();
    ASSERT_GT(log.size(), at + 1);
    EXPECT_FALSE(log[at + 1].isEmpty());
    EXPECT_TRUE(window->widgets().btn_compare->isEnabled());
    EXPECT_FALSE(window->widgets().btn_open->isEnabled());
    ASSERT_EQ(recorder_.count("critical"), 1U);
    EXPECT_EQ(recorder_.messages.back().title, tr_q("err_title", "de"));
    EXPECT_EQ(recorder_.messages.back().text, tr_q("err_msg", "de"));
    EXPECT_TRUE(recorder_.opened.empty());
}

// A DOCX whose main part holds a tracked insertion.
fs::path revised_docx(const fs::path& path) {
    // The inserted paragraph has the same text as the second paragraph of the old file. Taking the
    // final version therefore leaves the date as the one difference, while the original version
    // lacks that paragraph altogether.
    return docx_testing::write_docx(
        path,
        "<w:p><w:r><w:t xml:space=\"preserve\">Der Vertrag beginnt am 1.1.2021.</w:t></w:r></w:p>"
        "<w:p><w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r>"
        "<w:t>Zweiter Absatz bleibt.</w:t></w:r></w:ins></w:p>");
}

TEST_F(WindowRunTest, TrackedChangesAskWhichVersion) {
    const fs::path revised = revised_docx(scratch() / "neu.docx");
    const auto window = make_window();
    const auto& w = window->widgets();
    w.zone_new->set_path(qs(revised));

    // Cancelling must stop before anything has an effect: no worker, no save dialog and no stored
    // author. The same author text is found in the settings at the end, after the real runs.
    recorder_.revision_answer = RevisionChoice::cancel;
    w.author_edit->setText("Nicht gespeichert");
    w.btn_compare->click();
    EXPECT_EQ(window->worker(), nullptr);
    EXPECT_TRUE(recorder_.save_proposals.empty());
    EXPECT_FALSE(store()->contains("author"));
    ASSERT_EQ(recorder_.count("revision"), 1U);
    EXPECT_EQ(recorder_.messages[0].title, tr_q("rev_title", "de"));
    // Only the new document holds tracked changes, so the question names that one alone.
    EXPECT_EQ(recorder_.messages[0].text,
              tr_q("rev_question", "de", {{"docs", i18n::tr("rev_doc_new", "de")}}));

    // Both answers run in the same window, one after the other, and each must reach the job as its
    // own mode.
    for (const auto choice : {RevisionChoice::original_version, RevisionChoice::final_version}) {
        recorder_.revision_answer = choice;
        w.btn_compare->click();
        ASSERT_TRUE(spin_until([&] { return finished(*window); }));
        const bool original = choice == RevisionChoice::original_version;
        EXPECT_EQ(window->worker()->job().revision_mode, original ? "original" : "final");
        EXPECT_TRUE(window->worker()->job().has_revisions);
        const QStringList log = testing::log_lines(*window);
        // The standard road: the native Word mode is not tried with tracked changes.
        EXPECT_TRUE(log.contains(tr_q("log_read_old", "de")));
        // If no created line exists this stays -1 and the comparison below expects -2, which
        // indexOf never returns, so the test fails instead of passing on two missing lines.
        int first_created = -1;
        for (int i = 0; i < log.size() && first_created < 0; ++i) {
            first_created = log[i].startsWith(tr_q("created", "de")) ? i : -1;
        }
        // The note about the chosen version has to stand directly above the first created file.
        EXPECT_EQ(log.indexOf(tr_q(original ? "rev_note_original" : "rev_note_final", "de")),
                  first_created - 1);
        EXPECT_TRUE(fs::exists(scratch() / "out" / "Ergebnis.docx"));
    }
    EXPECT_EQ(store()->value("author").toString(), "Nicht gespeichert");
}

TEST_F(WindowRunTest, TwoWordDocumentsGoThroughTheNativeWordMode) {
#ifndef PARALOOM_HAVE_NATIVE_DOCX
    // The skip returns from the test body at run time, so the code below must still compile in a
    // build without the native mode.
    GTEST_SKIP() << "this build has no native Word mode";
#endif
    // The text goes into the XML unescaped and must not contain markup characters.
    const auto body = [](const char* text) {
        return std::string("<w:p><w:r><w:t xml:space=\"preserve\">") + text + "</w:t></w:r></w:p>";
    };
    const auto old_docx =
        docx_testing::write_docx(scratch() / "alt.docx", body("Der Vertrag beginnt am 1.1.2020."));
    const auto new_docx =
        docx_testing::write_docx(scratch() / "neu.docx", body("Der Vertrag beginnt am 1.1.2021."));
    // The window starts with the text files of the fixture; both zones are then pointed at the
    // Word files, since both sides must be DOCX here.
    const auto window = make_window();
    window->widgets().zone_old->set_path(qs(old_docx));
    window->widgets().zone_new->set_path(qs(new_docx));
    window->widgets().btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }));
    const QStringList log = testing::log_lines(*window);
    ASSERT_GE(log.size(), 5);
    // The log tells the two roads apart: here it begins with reading the new file, while the
    // standard road begins with the old one.
    EXPECT_EQ(
        log.mid(0, 5),
        (QStringList{tr_q("log_read_new", "de"), tr_q("log_compare", "de"), tr_q("log_docx", "de"),
                     tr_q("verify_done", "de") + ": " + tr_q("verify_both_ok", "de"),
                     tr_q("log_done", "de")}));
    EXPECT_EQ(window->last_outputs(), QStringList{scratch().q("out/Ergebnis.docx")});
    EXPECT_TRUE(log.contains(tr_q("res_changes", "de", {{"n", 1LL}})));
}

// Runs the worker without a window and checks its contract directly: the steps of progress, the
// result and paths sent on success, and the single message sent on failure.
TEST_F(WindowRunTest, WorkerSignalsAndOutputs) {
    CompareJob job;
    job.file_old = old_file_;
    job.file_new = new_file_;
    job.make_docx = true;
    job.make_pdf = true;
    job.target_dir = scratch() / "out";
    job.target_base = "direkt";
    job.author = "Prüferin";
    job.lang = "en";
    CompareWorker worker(job);
    QSignalSpy progress(&worker, &CompareWorker::progress);
    QSignalSpy done(&worker, &CompareWorker::finished_ok);
    QSignalSpy failed(&worker, &CompareWorker::failed);
    worker.start();
    // Waiting for either signal lets a failed run end the wait at once. The message on the next
    // line is evaluated only if that assertion fails, so reading the first failure there is valid.
    ASSERT_TRUE(spin_until([&] { return done.count() + failed.count() > 0; }));
    ASSERT_EQ(failed.count(), 0) << failed.at(0).at(0).toString().toStdString();
    std::vector<int> percents;
    for (const auto& signal : progress) {
        percents.push_back(signal.at(0).toInt());
    }
    // 75 and 90: the outcomes of the checks of the Word result and the PDF.
    EXPECT_EQ(percents, (std::vector<int>{10, 30, 50, 70, 75, 85, 90, 100}));
    EXPECT_EQ(progress.last().at(1).toString(), tr_q("log_done", "en"));
    // A variant holding another type would give a default-constructed result here, which the
    // comparison with the reference would expose.
    const auto result = done.at(0).at(0).value<engine::CompareResult>();
    const auto old_doc = extract::extract(old_file_);
    const auto new_doc = extract::extract(new_file_);
    // The reference is computed in this thread from the same files and options, and both results
    // are compared as JSON, which covers all members that the writer puts out.
    const auto reference = engine::compare(old_doc.paragraphs, new_doc.paragraphs, job.options,
                                           &old_doc.formats, &new_doc.formats);
    EXPECT_EQ(cli::result_json(result), cli::result_json(reference));
    const QStringList paths = done.at(0).at(1).toStringList();
    EXPECT_EQ(paths, (QStringList{scratch().q("out/direkt.docx"), scratch().q("out/direkt.pdf")}));
    for (const auto& p : paths) {
        EXPECT_GT(fs::file_size(p.toStdString()), 1000U);
    }

    CompareJob missing = job;
    missing.file_old = scratch() / "fehlt.txt";
    CompareWorker failing(missing);
    QSignalSpy failed_once(&failing, &CompareWorker::failed);
    QSignalSpy never_done(&failing, &CompareWorker::finished_ok);
    failing.start();
    ASSERT_TRUE(spin_until([&] { return failed_once.count() > 0; }));
    // The failure signal can arrive while the thread is still finishing. Waiting makes the check
    // for a missing success signal final, and a QThread must not be destroyed while it runs.
    EXPECT_TRUE(failing.wait(10000));
    EXPECT_EQ(never_done.count(), 0);
    EXPECT_TRUE(failed_once.at(0).at(0).toString().contains("fehlt.txt"))
        << failed_once.at(0).at(0).toString().toStdString();
}

// Files in the folder whose names show a write in progress (temporary siblings).
std::vector<std::string> hidden_files(const fs::path& folder) {
    std::vector<std::string> names;
    // The listing is not recursive and never yields "." or "..", so a leading dot means a real
    // entry of this folder. A missing folder throws.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] == '.') {
            names.push_back(name);
        }
    }
    return names;
}

TEST_F(WindowRunTest, ClosingDuringARunWaitsForTheWorker) {
    // The inputs are large so that the worker is still busy when the window is closed; with the
    // two-line files the run could be over first.
    write_text(scratch() / "gross_alt.txt", contract(1500, false));
    write_text(scratch() / "gross_neu.txt", contract(1500, true));
    auto window = make_window();
    const auto& w = window->widgets();
    w.zone_old->set_path(scratch().q("gross_alt.txt"));
    w.zone_new->set_path(scratch().q("gross_neu.txt"));
    w.rb_both->setChecked(true);
    window->show();
    w.btn_compare->click();
    ASSERT_TRUE(window->worker() != nullptr && window->worker()->isRunning());
    // close() must block until the worker has ended and still accept the closing, so the thread is
    // checked directly afterwards without spinning the event loop.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->worker()->isRunning());
    // The run's end, still queued, no longer opens the result of a closed window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder_.opened.empty());
    // From here on `w` and its widget pointers must not be used.
    window.reset();  // destroying the window now never meets a running thread
    // The run was completed, not broken off: both files have their full content and no temporary
    // sibling is left.
    EXPECT_GT(fs::file_size(scratch() / "out" / "Ergebnis.docx"), 10000U);
    EXPECT_GT(fs::file_size(scratch() / "out" / "Ergebnis.pdf"), 10000U);
    EXPECT_TRUE(hidden_files(scratch() / "out").empty());
}

// About 300 pages on each side (3,000 paragraphs, 100,000 words): the event loop keeps
// running while the worker compares, progress arrives, and the result is the command line's.
TEST_F(WindowRunTest, LongComparisonKeepsTheWindowResponsiveAndMatchesTheCommandLine) {
    const fs::path paraloom = fs::path(PARALOOM_BIN_DIR) / "paraloom";
    ASSERT_TRUE(fs::exists(paraloom)) << paraloom;
    const auto old_file = write_text(scratch() / "lang_alt.txt", contract(3000, false));
    const auto new_file = write_text(scratch() / "lang_neu.txt", contract(3000, true, 40));
    const auto window = make_window();
    const auto& w = window->widgets();
    w.zone_old->set_path(qs(old_file));
    w.zone_new->set_path(qs(new_file));
    // This box corresponds to --ignore-case in the command line call below; the two must be
    // changed together.
    w.chk_case->setChecked(true);

    int ticks_during_run = 0;
    std::vector<int> progress_seen;
    QTimer timer;
    // The timer fires only when the event loop of this thread gets its turn, so a tick counted
    // during the run shows that the window was not blocked.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (window->running()) {
            ++ticks_during_run;
            progress_seen.push_back(w.progress->value());
        }
    });
    timer.start(5);
    w.btn_compare->click();
    ASSERT_TRUE(spin_until([&] { return finished(*window); }, std::chrono::seconds(120)));
    timer.stop();
    EXPECT_GE(ticks_during_run, 2);
    // A value above 0 seen while running shows that progress arrived during the work and not all
    // at its end.
    EXPECT_NE(std::find_if(progress_seen.begin(), progress_seen.end(), [](int v) { return v > 0; }),
              progress_seen.end());
    EXPECT_EQ(w.progress->value(), 100);

    // The same pair and options through the command line.
    CompareJob job = window->worker()->job();
    const fs::path json = scratch() / "cli.json";
    platform::RunOptions cli_options;
    cli_options.timeout = std::chrono::seconds(120);
    const auto cli = platform::run_process(
        {paraloom.string(), old_file.string(), new_file.string(), "--ignore-case", "--json",
         json.string(), "-o", (scratch() / "cli").string()},
        cli_options);
    ASSERT_TRUE(cli.ok()) << cli.err;
    std::ifstream in(json, std::ios::binary);
    const std::string cli_json((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // The window's result, as the log summarised it, through the same JSON writer.
    CompareWorker again(job);
    QSignalSpy done(&again, &CompareWorker::finished_ok);
    again.start();
    ASSERT_TRUE(spin_until([&] { return done.count() > 0; }, std::chrono::seconds(120)));
    const auto result = done.at(0).at(0).value<engine::CompareResult>();
    // The command line adds its proof (verification, coverage, input fingerprints) after
    // the comparison's own members; the comparison itself must be the same.
    const std::string own = cli::result_json(result);
    // The closing brace is cut from the own JSON and everything from the proof onwards from the
    // other: {"a":1} and {"a":1,"verified":... both become {"a":1. Without the check for npos, a
    // missing proof would compare against the whole text.
    const auto proof = cli_json.find(",\"verified\":");
    ASSERT_NE(proof, std::string::npos);
    EXPECT_EQ(own.substr(0, own.size() - 1), cli_json.substr(0, proof));
    // Ties the repeated run back to the window: its log must name the same number of changes.
    EXPECT_TRUE(testing::log_lines(*window).contains(
        tr_q("res_changes", "de", {{"n", static_cast<long long>(result.changes.size())}})));
}

}  // namespace
}  // namespace lumenta::gui

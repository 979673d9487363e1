// A comparison run from the window: the checks before it, the save dialog, the worker and
// the handlers of its signals.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "lumenta/branding/branding.h"
#include "lumenta/extract/docx_reader.h"
#include "lumenta/extract/pdf_reader.h"
#include "lumenta/gui/compare_worker.h"
#include "lumenta/gui/drop_zone.h"
#include "lumenta/gui/main_window.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/util/result_name.h"

namespace lumenta::gui {

namespace {

std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

// Judges by the name alone, in any case: "A.PDF" counts, whatever the file contains.
bool ends_with_pdf(const QString& path) {
    return path.toLower().endsWith(QLatin1String(".pdf"));
}

bool safe_has_tracked_changes(const QString& path) {
    // Any exception counts as "no tracked changes", so a file that cannot be examined does not
    // keep start() from going on; the user is then simply not asked about revisions.
    try {
        return extract::has_tracked_changes(fs_path(path));
    } catch (...) {
        return false;
    }
}

bool safe_has_revision_markup(const QString& path) {
    try {
        return extract::pdf_has_revision_markup(fs_path(path));
    } catch (...) {
        return false;
    }
}

}  // namespace

// Runs on the window's thread up to the last line, where the worker takes over. Until then each
// early return leaves running_ false, so the user can start again at once.
void MainWindow::start() {
    // Read once, so the dialogs, the filters and the report (job.lang) of this run share one
    // language.
    const std::string language = lang();
    const auto text = [&language](const char* key, const i18n::TrArgs& values = {}) {
        return QString::fromStdString(i18n::tr(key, language, values));
    };
    const QString file_old = ui_.zone_old->path();
    const QString file_new = ui_.zone_new->path();
    if (file_old.isEmpty() || file_new.isEmpty() || running_) {
        return;
    }
    // Both members outlive a run, since on_done reads them again. Without the reset, a comparison
    // of plain files after one with revisions would still log a revision note.
    revision_mode_ = "final";
    has_revisions_ = false;

    const bool old_revised = safe_has_tracked_changes(file_old);
    const bool new_revised = safe_has_tracked_changes(file_new);
    bool markup_notice = false;
    for (const QString& path : {file_old, file_new}) {
        // The extension is tested first, so only PDF files are examined for markup. The flag
        // gathers both files into one notice.
        if (ends_with_pdf(path) && safe_has_revision_markup(path)) {
            markup_notice = true;
        }
    }
    if (markup_notice) {
        options_.services.information(this, text("rev_title"), text("rev_pdf_notice"));
    }
    if (old_revised || new_revised) {
        has_revisions_ = true;
        // Names only the documents concerned: with both revised, the question lists the two joined
        // by " / "; with one, just that one.
        QStringList docs;
        if (old_revised) {
            docs << text("rev_doc_old");
        }
        if (new_revised) {
            docs << text("rev_doc_new");
        }
        const RevisionChoice choice = options_.services.ask_revision(
            this, text("rev_title"),
            text("rev_question", {{"docs", docs.join(QStringLiteral(" / ")).toStdString()}}),
            text("rev_use_final"), text("rev_use_original"), text("rev_cancel"));
        if (choice == RevisionChoice::cancel) {
            return;
        }
        revision_mode_ = choice == RevisionChoice::original_version ? "original" : "final";
    }

    // Comes before the save dialog, so the choices are stored even when that dialog is cancelled,
    // but not when the revision question is.
    save_settings();

    CompareJob job;
    job.options.ignore_case = ui_.chk_case->isChecked();
    job.options.ignore_punctuation = ui_.chk_punct->isChecked();
    job.options.ignore_formatting = ui_.chk_format->isChecked();
    job.make_docx = ui_.rb_docx->isChecked() || ui_.rb_both->isChecked();
    job.make_pdf = ui_.rb_pdf->isChecked() || ui_.rb_both->isChecked();

    const QString base =
        QString::fromStdString(util::result_base_name(fs_path(file_old), fs_path(file_new)));
    const QString start_dir = suggested_target_dir();
    QStringList filters;
    if (job.make_docx) {
        filters << text("filter_docx");
    }
    if (job.make_pdf) {
        filters << text("filter_pdf");
    }
    // With both formats chosen, the proposed name ends in ".docx" and the dialog offers both
    // filters, separated by ";;" as Qt's file dialogs expect.
    const QString proposed = QDir(start_dir).filePath(
        base + (job.make_docx ? QStringLiteral(".docx") : QStringLiteral(".pdf")));
    const QString chosen =
        options_.services.save_file(this, text("save_as"), proposed, filters.join(";;"));
    if (chosen.isEmpty()) {
        return;
    }
    // The extension typed or chosen plays no further part: each output gets its own.
    const QFileInfo chosen_info(chosen);
    // "/d/report.docx" gives the folder "/d" and the base "report". A bare "report.docx" has no
    // "/" and goes to start_dir, since QFileInfo would report "." for it. A name of just ".docx"
    // has an empty base and falls back to the proposed one.
    const QString chosen_dir = chosen.contains('/') ? chosen_info.path() : QString();
    job.target_dir = fs_path(chosen_dir.isEmpty() ? start_dir : chosen_dir);
    const QString chosen_base = chosen_info.completeBaseName();
    job.target_base = (chosen_base.isEmpty() ? base : chosen_base).toStdString();

    ui_.btn_open->setEnabled(false);
    ui_.log->clear();
    ui_.progress->setValue(0);
    ui_.btn_compare->setEnabled(false);

    job.file_old = fs_path(file_old);
    job.file_new = fs_path(file_new);
    const QString author = ui_.author_edit->text().trimmed();
    // The name is trimmed first, so a field holding only spaces also yields the product name.
    job.author = author.isEmpty() ? std::string(branding::PRODUCT) : author.toStdString();
    job.lang = language;
    job.detail = ui_.report_combo->currentData().toString() != "summary";
    job.revision_mode = revision_mode_;
    job.has_revisions = has_revisions_;

    // Replaces the worker of the last run, whose destructor waits for its thread. The check of
    // running_ at the top keeps this from happening in the middle of a comparison.
    worker_ = std::make_unique<CompareWorker>(std::move(job));
    // The connections are made before start(), so no signal of the run is missed. The worker emits
    // from its own thread; with this as the context, Qt queues the calls and the handlers touch
    // the widgets only in the window's thread.
    connect(worker_.get(), &CompareWorker::progress, this,
            [this](int percent, const QString& line) { on_progress(percent, line); });
    connect(worker_.get(), &CompareWorker::finished_ok, this,
            [this](const engine::CompareResult& result, const QStringList& paths) {
                on_done(result, paths);
            });
    connect(worker_.get(), &CompareWorker::failed, this,
            [this](const QString& diagnostic) { on_failed(diagnostic); });
    // Set before the thread starts and cleared by on_done or on_failed.
    running_ = true;
    worker_->start();
}

void MainWindow::on_progress(int percent, const QString& text) {
    if (closing_) {
        return;
    }
    ui_.progress->setValue(percent);
    append_log(text);
}

// Ends the run: frees the window for the next one, writes the summary to the log and opens a
// result. The outputs replace those of the previous run.
void MainWindow::on_done(const engine::CompareResult& result, const QStringList& paths) {
    if (closing_) {
        return;
    }
    running_ = false;
    ui_.btn_compare->setEnabled(true);
    last_outputs_ = paths;
    ui_.btn_open->setEnabled(!paths.isEmpty());
    append_log(QString());
    const std::string language = lang();
    const auto text = [&language](const char* key, const i18n::TrArgs& values = {}) {
        return QString::fromStdString(i18n::tr(key, language, values));
    };
    if (result.identical()) {
        append_log(text("res_identical"));
    } else {
        append_log(text("res_changes", {{"n", static_cast<long long>(result.changes.size())}}));
        append_log(text("res_stats", {{"i", static_cast<long long>(result.words_inserted)},
                                      {"d", static_cast<long long>(result.words_deleted)},
                                      {"m", static_cast<long long>(result.words_moved)},
                                      {"s", engine::format_similarity(result.similarity())}}));
    }
    // Both values are still those of this run, because start() returns before changing them while
    // running_ is set.
    if (has_revisions_) {
        append_log(text(revision_mode_ == "original" ? "rev_note_original" : "rev_note_final"));
    }
    for (const QString& path : paths) {
        append_log(text("created") + path);
    }
    if (paths.isEmpty()) {
        return;
    }
    // A PDF is preferred, then a DOCX, then whatever came first: for a.docx and a.pdf, a.pdf is
    // opened although it is second.
    QString shown = paths.first();
    const auto first_with = [&paths](const char* ext) {
        for (const QString& path : paths) {
            if (path.toLower().endsWith(QLatin1String(ext))) {
                return path;
            }
        }
        return QString();
    };
    if (const QString pdf = first_with(".pdf"); !pdf.isEmpty()) {
        shown = pdf;
    } else if (const QString docx = first_with(".docx"); !docx.isEmpty()) {
        shown = docx;
    }
    if (!options_.services.open_target(shown)) {
        open_folder(shown);
    }
}

void MainWindow::on_failed(const QString& diagnostic) {
    if (closing_) {
        return;
    }
    // The state is restored before the message box, which may hold this function until the user
    // closes it. The log receives the diagnostic itself, the box only a general text in the user's
    // language. last_outputs_ is left alone, and the open button stays disabled from start().
    running_ = false;
    ui_.btn_compare->setEnabled(true);
    append_log(QStringLiteral("FEHLER:"));
    append_log(diagnostic);
    options_.services.critical(this, t("err_title"), t("err_msg"));
}

}  // namespace lumenta::gui

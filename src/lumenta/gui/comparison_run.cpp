/*
 * Takes one job from the chosen files to the written and checked results. Inputs are prechecked
 * and DOC files converted; then the native Word road is tried, and if it does not apply or fails,
 * the texts are extracted, compared and written by the standard writers. The PDF follows with the
 * same pattern of native attempt and fallback. Results go through save_result, which settles the
 * final path, and a RunProof shared by the steps keeps readings and base proof so that they are
 * not made anew for each file. The coverage line and the notices come last because they depend on
 * what was produced.
 */
#include "lumenta/gui/comparison_run.h"

#include <unistd.h>

#include <optional>
#include <system_error>
#include <utility>

#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/platform/doc_conversion.h"
#include "lumenta/util/output_paths.h"
#include "lumenta/verify/native_pdf.h"
#include "lumenta/verify/proof_run.h"
#include "lumenta/verify/run_time.h"

namespace lumenta::gui {

namespace fs = std::filesystem;

namespace {

using i18n::tr;

bool has_extension(const fs::path& path, std::string_view ext) {
    return extract::file_extension(path) == ext;
}

// Something is in the way of the result's name and cannot simply be replaced by a rename:
// a folder, or a file we may not write (a result still held open read-only).
bool blocked(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a symbolic link under the result's name is no
    // regular file and counts as blocked, even when its target is missing.
    const auto status = fs::symlink_status(path, ec);
    // A name that cannot be examined counts as free here; the build then meets the obstacle itself
    // and save_result handles its exception.
    if (ec || !fs::exists(status)) {
        return false;
    }
    return !fs::is_regular_file(status) || ::access(path.c_str(), W_OK) != 0;
}

engine::CompareResult compare_documents(const extract::ExtractedDocument& old_doc,
                                        const extract::ExtractedDocument& new_doc,
                                        const engine::CompareOptions& options) {
    return engine::compare(old_doc.paragraphs, new_doc.paragraphs, options, &old_doc.formats,
                           &new_doc.formats);
}

// The proof of one run: its time and the inputs' readings, taken once, and the last base proof
// made (reused for the next result of its kind, and for the coverage line at the end).
struct RunProof {
    verify::ProofJob job;
    std::optional<verify::Readings> readings;
    std::optional<appendix::Proof> last;
    std::pair<bool, std::size_t> last_kind{};  // what `last` was made for (native, unmarked)

    const verify::Readings& read() {
        // The native road gets its readings here on first use. The standard road stores the
        // documents it has extracted in `readings` beforehand, so nothing is read again.
        if (!readings) {
            readings = verify::read_inputs(job);
        }
        return *readings;
    }
    // The fingerprints read both inputs whole: made again only for another kind of result.
    appendix::Proof base(bool native, std::size_t unmarked) {
        // The test for an empty `last` is needed: last_kind starts as {false, 0}, which is also
        // the kind of a standard result and would match before any proof exists. Example: after a
        // native DOCX with 2 unmarked paragraphs, a native PDF with 2 reuses the proof, while a
        // standard PDF asks for {false, 0} and has it made again.
        if (!last || last_kind != std::pair{native, unmarked}) {
            last = verify::base_proof(job, read(), native, unmarked);
            last_kind = {native, unmarked};
        }
        return *last;
    }
};

// The outcome of a result's check as a log line in the run's language ("Geprüft: ...").
void report(const appendix::Verification& v, const std::string& lang, int percent,
            const ProgressFn& progress) {
    // A check that was not performed leaves no line in the log; one that was performed but not
    // passed gets the hint prefix.
    if (v.performed()) {
        const auto line = appendix::proof_lines(appendix::Proof{v, std::nullopt, {}}, lang).front();
        progress(percent, (v.passed() ? "" : tr("hint", lang)) + line.label + ": " + line.value);
    }
}

// What the run left out, as a hint in the log; nothing when nothing was.
void report_coverage(const RunProof& proof, const std::string& lang, const ProgressFn& progress) {
    // `last` is empty when the run wrote no result that asked for a base proof, for example with
    // both make_docx and make_pdf off.
    if (!proof.last || !proof.last->coverage ||
        !appendix::leaves_something_out(*proof.last->coverage)) {
        return;
    }
    const auto block = appendix::coverage_block(*proof.last, lang);
    std::string text = block->title + ": ";
    for (std::size_t i = 0; i < block->lines.size(); ++i) {
        // The separator goes before each line but the first, so two lines A and B read "title: A |
        // B".
        text += (i > 0 ? " | " : "") + block->lines[i];
    }
    progress(98, tr("hint", lang) + text);
}

native_docx::NativeJob native_job(const CompareJob& job, const fs::path& work_old,
                                  const fs::path& work_new, const fs::path& output,
                                  std::chrono::system_clock::time_point now) {
    native_docx::NativeJob native;
    native.now = now;
    // The builder reads the working copies, while display_old and display_new below keep the names
    // the user chose; for a converted DOC the two differ.
    native.old_path = work_old;
    native.new_path = work_new;
    native.output_path = output;
    native.options = job.options;
    native.author = job.author;
    native.lang = job.lang;
    native.detail = job.detail;
    native.display_old = job.file_old;
    native.display_new = job.file_new;
    return native;
}

// Step 1: warnings and the non-text notice of PDF inputs, read before anything else.
// Returns the notice for the end of the run; a failure only loses what it had not produced.
std::string precheck_pdfs(const CompareJob& job, const ProgressFn& progress) {
    std::string notice;
    // The try block encloses the loop, so an exception at the old file also ends the check of the
    // new one. Warnings already reported stay in the log, and the run goes on.
    try {
        for (const auto* path : {&job.file_old, &job.file_new}) {
            if (!has_extension(*path, ".pdf")) {
                continue;
            }
            const auto doc = extract::extract(*path);
            for (const auto& warning : doc.warnings) {
                progress(8, tr("hint", job.lang) + warning);
            }
            if (doc.has_non_text_regions) {
                // Assigned rather than appended: two PDFs with such regions still give one notice.
                notice = tr("ocr_result_hint", job.lang);
            }
        }
    } catch (const std::exception&) {
    }
    return notice;
}

// Step 2: DOCX working copies of DOC inputs; a failed conversion keeps the DOC itself.
struct WorkingPaths {
    fs::path old_path, new_path;
    platform::DocxWorkingCopy old_copy, new_copy;  // keep converted copies alive
};

WorkingPaths working_paths(const CompareJob& job, const ProgressFn& progress) {
    WorkingPaths work{job.file_old, job.file_new, {}, {}};
    const auto convert = [&](fs::path& path, platform::DocxWorkingCopy& copy, const char* key) {
        if (!has_extension(path, ".doc")) {
            return;
        }
        progress(5, tr(key, job.lang));
        try {
            copy = platform::ensure_docx(path);
            // Reached only after a successful conversion; otherwise `path` still names the DOC,
            // and the extension test for the native road then sends the run to the standard one.
            path = copy.path;
        } catch (const std::exception&) {
        }
    };
    convert(work.old_path, work.old_copy, "log_read_old");
    convert(work.new_path, work.new_copy, "log_read_new");
    return work;
}

}  // namespace

namespace detail {

fs::path save_result(const CompareJob& job, const BuildFn& build, const std::string& ext,
                     const ProgressFn& progress) {
    fs::path path = job.target_dir / (job.target_base + ext);
    // Checked before building, so that a name known to be unusable does not cost a whole build.
    if (blocked(path)) {
        path = util::unique_path(job.target_dir, job.target_base, ext);
    }
    try {
        return build(path);
    } catch (const std::exception& e) {
        // std::filesystem::filesystem_error derives from std::system_error, so file errors lead to
        // the fallback folder even if the target folder looks writable. Another exception is
        // passed on when the folder is writable, since a different place would not help; when it
        // is not writable, the folder is taken as the cause.
        const bool os_error = dynamic_cast<const std::system_error*>(&e) != nullptr;
        if (!os_error && util::is_writable(job.target_dir)) {
            throw;
        }
    }
    const fs::path folder = util::fallback_dir();
    path = util::unique_path(folder, job.target_base, ext);
    // This second build stands outside the try block: if it fails too, the exception reaches the
    // caller. The message follows it, so the folder is named once the file is there.
    path = build(path);
    progress(92, tr("out_fallback", job.lang, {{"d", folder.string()}}));
    return path;
}

}  // namespace detail

CompareOutcome run_comparison(const CompareJob& job, const ProgressFn& progress) {
    const std::string& lang = job.lang;
    const std::string nontext_notice = precheck_pdfs(job, progress);
    const WorkingPaths work = working_paths(job, progress);

    CompareOutcome outcome;
    std::optional<engine::CompareResult> result;
    bool result_is_native = false;
    RunProof proof;
    // Holds both the chosen files and the working copies. The time is taken once here and handed
    // to the DOCX and PDF writers, so the results of one run carry the same moment.
    proof.job = {job.file_old, job.file_new, work.old_path, work.new_path,     job.options,
                 job.author,   lang,         job.detail,    verify::run_time()};

    // Step 3: the native Word result, revisions written into a copy of the new DOCX.
    if (job.make_docx && has_extension(work.new_path, ".docx") && !job.has_revisions) {
        // A std::exception from building, proving or saving leads to the standard road instead of
        // ending the run. The percentage then falls back from 70 or more to 10.
        try {
            // Reading, comparing and writing happen inside one builder call below, so the three
            // log lines are sent ahead of it.
            progress(20, tr("log_read_new", lang));
            progress(50, tr("log_compare", lang));
            progress(70, tr("log_docx", lang));
            const auto path = detail::save_result(
                job,
                [&](const fs::path& output) {
                    auto made = native_docx::build_native_trackchanges_docx(
                        native_job(job, work.old_path, work.new_path, output, proof.job.time));
                    // The order in which the arguments are evaluated does not matter: read() and
                    // base() share the cached readings, whichever comes first.
                    report(verify::prove_docx(made.path, made.result, proof.job, proof.read(),
                                              proof.base(true, made.unmarked_paragraphs.size()),
                                              made.unmarked_paragraphs),
                           lang, 75, progress);
                    // Moved out only after the proof has used made.result.
                    result = std::move(made.result);
                    return made.path;
                },
                ".docx", progress);
            outcome.outputs.push_back(path);
            result_is_native = true;
        } catch (const std::exception&) {
            // Leaves no native result behind, so that `result` is filled by the standard road
            // alone.
            result.reset();
        }
    }

    // Step 4: the standard road.
    if (!result_is_native) {
        progress(10, tr("log_read_old", lang));
        const auto old_doc = extract::extract(work.old_path, job.revision_mode);
        progress(30, tr("log_read_new", lang));
        const auto new_doc = extract::extract(work.new_path, job.revision_mode);
        for (const auto* doc : {&old_doc, &new_doc}) {
            for (const auto& warning : doc->warnings) {
                progress(35, tr("hint", lang) + warning);
            }
        }
        progress(50, tr("log_compare", lang));
        // Done even when no DOCX is wanted: the PDF step and the returned outcome both need
        // `result`.
        result = compare_documents(old_doc, new_doc, job.options);
        // Hands the documents just extracted to the proof, replacing readings left by a failed
        // native attempt. They were read with the job's revision mode, as the comparison was.
        proof.readings = verify::Readings{old_doc, new_doc};
        if (job.make_docx) {
            progress(70, tr("log_docx", lang));
            outcome.outputs.push_back(detail::save_result(
                job,
                [&](const fs::path& output) {
                    const fs::path written = output_docx::build_trackchanges_docx(
                        *result, output, job.file_old, job.file_new, job.author, lang, job.detail,
                        job.options, proof.job.time);
                    report(verify::prove_docx(written, *result, proof.job, proof.read(),
                                              proof.base(false, 0)),
                           lang, 75, progress);
                    return written;
                },
                ".docx", progress));
        }
    }

    // Step 5: the PDF. The native print is not tried when an input holds tracked changes:
    // it cannot honour the chosen revision mode.
    if (job.make_pdf) {
        progress(85, tr("log_pdf", lang));
        bool native_pdf = false;
        if (has_extension(work.new_path, ".docx") && !job.has_revisions) {
            try {
                outcome.outputs.push_back(detail::save_result(
                    job,
                    [&](const fs::path& output) {
                        const verify::PdfProof written = verify::write_proved_native_pdf(
                            native_job(job, work.old_path, work.new_path, output, proof.job.time),
                            proof.job,
                            [&](std::size_t unmarked) { return proof.base(true, unmarked); });
                        report(written.verification, lang, 90, progress);
                        return written.path;
                    },
                    ".pdf", progress));
                native_pdf = true;
            } catch (const std::exception&) {
            }
        }
        // Also reached when the native print threw, as native_pdf is set after the save has
        // succeeded.
        if (!native_pdf) {
            engine::CompareResult pdf_result;
            if (result_is_native) {
                // After a native DOCX, `result` holds the native builder's comparison. The
                // standard PDF is laid out from a fresh comparison of the extracted texts, and the
                // outcome still returns the native one.
                pdf_result = compare_documents(extract::extract(work.old_path, job.revision_mode),
                                               extract::extract(work.new_path, job.revision_mode),
                                               job.options);
            }
            // Both branches are lvalues of the same type, so `shown` refers to one of them without
            // a copy.
            const engine::CompareResult& shown = result_is_native ? pdf_result : *result;
            outcome.outputs.push_back(detail::save_result(
                job,
                [&](const fs::path& output) {
                    const verify::PdfProof written =
                        verify::write_proved_pdf(shown, output, proof.job, proof.base(false, 0));
                    report(written.verification, lang, 90, progress);
                    return written.path;
                },
                ".pdf", progress));
        }
    }

    report_coverage(proof, lang, progress);
    if (!nontext_notice.empty()) {
        progress(99, nontext_notice);
    }
    progress(100, tr("log_done", lang));
    // Always set here: the native road filled it, or the standard road did. It is moved last
    // because `shown` may refer to it during the PDF step.
    outcome.result = std::move(*result);
    return outcome;
}

}  // namespace lumenta::gui

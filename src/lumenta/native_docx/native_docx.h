#pragma once

// The native Word mode: the differences written as tracked changes into a copy of the
// revised DOCX itself, so that its styles, numbering, tables, headers, footers, notes and
// images all survive; and the redline PDF printed from a flat, colour-marked copy of it.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"
#include "lumenta/util/pending_file.h"

namespace lumenta::native_docx {

// Everything one native build needs, given before it starts.
struct NativeJob {
    std::filesystem::path old_path;     // a DOCX is read natively, any other format by extract
    std::filesystem::path new_path;     // the revised document, a DOCX
    std::filesystem::path output_path;  // the .docx to write (the .pdf for the redline PDF)
    engine::CompareOptions options;
    std::string author;  // author of every revision; empty writes an empty w:author
    std::string lang = "de";
    bool detail = true;  // the appendix holds the schedule of differences
    // Names shown in the appendix; when empty, old_path and new_path are shown.
    std::filesystem::path display_old;
    std::filesystem::path display_new;
    // Time stamp of every revision and of the appendix (local wall-clock time is written).
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // The count of format changes that the appendix states (the comparison of both documents
    // as the standard readers read them, with their paragraph formats), for a caller that
    // reads them anyway; when empty, the build reads both itself. Called on a thread of the
    // build's own; a failure counts none.
    std::function<int()> count_format_changes;
    // What happens when output_path is taken by the time the file is complete.
    util::IfTaken if_taken = util::IfTaken::next_number;
    // The appendix as a whole record, for a caller that has the proof of the result at hand
    // (its fingerprints, coverage and the outcome of the check it is about to make), given the
    // result and the number of paragraphs left unmarked; when empty, the appendix states no
    // proof. Called on the build's thread.
    std::function<appendix::AppendixContent(const engine::CompareResult&, std::size_t unmarked)>
        appendix;
};

struct NativeOutcome {
    std::filesystem::path path;  // the file written
    // The comparison of the main part, followed by the paragraphs of the headers, footers,
    // footnotes and endnotes that differ (their changes are in `changes` and the word counts,
    // numbered after the body's; paragraph_index points into `paragraphs` as usual).
    engine::CompareResult result;
    // Indices into result.paragraphs of changed paragraphs that were left unmarked: those
    // whose fields must not be rebuilt (tables of contents, cross-references, page numbers),
    // and deleted ones that had no place (a part whose every paragraph was deleted).
    std::vector<std::size_t> unmarked_paragraphs;
    // How many of result.paragraphs are the main part's (the body's), before those of the
    // headers, footers and notes.
    std::size_t body_paragraphs = 0;
    // The body's paragraphs as the document shows them, in order, each as the indices into
    // result.paragraphs whose texts it holds: a deleted paragraph stands where it was placed,
    // a replaced one before its replacement, not always where the result has it, and a
    // replaced paragraph's old text may share its replacement's paragraph.
    std::vector<std::vector<std::size_t>> body_shown;
    // Notes for the user, German, without the "Hinweis: " prefix.
    std::vector<std::string> notes;
    // The build's working trees and folders, freed on a thread of their own while the caller
    // goes on (the marked-up main part is a large tree); waited for when the outcome goes.
    std::future<void> released;
};

// Writes the revised document with every difference as a tracked change, the old document's
// deleted paragraphs in place, the headers, footers and notes compared, and the appendix at
// the end, to job.output_path (a file already there is replaced only by a complete one).
// With `flat`, no revision elements are written: the revision look becomes direct formatting
// (for printing). Unedited parts of the package are written back byte for byte. Throws on
// any failure (no WordprocessingML body, XML that does not parse, missing logo asset, a file
// that cannot be written); the working folders are removed in every case.
NativeOutcome build_native_trackchanges_docx(const NativeJob& job, bool flat = false);

// The flat build of `job` (for printing) written into the folder `dir`, named after
// job.output_path with ".docx" ("Vergleich.docx" when it has no name); `path` is that file.
NativeOutcome build_flat_docx(const NativeJob& job, const std::filesystem::path& dir);

// The PDF printed from the DOCX `docx` into the folder `out_dir` by Word automation where it
// exists, else LibreOffice (its own profile, a time limit, the exit status checked). Throws
// "PDF-Druck nicht verfuegbar" when neither made a PDF.
std::filesystem::path print_to_pdf(const std::filesystem::path& docx,
                                   const std::filesystem::path& out_dir);

// Copies `file` to `target`, or to the first free numbered name when `target` is taken, and
// returns the path written; a name only ever holds a whole file.
std::filesystem::path place_copy(const std::filesystem::path& file,
                                 const std::filesystem::path& target);

// Prints the flat build of job to the PDF job.output_path through LibreOffice (Word
// automation where it exists). Throws "PDF-Druck nicht verfuegbar" when no converter made a
// PDF, and whatever the flat build throws; job.output_path is touched only once a PDF exists.
NativeOutcome build_native_redline_pdf(const NativeJob& job);

}  // namespace lumenta::native_docx

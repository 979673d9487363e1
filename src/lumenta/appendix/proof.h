#pragma once

// What a run can prove about its redline, as plain data: whether the written result reads
// back as the two documents (verification), what was left out of the comparison (coverage)
// and the fingerprints of the inputs (evidence). Filled by the verify module, shown by the
// appendix of both writers and by the command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumenta::appendix {

// The three read-back checks.
enum class Check {
    accept_all,  // Word result: accepting every revision gives the new document
    reject_all,  // Word result: rejecting every revision gives the old document
    pdf_text,    // PDF: its text layer gives the redline's words in order
};

// Where a read-back first departs from what it should give. `position` is 1-based: a
// paragraph for the Word checks, a word for the PDF check. Texts are shortened excerpts.
struct Difference {
    std::size_t position = 0;
    std::string expected;
    std::string found;
    bool expected_missing = false;  // the read-back goes on beyond what was expected
    bool found_missing = false;     // the read-back ends early
    // Every expected paragraph is there, but not in the expected order.
    bool reordered = false;
};

struct CheckResult {
    Check check = Check::accept_all;
    std::optional<Difference> difference;  // empty when the check passed

    bool ok() const { return !difference.has_value(); }
};

struct Verification {
    std::vector<CheckResult> checks;  // empty: no check was made
    // Changed paragraphs that the native mode left unmarked on purpose and the checks
    // therefore excepted.
    std::size_t excepted = 0;

    bool performed() const { return !checks.empty(); }
    bool passed() const;
    // The result of one check, or null when it was not made.
    const CheckResult* find(Check check) const;
};

enum class Side { old_document, new_document };

// One kind of content that the comparison did not cover.
enum class Omission {
    headers_footers,  // count: header and footer parts with text
    notes,            // footnotes and endnotes
    comments,
    text_boxes,  // text boxes and shapes with text
    images,
    charts,
    embedded_objects,
    formulas,
    unmarked_fields,         // changed paragraphs with fields, left unmarked (native mode)
    pdf_pages_without_text,  // `pages` lists them
    pdf_repeated_lines,      // repeated header or footer lines removed from a PDF
    reader_item,             // `text`: an item a reader named (e.g. a table of contents)
    reader_note,             // `text`: a note a reader gave ("Hinweis")
};

struct CoverageItem {
    Side side = Side::old_document;
    Omission kind = Omission::comments;
    std::size_t count = 0;
    std::vector<std::size_t> pages;  // from 1, for pdf_pages_without_text
    std::string text;                // for reader_item and reader_note: fixed German text
};

// The fingerprint of one input file.
struct InputEvidence {
    std::string name;    // the file name as the user gave it (last path component)
    std::string sha256;  // 64 lower-case hexadecimal digits
    std::uint64_t bytes = 0;
    std::string format;  // as the reader names it: "DOCX", "PDF", "TXT" ...
};

struct Proof {
    Verification verification;
    // Empty optional: not determined (the appendix then states nothing about it); an empty
    // list: nothing was left out.
    std::optional<std::vector<CoverageItem>> coverage;
    std::vector<InputEvidence> inputs;  // old document first; empty: not determined
};

// True when the coverage lists anything the comparison did not cover. Reader notes alone
// do not count: they are shown, but they need not mean that text was left out.
bool leaves_something_out(const std::vector<CoverageItem>& items);

}  // namespace lumenta::appendix

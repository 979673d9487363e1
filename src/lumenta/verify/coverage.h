#pragma once

// What a comparison did not cover, counted from the input packages and the readers' notes.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "lumenta/appendix/proof.h"
#include "lumenta/extract/extract.h"

namespace lumenta::verify {

// Counts in one DOCX package. Parts are found by name ("word/header*.xml", ...); unreadable
// parts count as absent. Text boxes stored twice (a drawing and its fallback copy) count once.
struct DocxContent {
    std::size_t headers_footers = 0;  // header and footer parts that hold any text
    std::size_t notes = 0;            // footnotes and endnotes, separators not counted
    std::size_t comments = 0;
    std::size_t text_boxes = 0;  // in the main part
    std::size_t images = 0;      // pictures in the main part
    std::size_t charts = 0;
    std::size_t objects = 0;   // embedded (OLE) objects
    std::size_t formulas = 0;  // in the main part
};

// Never throws: a file that is no readable package gives all zeros.
DocxContent scan_docx(const std::filesystem::path& docx);

// One input as the run read it.
struct CoverageInput {
    const extract::ExtractedDocument* doc = nullptr;  // the reading used for the comparison
    std::filesystem::path path;                       // the file that was read (working copy)
};

struct CoverageRun {
    CoverageInput old_input;
    CoverageInput new_input;
    // The native Word mode compared headers, footers, footnotes and endnotes (both inputs
    // DOCX); otherwise they are not compared.
    bool notes_and_headers_compared = false;
    std::size_t unmarked_paragraphs = 0;  // changed paragraphs left unmarked (native mode)
};

// Everything left out, old document first: for DOCX inputs the scan above (headers and
// footers and notes unless compared; text boxes unless the reader read them, which it does
// for documents with tracked changes), for PDF inputs the pages without a text layer (with
// their numbers) and removed repeated lines, every item the reader named in not_compared,
// and every reader note.
std::vector<appendix::CoverageItem> coverage_items(const CoverageRun& run);

// The numbers (from 1) of the pages of a PDF that show an image over much of the page and
// almost no text, read with the PDF reader's character extractor; empty on any failure.
std::vector<std::size_t> pdf_pages_without_text(const std::filesystem::path& pdf);

}  // namespace lumenta::verify

#pragma once

// Rebuilding paragraphs from the characters of a PDF: characters -> line fragments -> one
// text block per visual line -> paragraph texts with formats.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/extract/pdf_chars.h"
#include "lumenta/extract/readers.h"

namespace lumenta::extract::detail {

// One visual line piece on a page. Coordinates in points, top-down.
struct LineFragment {
    double x0 = 0;      // smallest left edge of its characters
    double x1 = 0;      // largest right edge
    double ymid = 0;    // mean of the characters' vertical middles
    double y0 = 0;      // smallest top
    double y1 = 0;      // largest bottom
    std::string text;   // characters left to right, spaces put in at gaps
    double size = 0;    // upper median of the character sizes above 0; 0 when none
    bool bold = false;  // more than 60 % of its text comes from bold fonts
    double page_height = 0;
    // Left and right edge of the first word, and left edge of the text after it (0 when the
    // fragment is one word), for the wrap and hanging-indent tests of paragraph assembly.
    double first_word_x0 = 0;
    double first_word_x1 = 0;
    double second_word_x0 = 0;
};

// One visual row of a page, built from the fragments at the same height.
struct TextBlock {
    struct Bbox {
        double left = 0, top = 0, right = 0, bottom = 0;
    } bbox;            // smallest x0, smallest y0, largest x1, largest y1 of its fragments
    std::string text;  // fragments separated by a space, or a tab at a wide gap
    double page_height = 0;
    double size = 0;    // upper median of the fragment sizes above 0, or 0
    bool bold = false;  // any fragment is bold
    // Reading-order geometry (set by pdf_page_blocks; 0 from pdf_fragments_to_blocks):
    double first_word_x0 = 0;  // as in LineFragment
    double first_word_x1 = 0;
    double second_word_x0 = 0;
    std::size_t region = 0;  // column of the page it stands in; same number, same column
    double column_left = 0;  // left and right edge of that column's text
    double column_right = 0;
    // A row of a ruled table: its cells left to right, separated by a tab (set by
    // pdf_page_blocks); such a row is a paragraph of its own.
    bool table_row = false;
    // A line of the footnote area at the page foot (smaller lines below a short rule), read
    // after the rest of the page.
    bool footnote = false;
    // Read apart from the body, in a column of its own: a note in a margin beside the
    // page's text column (a running head set there, a margin note, a line number) or a run
    // of rotated text outside a table; never part of a body paragraph.
    bool aside = false;
};

// U+002D, U+00AD, U+2010, U+2011.
bool is_hyphen_char(char32_t c);
// After trailing white space, the text ends with . ! ? : ; ” " ' ) or ].
bool ends_sentence(std::string_view text);

std::vector<LineFragment> pdf_chars_to_line_fragments(const std::vector<PdfChar>& chars,
                                                      double page_height);
bool is_bold_font(std::string_view fontname);

// The lines of a page in reading order: characters grouped into visual lines (a raised or
// lowered smaller character stays on the line it overlaps), lines split at the gutters of
// columns (white space running down several lines, with text on both sides), each column
// read top to bottom before the next, rows that cross a gutter (headings, table rows) kept
// whole; a table drawn with ruling lines is read row by row, each row one block (table_row)
// at its place from the top. Form-field text is part of page.chars already.
std::vector<TextBlock> pdf_page_blocks(const PdfPage& page);
// `fragments` sorted by ymid, then x0.
std::vector<TextBlock> pdf_fragments_to_blocks(const std::vector<LineFragment>& fragments,
                                               double page_height);
ParaFormat pdf_block_format(const TextBlock& block, double body_size);
std::string normalize_hf(std::string_view text);
std::vector<TextFormatPair> rejoin_split_pairs(const std::vector<TextFormatPair>& pairs);

// The mark-up test on pages already read (the first ten of them are looked at).
bool has_revision_markup(const std::vector<PdfPage>& pages);

// The pages of a PDF read into lines, with the header/footer test done.
struct PdfPagesRead {
    std::vector<std::vector<TextBlock>> pages;     // pdf_page_blocks of each page
    std::vector<std::vector<char>> header_footer;  // [page][block]: a repeated header/footer
    std::vector<std::string> header_footer_keys;   // their normalize_hf keys, sorted
    std::size_t char_count = 0;                    // code points of all block texts
    std::size_t non_text_pages = 0;
};
PdfPagesRead read_pdf_pages(const PdfContent& content, bool remove_headers_footers);

// The record of a PDF whose content has been read (extract_pdf without the file reading).
ExtractedDocument pdf_document(const PdfContent& content, const std::filesystem::path& path,
                               bool remove_headers_footers);

// Reads a PDF; remove_headers_footers leaves out text repeated at the top or bottom of the
// pages (on by default, as extract() uses it).
ExtractedDocument extract_pdf(const std::filesystem::path& path, bool remove_headers_footers);

}  // namespace lumenta::extract::detail

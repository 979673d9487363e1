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
};

// U+002D, U+00AD, U+2010, U+2011.
bool is_hyphen_char(char32_t c);
// After trailing white space, the text ends with . ! ? : ; ” " ' ) or ].
bool ends_sentence(std::string_view text);

std::vector<LineFragment> pdf_chars_to_line_fragments(const std::vector<PdfChar>& chars,
                                                      double page_height);
bool is_bold_font(std::string_view fontname);
// `fragments` sorted by ymid, then x0.
std::vector<TextBlock> pdf_fragments_to_blocks(const std::vector<LineFragment>& fragments,
                                               double page_height);
ParaFormat pdf_block_format(const TextBlock& block, double body_size);
std::string normalize_hf(std::string_view text);
std::vector<TextFormatPair> rejoin_split_pairs(const std::vector<TextFormatPair>& pairs);

// The mark-up test on pages already read (the first ten of them are looked at).
bool has_revision_markup(const std::vector<PdfPage>& pages);

// Reads a PDF; remove_headers_footers leaves out text repeated at the top or bottom of the
// pages (on by default, as extract() uses it).
ExtractedDocument extract_pdf(const std::filesystem::path& path, bool remove_headers_footers);

}  // namespace lumenta::extract::detail

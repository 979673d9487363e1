#pragma once

// Paragraphs of a PDF from its lines in reading order: a line goes on in the next one when
// the page shows it wrapped there, or when the text says so (hyphenation, lower-case
// continuation) and the page shows no paragraph start.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lumenta/extract/pdf_layout.h"
#include "lumenta/extract/readers.h"

namespace lumenta::extract::detail {

// One line of the body in reading order, with its cleaned text and its format.
struct BodyLine {
    const TextBlock* block = nullptr;
    std::size_t page = 0;
    std::string text;  // cleaned: single spaces, no tabs
    ParaFormat format;
};

// The text starts with a list or clause label: "§ 3", "(2)", "a)", "iv)", a bullet or dash,
// or "1." / "2.3" followed by a wide gap.
bool starts_with_label(const BodyLine& line);

// The usual distance between the baselines of two lines of one paragraph, as a multiple of
// the font size: the most common one among neighbouring lines of one column and one size;
// 1.2 when there are none.
double usual_line_pitch(const std::vector<BodyLine>& lines);

// Whether `next` goes on the paragraph whose last line is `prev`. `own_pitch` is the
// baseline distance of that paragraph's lines (0 while it has one line); `after` is the line
// after `next` (may be null); `line_pitch` the usual pitch (usual_line_pitch).
//
// A wrapped line goes on: `prev` runs to the right edge of its column (within its font
// size) or the first word of `next` would not have fitted behind it, and `next` has the
// same size and weight, no label, and, in the same column, the paragraph's line pitch and
// the same left edge (the second line may also stand left of an indented first line, or
// under the text after its label), or, at the top of a new column or page, the column's
// left edge. Otherwise the text rule of rejoin_split_pairs joins when the page shows no
// paragraph start (a larger gap, an indent, a label, a change of size or weight). A table
// row neither goes on nor is gone on.
bool continues_paragraph(const BodyLine& prev, double own_pitch, const BodyLine& next,
                         const BodyLine* after, double line_pitch);

// The most common extra space between the paragraphs of one column, in points (0 when
// there is none), beyond the usual line pitch; 0 also when that space is one whole line
// pitch and some paragraph ends with no extra space (the next line's first word would have
// fitted): then the paragraphs have no spacing and the space is an empty paragraph.
double usual_paragraph_gap(const std::vector<BodyLine>& lines, double line_pitch);

// Empty paragraphs that the white space between two lines of one column stands for: each
// takes one line pitch and one paragraph gap beyond the gap of a paragraph start.
std::size_t blank_lines_between(const BodyLine& prev, const BodyLine& next, double line_pitch,
                                double paragraph_gap);

// The top of the pages' text area, in points from the page top: the smallest top of a
// page's highest body line that another page shares (within 2 pt); none when no two pages
// agree. Notes in a margin and footnotes are not looked at.
std::optional<double> usual_page_top(const std::vector<BodyLine>& lines);

// Empty paragraphs above `first`, the highest line of its page: the space between the text
// area's top `page_top` and the line, each empty paragraph taking one line pitch and one
// paragraph gap (an empty paragraph carried over to a new page keeps its line there).
std::size_t blank_lines_at_page_top(const BodyLine& first, double page_top, double line_pitch,
                                    double paragraph_gap);

// Joins the lines into (text, format) pairs; a joined paragraph keeps its first line's
// format; white space for empty paragraphs (also above the first line of a page) gives empty pairs.
// Hyphenation: a hyphen at the end of a line goes when the next line starts in lower case, a soft
// hyphen always; a hyphen before a capital stays, without a space.
std::vector<TextFormatPair> assemble_paragraphs(const std::vector<BodyLine>& lines);

}  // namespace lumenta::extract::detail

#pragma once

// Paragraphs of a PDF from its lines in reading order: a line goes on in the next one when
// the page shows it wrapped there, or when the text says so (hyphenation, lower-case
// continuation) and the page shows no paragraph start.

#include <cstddef>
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

// Whether `next` goes on the paragraph whose last line is `prev`. `first` is the
// paragraph's first line and `count` its number of lines so far.
//
// A wrapped line goes on: `prev` runs to the right edge of its column (within its font
// size) or the first word of `next` would not have fitted behind it, and `next` has the
// same size and weight, no label, and, in the same column, the ordinary line pitch and the
// same left edge (the second line may also stand left of an indented first line, or under
// the text after its label), or, at the top of a new column or page, the column's left
// edge. Otherwise the text rule of rejoin_split_pairs joins when the page shows no
// paragraph start (a larger gap, an indent, a label, a change of size or weight).
bool continues_paragraph(const BodyLine& first, const BodyLine& prev, std::size_t count,
                         const BodyLine& next, double line_pitch);

// Joins the lines into (text, format) pairs; a joined paragraph keeps its first line's
// format. Hyphenation: a hyphen at the end of a line goes when the next line starts in
// lower case, a soft hyphen always; a hyphen before a capital stays, without a space.
std::vector<TextFormatPair> assemble_paragraphs(const std::vector<BodyLine>& lines);

}  // namespace lumenta::extract::detail

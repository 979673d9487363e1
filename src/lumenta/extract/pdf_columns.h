#pragma once

// Columns of a PDF page, found from white space: a gutter is a vertical strip that no
// text crosses over a run of consecutive lines, with text on both sides in several of them.

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "lumenta/extract/pdf_chars.h"

namespace lumenta::extract::detail {

// One visual line of a page as the column search sees it.
struct LineSpans {
    double top = 0;     // points from the page top
    double bottom = 0;  //
    double size = 0;    // font size of the line, points
    // Stretches of text from left to right, split where the gap between two characters is
    // at least gutter_gap(size).
    std::vector<std::pair<double, double>> spans;
};

// The smallest gap between text that can be a gutter, in points, for a line of that size.
double gutter_gap(double size);

// The column dividers among a page's rules, sorted by x: vertical rules at least 36 pt long
// on the page. A divider parts the text on its two sides as a gutter does, however close
// (LineSpans split there too). A page with more than 64 of them holds a drawing and gives
// none.
std::vector<PdfLine> column_dividers(const std::vector<PdfLine>& rules, double page_width);

// For each line (given top to bottom), the x positions of the gutters that split it into
// columns, ascending; empty for a line that is read whole. A run of consecutive lines that
// share a gutter must have at least three lines with text on both sides, each side must
// take at least a quarter of the run's width, and at least half of the left-hand parts of
// those lines must end near the gutter (prose that fills its column, not a label followed
// by a value). A side that stands only beside lines of the other, where the other also has
// lines of its own and its part of the shared lines is split into cells, is the last column
// of a table and no gutter (its rows read whole). A column divider is a candidate gutter
// where it stands, for the lines beside it, when each side has lines of its own; a ruled
// column may then take less than a quarter of the width. A horizontal rule across the
// gutter between two lines, over or under text of one of them, ends the run (a stroke that
// parts no text belongs to a drawing).
// Linear in the number of spans (times the page width in points, bounded).
std::vector<std::vector<double>> find_gutters(const std::vector<LineSpans>& lines,
                                              const std::vector<PdfLine>& rules, double page_width);

// Where a line's text leaves the page's text column for a margin: text whose middle lies
// left of `left` is a note in the left margin, text right of `right` one in the right
// margin (running heads set beside the body, margin notes, line numbers).
struct MarginCuts {
    double left = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
};

// For each line (given top to bottom), its margin cuts (none: the line is read whole). The
// text column is the left edge most lines start at and the widest line from there; it
// must take most of the width of the page's text. A margin's pieces lie wholly outside
// the column, together no wider than a fraction of it, and at least two of them stand alone
// on their line or far from the column's text (so that list labels set before the column
// stay with their items). Linear in the number of spans.
std::vector<MarginCuts> find_margins(const std::vector<LineSpans>& lines);

}  // namespace lumenta::extract::detail

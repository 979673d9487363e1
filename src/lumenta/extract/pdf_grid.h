#pragma once

// Tables drawn with ruling lines: horizontal and vertical rules that cross one another form
// a grid whose rows and cells are read as table rows.

#include <vector>

#include "lumenta/extract/pdf_chars.h"

namespace lumenta::extract::detail {

// A grid of rules on a page, in points from the page's top left corner.
struct RuledTable {
    std::vector<double> rows;     // vertical positions of its horizontal rules, ascending (>= 2)
    std::vector<double> columns;  // x positions of its vertical rules, ascending (>= 2)
    // For each column rule, the vertical stretches it covers: a cell merged across a column
    // has no rule there in its row.
    std::vector<std::vector<std::pair<double, double>>> column_spans;
    // For each row rule, the horizontal stretches it covers: a cell merged down across a
    // row has no rule there.
    std::vector<std::vector<std::pair<double, double>>> row_spans;
    // Sides without a rule of their own: the ends of the rules across them.
    bool open_left = false, open_right = false, open_top = false, open_bottom = false;

    double left() const { return columns.front(); }
    double right() const { return columns.back(); }
    double top() const { return rows.front(); }
    double bottom() const { return rows.back(); }
    // The x positions of the rules that split the row between rows[r] and rows[r + 1].
    std::vector<double> row_edges(std::size_t r) const;
    // Whether the rule at rows[r] runs at x (else the cell above reaches on below it).
    bool row_rule_at(std::size_t r, double x) const;
};

// The grids among a page's straight lines: connected sets of horizontal and vertical rules
// (touching within 2 pt) with at least two distinct rows and two distinct columns of rules
// and at least two cells. A table may leave its sides open: where its horizontal rules run
// on beyond the outer vertical ones (or the vertical rules beyond the outer horizontal
// ones), their ends are its edges. The outer rules run across the whole table; an inner
// one may stop at a column rule (cells merged down across it). Pages with more than
// MAX_RULES rules (drawings) give none.
std::vector<RuledTable> find_ruled_tables(const std::vector<PdfLine>& lines);

}  // namespace lumenta::extract::detail

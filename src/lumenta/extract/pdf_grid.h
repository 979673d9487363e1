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

    double left() const { return columns.front(); }
    double right() const { return columns.back(); }
    double top() const { return rows.front(); }
    double bottom() const { return rows.back(); }
    // The x positions of the rules that split the row between rows[r] and rows[r + 1].
    std::vector<double> row_edges(std::size_t r) const;
};

// The grids among a page's straight lines: connected sets of horizontal and vertical rules
// (touching within 2 pt) with at least two distinct rows and two distinct columns of rules
// and at least two cells. Pages with more than MAX_RULES rules (drawings) give none.
std::vector<RuledTable> find_ruled_tables(const std::vector<PdfLine>& lines);

}  // namespace lumenta::extract::detail

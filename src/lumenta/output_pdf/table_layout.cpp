/*
 * Flattens table cells into lists of units with heights, so that a caller can stop inside a row
 * and resume it from an index per cell. append_shape_jobs() first collects the paragraphs for the
 * shaper; lay_out_row() then fetches them back, so the rows must be laid out once each, from first
 * to last. The height functions need only the laid cells and those indexes.
 */
#include "lumenta/output_pdf/table_layout.h"

#include <algorithm>

namespace lumenta::output_pdf::detail {

namespace {

// Padding wider than the column would give a zero or negative width; 1 pt is the floor.
double cell_width(const Table& table, std::size_t column) {
    return std::max(1.0, table.col_widths[column] - table.padding.left - table.padding.right);
}

LaidCell lay_out_cell(Shaper& shaper, const TableCell& cell) {
    LaidCell out;
    for (const CellItem& item : cell.items) {
        const std::size_t index = out.items.size();
        if (const auto* p = std::get_if<Paragraph>(&item)) {
            LaidParagraph laid = shaper.next(*p);
            // The cell's first item gets no space before and its last no space after: two one-line
            // body paragraphs give units of 14.5, 6 and 14.5, in all 35 pt.
            if (index > 0 && p->style.space_before > 0.0) {
                out.units.push_back({CellUnit::Kind::space, p->style.space_before, index, 0});
            }
            for (int line = 0; line < laid.line_count(); ++line) {
                out.units.push_back({CellUnit::Kind::line, p->style.leading, index, line});
            }
            if (index + 1 < cell.items.size() && p->style.space_after > 0.0) {
                out.units.push_back({CellUnit::Kind::space, p->style.space_after, index, 0});
            }
            out.items.emplace_back(std::move(laid));
        } else {
            const auto& image = std::get<Image>(item);
            out.units.push_back({CellUnit::Kind::image, image.height, index, 0});
            out.items.emplace_back(image);
        }
    }
    return out;
}

}  // namespace

void append_shape_jobs(const Table& table, std::vector<ShapeJob>& jobs) {
    for (const auto& row : table.rows) {
        // This walk must match lay_out_row() and lay_out_cell(), or next() meets a paragraph it
        // does not expect. Cells beyond the last column are skipped in both.
        for (std::size_t c = 0; c < table.col_widths.size() && c < row.size(); ++c) {
            for (const CellItem& item : row[c].items) {
                if (const auto* p = std::get_if<Paragraph>(&item)) {
                    jobs.push_back({p, cell_width(table, c)});
                }
            }
        }
    }
}

std::vector<LaidCell> lay_out_row(Shaper& shaper, const Table& table, std::size_t row) {
    std::vector<LaidCell> cells;
    const auto& source = table.rows.at(row);
    for (std::size_t c = 0; c < table.col_widths.size(); ++c) {
        if (c < source.size()) {
            cells.push_back(lay_out_cell(shaper, source[c]));
        } else {
            // A short row gets empty cells, so index c stays the column.
            cells.emplace_back();
        }
    }
    return cells;
}

double remaining_height(const std::vector<LaidCell>& cells, const std::vector<std::size_t>& from) {
    double tallest = 0.0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        double h = 0.0;
        for (std::size_t i = from[c]; i < cells[c].units.size(); ++i) {
            h += cells[c].units[i].height;
        }
        tallest = std::max(tallest, h);
    }
    return tallest;
}

double row_content_height(const std::vector<LaidCell>& cells) {
    return remaining_height(cells, std::vector<std::size_t>(cells.size(), 0));
}

double first_unit_height(const std::vector<LaidCell>& cells, const std::vector<std::size_t>& from) {
    double tallest = 0.0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        // A finished cell has from[c] equal to its unit count and adds nothing.
        if (from[c] < cells[c].units.size()) {
            tallest = std::max(tallest, cells[c].units[from[c]].height);
        }
    }
    return tallest;
}

}  // namespace lumenta::output_pdf::detail

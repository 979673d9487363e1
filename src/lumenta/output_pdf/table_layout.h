#pragma once

// Table cells shaped into a column of content units (lines, spaces, images), so that a row
// can be split between any two units.

#include <pango/pango.h>

#include <cstddef>
#include <variant>
#include <vector>

#include "lumenta/output_pdf/paragraph_layout.h"
#include "lumenta/output_pdf/shaping.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

struct CellUnit {
    enum class Kind { line, space, image };
    Kind kind = Kind::space;
    double height = 0.0;
    std::size_t item = 0;  // index into LaidCell::items (line, image)
    int line = 0;          // line of that paragraph (line)
};

struct LaidCell {
    std::vector<std::variant<LaidParagraph, Image>> items;
    std::vector<CellUnit> units;
};

// The paragraphs of every row of the table, in the order lay_out_row asks for them, each with
// its column width less the horizontal padding.
void append_shape_jobs(const Table& table, std::vector<ShapeJob>& jobs);

// The cells of row `row`, each shaped to its column width less the horizontal padding; the
// paragraphs come from `shaper`, whose jobs hold those of append_shape_jobs at this point.
std::vector<LaidCell> lay_out_row(Shaper& shaper, const Table& table, std::size_t row);

// Height of the tallest cell's content, padding excluded.
double row_content_height(const std::vector<LaidCell>& cells);
// The same for the units from from[c] on.
double remaining_height(const std::vector<LaidCell>& cells, const std::vector<std::size_t>& from);
// Height of the tallest next unit among the cells (0 when all are drawn).
double first_unit_height(const std::vector<LaidCell>& cells, const std::vector<std::size_t>& from);

}  // namespace lumenta::output_pdf::detail

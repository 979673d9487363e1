// The schedule of differences: one table row per change.

#include <array>

#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"
#include "lumenta/text/unicode.h"

namespace lumenta::output_docx::detail {

namespace {

// Renders the schedule as a bordered table with a shaded, bold header row and one row per change.
// changes_table writes the properties, the grid and the rows in that order into one XmlWriter, and
// write_row serves header and data rows alike. The column widths feed the table total, the grid
// and each cell, so a width needs changing only here. Long texts in the third and fourth columns
// are cut by shorten before they reach a cell.
constexpr std::array<int, 5> COLUMN_WIDTHS = {700, 1700, 3100, 3100, 700};
constexpr int CELL_TEXT_SIZE = 18;
constexpr std::string_view HEADER_FILL = "D9E2F3";

void write_table_properties(XmlWriter& xml) {
    // Summed from the columns, so it can't drift from them: 700 + 1700 + 3100 + 3100 + 700 = 9300
    // twentieths of a point.
    int total = 0;
    for (const int width : COLUMN_WIDTHS) {
        total += width;
    }
    xml.open("w:tblPr");
    xml.empty("w:tblW", {{"w:w", total}, {"w:type", "dxa"}});
    xml.open("w:tblBorders");
    for (const std::string_view side :
         {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        // Border sizes count in eighths of a point, so 4 draws a line of half a point.
        xml.empty(side, {{"w:val", "single"}, {"w:sz", 4}, {"w:color", "BFBFBF"}});
    }
    xml.close("w:tblBorders").close("w:tblPr");
}

void write_grid(XmlWriter& xml) {
    xml.open("w:tblGrid");
    for (const int width : COLUMN_WIDTHS) {
        xml.empty("w:gridCol", {{"w:w", width}});
    }
    xml.close("w:tblGrid");
}

// `cells` and COLUMN_WIDTHS both have five entries, so one index serves both. Another column means
// changing both array sizes and the row built in changes_table.
void write_row(XmlWriter& xml, const std::array<std::string, 5>& cells, bool header) {
    RunProps props;
    props.size = CELL_TEXT_SIZE;
    props.bold = header;
    xml.open("w:tr");
    for (std::size_t i = 0; i < cells.size(); ++i) {
        xml.open("w:tc").open("w:tcPr");
        xml.empty("w:tcW", {{"w:w", COLUMN_WIDTHS[i]}, {"w:type", "dxa"}});
        if (header) {
            xml.empty("w:shd", {{"w:val", "clear"}, {"w:fill", HEADER_FILL}});
        }
        xml.close("w:tcPr");
        xml.open("w:p").fragment(run(cells[i], props)).close("w:p");
        xml.close("w:tc");
    }
    xml.close("w:tr");
}

}  // namespace

// Counts code points, not bytes, so the cut can't split a UTF-8 sequence. A text of 400 is kept
// whole; one of 401 becomes its first 400 plus the six characters of " [...]", 406 in all.
std::string shorten(std::string_view text, std::size_t limit) {
    if (text::length(text) <= limit) {
        return std::string(text);
    }
    return text::head(text, limit) + " [...]";
}

std::string changes_table(const appendix::Schedule& schedule) {
    XmlWriter xml;
    xml.open("w:tbl");
    write_table_properties(xml);
    write_grid(xml);
    write_row(xml, schedule.columns, true);
    for (const auto& row : schedule.rows) {
        // Only the two wide columns are shortened; the other three cells go in at full length.
        write_row(xml, {row[0], row[1], shorten(row[2]), shorten(row[3]), row[4]}, false);
    }
    return xml.close("w:tbl").take();
}

}  // namespace lumenta::output_docx::detail

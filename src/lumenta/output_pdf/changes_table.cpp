/*
 * Lays out the list of changes as a table of five columns under a header row. The overload for
 * change records first turns them into a schedule and passes that to the other overload, so both
 * give the same layout.
 */
#include "lumenta/appendix/content.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"
#include "lumenta/text/unicode.h"

namespace lumenta::output_pdf::detail {

namespace {

// The nested braces wrap the text as one run in one paragraph, the only content of the cell.
TableCell cell(const ParagraphStyle& style, std::string text) {
    return TableCell{{Paragraph{style, {{std::move(text), {}}}}}};
}

}  // namespace

// With a limit of 10, a text of length 10 comes back whole and one of 11 is cut. The mark is added
// on top of the limit.
std::string shorten(std::string_view text, std::size_t limit) {
    if (text::length(text) <= limit) {
        return std::string(text);
    }
    return text::head(text, limit) + " [...]";
}

Table changes_table(const appendix::Schedule& schedule) {
    Table table;
    // The widths add up to 16.3 cm and follow the order of the row entries below.
    table.col_widths = {1.1 * CM, 2.8 * CM, 5.6 * CM, 5.6 * CM, 1.2 * CM};
    table.header_rows = 1;
    table.header_fill = HEADER_FILL;
    table.grid = GridLines{0.4, GRID};
    table.padding = Padding{4.0, 4.0, 3.0, 3.0};
    table.valign = VAlign::top;
    const ParagraphStyle head = style_cell_head();
    std::vector<TableCell> header;
    for (const std::string& column : schedule.columns) {
        header.push_back(cell(head, column));
    }
    table.rows.push_back(std::move(header));
    const ParagraphStyle body = style_cell();
    for (const auto& row : schedule.rows) {
        table.rows.push_back({
            cell(body, row[0]),
            cell(body, row[1]),
            cell(body, shorten(row[2])),
            cell(body, shorten(row[3])),
            cell(body, row[4]),
        });
    }
    return table;
}

Table changes_table(const std::vector<engine::ChangeRecord>& changes, std::string_view lang) {
    appendix::Schedule schedule;
    schedule.columns = {i18n::tr("col_nr", lang), i18n::tr("col_kind", lang),
                        i18n::tr("col_old", lang), i18n::tr("col_new", lang),
                        i18n::tr("col_par", lang)};
    for (const auto& change : changes) {
        // The order must match the headings above, because the table reads the entries by
        // position.
        schedule.rows.push_back({std::to_string(change.number), appendix::kind_text(change, lang),
                                 change.old_text, change.new_text,
                                 std::to_string(change.paragraph_index)});
    }
    return changes_table(schedule);
}

}  // namespace lumenta::output_pdf::detail

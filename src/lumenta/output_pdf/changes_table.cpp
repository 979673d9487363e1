#include "lumenta/i18n/i18n.h"
#include "lumenta/output_docx/kind_text.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"
#include "lumenta/text/unicode.h"

namespace lumenta::output_pdf::detail {

namespace {

TableCell cell(const ParagraphStyle& style, std::string text) {
    return TableCell{{Paragraph{style, {{std::move(text), {}}}}}};
}

}  // namespace

std::string shorten(std::string_view text, std::size_t limit) {
    if (text::length(text) <= limit) {
        return std::string(text);
    }
    return text::head(text, limit) + " [...]";
}

Table changes_table(const std::vector<engine::ChangeRecord>& changes, std::string_view lang) {
    Table table;
    table.col_widths = {1.1 * CM, 2.8 * CM, 5.6 * CM, 5.6 * CM, 1.2 * CM};
    table.header_rows = 1;
    table.header_fill = HEADER_FILL;
    table.grid = GridLines{0.4, GRID};
    table.padding = Padding{4.0, 4.0, 3.0, 3.0};
    table.valign = VAlign::top;
    const ParagraphStyle head = style_cell_head();
    std::vector<TableCell> header;
    for (const char* key : {"col_nr", "col_kind", "col_old", "col_new", "col_par"}) {
        header.push_back(cell(head, i18n::tr(key, lang)));
    }
    table.rows.push_back(std::move(header));
    const ParagraphStyle body = style_cell();
    for (const auto& change : changes) {
        table.rows.push_back({
            cell(body, std::to_string(change.number)),
            cell(body, output_docx::kind_text(change, lang)),
            cell(body, shorten(change.old_text)),
            cell(body, shorten(change.new_text)),
            cell(body, std::to_string(change.paragraph_index)),
        });
    }
    return table;
}

}  // namespace lumenta::output_pdf::detail

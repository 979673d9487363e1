/*
 * Builds the page footer: a maker line at the left margin, the page word and number at the right
 * margin, and a thin rule above both. The returned callback owns its two strings, so it can
 * outlive the call that made it. It draws at distances measured from the bottom edge, which it
 * turns into cairo's top-down coordinates.
 */
#include "lumenta/branding/branding.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"

namespace lumenta::output_pdf::detail {

namespace {

constexpr double FOOTER_SIZE = 7.5;
constexpr double MARGIN_X = 2.2 * CM;
constexpr double BASELINE_Y = 1.1 * CM;  // from the bottom edge
// Larger than BASELINE_Y, so the rule lies 0.3 cm above the text baseline.
constexpr double RULE_Y = 1.4 * CM;      // from the bottom edge
constexpr double RULE_WIDTH = 0.5;
// draw_text_line slots: the maker line is shaped once per document, the page line's layout
// is reused.
constexpr int MAKER_SLOT = 0;
constexpr int PAGE_SLOT = 1;

}  // namespace

std::string footer_maker_line() {
    return std::string(branding::PRODUCT) + " \u00B7 " + std::string(branding::COMPANY) +
           " \u00B7 " + std::string(branding::COMPANY_FN) + " \u00B7 " +
           std::string(branding::COMPANY_WEB);
}

PageCallback footer(std::string page_word) {
    return [page_word = std::move(page_word), maker = footer_maker_line()](const PageCanvas& page) {
        ParagraphStyle style = style_meta();
        style.size = FOOTER_SIZE;
        style.color = GREY;
        const double width = page.setup->width;
        const double baseline = page.setup->height - BASELINE_Y;
        draw_text_line(page, style, {{maker, {}}}, MARGIN_X, baseline, Align::left, MAKER_SLOT);
        // The number differs from page to page, so this slot's text is set anew while its layout
        // object stays.
        draw_text_line(page, style, {{page_word + " " + std::to_string(page.page_number), {}}},
                       width - MARGIN_X, baseline, Align::right, PAGE_SLOT);
        const double rule_y = page.setup->height - RULE_Y;
        cairo_set_line_width(page.cr, RULE_WIDTH);
        cairo_set_source_rgb(page.cr, NAVY.r, NAVY.g, NAVY.b);
        cairo_move_to(page.cr, MARGIN_X, rule_y);
        cairo_line_to(page.cr, width - MARGIN_X, rule_y);
        cairo_stroke(page.cr);
    };
}

}  // namespace lumenta::output_pdf::detail

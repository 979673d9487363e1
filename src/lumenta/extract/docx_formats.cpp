// Paragraph formats of DOCX paragraphs: heading level, indentation, alignment, emphasis,
// font and size.

#include <algorithm>
#include <array>

#include "lumenta/extract/docx_detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// Counts the style itself plus seven bases. The bound is also what ends a cycle: two styles based
// on each other would keep the walk in style_chain_font going forever.
constexpr int MAX_STYLE_CHAIN = 8;
constexpr int DEFAULT_SIZE_HALFPT = 22;

// Needs a heading-like prefix, then reads all digits of the name as one number, capped at 3:
// "heading 2" gives 2, "heading 12" gives 3, "Title" without a digit gives 1. "heading 0" gives 0,
// the same as no heading.
int heading_level(const docx::Style* style) {
    if (style == nullptr || style->name.empty()) {
        return 0;
    }
    const std::string name = text::to_lower(style->name);
    // The third entry is split because "b" and "e" are hex digits: written in one literal, they
    // would be taken into the \xBC escape.
    constexpr std::array<std::string_view, 5> prefixes = {"heading", "ueberschrift",
                                                          "\xC3\xBC"
                                                          "berschrift",
                                                          "title", "titel"};
    const bool is_heading = std::any_of(prefixes.begin(), prefixes.end(), [&](auto prefix) {
        return std::string_view(name).substr(0, prefix.size()) == prefix;
    });
    if (!is_heading) {
        return 0;
    }
    bool any_digit = false;
    int level = 0;
    for (const char c : name) {
        if (c >= '0' && c <= '9') {
            any_digit = true;
            // The cap keeps a long run of digits from overflowing int: the largest value before it
            // applies is 1000 * 10 + 9.
            level = std::min(level * 10 + (c - '0'), 1000);  // capped below anyway
        }
    }
    return any_digit ? std::min(level, 3) : 1;
}

// The first run with more than blanks decides for the whole paragraph; later runs are not looked
// at. If there is none, the format stays untouched and docx_para_format fills font and size from
// the styles.
void apply_first_run(const xmlNode* p, ParaFormat& format) {
    for (const xmlNode* r : docx::paragraph_runs(p)) {
        if (text::trim(docx::run_text(r)).empty()) {
            continue;
        }
        format.bold = docx::run_toggle(r, "b").value_or(false);
        format.italic = docx::run_toggle(r, "i").value_or(false);
        format.underline = docx::run_underline(r);
        // Size comes before font, so an unreadable size also skips the font. Both then stay unset
        // and are completed from the style chain.
        try {
            if (const auto size = docx::run_size_halfpt(r)) {
                format.size_halfpt = *size;
            }
            if (const auto font = docx::run_font(r)) {
                format.font = clean_font_name(*font);
            }
        } catch (const std::exception&) {
            // An unreadable size or font ends this step with what it set.
        }
        return;
    }
}

}  // namespace

// Without a ";" find returns npos and substr takes the whole name.
std::string clean_font_name(std::string_view name) {
    return text::trim(name.substr(0, name.find(';')));
}

// Font and size are filled independently, so the font may come from the style and the size from
// its base. A null style gives an empty font and 0.
std::pair<std::string, int> style_chain_font(const docx::Styles& styles, const docx::Style* style) {
    std::string font;
    int size = 0;
    try {
        for (int i = 0; style != nullptr && i < MAX_STYLE_CHAIN; ++i) {
            // Tests the cleaned name, so a font that trims to nothing counts as unset and the next
            // base is asked.
            if (font.empty()) {
                if (const auto f = docx::style_font(*style)) {
                    font = clean_font_name(*f);
                }
            }
            if (size == 0) {
                size = docx::style_size_halfpt(*style).value_or(0);
            }
            style = styles.base_of(*style);
        }
    } catch (const std::exception&) {
        // An unreadable style ends the walk with what was found.
    }
    return {font, size};
}

std::pair<std::string, int> docx_defaults(const docx::Document& doc) {
    std::string font;
    int size = 0;
    try {
        if (const docx::Style* normal = doc.styles.by_name("Normal")) {
            if (const auto f = docx::style_font(*normal)) {
                font = clean_font_name(*f);
            }
            size = docx::style_size_halfpt(*normal).value_or(0);
        }
    } catch (const std::exception&) {
        // Keeps what was read; the size falls back below.
    }
    // Zero and negative sizes count as unset here.
    return {font, size > 0 ? size : DEFAULT_SIZE_HALFPT};
}

ParaFormat docx_para_format(const docx::Document& doc, const xmlNode* p,
                            std::string_view default_font, int default_size_halfpt) {
    ParaFormat format;
    const docx::Style* style = docx::paragraph_style(doc, p);
    format.heading = heading_level(style);
    try {
        if (const auto left = docx::left_indent_twips(p)) {
            // A negative left indentation is stored as 0.
            format.indent_twips = std::max(*left, 0);
        }
    } catch (const std::exception&) {
    }
    try {
        if (const auto first = docx::first_line_indent_twips(p)) {
            if (*first < 0) {
                // The sign picks the field: -360 becomes hanging_twips 360, while 360 becomes
                // first_line_twips 360.
                format.hanging_twips = -*first;
            } else {
                format.first_line_twips = *first;
            }
        }
    } catch (const std::exception&) {
    }
    const std::string jc = docx::alignment(p);
    // Other values, the empty one included, leave align at its initial value; "end" is stored as
    // "right" so that both spellings compare equal.
    if (jc == "center" || jc == "right" || jc == "both") {
        format.align = jc;
    } else if (jc == "end") {
        format.align = "right";
    }
    apply_first_run(p, format);
    // The run wins over the style chain, and the chain over the defaults, separately for font and
    // size: a run with only "Arial" set keeps it and takes the size 24 of its style.
    if (format.font.empty() || format.size_halfpt == 0) {
        const auto [chain_font, chain_size] = style_chain_font(doc.styles, style);
        if (format.font.empty()) {
            format.font = !chain_font.empty() ? chain_font : std::string(default_font);
        }
        if (format.size_halfpt == 0) {
            format.size_halfpt = chain_size != 0 ? chain_size : default_size_halfpt;
        }
    }
    return format;
}

}  // namespace lumenta::extract::detail

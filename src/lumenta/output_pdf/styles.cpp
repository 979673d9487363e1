/*
 * Builds the paragraph styles of the PDF: fixed ones, and one derived from a paragraph's own
 * format. The fixed styles go through make(), which takes the family from standard_sans().
 * para_style() starts from the body style, overrides what the format sets and keeps the result in
 * a map shared by the whole process. Callers get copies, so changing a returned style leaves the
 * cached one as it was.
 */
#include "lumenta/output_pdf/styles.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "lumenta/output_pdf/fonts.h"

namespace lumenta::output_pdf::detail {

namespace {

ParagraphStyle make(bool bold, double size, double leading, double before, double after,
                    Rgb color) {
    ParagraphStyle s;
    s.font_family = standard_sans();
    s.bold = bold;
    s.size = size;
    s.leading = leading;
    s.space_before = before;
    s.space_after = after;
    s.color = color;
    return s;
}

// Unknown or empty values fall through to left; "both" means justified.
Align align_of(const std::string& align) {
    if (align == "center") {
        return Align::center;
    }
    if (align == "right") {
        return Align::right;
    }
    if (align == "both") {
        return Align::justify;
    }
    return Align::left;
}

std::string style_key(double size, const std::string& align, int heading, const std::string& font,
                      double left, double first) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.1f|%d|%.1f|%.1f", size, heading, left, first);
    return std::string(numbers) + "|" + align + "|" + font;
}

}  // namespace

ParagraphStyle style_body() {
    return make(false, 10.0, 14.5, 0.0, 6.0, Rgb{});
}
ParagraphStyle style_h2() {
    return make(true, 12.0, 16.0, 10.0, 8.0, NAVY);
}
ParagraphStyle style_meta() {
    return make(false, 9.0, 12.5, 0.0, 3.0, GREY);
}
ParagraphStyle style_cell() {
    return make(false, 8.0, 11.0, 0.0, 0.0, Rgb{});
}
ParagraphStyle style_cell_head() {
    return make(true, 8.0, 11.0, 0.0, 0.0, NAVY);
}

ParagraphStyle para_style(const std::optional<formats::ParaFormat>& fmt) {
    if (!fmt) {
        return style_body();
    }
    const double size = fmt->effective_size_halfpt(20) / 2.0;
    const std::string font = resolve_font(fmt->font);
    const double left = fmt->indent_twips / 20.0;
    // A hanging indent wins over a first-line indent and is negated: 360 twips for both indent and
    // hanging give 18 and -18 pt, so the first line starts at offset 0.
    const double first =
        fmt->hanging_twips != 0 ? -fmt->hanging_twips / 20.0 : fmt->first_line_twips / 20.0;
    const std::string key = style_key(size, fmt->align, fmt->heading, font, left, first);

    static std::mutex lock;
    static std::map<std::string, ParagraphStyle> cache;
    // Held for lookup and insertion alike; the returned copy is made before the guard releases it.
    std::lock_guard guard(lock);
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    // Bold stays false here, even for a heading.
    ParagraphStyle s = style_body();
    s.font_family = font;
    s.size = size;
    s.leading = size * 1.45;
    s.align = align_of(fmt->align);
    s.left_indent = left;
    s.first_line_indent = first;
    s.space_before = fmt->heading > 0 ? 8.0 : 0.0;
    s.space_after = 6.0;
    cache.emplace(key, s);
    return s;
}

}  // namespace lumenta::output_pdf::detail

#pragma once

// A paragraph shaped by pango into lines of a given width, drawn line by line with the
// style's fixed leading.

#include <cairo.h>
#include <pango/pango.h>

#include <compare>
#include <string>
#include <vector>

#include "lumenta/output_pdf/handles.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

struct LaidParagraph {
    PangoLayoutPtr layout;
    ParagraphStyle style;
    double origin_x = 0.0;                // of the pango layout, from the left of the column
    std::vector<PangoLayoutLine*> lines;  // owned by layout
    std::vector<double> line_x;           // left end of each line, from the layout origin

    int line_count() const { return static_cast<int>(lines.size()); }
    // Height of lines [from, to) at the fixed leading.
    double lines_height(int from, int to) const { return (to - from) * style.leading; }
};

// The plain text and attribute list of the runs, for a layout with `style`'s font.
// Control characters other than tab and line feed become spaces; invalid UTF-8 becomes U+FFFD.
// The fonts the layout will use are prepared for shaping on several threads at once (their
// metrics computed one thread at a time); call it before the layout is measured or shaped.
void set_runs(PangoLayout* layout, const ParagraphStyle& style, const std::vector<Run>& runs);

// One font that set_runs asks pango for: family, size in points, weight and slant.
struct FontVariant {
    std::string family;
    double size = 0.0;
    bool bold = false;
    bool italic = false;

    friend auto operator<=>(const FontVariant&, const FontVariant&) = default;
};

// The fonts of the paragraph's style and of its non-empty runs as set_runs requests them
// (fonts that pango picks as fallback for characters the requested ones lack are not among
// them), sorted, without repeats.
std::vector<FontVariant> font_variants(const Paragraph& paragraph);

// Shapes the paragraph into a column `width` points wide.
LaidParagraph lay_out_paragraph(PangoContext* context, const Paragraph& paragraph, double width);

// Draws lines [from, to) with the top of line `from` at y; x is the column's left edge.
void draw_lines(cairo_t* cr, const LaidParagraph& p, int from, int to, double x, double y);

}  // namespace lumenta::output_pdf::detail

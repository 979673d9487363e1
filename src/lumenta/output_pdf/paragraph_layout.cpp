#include "lumenta/output_pdf/paragraph_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumenta/text/unicode.h"

namespace lumenta::output_pdf::detail {

namespace {

constexpr double SUPERSCRIPT_SCALE = 0.6;
constexpr double SUPERSCRIPT_RISE = 0.33;  // of the paragraph's size

int units(double points) {
    return static_cast<int>(points * PANGO_SCALE + 0.5);
}

guint16 channel(double v) {
    return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
}

std::string clean(const std::string& text) {
    bool plain = text::is_valid_utf8(text);
    for (const unsigned char c : text) {
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            plain = false;
        }
    }
    if (plain) {
        return text;
    }
    std::u32string cps = text::to_u32(text);
    for (char32_t& c : cps) {
        if ((c < 0x20 && c != U'\t' && c != U'\n') || c == 0x7F) {
            c = U' ';
        }
    }
    return text::to_utf8(cps);
}

void add(PangoAttrList* list, PangoAttribute* attr, guint start, guint end) {
    attr->start_index = start;
    attr->end_index = end;
    pango_attr_list_insert(list, attr);
}

void add_run_attributes(PangoAttrList* list, const ParagraphStyle& style, const RunStyle& run,
                        guint start, guint end) {
    const Rgb color = run.color.value_or(style.color);
    add(list, pango_attr_foreground_new(channel(color.r), channel(color.g), channel(color.b)),
        start, end);
    if (run.bold && !style.bold) {
        add(list, pango_attr_weight_new(PANGO_WEIGHT_BOLD), start, end);
    }
    if (run.italic) {
        add(list, pango_attr_style_new(PANGO_STYLE_ITALIC), start, end);
    }
    if (run.underline) {
        add(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    if (run.strike) {
        add(list, pango_attr_strikethrough_new(TRUE), start, end);
    }
    if (run.font_family) {
        add(list, pango_attr_family_new(run.font_family->c_str()), start, end);
    }
    std::optional<double> size = run.size;
    if (run.superscript) {
        if (!size) {
            size = style.size * SUPERSCRIPT_SCALE;
        }
        add(list, pango_attr_rise_new(units(style.size * SUPERSCRIPT_RISE)), start, end);
    }
    if (size) {
        add(list, pango_attr_size_new_absolute(units(*size)), start, end);
    }
}

FontDescPtr font_of(const ParagraphStyle& style) {
    FontDescPtr desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), style.font_family.c_str());
    pango_font_description_set_absolute_size(desc.get(), units(style.size));
    pango_font_description_set_weight(desc.get(),
                                      style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return desc;
}

// Baseline of a line from the top of its slot of `leading` points.
double baseline_offset(const ParagraphStyle& style) {
    return (style.leading - style.size) / 2.0 + 0.8 * style.size;
}

// Widens the spaces of every line that wrapped (not the last line of the paragraph or of a
// line ended by a line feed) so that it fills the layout's width, in proportion to the
// spaces' widths; adjustments are whole points when the room to fill is. This is pango's own
// justification of spaces, done here on the shaped lines because pango's justification gives
// slightly different spaces when several threads shape at once (the ragged lines do not).
void justify_lines(PangoLayout* layout) {
    const char* text = pango_layout_get_text(layout);
    const int width = pango_layout_get_width(layout);
    const int indent = pango_layout_get_indent(layout);
    for (GSList* l = pango_layout_get_lines(layout); l != nullptr; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        const bool first = line->is_paragraph_start != 0;
        if (l->next == nullptr) {
            break;
        }
        const auto* next = static_cast<PangoLayoutLine*>(l->next->data);
        const std::string_view gap(
            text + line->start_index + line->length,
            static_cast<std::size_t>(next->start_index - (line->start_index + line->length)));
        if (gap.find('\n') != std::string_view::npos) {
            continue;  // ended by a line feed, not wrapped
        }
        const int room = width - (first ? std::max(indent, 0) : std::max(-indent, 0));
        int natural = 0;
        int space_width = 0;
        for (GSList* r = line->runs; r != nullptr; r = r->next) {
            const auto* run = static_cast<PangoGlyphItem*>(r->data);
            natural += pango_glyph_string_get_width(run->glyphs);
            for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
                const int at = run->item->offset + run->glyphs->log_clusters[g];
                if (text[at] == ' ') {
                    space_width += run->glyphs->glyphs[g].geometry.width;
                }
            }
        }
        const int remaining = room - natural;
        if (remaining <= 0 || space_width <= 0) {
            continue;
        }
        const bool hinted = remaining % PANGO_SCALE == 0;
        long long spaces_so_far = 0;
        int added = 0;
        for (GSList* r = line->runs; r != nullptr; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            for (int g = 0; g < run->glyphs->num_glyphs; ++g) {
                PangoGlyphGeometry& geometry = run->glyphs->glyphs[g].geometry;
                const int at = run->item->offset + run->glyphs->log_clusters[g];
                if (text[at] != ' ' || geometry.width == 0) {
                    continue;
                }
                spaces_so_far += geometry.width;
                int adjustment = static_cast<int>(spaces_so_far * remaining / space_width) - added;
                if (hinted) {
                    adjustment = PANGO_UNITS_ROUND(adjustment);
                }
                geometry.width += adjustment;
                added += adjustment;
            }
        }
    }
}

// Serialises pango's first computation of a font's metrics, process-wide (see prepare_fonts).
std::mutex& metrics_lock() {
    static std::mutex lock;
    return lock;
}

// The fonts, each with a language, whose metrics have been computed for the layouts of one
// context (prepare_fonts). Each font is held, so that no other font can take its address while
// it is listed. Kept as the context's object data: it lives as long as the context and, like
// the context, is used by one thread at a time.
struct PreparedFonts {
    std::set<std::pair<const PangoFont*, const PangoLanguage*>> done;
    std::vector<std::unique_ptr<PangoFont, GObjectDeleter>> held;
};

PreparedFonts& prepared_fonts(PangoContext* context) {
    static const GQuark key = g_quark_from_static_string("lumenta-prepared-fonts");
    auto* prepared = static_cast<PreparedFonts*>(g_object_get_qdata(G_OBJECT(context), key));
    if (prepared == nullptr) {
        auto owned = std::make_unique<PreparedFonts>();
        prepared = owned.get();
        g_object_set_qdata_full(G_OBJECT(context), key, owned.release(),
                                [](gpointer p) { delete static_cast<PreparedFonts*>(p); });
    }
    return *prepared;
}

// Whether pango can lay out a line without runs for `text`: an empty text, or one that holds a
// paragraph separator (line feed, carriage return, U+2029; U+2028 and U+0085 too, to be safe)
// that can begin or end an empty line. A line that wraps is never empty.
bool may_have_empty_line(std::string_view text) {
    return text.empty() || text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos ||
           text.find("\xC2\x85") != std::string_view::npos;
}

// Pango computes the metrics of a font for a language once and keeps them in the font. While
// it computes them it sets a flag of its own for the whole process, and any other thread that
// computes the metrics of a font meanwhile leaves out the derived ones: the approximate
// character width stays 0. That width sets the margin within which the line breaking measures
// a break by shaping the text up to it; without it the break is measured by summed character
// widths, and a line near the full width can break one word earlier or later. A font map
// lives for the process, so such a font breaks differently for every later layout too.
// Therefore every font the layout will use gets its metrics here, one thread at a time,
// before the layout shapes: the layout itself then only reads them. The fonts are those of
// the layout's text itemised as the layout itemises it (its attributes after its font
// description), and, when the layout can have an empty line, the font description's own font
// (pango measures an empty line with it; looked up for every layout, it is one more font for
// fontconfig to resolve on every font map).
// A font listed in the context's PreparedFonts for the language has its metrics already and
// is passed over (speed-up: the lock is taken only for fonts not met before on the context,
// so the threads rarely wait for each other; the metrics are the same either way).
void prepare_fonts(PangoLayout* layout, const PangoFontDescription* desc) {
    PangoContext* context = pango_layout_get_context(layout);
    const char* text = pango_layout_get_text(layout);
    const int length = static_cast<int>(std::strlen(text));
    AttrListPtr attrs(pango_attr_list_copy(pango_layout_get_attributes(layout)));
    if (!attrs) {
        attrs.reset(pango_attr_list_new());
    }
    pango_attr_list_insert_before(attrs.get(), pango_attr_font_desc_new(desc));
    GList* items = pango_itemize(context, text, 0, length, attrs.get(), nullptr);
    PreparedFonts& prepared = prepared_fonts(context);
    std::vector<std::pair<PangoFont*, PangoLanguage*>> fresh;
    const auto note = [&](PangoFont* font, PangoLanguage* language) {
        if (font == nullptr || prepared.done.contains({font, language})) {
            return;
        }
        prepared.done.insert({font, language});
        prepared.held.emplace_back(PANGO_FONT(g_object_ref(font)));
        fresh.emplace_back(font, language);
    };
    for (GList* i = items; i != nullptr; i = i->next) {
        const auto* item = static_cast<PangoItem*>(i->data);
        note(item->analysis.font, item->analysis.language);
    }
    if (may_have_empty_line(std::string_view(text, static_cast<std::size_t>(length)))) {
        const std::unique_ptr<PangoFont, GObjectDeleter> own(
            pango_context_load_font(context, desc));
        note(own.get(), pango_context_get_language(context));
    }
    if (!fresh.empty()) {
        std::lock_guard guard(metrics_lock());
        for (const auto& [font, language] : fresh) {
            pango_font_metrics_unref(pango_font_get_metrics(font, language));
        }
    }
    g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
}

}  // namespace

void set_runs(PangoLayout* layout, const ParagraphStyle& style, const std::vector<Run>& runs) {
    std::string text;
    AttrListPtr attrs(pango_attr_list_new());
    for (const auto& run : runs) {
        const std::string piece = clean(run.text);
        if (piece.empty()) {
            continue;
        }
        const auto start = static_cast<guint>(text.size());
        text += piece;
        add_run_attributes(attrs.get(), style, run.style, start, static_cast<guint>(text.size()));
    }
    const FontDescPtr desc = font_of(style);
    pango_layout_set_font_description(layout, desc.get());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, attrs.get());
    prepare_fonts(layout, desc.get());
}

std::vector<FontVariant> font_variants(const Paragraph& paragraph) {
    const ParagraphStyle& style = paragraph.style;
    std::vector<FontVariant> out{{style.font_family, style.size, style.bold, false}};
    for (const auto& run : paragraph.runs) {
        if (run.text.empty()) {
            continue;
        }
        const RunStyle& r = run.style;
        double size = r.size.value_or(style.size);
        if (r.superscript && !r.size) {
            size = style.size * SUPERSCRIPT_SCALE;
        }
        out.push_back(
            {r.font_family.value_or(style.font_family), size, style.bold || r.bold, r.italic});
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

LaidParagraph lay_out_paragraph(PangoContext* context, const Paragraph& paragraph, double width) {
    LaidParagraph out;
    out.style = paragraph.style;
    out.layout.reset(pango_layout_new(context));
    PangoLayout* layout = out.layout.get();
    const ParagraphStyle& style = paragraph.style;

    // A negative first-line indent moves the layout origin left and indents the other lines.
    double origin = style.left_indent + std::min(0.0, style.first_line_indent);
    origin = std::max(0.0, origin);
    const double first_line_x = std::max(0.0, style.left_indent + style.first_line_indent);
    const double other_x = std::max(0.0, style.left_indent);
    const double indent = first_line_x - origin;  // >= 0: first line; else the others
    const double hanging = other_x - origin;
    out.origin_x = origin;

    pango_layout_set_width(layout, units(std::max(1.0, width - origin)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (hanging > 0.0) {
        pango_layout_set_indent(layout, -units(hanging));
    } else if (indent > 0.0) {
        pango_layout_set_indent(layout, units(indent));
    }
    switch (style.align) {
        case Align::center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case Align::right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case Align::justify:  // after the shaping: justify_lines
            break;
        case Align::left:
            break;
    }
    set_runs(layout, style, paragraph.runs);

    if (style.align == Align::justify) {
        justify_lines(layout);
    }
    LayoutIterPtr iter(pango_layout_get_iter(layout));
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        out.lines.push_back(pango_layout_iter_get_line_readonly(iter.get()));
        out.line_x.push_back(static_cast<double>(logical.x) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter.get()));
    return out;
}

void draw_lines(cairo_t* cr, const LaidParagraph& p, int from, int to, double x, double y) {
    const double base = baseline_offset(p.style);
    for (int i = from; i < to; ++i) {
        const double top = y + (i - from) * p.style.leading;
        cairo_move_to(cr, x + p.origin_x + p.line_x[i], top + base);
        pango_cairo_show_layout_line(cr, p.lines[i]);
    }
}

}  // namespace lumenta::output_pdf::detail

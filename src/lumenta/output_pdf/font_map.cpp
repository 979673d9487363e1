#include "lumenta/output_pdf/font_map.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <deque>

namespace lumenta::output_pdf::detail {

namespace {

PangoFontMapPtr make_font_map() {
    FcInit();
    // Fonts registered by this process live in the application font set of the current
    // configuration; an automatic rescan would replace the configuration and lose them.
    FcConfigSetRescanInterval(nullptr, 0);
    PangoFontMapPtr map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
    return map;
}

// The shaping threads' maps; guarded by font_lock(). A deque, so that handing out a new
// slot never moves the maps already handed out.
std::deque<PangoFontMapPtr>& pool() {
    static std::deque<PangoFontMapPtr> maps;
    return maps;
}

}  // namespace

std::recursive_mutex& font_lock() {
    static std::recursive_mutex lock;
    return lock;
}

PangoFontMap* process_font_map() {
    static const PangoFontMapPtr map = make_font_map();
    return map.get();
}

PangoFontMap* pooled_font_map(unsigned slot) {
    std::lock_guard guard(font_lock());
    auto& maps = pool();
    while (maps.size() <= slot) {
        maps.push_back(make_font_map());
    }
    return maps[slot].get();
}

PangoContextPtr make_layout_context(PangoFontMap* map) {
    PangoContextPtr context(pango_font_map_create_context(map));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context.get(), 72.0);
    // A PDF surface that writes nothing stands for the page: its font options and the
    // identity matrix are what the page's own context would be updated with.
    SurfacePtr probe(cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1.0, 1.0));
    CairoPtr cr(cairo_create(probe.get()));
    pango_cairo_update_context(cr.get(), context.get());
    return context;
}

void font_config_changed() {
    std::lock_guard guard(font_lock());
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(process_font_map()));
    for (const auto& map : pool()) {
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map.get()));
    }
}

}  // namespace lumenta::output_pdf::detail

#include "lumenta/output_pdf/font_map.h"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <deque>
#include <mutex>
#include <vector>

namespace lumenta::output_pdf::detail {

// The maps of one lease, by shaping slot. Maps are created by the lease's holder only, so the
// set needs no lock of its own; a deque, so that a new slot never moves the maps handed out.
struct FontMapSet {
    std::deque<PangoFontMapPtr> shaping;
};

namespace {

// Every set ever made (for font_config_changed) and the sets free for a lease.
struct Pool {
    std::mutex lock;
    std::deque<FontMapSet> sets;
    std::vector<FontMapSet*> free;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

PangoFontMapPtr new_font_map() {
    FcInit();
    // Fonts registered by this process live in the application font set of the current
    // configuration; an automatic rescan would replace the configuration and lose them.
    FcConfigSetRescanInterval(nullptr, 0);
    PangoFontMapPtr map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map.get()), 72.0);
    return map;
}

FontMapLease::FontMapLease() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    if (p.free.empty()) {
        p.sets.emplace_back();
        p.sets.back().shaping.push_back(new_font_map());
        set_ = &p.sets.back();
    } else {
        set_ = p.free.back();
        p.free.pop_back();
    }
}

FontMapLease::~FontMapLease() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    p.free.push_back(set_);
}

PangoFontMap* FontMapLease::page() const {
    return set_->shaping.front().get();
}

PangoFontMap* FontMapLease::shaping(unsigned slot) const {
    while (set_->shaping.size() <= slot) {
        set_->shaping.push_back(new_font_map());
    }
    return set_->shaping[slot].get();
}

std::shared_mutex& font_lock() {
    static std::shared_mutex lock;
    return lock;
}

PangoContextPtr make_layout_context(PangoFontMap* map) {
    PangoContextPtr context(pango_font_map_create_context(map));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context.get(), options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context.get(), 72.0);
    // Glyph positions stay exact: rounded, every advance would be a whole point (the device
    // unit at 72 units per inch), with uneven letter spacing and a position correction in
    // the PDF for nearly every glyph.
    pango_context_set_round_glyph_positions(context.get(), FALSE);
    // A PDF surface that writes nothing stands for the page: its font options and the
    // identity matrix are what the page's own context would be updated with.
    SurfacePtr probe(cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1.0, 1.0));
    CairoPtr cr(cairo_create(probe.get()));
    pango_cairo_update_context(cr.get(), context.get());
    return context;
}

void font_config_changed() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    for (const FontMapSet& set : p.sets) {
        for (const auto& map : set.shaping) {
            pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map.get()));
        }
    }
}

}  // namespace lumenta::output_pdf::detail

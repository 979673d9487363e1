#include "lumenta/output_pdf/font_map.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "lumenta/output_pdf/handles.h"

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

}  // namespace

std::recursive_mutex& font_lock() {
    static std::recursive_mutex lock;
    return lock;
}

PangoFontMap* process_font_map() {
    static const PangoFontMapPtr map = make_font_map();
    return map.get();
}

void font_config_changed() {
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(process_font_map()));
}

}  // namespace lumenta::output_pdf::detail

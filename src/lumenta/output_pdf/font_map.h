#pragma once

#include <memory>
#include <shared_mutex>

#include <pango/pango.h>

#include "lumenta/output_pdf/handles.h"

namespace lumenta::output_pdf::detail {

struct FontMapSet;

// The pango font maps of one PDF being written: one per shaping thread, the first of them
// also for the page drawing (footer lines) on the writer's own thread, which shapes with it
// too; each created on first use with a resolution of 72 units per inch,
// so that pango sizes are PDF points. Pango objects are not thread-safe, so no two writers
// share a map: a lease takes a set of maps from a pool for the process (or makes a new set)
// and gives it back when it ends, so that the font caches of the maps serve later writers.
// Hold font_lock() for the whole life of a lease.
class FontMapLease {
  public:
    FontMapLease();
    FontMapLease(const FontMapLease&) = delete;
    FontMapLease& operator=(const FontMapLease&) = delete;
    ~FontMapLease();

    PangoFontMap* page() const;
    // The map of shaping thread `slot` (from 0); each is used by one thread at a time.
    PangoFontMap* shaping(unsigned slot) const;

  private:
    FontMapSet* set_;
};

// A context on `map` with the settings of every layout of the PDF: 72 units per inch, no
// hinting of outlines or metrics, glyph positions not rounded, and the font options of a PDF
// surface (as pango_cairo_update_context gives them for a PDF page), so that text shapes alike on
// every font map and thread.
PangoContextPtr make_layout_context(PangoFontMap* map);

// A font map of its own, outside the pool (for tests that need maps no layout has used).
PangoFontMapPtr new_font_map();

// Guards the fontconfig configuration and every font map of the module, held exclusively by
// a writer for as long as it uses its maps and by the registration of fonts (fonts.h), so
// fonts are never added while a map is in use. One PDF is laid out at a time: the fonts'
// cairo glyph caches are shared by all maps, and with one writer drawing while another
// shaped, cairo 1.16 crashed in them. (A shared lock serves for tests that shape on maps of
// their own.)
std::shared_mutex& font_lock();

// Makes fonts added to the fontconfig configuration visible to every font map of the module.
// Requires font_lock() held exclusively.
void font_config_changed();

}  // namespace lumenta::output_pdf::detail

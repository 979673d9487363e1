#pragma once

#include <mutex>

#include <pango/pango.h>

#include "lumenta/output_pdf/handles.h"

namespace lumenta::output_pdf::detail {

// The pango font map of the page drawing (footer lines). Created on first use with a
// resolution of 72 units per inch, so that pango sizes are PDF points. Pango objects are not
// thread-safe: use it only while holding font_lock().
PangoFontMap* process_font_map();

// The font map of shaping thread `slot` (from 0), created on first use like
// process_font_map() and kept for the process, so that its font caches serve every later
// build. Each slot's map is used by one thread at a time, while font_lock() is held.
PangoFontMap* pooled_font_map(unsigned slot);

// A context on `map` with the settings of every layout of the PDF: 72 units per inch, no
// hinting of outlines or metrics, and the font options of a PDF surface (as
// pango_cairo_update_context gives them for a PDF page), so that text shapes alike on every
// font map and thread.
PangoContextPtr make_layout_context(PangoFontMap* map);

// Serialises every use of pango and fontconfig by this module (layout, font registration).
std::recursive_mutex& font_lock();

// Makes fonts added to the fontconfig configuration visible to every font map of the module.
void font_config_changed();

}  // namespace lumenta::output_pdf::detail

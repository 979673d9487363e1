#pragma once

#include <mutex>

#include <pango/pango.h>

namespace lumenta::output_pdf::detail {

// The pango font map that every layout of the process uses. Created on first use with a
// resolution of 72 units per inch, so that pango sizes are PDF points. Pango objects are not
// thread-safe: use it only while holding font_lock().
PangoFontMap* process_font_map();

// Serialises every use of pango and fontconfig by this module (layout, font registration).
std::recursive_mutex& font_lock();

// Makes fonts added to the fontconfig configuration visible to the font map.
void font_config_changed();

}  // namespace lumenta::output_pdf::detail

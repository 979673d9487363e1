#pragma once

// Constant tables generated at build time from the Adobe glyph list and the AFM metrics of
// the metric-compatible standard fonts (gen/gen_pdf_tables.py). Use pdf_encodings.h rather
// than these arrays directly.

#include <cstddef>

namespace lumenta::extract::detail::tables {

struct GlyphUnicode {
    const char* name;  // glyph name
    const char* utf8;  // its Unicode text (one or more code points)
};
// Sorted by name (strcmp order).
extern const GlyphUnicode GLYPH_LIST[];
extern const std::size_t GLYPH_LIST_SIZE;

// Code -> glyph name, nullptr where the encoding leaves the code empty.
extern const char* const STANDARD_ENCODING[256];
extern const char* const WIN_ANSI_ENCODING[256];
extern const char* const MAC_ROMAN_ENCODING[256];
extern const char* const SYMBOL_ENCODING[256];
extern const char* const ZAPF_DINGBATS_ENCODING[256];

struct GlyphWidth {
    const char* name;
    unsigned short width;  // 1/1000 em
};

struct StandardFont {
    const char* name;          // e.g. "Helvetica-Bold"
    const GlyphWidth* widths;  // sorted by name
    std::size_t width_count;
    short ascent;   // 1/1000 em
    short descent;  // 1/1000 em, negative
};
// Sorted by name.
extern const StandardFont STANDARD_FONTS[];
extern const std::size_t STANDARD_FONTS_SIZE;

}  // namespace lumenta::extract::detail::tables

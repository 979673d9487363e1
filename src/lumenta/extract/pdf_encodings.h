#pragma once

// Glyph names, the standard simple-font encodings and the metrics of the standard 14 fonts.

#include <optional>
#include <string>
#include <string_view>

#include "lumenta/extract/pdf_tables.h"

namespace lumenta::extract::detail {

enum class BaseEncoding { standard, win_ansi, mac_roman, symbol, zapf_dingbats };

// Code -> glyph name table of an encoding (256 entries, nullptr for unused codes).
const char* const* encoding_table(BaseEncoding encoding);
// The encoding named by an /Encoding or /BaseEncoding name ("WinAnsiEncoding" ...).
std::optional<BaseEncoding> encoding_by_name(std::string_view name);

// Unicode text (UTF-8) of a glyph name after the glyph-list rules: a suffix from the first
// dot is dropped, components joined by "_" are mapped one by one, and besides the names of
// the list the forms uniXXXX (one or more groups of four hex digits) and uXXXX to uXXXXXX
// are read. Empty when the name means nothing known.
std::string glyph_name_to_unicode(std::string_view name);

// The standard font (or metric-compatible equivalent) behind a base font name such as
// "Helvetica-Bold", "ArialMT" or "ABCDEF+TimesNewRomanPS-BoldMT"; nullptr when none fits.
const tables::StandardFont* find_standard_font(std::string_view base_font);
// Width of a glyph of a standard font in 1/1000 em.
std::optional<int> standard_glyph_width(const tables::StandardFont& font, std::string_view glyph);
// Built-in encoding of a standard font: Symbol and ZapfDingbats have their own.
BaseEncoding standard_font_encoding(const tables::StandardFont& font);

}  // namespace lumenta::extract::detail

#pragma once

// The paragraph styles of the redline PDF.

#include <optional>

#include "lumenta/formats/para_format.h"
#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf::detail {

inline constexpr Rgb NAVY = Rgb::hex(0x1F3864);
inline constexpr Rgb GREY = Rgb::hex(0x595959);
inline constexpr Rgb COL_DEL = Rgb::hex(0xC00000);
inline constexpr Rgb COL_INS = Rgb::hex(0x0050B3);
inline constexpr Rgb COL_MOVE_BODY = Rgb::hex(0x1E7A3C);
inline constexpr Rgb COL_MOVE = Rgb::hex(0x00873C);
inline constexpr Rgb COL_WORD_1 = Rgb::hex(0x0080FF);
inline constexpr Rgb COL_WORD_2 = Rgb::hex(0xFF8041);
inline constexpr Rgb COL_WORD_SIGN = Rgb::hex(0x10233D);
inline constexpr Rgb HEADER_FILL = Rgb::hex(0xD9E2F3);
inline constexpr Rgb GRID = Rgb::hex(0xBFBFBF);

// Font, size, leading, space before, space after, colour; all left-aligned.
ParagraphStyle style_body();       // Helvetica 10 / 14.5, after 6, black
ParagraphStyle style_h2();         // Helvetica-Bold 12 / 16, before 10, after 8, navy
ParagraphStyle style_meta();       // Helvetica 9 / 12.5, after 3, grey
ParagraphStyle style_cell();       // Helvetica 8 / 11, black
ParagraphStyle style_cell_head();  // Helvetica-Bold 8 / 11, navy

// The body style for a paragraph format (absent: style_body()). Sizes default to 10 pt,
// 16/14/12 pt for heading levels 1/2/3; leading 1.45 x size; 8 pt before headings; 6 pt
// after. Styles are built once per distinct key and kept for the process. Thread-safe.
ParagraphStyle para_style(const std::optional<formats::ParaFormat>& fmt);

}  // namespace lumenta::output_pdf::detail

#pragma once

// The builders of the appendix, each returning the XML of one w:p or w:tbl (or, for the
// *_runs builders, the runs of one). Sizes in half-points; every text goes through
// detail::run and is escaped there.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/appendix/content.h"

namespace lumenta::output_docx::detail {

inline constexpr std::string_view COL_TEXT = "404040";     // all appendix text but headings
inline constexpr std::string_view COL_HEADING = "1F3864";  // appendix headings
inline constexpr std::string_view FONT_HEADING = "Georgia";
inline constexpr std::string_view FONT_WORDMARK = "Nunito";
inline constexpr int HEADING_SIZE = 26;

// Logo size in EMU: 4.2 cm wide, height by the logo's aspect ratio 773 / 1615.
inline constexpr long long LOGO_CX = 1512000;
inline constexpr long long LOGO_CY = LOGO_CX * 773 / 1615;
static_assert(LOGO_CY == 723700);

inline constexpr std::size_t SHORTEN_LIMIT = 400;  // code points

std::string heading(std::string_view text, int size = HEADING_SIZE);
std::string label_value_paragraph(std::string_view label, std::string_view value);
std::string info_paragraph(std::string_view text, bool bold = false);
std::string block_heading(std::string_view text);
// A paragraph with spacing after 40 and left indent 200 around the given runs.
std::string indented_row(std::string_view runs);

// The runs of label_value_paragraph, info_paragraph and block_heading.
std::string label_value_runs(std::string_view label, std::string_view value);
std::string info_runs(std::string_view text, bool bold = false);
std::string block_heading_runs(std::string_view text);
// The w:pPr content of those paragraphs, and of a spacer that takes almost no room.
std::string label_value_properties();
std::string block_heading_properties();
std::string spacer_properties();
// A w:p with the given w:pPr content (may be empty) and content.
std::string marked_paragraph(std::string_view properties, std::string_view content);
std::string bookmark_start(std::string_view name, long long id);
std::string bookmark_end(long long id);

// The borderless table with the logo (left, left out when logo_rid is empty) and the wordmark
// (right), followed by a spacer paragraph.
std::string brand_paragraph(std::string_view logo_rid);
std::string logo_drawing_run(std::string_view logo_rid);
std::string wordmark_runs();

std::string legend_block(const appendix::Legend& legend);
std::string summary_block(const appendix::Summary& summary);
std::string changes_table(const appendix::Schedule& schedule);

// The text when it has at most `limit` code points, else its first `limit` followed by
// " [...]".
std::string shorten(std::string_view text, std::size_t limit = SHORTEN_LIMIT);
using engine::format_similarity;

}  // namespace lumenta::output_docx::detail

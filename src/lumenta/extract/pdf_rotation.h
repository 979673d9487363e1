#pragma once

// Rotated text on an upright page (a column head set upwards in a table cell, a label along
// an axis, the slanted labels of an illustration): each run of it is laid into a line of
// its own, read in its own direction.

#include <vector>

#include "lumenta/extract/pdf_chars.h"

namespace lumenta::extract::detail {

// The characters with every run of rotated text laid down as an upright line: the run's
// characters, in the order they are read, side by side in the run's horizontal extent at
// the height of its middle, their gaps (and the gap that ends a word) scaled alike, so that
// the line reader sees the run as one short line where it stands. A run is a sequence of
// consecutive characters (in content-stream order) of one rotation on one baseline, each
// following the one before in the reading direction. The characters keep their rotation
// (the reader reads them apart from upright text); upright characters are unchanged.
// Linear in the number of characters.
std::vector<PdfChar> straighten_rotated_runs(const std::vector<PdfChar>& chars);

// Whether the character is upright but set on a slanted baseline (more than 5 and less than
// 40 degrees from square to the page), as the text of a picture placed at a tilt.
bool is_slanted(const PdfChar& c);

// Slanted characters (is_slanted) turned about the point (cx, cy) by their own skew, so that
// their baselines run level: each gets the box of its unturned glyph around its turned
// middle, and skew 0. Text set as lines of a block on a tilted picture then lies in lines
// and columns as on an upright page. Other characters are returned unchanged.
std::vector<PdfChar> turn_level(std::vector<PdfChar> chars, double cx, double cy);

// Whether the character is rotated: a quarter turn or more, or a baseline slanted more than
// 5 degrees from square to the page.
bool is_turned(const PdfChar& c);

// Whether any character is rotated (is_turned).
bool has_rotated_text(const std::vector<PdfChar>& chars);

}  // namespace lumenta::extract::detail

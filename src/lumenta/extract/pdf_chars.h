#pragma once

// The character extractor: runs the content streams of a PDF's pages and reports, per page,
// its size, the characters shown, the images drawn and the straight line objects.
//
// Coordinates are points in the page as displayed (its /Rotate applied, origin at the top
// left corner of the crop box): x grows to the right, top and bottom grow downwards.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace lumenta::extract::detail {

struct PdfChar {
    double x0 = 0;      // left edge
    double x1 = 0;      // right edge
    double top = 0;     // upper edge
    double bottom = 0;  // lower edge
    double size = 0;    // font size after the text and graphics matrices, in points
    std::string text;   // UTF-8, one glyph's text (a ligature gives several letters)
    std::shared_ptr<const std::string> font;  // font name, shared by the characters of a font
    // Horizontal gap to the previous glyph above which a word ends, in points: from the
    // font's glyph widths and the text state's character spacing. 0 when unknown (then
    // 0.25 × size serves).
    double word_gap = 0;
    // Direction of the text's baseline on the displayed page, clockwise from reading left to
    // right: 0, 90 (reads downwards), 180 (upside down) or 270 (reads upwards); the nearest
    // of these for text set at another angle.
    int rotation = 0;
    // How far the baseline is turned from `rotation`, in degrees, -45 to 45 (clockwise
    // positive): 0 for text set square to the page.
    double skew = 0;

    double height() const { return bottom - top; }
    const std::string& fontname() const {
        static const std::string none;
        return font ? *font : none;
    }
};

// An image as shown on the page: the box of its unit square.
struct PdfImage {
    double x0 = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// A straight line: a stroked straight path segment, or a thin filled or stroked rectangle
// taken along its long side (its two vertical positions then coincide for a horizontal one).
struct PdfLine {
    double x0 = 0;      // smaller x
    double x1 = 0;      // larger x
    double top = 0;     // smaller vertical position
    double bottom = 0;  // larger vertical position
};

struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfChar> chars;  // in content-stream order; none wholly outside the page
    std::vector<PdfImage> images;
    std::vector<PdfLine> lines;
};

struct PdfContent {
    std::size_t page_count = 0;  // pages of the file, also those beyond max_pages
    std::vector<PdfPage> pages;
    std::vector<std::string> notes;  // problems met and recovered from (English, for logs)
    // Numbers (from 1) of the pages that could not be read at all; each stands in `pages` as
    // an empty page.
    std::vector<std::size_t> lost_pages;
};

// Opens and reads the file, at most `max_pages` pages from the first. Throws ExtractError
// with a German message when the file cannot be read (missing, a folder, a device or pipe,
// no permission: "Datei kann nicht gelesen werden: <path> (<cause>)") or cannot be opened as
// a PDF (damaged beyond repair, not a PDF, or encrypted with a password other than the empty
// one). Damage inside a page costs that page's remaining content, never the call; a page
// that fails as a whole is listed in lost_pages.
PdfContent read_pdf_content(const std::filesystem::path& path,
                            std::size_t max_pages = std::numeric_limits<std::size_t>::max());

}  // namespace lumenta::extract::detail

#pragma once

// The flow layout: sets a story (story.h) into the frame of A4 pages and writes the PDF.

#include <cairo.h>
#include <pango/pango.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lumenta/output_pdf/story.h"

namespace lumenta::output_pdf {

inline constexpr double CM = 72.0 / 2.54;  // points per centimetre

struct PageSetup {
    double width = 21.0 * CM;
    double height = 29.7 * CM;
    double margin_left = 2.2 * CM;
    double margin_right = 2.2 * CM;
    double margin_top = 2.0 * CM;
    double margin_bottom = 2.0 * CM;

    double frame_width() const { return width - margin_left - margin_right; }
    double frame_height() const { return height - margin_top - margin_bottom; }
};

struct DocumentInfo {
    std::string title;
    std::string author;
};

// What a page callback draws with. Coordinates are cairo's: origin top left, y downwards.
struct PageCanvas {
    cairo_t* cr = nullptr;
    PangoContext* pango = nullptr;
    int page_number = 0;  // from 1
    const PageSetup* setup = nullptr;
};

// Drawn once on every page, before the page's content. The drawing state is saved around it.
using PageCallback = std::function<void(const PageCanvas&)>;

struct LayoutReport {
    int pages = 0;
};

// Lays the story out and writes the PDF to `output`. The file is first written under a
// temporary name in the same folder and renamed into place when complete, so a failure never
// leaves a partial file under `output`. Throws std::runtime_error (message in German) when the
// file cannot be written or an image cannot be read.
LayoutReport write_pdf(const Story& story, const PageSetup& setup, const DocumentInfo& info,
                       const PageCallback& on_page, const std::filesystem::path& output);

// Draws the runs as one line without wrapping, its baseline at y. With Align::right the line
// ends at x, with Align::center it is centred on x, otherwise it starts at x.
void draw_text_line(const PageCanvas& canvas, const ParagraphStyle& style,
                    const std::vector<Run>& runs, double x, double baseline, Align align);

}  // namespace lumenta::output_pdf

#pragma once

// The flow layout: sets a story (story.h) into the frame of A4 pages and writes the PDF.

#include <cairo.h>
#include <pango/pango.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumenta/output_pdf/story.h"
#include "lumenta/util/pending_file.h"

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
    // Creation and modification date of the file; none: the time of writing.
    std::optional<std::chrono::system_clock::time_point> date = std::nullopt;
};

namespace detail {
struct LineCache;  // layouts of draw_text_line kept for one document
}

// What a page callback draws with. Coordinates are cairo's: origin top left, y downwards.
struct PageCanvas {
    cairo_t* cr = nullptr;
    PangoContext* pango = nullptr;
    int page_number = 0;  // from 1
    const PageSetup* setup = nullptr;
    detail::LineCache* lines = nullptr;  // see draw_text_line; lives as long as the document
};

// Drawn once on every page, before the page's content. The drawing state is saved around it.
using PageCallback = std::function<void(const PageCanvas&)>;

struct LayoutReport {
    int pages = 0;
    std::filesystem::path path;  // the file written
};

// Lays the story out and writes the PDF to `output`. The file is first written under a
// temporary name in the same folder and moved into place when complete (util::PendingFile),
// so a failure never leaves a partial file under `output`; with IfTaken::next_number an
// existing file is kept and the PDF takes the first free numbered name. Throws
// std::runtime_error (message in German) when the file cannot be written or an image cannot
// be read. The paragraphs are shaped on `threads` threads (0: one per core, at most 4;
// detail::Shaper); the file is the same for any thread count. Thread-safe: writers on
// several threads take turns (detail::font_lock()).
LayoutReport write_pdf(const Story& story, const PageSetup& setup, const DocumentInfo& info,
                       const PageCallback& on_page, const std::filesystem::path& output,
                       util::IfTaken if_taken = util::IfTaken::replace, unsigned threads = 0);

// The same written to the temporary file of `file` (replacing what it holds), which is left to
// the caller to commit; the report's path is empty.
LayoutReport write_pdf(const Story& story, const PageSetup& setup, const DocumentInfo& info,
                       const PageCallback& on_page, util::PendingFile& file, unsigned threads = 0);

// Draws the runs as one line without wrapping, its baseline at y. With Align::right the line
// ends at x, with Align::center it is centred on x, otherwise it starts at x. A `slot` from 0
// keeps the line's layout in canvas.lines for the rest of the document: the next call with
// the same slot reuses it, shaping again only when style or runs differ (a footer line
// drawn on every page is shaped once).
void draw_text_line(const PageCanvas& canvas, const ParagraphStyle& style,
                    const std::vector<Run>& runs, double x, double baseline, Align align,
                    int slot = -1);

}  // namespace lumenta::output_pdf

#pragma once

// Helpers of the PDF reader tests: PDFs drawn with cairo and pango, pdftotext as the
// reference for the words of a file. Header-only so that only the PDF tests link cairo.

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lumenta/platform/process.h"
#include "lumenta/text/unicode.h"

namespace pdftest {

struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct GObjectDeleter {
    void operator()(void* o) const { g_object_unref(o); }
};
struct FontDescDeleter {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};

// A PDF of A4 pages drawn with cairo; finish() (or destruction) writes the file.
class CairoPdf {
  public:
    static constexpr double WIDTH = 595.0;
    static constexpr double HEIGHT = 842.0;

    explicit CairoPdf(const std::filesystem::path& path)
        : surface_(cairo_pdf_surface_create(path.c_str(), WIDTH, HEIGHT)),
          cr_(cairo_create(surface_.get())) {}

    // Draws Pango mark-up at (x, y) (top left of the layout); `width` > 0 wraps the text.
    // Returns the height of the layout in points.
    double text(double x, double y, const std::string& markup,
                const std::string& font = "DejaVu Serif 11", double width = 0) {
        std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(cr_.get()));
        // Font sizes in points, as a word processor gives them.
        pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 72);
        pango_layout_context_changed(layout.get());
        std::unique_ptr<PangoFontDescription, FontDescDeleter> desc(
            pango_font_description_from_string(font.c_str()));
        pango_layout_set_font_description(layout.get(), desc.get());
        if (width > 0) {
            pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
        }
        pango_layout_set_markup(layout.get(), markup.c_str(), -1);
        cairo_move_to(cr_.get(), x, y);
        pango_cairo_show_layout(cr_.get(), layout.get());
        int w = 0, h = 0;
        pango_layout_get_size(layout.get(), &w, &h);
        last_width_ = static_cast<double>(w) / PANGO_SCALE;
        return static_cast<double>(h) / PANGO_SCALE;
    }
    // Width of the last text drawn, in points.
    double last_width() const { return last_width_; }

    // A stroked straight line.
    void line(double x0, double y0, double x1, double y1, double width = 0.5) {
        cairo_set_line_width(cr_.get(), width);
        cairo_move_to(cr_.get(), x0, y0);
        cairo_line_to(cr_.get(), x1, y1);
        cairo_stroke(cr_.get());
    }

    // An opaque grey raster image shown over the box.
    void image(double x, double y, double w, double h) {
        std::unique_ptr<cairo_surface_t, CairoDeleter> img(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64));
        std::unique_ptr<cairo_t, CairoDeleter> ic(cairo_create(img.get()));
        cairo_set_source_rgb(ic.get(), 0.6, 0.6, 0.55);
        cairo_paint(ic.get());
        cairo_set_source_rgb(ic.get(), 0.1, 0.1, 0.1);
        cairo_rectangle(ic.get(), 10, 10, 20, 3);
        cairo_fill(ic.get());
        cairo_save(cr_.get());
        cairo_translate(cr_.get(), x, y);
        cairo_scale(cr_.get(), w / 64.0, h / 64.0);
        cairo_set_source_surface(cr_.get(), img.get(), 0, 0);
        cairo_paint(cr_.get());
        cairo_restore(cr_.get());
    }

    void new_page() { cairo_show_page(cr_.get()); }

    void finish() {
        if (!cr_)
            return;
        cr_.reset();
        cairo_surface_finish(surface_.get());
        surface_.reset();
    }
    ~CairoPdf() { finish(); }

  private:
    std::unique_ptr<cairo_surface_t, CairoDeleter> surface_;
    std::unique_ptr<cairo_t, CairoDeleter> cr_;
    double last_width_ = 0;
};

// The text of a PDF as pdftotext reads it, in the order of the content or (`layout`) line by
// line across the page as the text stands there; empty when pdftotext is missing.
inline std::string pdftotext_text(const std::filesystem::path& pdf, bool layout = false) {
    std::vector<std::string> argv{"pdftotext", "-enc", "UTF-8", pdf.string(), "-"};
    if (layout)
        argv.insert(argv.begin() + 1, "-layout");
    const auto r = lumenta::platform::run_process(argv);
    return r.ok() ? r.out : std::string{};
}

// The words of a PDF as pdftotext reads them; empty when pdftotext is missing.
inline std::vector<std::string> pdftotext_words(const std::filesystem::path& pdf) {
    return lumenta::text::split_words(pdftotext_text(pdf));
}

inline bool have_pdftotext() {
    return lumenta::platform::find_executable("pdftotext").has_value();
}

// All paragraphs' words, in order.
inline std::vector<std::string> words_of(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> out;
    for (const auto& p : paragraphs) {
        for (auto& w : lumenta::text::split_words(p))
            out.push_back(std::move(w));
    }
    return out;
}

}  // namespace pdftest

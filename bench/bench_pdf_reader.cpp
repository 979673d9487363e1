// Reading a long PDF: 300 pages (about 100,000 words) drawn with cairo + pango, with a
// header and a page-number footer on every page, headings and wrapped body paragraphs.

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "lumenta/extract/extract.h"

namespace {

// Draws a text PDF page by page from this word list and then times lumenta::extract::extract on
// it. make_pdf fills each page to a fixed word count, using the height that draw returns to place
// the next paragraph below the last. The benchmark makes the file on its first call, outside the
// timed loop, and reads it once per iteration.
const char* const WORDS[] = {"Vertrag",     "Leistung", "der",     "die",       "Auftragnehmer",
                             "Vergütung",   "gemäß",    "Absatz",  "Kündigung", "Frist",
                             "und",         "oder",     "Haftung", "Schaden",   "Partei",
                             "schriftlich", "binnen",   "Tagen",   "Gericht",   "zuständig"};

// Together they give 300 x 334 = 100,200 body words, headers and footers not counted.
constexpr int PAGES = 300;
constexpr int WORDS_PER_PAGE = 334;

// Owns both handles. The context goes first, then finishing the surface writes out the rest of the
// PDF before its reference is dropped.
struct Cairo {
    cairo_surface_t* surface;
    cairo_t* cr;
    ~Cairo() {
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
};

// Places the top left corner of the layout at x, y and returns its height with all wrapped lines.
// Pango counts in units of 1/PANGO_SCALE, hence the division.
double draw(cairo_t* cr, PangoLayout* layout, double x, double y, const std::string& text) {
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
}

std::filesystem::path make_pdf() {
    const auto path = std::filesystem::temp_directory_path() / "paraloom_bench_reader.pdf";
    std::mt19937 rng(7);
    std::size_t words = 0;
    {
        Cairo c{cairo_pdf_surface_create(path.c_str(), 595, 842), nullptr};
        c.cr = cairo_create(c.surface);
        std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(
            pango_cairo_create_layout(c.cr), &g_object_unref);
        // At 72 dpi one font point equals one unit of the PDF surface. Pango's usual 96 dpi would
        // make the 10 pt text about 13.3 units large.
        pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 72);
        std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> font(
            pango_font_description_from_string("DejaVu Serif 10"), &pango_font_description_free);
        pango_layout_set_font_description(layout.get(), font.get());
        // From x = 62 the lines end at 532 at the latest, on a page 595 wide.
        pango_layout_set_width(layout.get(), 470 * PANGO_SCALE);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
        for (int page = 1; page <= PAGES; ++page) {
            draw(c.cr, layout.get(), 62, 30, "Rahmenvertrag Muster GmbH");
            double y = 70;
            int on_page = 0;
            // The page ends by word count, not by height, so a larger count or font could run the
            // body into the footer at 805.
            while (on_page < WORDS_PER_PAGE) {
                std::string para;
                // Draws 40 to 69 words but never more than the page still lacks: with 300 placed,
                // a draw of 50 is cut to 34.
                const int n =
                    std::min<int>(40 + static_cast<int>(rng() % 30), WORDS_PER_PAGE - on_page);
                for (int i = 0; i < n; ++i) {
                    if (i > 0)
                        para += ' ';
                    para += WORDS[rng() % std::size(WORDS)];
                }
                para += '.';
                y += draw(c.cr, layout.get(), 62, y, para) + 6;
                on_page += n;
            }
            draw(c.cr, layout.get(), 270, 805,
                 "Seite " + std::to_string(page) + " von " + std::to_string(PAGES));
            words += static_cast<std::size_t>(on_page) + 7;
            cairo_show_page(c.cr);
        }
    }
    return path;
}

void BM_ReadPdf300Pages(benchmark::State& state) {
    // Static, because the library may call this function more than once; later calls reuse the
    // file.
    static const std::filesystem::path path = make_pdf();
    std::size_t words = 0;
    for (auto _ : state) {
        const auto doc = lumenta::extract::extract(path);
        words = doc.word_count();
        benchmark::DoNotOptimize(doc.paragraphs.data());
    }
    state.counters["pages"] = PAGES;
    state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_ReadPdf300Pages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

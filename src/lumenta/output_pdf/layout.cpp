/*
 * Flows a story onto PDF pages from top to bottom and writes the result to a pending file.
 * write_pdf takes the font lock, hands the paragraphs to a Shaper, then passes the flowables one
 * by one to the flow functions, which draw and move the shared position in Flow. Paragraphs are
 * fetched from the Shaper in the order in which shape_jobs listed them, so both walks over the
 * story must agree. Pages open when content needs them, and opening one runs the page callback.
 * The callback can use draw_text_line, which keeps shaped lines in a cache that lasts for one
 * document.
 */
#include "lumenta/output_pdf/layout.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <stdexcept>
#include <system_error>

#include "lumenta/output_pdf/font_map.h"
#include "lumenta/output_pdf/fonts.h"
#include "lumenta/output_pdf/handles.h"
#include "lumenta/output_pdf/jpeg_image.h"
#include "lumenta/output_pdf/paragraph_layout.h"
#include "lumenta/output_pdf/shaping.h"
#include "lumenta/output_pdf/table_layout.h"
#include "lumenta/util/pending_file.h"
#include "lumenta/util/utc_time.h"

namespace lumenta::output_pdf {

namespace fs = std::filesystem;

namespace detail {

// A shaped line with the style and runs it was set from; these two decide whether the layout can
// be drawn again as it is.
struct CachedLine {
    PangoLayoutPtr layout;
    ParagraphStyle style;
    std::vector<Run> runs;
};

// Indexed by slot number. A slot that was skipped when the vector grew has a null layout until its
// first use.
struct LineCache {
    std::vector<CachedLine> slots;
};

}  // namespace detail

namespace {

// Room below which content counts as touching the bottom of the frame (rounding).
constexpr double EPSILON = 0.01;

[[noreturn]] void write_failed(const fs::path& output, const char* cause) {
    throw std::runtime_error("Die PDF-Datei kann nicht geschrieben werden: " + output.string() +
                             " (" + cause + ")");
}

// Every paragraph of the story, body and table cells, in the order the flow sets them.
std::vector<detail::ShapeJob> shape_jobs(const Story& story, const PageSetup& setup) {
    std::vector<detail::ShapeJob> jobs;
    for (const Flowable& item : story) {
        if (const auto* p = std::get_if<Paragraph>(&item)) {
            jobs.push_back({p, setup.frame_width()});
        } else if (const auto* t = std::get_if<Table>(&item);
                   t != nullptr && !t->rows.empty() && !t->col_widths.empty()) {
            // The condition above matches the early return of flow_table. If one changed alone,
            // paragraphs would be shaped that the flow does not fetch, or the reverse.
            detail::append_shape_jobs(*t, jobs);
        }
    }
    return jobs;
}

// The state of one run of the layout: the current page and the position on it.
struct Flow {
    cairo_t* cr;
    PangoContext* pango;  // for the page callback
    detail::Shaper& shaper;
    detail::LineCache& lines;
    const PageSetup& setup;
    const PageCallback& on_page;
    // Each path is decoded once per document. Map elements keep their address, so a reference from
    // image() stays valid when further images are added.
    std::map<fs::path, JpegImage> images;
    int pages = 0;
    bool page_open = false;
    // Measured down from the top edge of the page, as cairo does.
    double y = 0.0;

    double top() const { return setup.margin_top; }
    double bottom() const { return setup.height - setup.margin_bottom; }
    double left() const { return setup.margin_left; }
    double room() const { return bottom() - y; }
    // Guards the page changes below: content too high for a page is drawn at the top instead of
    // leaving an empty page before it. A closed page counts as top, because the next content opens
    // a new one.
    bool at_top() const { return !page_open || y <= top() + EPSILON; }

    // Does nothing on an open page, so the flow functions can call it freely. The count goes up
    // before the callback runs, so the first page is number 1. Save and restore keep the
    // callback's colours and line widths out of the content.
    void open_page() {
        if (page_open) {
            return;
        }
        page_open = true;
        ++pages;
        y = top();
        if (on_page) {
            cairo_save(cr);
            on_page(PageCanvas{cr, pango, pages, &setup, &lines});
            cairo_restore(cr);
        }
    }

    // Does not open the next page. A page break at the end of the story therefore adds no blank
    // page, and two breaks in a row act as one.
    void close_page() {
        if (!page_open) {
            return;
        }
        cairo_show_page(cr);
        page_open = false;
        y = top();
    }

    void next_page() {
        close_page();
        open_page();
    }

    const JpegImage& image(const fs::path& path) {
        auto it = images.find(path);
        if (it == images.end()) {
            it = images.emplace(path, load_jpeg(path)).first;
        }
        return it->second;
    }
};

void set_color(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void draw_image(cairo_t* cr, const JpegImage& img, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // From here on one unit is one image pixel: 600 pixels drawn 300 wide give a scale of 0.5. The
    // scale must follow the translation, or x and y would be scaled too, and precede the source,
    // which is fixed to the transformation in force when it is set.
    cairo_scale(cr, w / img.width, h / img.height);
    cairo_set_source_surface(cr, img.surface.get(), 0, 0);
    cairo_rectangle(cr, 0, 0, img.width, img.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void flow_paragraph(Flow& flow, const Paragraph& paragraph) {
    const detail::LaidParagraph laid = flow.shaper.next(paragraph);
    const ParagraphStyle& style = paragraph.style;
    flow.open_page();
    // Space before a paragraph is dropped at the top of a page.
    if (!flow.at_top()) {
        flow.y += style.space_before;
    }
    int next = 0;
    while (next < laid.line_count()) {
        if (flow.room() + EPSILON < style.leading) {
            flow.next_page();
        }
        // Whole lines that fit: room 50 with leading 14 gives 3. The minimum of 1 keeps the loop
        // moving when a line is higher than an entire page; that line then runs past the bottom.
        const int fit = std::max(1, static_cast<int>((flow.room() + EPSILON) / style.leading));
        const int end = std::min(laid.line_count(), next + fit);
        detail::draw_lines(flow.cr, laid, next, end, flow.left(), flow.y);
        flow.y += laid.lines_height(next, end);
        next = end;
    }
    // Not checked against the room left. y may pass the bottom, and a following line or image then
    // finds no room and starts a new page.
    flow.y += style.space_after;
}

void flow_gap(Flow& flow, const Gap& gap) {
    flow.open_page();
    // A gap that does not fit is replaced by the page change and not continued on the new page.
    if (flow.room() < gap.height) {
        flow.next_page();
        return;
    }
    flow.y += gap.height;
}

void flow_image(Flow& flow, const Image& image) {
    const JpegImage& img = flow.image(image.path);
    flow.open_page();
    if (flow.room() + EPSILON < image.height && !flow.at_top()) {
        flow.next_page();
    }
    draw_image(flow.cr, img, flow.left(), flow.y, image.width, image.height);
    flow.y += image.height;
}

// Room taken by cell content units [from, to).
double units_height(const detail::LaidCell& cell, std::size_t from, std::size_t to) {
    double h = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        h += cell.units[i].height;
    }
    return h;
}

// y is a copy, so the caller's position stays put. A unit that is neither line nor image draws
// nothing and just takes up its height.
void draw_units(Flow& flow, const detail::LaidCell& cell, std::size_t from, std::size_t to,
                double x, double y) {
    for (std::size_t i = from; i < to; ++i) {
        const detail::CellUnit& u = cell.units[i];
        if (u.kind == detail::CellUnit::Kind::line) {
            const auto& p = std::get<detail::LaidParagraph>(cell.items[u.item]);
            detail::draw_lines(flow.cr, p, u.line, u.line + 1, x, y);
        } else if (u.kind == detail::CellUnit::Kind::image) {
            const auto& im = std::get<Image>(cell.items[u.item]);
            draw_image(flow.cr, flow.image(im.path), x, y, im.width, im.height);
        }
        y += u.height;
    }
}

// One row, or the part of it that fits, drawn at flow.y. `from` holds, per cell, the first
// content unit still to draw and is advanced past what was drawn. Returns the height used.
double draw_row(Flow& flow, const Table& table, const std::vector<double>& col_x,
                const std::vector<detail::LaidCell>& cells, std::vector<std::size_t>& from,
                double content_limit, bool shaded) {
    const Padding& pad = table.padding;
    std::vector<std::size_t> to(cells.size());
    double content_h = 0.0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        double h = 0.0;
        std::size_t end = from[c];
        // Takes units while they fit: with units of 12, 12 and 12 and a limit of 30, two are drawn
        // and the third is left for the next call. Each cell is measured by itself, and the
        // highest one sets the row height.
        while (end < cells[c].units.size() &&
               h + cells[c].units[end].height <= content_limit + EPSILON) {
            h += cells[c].units[end].height;
            ++end;
        }
        to[c] = end;
        content_h = std::max(content_h, h);
    }
    const double row_h = content_h + pad.top + pad.bottom;
    // The fill comes first and the grid last, since cairo paints later shapes over earlier ones.
    if (shaded && table.header_fill) {
        set_color(flow.cr, *table.header_fill);
        cairo_rectangle(flow.cr, col_x.front(), flow.y, col_x.back() - col_x.front(), row_h);
        cairo_fill(flow.cr);
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const double h = units_height(cells[c], from[c], to[c]);
        double y = flow.y + pad.top;
        if (table.valign == VAlign::middle) {
            // Centres what is drawn now, not the whole cell: a 12 high part in 36 of content moves
            // down by 12.
            y += (content_h - h) / 2.0;
        }
        draw_units(flow, cells[c], from[c], to[c], col_x[c] + pad.left, y);
        from[c] = to[c];
    }
    if (table.grid) {
        cairo_set_line_width(flow.cr, table.grid->width);
        set_color(flow.cr, table.grid->color);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Needs the right edge of the column, so a row must not have more cells than the table
            // has columns.
            cairo_rectangle(flow.cr, col_x[c], flow.y, col_x[c + 1] - col_x[c], row_h);
        }
        cairo_stroke(flow.cr);
    }
    flow.y += row_h;
    return row_h;
}

void flow_table(Flow& flow, const Table& table) {
    if (table.rows.empty() || table.col_widths.empty()) {
        return;
    }
    const Padding& pad = table.padding;
    const double width = std::accumulate(table.col_widths.begin(), table.col_widths.end(), 0.0);
    // Centres the table: 400 wide in a frame of 480 starts 40 in from the left margin. A table
    // wider than the frame starts at the margin. The list ends with the right edge of the last
    // column, one entry more than there are columns.
    std::vector<double> col_x{flow.left() + std::max(0.0, (flow.setup.frame_width() - width) / 2)};
    for (double w : table.col_widths) {
        col_x.push_back(col_x.back() + w);
    }
    // A header count of 5 in a table of 3 rows becomes 3, which leaves no body rows; a negative
    // count becomes 0.
    const auto header_count =
        static_cast<std::size_t>(std::clamp<int>(table.header_rows, 0, int(table.rows.size())));
    std::vector<std::vector<detail::LaidCell>> header;
    double header_h = 0.0;
    for (std::size_t r = 0; r < header_count; ++r) {
        // Header rows are fetched from the Shaper once and kept, because they are drawn again on
        // later pages. They must be laid out before the body rows to keep the Shaper's order.
        header.push_back(detail::lay_out_row(flow.shaper, table, r));
        header_h += detail::row_content_height(header.back()) + pad.top + pad.bottom;
    }
    const auto draw_header = [&] {
        for (const auto& cells : header) {
            // Fresh for each drawing, since draw_row moves it to the end of the cells.
            std::vector<std::size_t> from(cells.size(), 0);
            draw_row(flow, table, col_x, cells, from, 1e9, true);
        }
    };
    const double pad_v = pad.top + pad.bottom;
    flow.open_page();
    bool header_on_page = false;
    double body_top = flow.y;
    for (std::size_t r = header_count; r < table.rows.size(); ++r) {
        const auto cells = detail::lay_out_row(flow.shaper, table, r);
        std::vector<std::size_t> from(cells.size(), 0);
        // Height a body row can have on a page that holds just the header. It decides whether a
        // row is moved whole or split.
        const double page_room = flow.setup.frame_height() - header_h;
        bool done = false;
        while (!done) {
            if (!header_on_page) {
                // Keeps the header from standing alone at the bottom. With page_room 680, a row of
                // 100 must fit whole below the header, while a row of 900 needs just its first
                // units there.
                const double rest = detail::remaining_height(cells, from) + pad_v;
                const double first_need = rest <= page_room + EPSILON
                                              ? rest
                                              : detail::first_unit_height(cells, from) + pad_v;
                if (flow.room() + EPSILON < header_h + first_need && !flow.at_top()) {
                    flow.next_page();
                }
                draw_header();
                header_on_page = true;
                body_top = flow.y;
            }
            const double rest = detail::remaining_height(cells, from) + pad_v;
            if (rest <= flow.room() + EPSILON) {
                draw_row(flow, table, col_x, cells, from, 1e9, false);
                done = true;
            } else if (rest > page_room + EPSILON &&
                       (detail::first_unit_height(cells, from) + pad_v <= flow.room() + EPSILON ||
                        flow.y <= body_top + EPSILON)) {
                // Taller than a page: split it between units of its cells. On a page that holds
                // only the header, at least the next unit of each cell is drawn.
                const double limit =
                    std::max(flow.room() - pad_v, detail::first_unit_height(cells, from));
                // With room 90 and padding 6 the limit is 84, enough for six lines of 14. draw_row
                // advances from, so the next pass continues with what is left.
                draw_row(flow, table, col_x, cells, from, limit, false);
                // The first units may have been all that was left; without this test an empty rest
                // would go to a new page.
                if (detail::remaining_height(cells, from) <= 0.0) {
                    done = true;
                    continue;
                }
                flow.next_page();
                header_on_page = false;
            } else {
                // Reached when the row fits on a fresh page, or when not even its first units fit
                // here. The loop still ends: after the new header either the row fits or flow.y
                // equals body_top, which permits the split.
                flow.next_page();
                header_on_page = false;
            }
        }
    }
    // True only when there were no body rows, so a table made of header rows alone is still drawn.
    if (!header_on_page) {
        if (flow.room() + EPSILON < header_h && !flow.at_top()) {
            flow.next_page();
        }
        draw_header();
    }
}

// cairo derives the trailer's /ID from the clock. With a fixed document date the file must
// not depend on the time of writing, so the ID becomes a hash of the file's other bytes (same
// length, so no offset moves). Nothing happens when no ID is found.
void make_id_reproducible(const fs::path& pdf) {
    std::string bytes;
    {
        // The inner scope closes the input before the same file is truncated for writing.
        std::ifstream in(pdf, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string key = "/ID [<";
    // Searches from the end, where the trailer stands, so the same characters earlier in the file
    // are not taken for it.
    const auto at = bytes.rfind(key);
    constexpr std::size_t HEX = 32;
    // After the key there must be two IDs of 32 digits, the two characters between them and the
    // closing one: 67 bytes.
    if (at == std::string::npos || at + key.size() + 2 * HEX + 3 > bytes.size()) {
        return;
    }
    const std::size_t first = at + key.size();
    const std::size_t second = first + HEX + 2;  // after ">" and "<"
    if (bytes[first + HEX] != '>' || bytes[first + HEX + 1] != '<') {
        return;
    }
    // Two 64-bit FNV-1a hashes of everything outside the ID.
    std::uint64_t h1 = 1469598103934665603ull;
    std::uint64_t h2 = 0x84222325CBF29CE4ull;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        // Skips both IDs and the brackets between them, so the hash does not depend on the value
        // cairo derived from the clock.
        if (k >= first && k < second + HEX) {
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[k]);
        h1 = (h1 ^ c) * 1099511628211ull;
        h2 = (h2 ^ c) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
    }
    char hex[HEX + 1];
    // Two zero-padded groups of 16 digits fill the 32 places exactly; the array has one more for
    // the terminator. Both IDs receive the same text.
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h1),
                  static_cast<unsigned long long>(h2));
    bytes.replace(first, HEX, hex, HEX);
    bytes.replace(second, HEX, hex, HEX);
    std::ofstream out(pdf, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        write_failed(pdf, "Schreibfehler");
    }
}

}  // namespace

LayoutReport write_pdf(const Story& story, const PageSetup& setup, const DocumentInfo& info,
                       const PageCallback& on_page, const fs::path& output, util::IfTaken if_taken,
                       unsigned threads) {
    util::PendingFile file(output, if_taken);
    LayoutReport report = write_pdf(story, setup, info, on_page, file, threads);
    // Reached only when the whole PDF was written; an exception from the layout leaves before the
    // commit. The overload below leaves path unset.
    report.path = file.commit();
    return report;
}

LayoutReport write_pdf(const Story& story, const PageSetup& setup, const DocumentInfo& info,
                       const PageCallback& on_page, util::PendingFile& file, unsigned threads) {
    const fs::path& output = file.target();
    detail::standard_sans();  // registered before the lock is taken: see standard_sans()
    // Held until the function returns. Locals are destroyed in reverse order, so the layouts, the
    // Shaper and then the font map lease are gone before the lock is released.
    std::unique_lock guard(detail::font_lock());
    const detail::FontMapLease maps;
    LayoutReport report;
    SurfacePtr surface(
        cairo_pdf_surface_create(file.temp_path().c_str(), setup.width, setup.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        write_failed(output, cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, info.title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, info.author.c_str());
    if (info.date) {
        // ISO 8601 in UTC, as cairo takes document dates.
        const std::string date = util::utc_timestamp(*info.date);
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
    }
    CairoPtr cr(cairo_create(surface.get()));
    const PangoContextPtr pango = detail::make_layout_context(maps.page());
    pango_cairo_update_context(cr.get(), pango.get());
    detail::Shaper shaper(shape_jobs(story, setup), threads, maps);
    detail::LineCache lines;
    Flow flow{cr.get(), pango.get(), shaper, lines, setup, on_page, {}, 0, false, setup.margin_top};
    for (const Flowable& item : story) {
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<T, Paragraph>) {
                    flow_paragraph(flow, f);
                } else if constexpr (std::is_same_v<T, Gap>) {
                    flow_gap(flow, f);
                } else if constexpr (std::is_same_v<T, PageBreak>) {
                    flow.close_page();
                } else if constexpr (std::is_same_v<T, Image>) {
                    flow_image(flow, f);
                } else {
                    // Takes whatever the branches above do not, which is Table; a new kind of
                    // flowable needs its own branch before this one.
                    flow_table(flow, f);
                }
            },
            item);
    }
    // Also covers a story that holds nothing but page breaks.
    if (flow.pages == 0) {
        flow.open_page();  // an empty story still gives one page
    }
    flow.close_page();
    report.pages = flow.pages;
    cr.reset();
    // Finishing writes the rest of the file, so write errors may show up only in the status read
    // after it. The ID can be replaced only then, because the trailer does not exist earlier.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        write_failed(output, cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    surface.reset();
    if (info.date) {
        make_id_reproducible(file.temp_path());
    }
    return report;
}

// Draws the first line of the runs at a baseline position. A slot of 0 or more reuses the layout
// in the canvas's cache; a negative slot or a canvas without cache gets a layout that lasts for
// this call.
void draw_text_line(const PageCanvas& canvas, const ParagraphStyle& style,
                    const std::vector<Run>& runs, double x, double baseline, Align align,
                    int slot) {
    PangoLayoutPtr own;
    PangoLayout* layout = nullptr;
    if (slot >= 0 && canvas.lines != nullptr) {
        auto& slots = canvas.lines->slots;
        // Slot 1 in an empty cache grows it to two entries, and slot 0 stays empty until it is
        // used.
        if (slots.size() <= static_cast<std::size_t>(slot)) {
            slots.resize(static_cast<std::size_t>(slot) + 1);
        }
        detail::CachedLine& cached = slots[static_cast<std::size_t>(slot)];
        if (!cached.layout) {
            cached.layout.reset(pango_layout_new(canvas.pango));
            detail::set_runs(cached.layout.get(), style, runs);
        } else if (!(cached.style == style && cached.runs == runs)) {
            detail::set_runs(cached.layout.get(), style, runs);
        }
        cached.style = style;
        cached.runs = runs;
        layout = cached.layout.get();
    } else {
        own.reset(pango_layout_new(canvas.pango));
        detail::set_runs(own.get(), style, runs);
        layout = own.get();
    }
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    // Pango measures in 1/1024 units: a logical width of 51200 is 50. With x at 500, right
    // alignment then starts at 450 and centring at 475.
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    double start = x;
    if (align == Align::right) {
        start = x - width;
    } else if (align == Align::center) {
        start = x - width / 2.0;
    }
    // Pango places the line's baseline, not its top, at the current point.
    cairo_move_to(canvas.cr, start, baseline);
    pango_cairo_show_layout_line(canvas.cr, line);
}

}  // namespace lumenta::output_pdf

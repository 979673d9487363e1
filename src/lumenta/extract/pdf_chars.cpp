#include "lumenta/extract/pdf_chars.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/pdf_interpreter.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

std::string unreadable(const std::filesystem::path& path, const char* cause) {
    return "PDF-Datei kann nicht gelesen werden: " + path_text(path.filename()) + " (" + cause +
           ")";
}

struct PageBox {
    double llx = 0, lly = 0, urx = 0, ury = 0;
};

std::optional<PageBox> read_box(QPDFObjectHandle box) {
    if (!box.isArray() || box.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        auto item = box.getArrayItem(i);
        if (!item.isNumber())
            return std::nullopt;
        v[i] = item.getNumericValue();
        if (!std::isfinite(v[i]))
            return std::nullopt;
    }
    return PageBox{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                   std::max(v[1], v[3])};
}

// Maps default user space to the displayed page: origin at the top left corner of the
// visible box, y downwards, the page's rotation (clockwise, multiple of 90) applied.
Matrix page_transform(const PageBox& b, int rotate) {
    switch (rotate) {
        case 90:
            return {0, 1, 1, 0, -b.lly, -b.llx};
        case 180:
            return {-1, 0, 0, 1, b.urx, -b.lly};
        case 270:
            return {0, -1, -1, 0, b.ury, b.urx};
        default:
            return {1, 0, 0, -1, -b.llx, b.ury};
    }
}

// 0, 90, 180 or 270; a value that is no finite number gives 0.
int page_rotation(QPDFPageObjectHelper& page) {
    auto r = page.getAttribute("/Rotate", false);
    if (!r.isNumber())
        return 0;
    const double v = r.getNumericValue();
    if (!std::isfinite(v))
        return 0;
    double deg = std::fmod(std::nearbyint(v), 360.0);  // within (-360, 360), safe to convert
    if (deg < 0)
        deg += 360;
    return (static_cast<int>(deg) / 90) * 90;
}

std::optional<Matrix> read_matrix(QPDFObjectHandle m) {
    if (!m.isArray() || m.getArrayNItems() != 6)
        return std::nullopt;
    double v[6];
    for (int i = 0; i < 6; ++i) {
        auto item = m.getArrayItem(i);
        if (!item.isNumber() || !std::isfinite(item.getNumericValue()))
            return std::nullopt;
        v[i] = item.getNumericValue();
    }
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Annotation flag Hidden (bit 2) and NoView (bit 6).
constexpr long ANNOT_INVISIBLE = 2 | 32;

// The appearance that a widget annotation shows: its normal appearance, or of a check box
// or radio button the state it is in.
QPDFObjectHandle shown_appearance(QPDFObjectHandle annot) {
    auto ap = annot.getKey("/AP");
    if (!ap.isDictionary())
        return QPDFObjectHandle::newNull();
    auto normal = ap.getKey("/N");
    if (normal.isStream())
        return normal;
    if (!normal.isDictionary())
        return QPDFObjectHandle::newNull();
    auto state = annot.getKey("/AS");
    if (!state.isName())
        return QPDFObjectHandle::newNull();
    auto chosen = normal.getKey(state.getName());
    return chosen.isStream() ? chosen : QPDFObjectHandle::newNull();
}

// Field flag Password (bit 14): such a value is never shown.
constexpr long FIELD_PASSWORD = 1L << 13;
// Font size of a field value whose default appearance gives none (or 0, "fit the box").
constexpr double FIELD_DEFAULT_SIZE = 10.0;
// Nesting of /Parent fields followed at most (a loop in a damaged file ends there).
constexpr int MAX_FIELD_DEPTH = 32;

// A field attribute, inherited from the parent fields when the widget does not set it.
QPDFObjectHandle field_attribute(QPDFObjectHandle field, const char* key) {
    for (int depth = 0; depth < MAX_FIELD_DEPTH && field.isDictionary(); ++depth) {
        auto v = field.getKey(key);
        if (!v.isNull())
            return v;
        field = field.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

// The lines of a text or choice field's value (a choice field may hold several), empty
// for other fields, password fields and empty values.
std::vector<std::string> field_value_lines(QPDFObjectHandle annot) {
    std::vector<std::string> out;
    auto type = field_attribute(annot, "/FT");
    const bool text = type.isNameAndEquals("/Tx");
    if (!text && !type.isNameAndEquals("/Ch"))
        return out;
    auto flags = field_attribute(annot, "/Ff");
    if (text && flags.isInteger() && (flags.getIntValue() & FIELD_PASSWORD) != 0)
        return out;
    auto value = field_attribute(annot, "/V");
    std::vector<std::string> values;
    if (value.isString()) {
        values.push_back(value.getUTF8Value());
    } else if (value.isArray()) {
        for (int i = 0, n = value.getArrayNItems(); i < n; ++i) {
            if (value.getArrayItem(i).isString())
                values.push_back(value.getArrayItem(i).getUTF8Value());
        }
    }
    for (const std::string& v : values) {
        std::size_t start = 0;
        while (start <= v.size()) {
            std::size_t end = v.find_first_of("\r\n", start);
            if (end == std::string::npos)
                end = v.size();
            if (v.find_first_not_of(" \t", start) < end)
                out.push_back(v.substr(start, end - start));
            if (end + 1 < v.size() && v[end] == '\r' && v[end + 1] == '\n')
                ++end;
            start = end + 1;
        }
    }
    return out;
}

// The font size that a default appearance string ("/F1 11 Tf ...") sets, if any above 0.
double appearance_font_size(QPDFObjectHandle annot) {
    auto da = field_attribute(annot, "/DA");
    if (!da.isString())
        return FIELD_DEFAULT_SIZE;
    const std::string s = da.getStringValue();
    const std::size_t tf = s.rfind("Tf");
    if (tf == std::string::npos)
        return FIELD_DEFAULT_SIZE;
    std::size_t end = s.find_last_not_of(" \t\r\n", tf == 0 ? 0 : tf - 1);
    if (end == std::string::npos || tf == 0)
        return FIELD_DEFAULT_SIZE;
    std::size_t begin = s.find_last_of(" \t\r\n", end);
    begin = begin == std::string::npos ? 0 : begin + 1;
    try {
        const double v = std::stod(s.substr(begin, end + 1 - begin));
        return std::isfinite(v) && v > 0 && v < 1000 ? v : FIELD_DEFAULT_SIZE;
    } catch (const std::exception&) {
        return FIELD_DEFAULT_SIZE;
    }
}

// A field value that no appearance shows, written as a viewer that builds the appearance
// would: left-aligned in /Rect with a 2 pt padding, lines from the top, glyphs half the
// font size wide (no font is at hand; only order and rough position matter).
void show_field_value(QPDFObjectHandle annot, const PageBox& rect, PageRun& run) {
    const std::vector<std::string> lines = field_value_lines(annot);
    if (lines.empty())
        return;
    double size = appearance_font_size(annot);
    const double box_height = rect.ury - rect.lly;
    if (lines.size() == 1 && box_height > 0)
        size = std::min(size, box_height);
    constexpr double PADDING = 2.0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Baseline in default user space: a single line centred, more lines from the top.
        const double top = lines.size() == 1
                               ? rect.lly + (box_height + size) / 2
                               : rect.ury - PADDING - static_cast<double>(l) * size * 1.15;
        double x = rect.llx + PADDING;
        for (char32_t c : lumenta::text::to_u32(lines[l])) {
            const double w = 0.5 * size;
            if (c != U' ' && c != U'\t') {
                const Box box = transform_box(run.to_page, x, top - size, x + w, top);
                PdfChar ch;
                ch.x0 = box.x0;
                ch.x1 = box.x1;
                ch.top = box.y0;
                ch.bottom = box.y1;
                ch.size = size;
                ch.word_gap = 0.2 * size;
                lumenta::text::append_utf8(ch.text, c);
                run.page.chars.push_back(std::move(ch));
            }
            x += w;
        }
    }
}

// Form fields show their values through the appearance streams of their widget
// annotations: these are drawn at the annotation's rectangle, as a viewer does (the form's
// bounding box after its matrix, fitted into /Rect). A text or choice field whose
// appearance shows no text, while the form asks the viewer to build appearances
// (/NeedAppearances) or the widget has none, shows its value as plain text.
void run_widgets(QPDFPageObjectHelper& helper, PageRun& run) {
    auto annots = helper.getObjectHandle().getKey("/Annots");
    if (!annots.isArray())
        return;
    bool build_appearances = false;
    if (QPDF* pdf = helper.getObjectHandle().getOwningQPDF()) {
        auto need = pdf->getRoot().getKey("/AcroForm").getKey("/NeedAppearances");
        build_appearances = need.isBool() && need.getBoolValue();
    }
    for (int i = 0, n = annots.getArrayNItems(); i < n; ++i) {
        auto annot = annots.getArrayItem(i);
        if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Widget"))
            continue;
        auto flags = annot.getKey("/F");
        if (flags.isInteger() && (flags.getIntValue() & ANNOT_INVISIBLE) != 0)
            continue;
        auto form = shown_appearance(annot);
        const auto rect = read_box(annot.getKey("/Rect"));
        if (!rect)
            continue;
        if (!form.isStream()) {
            show_field_value(annot, *rect, run);
            continue;
        }
        const auto bbox = read_box(form.getDict().getKey("/BBox"));
        if (!bbox)
            continue;
        const Matrix m = read_matrix(form.getDict().getKey("/Matrix")).value_or(Matrix{});
        const Box shown = transform_box(m, bbox->llx, bbox->lly, bbox->urx, bbox->ury);
        const double w = shown.x1 - shown.x0, h = shown.y1 - shown.y0;
        if (!(w > 0) || !(h > 0))
            continue;
        const double sx = (rect->urx - rect->llx) / w, sy = (rect->ury - rect->lly) / h;
        const Matrix fit{sx, 0, 0, sy, rect->llx - shown.x0 * sx, rect->lly - shown.y0 * sy};
        const std::size_t shown_before = run.page.chars.size();
        run_form(form, multiply(m, fit), run);
        if (build_appearances && run.page.chars.size() == shown_before)
            show_field_value(annot, *rect, run);
    }
}

// Leaves out the characters that lie wholly outside the displayed page: they are not shown
// (such as the other half of a spread set on each of its pages, which would be read twice).
void drop_unseen_chars(PdfPage& page) {
    if (!(page.width > 0) || !(page.height > 0))
        return;
    // (erase-remove: this file is also compiled as C++17, see lumenta_qpdf_cxx17)
    page.chars.erase(std::remove_if(page.chars.begin(), page.chars.end(),
                                    [&page](const PdfChar& c) {
                                        return !(c.x1 > 0 && c.x0 < page.width && c.bottom > 0 &&
                                                 c.top < page.height);
                                    }),
                     page.chars.end());
}

PdfPage read_page(QPDFPageObjectHelper& helper, FontCache& fonts, std::vector<std::string>& notes) {
    PdfPage page;
    auto box = read_box(helper.getAttribute("/CropBox", false));
    auto media = read_box(helper.getAttribute("/MediaBox", false));
    if (!box)
        box = media;
    if (box && media) {  // the crop box is clipped to the media box
        box->llx = std::max(box->llx, media->llx);
        box->lly = std::max(box->lly, media->lly);
        box->urx = std::min(box->urx, media->urx);
        box->ury = std::min(box->ury, media->ury);
        if (box->urx <= box->llx || box->ury <= box->lly)
            box = media;
    }
    const PageBox b = box.value_or(PageBox{});
    const int rotate = page_rotation(helper);
    const double w = b.urx - b.llx;
    const double h = b.ury - b.lly;
    page.width = (rotate == 90 || rotate == 270) ? h : w;
    page.height = (rotate == 90 || rotate == 270) ? w : h;
    PageRun run{page, page_transform(b, rotate), fonts, notes};
    run_page_content(helper.getObjectHandle(), helper.getAttribute("/Resources", false), run);
    try {
        run_widgets(helper, run);
    } catch (const std::exception& e) {
        notes.push_back(std::string("form fields: ") + e.what());
    }
    drop_unseen_chars(page);
    return page;
}

}  // namespace

namespace {

// Pages a reading thread takes at least, and the most threads: below that, opening the file
// once more for a thread costs more than it gives.
constexpr std::size_t PAGES_PER_READER = 8;
constexpr unsigned MAX_READERS = 8;

// Opens the PDF held in `bytes` (which must outlive it); throws ExtractError as
// read_pdf_content does.
void open_pdf(QPDF& pdf, const std::filesystem::path& path, const std::string& bytes) {
    pdf.setSuppressWarnings(true);
    pdf.setAttemptRecovery(true);
    try {
        pdf.processMemoryFile(path_text(path).c_str(), bytes.data(), bytes.size(), "");
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) {
            throw ExtractError(
                "PDF-Datei ist mit einem Kennwort geschuetzt und kann nicht gelesen werden: " +
                path_text(path.filename()));
        }
        throw ExtractError(unreadable(path, "beschaedigt oder keine PDF-Datei"));
    } catch (const std::exception&) {
        throw ExtractError(unreadable(path, "beschaedigt oder keine PDF-Datei"));
    }
}

std::vector<QPDFPageObjectHelper> all_pages(QPDF& pdf, const std::filesystem::path& path) {
    try {
        return QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception&) {
        throw ExtractError(unreadable(path, "Seitenstruktur beschaedigt"));
    }
}

// The pages [from, to) of `pages`, each read on its own: a page that fails as a whole stands
// as an empty page, and its number goes to `lost`.
struct PageRange {
    std::vector<PdfPage> pages;
    std::vector<std::string> notes;
    std::vector<std::size_t> lost;
};

PageRange read_pages(std::vector<QPDFPageObjectHelper>& pages, std::size_t from, std::size_t to) {
    PageRange range;
    FontCache fonts;
    for (std::size_t i = from; i < to; ++i) {
        try {
            range.pages.push_back(read_page(pages[i], fonts, range.notes));
        } catch (const std::exception& e) {
            // Also std::bad_alloc: the page is lost, and the caller must say so.
            range.notes.push_back("page " + std::to_string(i + 1) + ": " + e.what());
            range.pages.emplace_back();
            range.lost.push_back(i + 1);
        }
    }
    return range;
}

}  // namespace

PdfContent read_pdf_content(const std::filesystem::path& path, std::size_t max_pages) {
    // The same checks and messages as the other readers: missing, a folder, a device or a
    // pipe, no permission. The bytes must outlive `pdf`, which reads from them.
    const std::string bytes = read_file_bytes(path);
    QPDF pdf;
    open_pdf(pdf, path, bytes);
    std::vector<QPDFPageObjectHelper> pages = all_pages(pdf, path);
    PdfContent content;
    content.page_count = pages.size();
    const std::size_t count = std::min(pages.size(), max_pages);

    // Each page reads the same on its own, so a long document is read in ranges of pages on
    // several threads, each with a QPDF object of its own over the same bytes (one object
    // must not be used by two threads). A range whose thread cannot open the file is read
    // here afterwards.
    const auto readers = static_cast<unsigned>(
        std::min<std::size_t>({MAX_READERS, std::max(1u, std::thread::hardware_concurrency()),
                               std::max<std::size_t>(1, count / PAGES_PER_READER)}));
    std::vector<std::optional<PageRange>> ranges(readers);
    const auto bounds = [&](unsigned r) {
        return std::pair{count * r / readers, count * (r + 1) / readers};
    };
    {
        // (std::thread joined here: this file is also compiled as C++17.)
        struct Joined {
            std::vector<std::thread> threads;
            ~Joined() {
                for (std::thread& t : threads) {
                    t.join();
                }
            }
        } helpers;
        for (unsigned r = 1; r < readers; ++r) {
            try {
                helpers.threads.emplace_back([&, r] {
                    try {
                        QPDF own;
                        open_pdf(own, path, bytes);
                        std::vector<QPDFPageObjectHelper> own_pages = all_pages(own, path);
                        if (own_pages.size() == pages.size()) {
                            const auto [from, to] = bounds(r);
                            ranges[r] = read_pages(own_pages, from, to);
                        }
                    } catch (const std::exception&) {
                        // read below, on this thread
                    }
                });
            } catch (const std::system_error&) {
                break;  // no more threads: the ranges left are read below
            }
        }
        const auto [from, to] = bounds(0);
        ranges[0] = read_pages(pages, from, to);
    }
    for (unsigned r = 0; r < readers; ++r) {
        if (!ranges[r]) {
            const auto [from, to] = bounds(r);
            ranges[r] = read_pages(pages, from, to);
        }
        PageRange& range = *ranges[r];
        std::move(range.pages.begin(), range.pages.end(), std::back_inserter(content.pages));
        std::move(range.notes.begin(), range.notes.end(), std::back_inserter(content.notes));
        content.lost_pages.insert(content.lost_pages.end(), range.lost.begin(), range.lost.end());
    }
    for (const auto& w : pdf.getWarnings())
        content.notes.push_back(w.what());
    return content;
}

}  // namespace lumenta::extract::detail

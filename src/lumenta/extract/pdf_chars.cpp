#include "lumenta/extract/pdf_chars.h"

#include <cmath>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/pdf_interpreter.h"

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
    return page;
}

}  // namespace

PdfContent read_pdf_content(const std::filesystem::path& path, std::size_t max_pages) {
    // The same checks and messages as the other readers: missing, a folder, a device or a
    // pipe, no permission. The bytes must outlive `pdf`, which reads from them.
    const std::string bytes = read_file_bytes(path);
    QPDF pdf;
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

    PdfContent content;
    std::vector<QPDFPageObjectHelper> pages;
    try {
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    } catch (const std::exception&) {
        throw ExtractError(unreadable(path, "Seitenstruktur beschaedigt"));
    }
    content.page_count = pages.size();
    FontCache fonts;
    for (std::size_t i = 0; i < pages.size() && i < max_pages; ++i) {
        try {
            content.pages.push_back(read_page(pages[i], fonts, content.notes));
        } catch (const std::exception& e) {
            // Also std::bad_alloc: the page is lost, and the caller must say so.
            content.notes.push_back("page " + std::to_string(i + 1) + ": " + e.what());
            content.pages.emplace_back();
            content.lost_pages.push_back(i + 1);
        }
    }
    for (const auto& w : pdf.getWarnings())
        content.notes.push_back(w.what());
    return content;
}

}  // namespace lumenta::extract::detail

/*
 * Turns the content read from a PDF into an ExtractedDocument of paragraphs, formats and German
 * warnings. Control runs from extract_pdf through pdf_document to read_pdf_pages, which lays out
 * the blocks, counts text and flags repeated heads and feet. Those flags run parallel to the
 * blocks, and pdf_document uses them to leave blocks out before it measures the left margin,
 * builds the body lines and has them joined into paragraphs. The lines point into the page blocks,
 * so the blocks must outlive the joining. A separate check looks for struck-through text on the
 * first pages and can also be run alone on a path.
 */
#include "lumenta/extract/pdf_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <unordered_map>

#include "lumenta/extract/pdf_chars.h"
#include "lumenta/extract/pdf_layout.h"
#include "lumenta/extract/pdf_paragraphs.h"
#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"
#include "lumenta/util/parallel_for.h"

namespace lumenta::extract {

namespace detail {

namespace {

// Pages a thread of the block making takes at least: below that, threads cost more than
// they give.
constexpr std::size_t PAGES_PER_THREAD = 8;
constexpr unsigned MAX_BLOCK_THREADS = 8;

// pdf_page_blocks of every page. Each page's blocks depend on that page alone, so long
// documents are laid out on several threads; the result is the same as one page after the
// other. The first failure is rethrown once every thread has stopped.
std::vector<std::vector<TextBlock>> page_blocks(const std::vector<PdfPage>& pages) {
    // Sized before the work starts, so that each task writes only to its own page's element and
    // the vector never grows under the threads; no lock is needed for it.
    std::vector<std::vector<TextBlock>> blocks(pages.size());
    // The smallest of three limits: 40 pages on a 16-thread machine give min(8, 16, 5) = 5, and
    // fewer than 8 pages give 0. hardware_concurrency may return 0 when the number is unknown,
    // hence the 1.
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>({MAX_BLOCK_THREADS, std::max(1u, std::thread::hardware_concurrency()),
                               pages.size() / PAGES_PER_THREAD}));
    util::parallel_for(pages.size(), threads,
                       [&](std::size_t p) { blocks[p] = pdf_page_blocks(pages[p]); });
    return blocks;
}

constexpr std::size_t MARKUP_PAGES = 10;
constexpr std::size_t MARKUP_MIN_STRUCK = 15;
constexpr double STRIKE_MAX_THICKNESS = 0.6;
// Compared with the code points of the whole document, whereas SCAN_MAX_TEXT is compared with the
// text length of one page.
constexpr std::size_t LITTLE_TEXT = 20;
constexpr double SCAN_IMAGE_SHARE = 0.4;
constexpr std::size_t SCAN_MAX_TEXT = 40;

const char* const WARN_NO_TEXT =
    "Das PDF enthaelt keinen oder kaum extrahierbaren Text. Es handelt sich vermutlich um ein "
    "gescanntes Dokument ohne Texterkennung (OCR). Der Vergleich kann unvollstaendig sein.";
const char* const WARN_REVISIONS =
    "Das PDF enthaelt offenbar bereits einen abgebildeten Aenderungsvergleich (durchgestrichener "
    "Text). Da ein PDF keine strukturierten Aenderungsinformationen enthaelt, kann ParaLoom daraus "
    "nicht die urspruengliche und die geaenderte Fassung trennen. Der durchgestrichene Text wird "
    "als normaler Text behandelt. Fuer einen zuverlaessigen Vergleich empfiehlt sich die "
    "Verwendung der Word-Fassungen.";
const char* const WARN_HEADERS =
    "Wiederkehrende Kopf- oder Fusszeilen (einschliesslich Seitennummern) wurden erkannt und vom "
    "Vergleich ausgenommen, um Scheinabweichungen zu vermeiden.";

std::string scanned_pages_warning(std::size_t non_text, std::size_t pages) {
    return "Das PDF enthaelt Bereiche, die nicht als Text vorliegen (vermutlich eingescannte "
           "Seiten oder Bilder ohne Texterkennung). Betroffen sind etwa " +
           std::to_string(non_text) + " von " + std::to_string(pages) +
           " Seiten. Diese Bereiche koennen nicht verglichen werden und bleiben im Ergebnis "
           "unberuecksichtigt.";
}

// Pages that could not be read at all (numbers from 1), as one note.
std::string lost_pages_warning(const std::vector<std::size_t>& pages) {
    // Expects at least one page; pdf_document asks only when the list is not empty.
    std::string list;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages 2, 5 and 9 become "2, 5 und 9": the last separator is the word, the earlier ones
        // are commas.
        if (i > 0)
            list += i + 1 == pages.size() ? " und " : ", ";
        list += std::to_string(pages[i]);
    }
    if (pages.size() == 1) {
        return "Seite " + list +
               " des PDF konnte nicht gelesen werden; ihr Text fehlt im Vergleich.";
    }
    return "Die Seiten " + list +
           " des PDF konnten nicht gelesen werden; ihr Text fehlt im Vergleich.";
}

std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte
    // umlaut counts once.
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// `text_len`: the page's text length, white space at both ends of each line not counted.
bool is_non_text_page(const PdfPage& page, std::size_t text_len) {
    double image_area = 0;
    for (const auto& img : page.images) {
        const double a = img.width * img.height;
        // One infinite or NaN area would spoil the whole sum, so such an image is passed over.
        if (std::isfinite(a))
            image_area += a;
    }
    const double area = page.width * page.height;
    // Both conditions must hold: a page covered by an image but carrying 40 or more characters of
    // text, such as a scan with a text layer, is not counted. A page without a positive area is
    // never counted.
    return area > 0 && image_area >= SCAN_IMAGE_SHARE * area && text_len < SCAN_MAX_TEXT;
}

// The larger of 2 and 60 % of `pages`, truncated.
std::size_t repeat_threshold(std::size_t pages) {
    // 3 pages give 1.8, truncated to 1 and raised to 2; 7 pages give 4.2 and so 4.
    return std::max<std::size_t>(2, static_cast<std::size_t>(static_cast<double>(pages) * 0.6));
}

// Keys of text repeated at the top or bottom of the pages: on enough of all pages, or, for
// running heads that alternate between left and right pages, on enough of the odd pages or
// of the even pages (each counted only when there are at least 4 pages of that kind).
// `keys` holds normalize_hf of every block, parallel to `pages`.
std::vector<std::string> header_footer_keys(const std::vector<std::vector<TextBlock>>& pages,
                                            const std::vector<std::vector<std::string>>& keys) {
    constexpr std::size_t MIN_PAGES_OF_KIND = 4;
    // Per zone (top, bottom) and kind of page (odd, even page number): counts per key.
    std::unordered_map<std::string, std::size_t> counts[2][2];
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::size_t kind = p % 2;  // 0: page number p + 1 is odd
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            const TextBlock& b = pages[p][i];
            const std::string& key = keys[p][i];
            // An empty key says nothing about repetition; counted, it could make every block with
            // an empty key a header.
            if (key.empty())
                continue;
            const double h = b.page_height;
            // The block must lie wholly inside its zone: on a page 842 pt high its bottom must be
            // above 84.2 pt, or its top below 774.64 pt. Blocks in between, or on a page without a
            // height, are not counted.
            if (h > 0 && b.bbox.bottom < 0.1 * h) {
                ++counts[0][kind][key];
            } else if (h > 0 && b.bbox.top > 0.92 * h) {
                ++counts[1][kind][key];
            }
        }
    }
    // Page numbers start at 1, so an odd total has one more odd page: 9 pages are 5 odd and 4
    // even.
    const std::size_t odd_pages = (pages.size() + 1) / 2, even_pages = pages.size() / 2;
    const std::size_t threshold = repeat_threshold(pages.size());
    // At least 60 % of the pages of that kind, rounded up (4 or 5 pages give 3, 8 give 5).
    const auto kind_threshold_of = [](std::size_t n) {
        return std::max<std::size_t>(2, (6 * n + 9) / 10);
    };
    const std::size_t kind_threshold[2] = {kind_threshold_of(odd_pages),
                                           kind_threshold_of(even_pages)};
    const bool kind_counts[2] = {odd_pages >= MIN_PAGES_OF_KIND, even_pages >= MIN_PAGES_OF_KIND};
    std::vector<std::string> found;
    for (const auto& zone : counts) {
        // Adds the even pages' counts to a copy of the odd pages' counts; the zone itself stays as
        // it is because the test by kind below still needs the separate numbers.
        std::unordered_map<std::string, std::size_t> all = zone[0];
        for (const auto& [key, n] : zone[1])
            all[key] += n;
        for (const auto& [key, n] : all) {
            if (n >= threshold) {
                found.push_back(key);
                continue;
            }
            // Example with 10 pages: a head on the 5 odd pages only misses the overall threshold
            // of 6, but reaches the 3 required of 5 odd pages.
            for (std::size_t kind = 0; kind < 2; ++kind) {
                const auto it = zone[kind].find(key);
                if (kind_counts[kind] && it != zone[kind].end() &&
                    it->second >= kind_threshold[kind]) {
                    found.push_back(key);
                    break;
                }
            }
        }
    }
    // A key can be found in both zones, so duplicates go; the sorted order is what the binary
    // search in read_pdf_pages relies on.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The cleaned text of a block: a table row as its cleaned cells joined by a tab, without
// trailing empty cells (as the DOCX reader gives a row); any other line with its column
// gaps as single spaces.
std::string body_text(const TextBlock& b) {
    if (b.table_row) {
        std::string row;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = b.text.find('\t', start);
            // `start` is 0 only for the first cell, as every later one begins behind a tab. Empty
            // cells in the middle thus keep their tab and the columns stay in place: "a", "", "b"
            // gives two tabs between a and b.
            if (start > 0)
                row += '\t';
            row += clean_text(std::string_view(b.text).substr(
                start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        while (!row.empty() && (row.back() == '\t' || row.back() == ' '))
            row.pop_back();
        return row;
    }
    std::string t = b.text;
    std::replace(t.begin(), t.end(), '\t', ' ');
    return clean_text(t);
}

// Median of the block sizes, each block counting once whatever its length; heads and feet are
// included. With an even number it is the upper middle value: 9, 10, 12, 14 give 12. Blocks
// without a size are ignored, and 11 stands in when none has one.
double body_text_size(const std::vector<std::vector<TextBlock>>& pages) {
    std::vector<double> sizes;
    for (const auto& blocks : pages) {
        for (const auto& b : blocks) {
            if (b.size > 0)
                sizes.push_back(b.size);
        }
    }
    if (sizes.empty())
        return 11.0;
    const auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::nth_element(sizes.begin(), mid, sizes.end());
    return *mid;
}

}  // namespace

bool has_revision_markup(const std::vector<PdfPage>& pages) {
    std::size_t total = 0, struck = 0;
    for (std::size_t p = 0; p < pages.size() && p < MARKUP_PAGES; ++p) {
        const PdfPage& page = pages[p];
        total += page.chars.size();
        std::vector<const PdfLine*> candidates;
        for (const auto& l : page.lines) {
            // The height test also drops vertical rules, which are tall however thin they are.
            if (l.bottom - l.top < STRIKE_MAX_THICKNESS)
                candidates.push_back(&l);
        }
        if (candidates.empty())
            continue;
        for (const auto& c : page.chars) {
            // A character without a height is treated as 8 pt high, so that the tolerance below
            // does not shrink to nothing.
            const double h = c.height() > 0 ? c.height() : 8.0;
            const double mid = (c.top + c.bottom) / 2;
            for (const PdfLine* l : candidates) {
                // For a character from 100 to 110 pt the middle is 105, so the line's top may lie
                // between 99 and 111; horizontally, touching the character is enough.
                if (std::abs(l->top - mid) <= 0.6 * h && l->x0 <= c.x1 && l->x1 >= c.x0) {
                    ++struck;
                    // Several lines may cross one character; it still counts once.
                    break;
                }
            }
        }
    }
    return total > 0 && struck >= MARKUP_MIN_STRUCK;
}

ExtractedDocument extract_pdf(const std::filesystem::path& path) {
    return extract_pdf(path, true);
}

ExtractedDocument extract_pdf(const std::filesystem::path& path, bool remove_headers_footers) {
    return pdf_document(read_pdf_content(path), path, remove_headers_footers);
}

PdfPagesRead read_pdf_pages(const PdfContent& content, bool remove_headers_footers) {
    PdfPagesRead read;
    const std::size_t page_count = content.pages.size();
    read.pages = page_blocks(content.pages);
    for (std::size_t p = 0; p < page_count; ++p) {
        const PdfPage& page = content.pages[p];
        std::size_t text_len = 0;
        for (const auto& b : read.pages[p]) {
            read.char_count += code_points(b.text);
            text_len += text::length(text::trim(b.text));
        }
        if (is_non_text_page(page, text_len))
            ++read.non_text_pages;
    }
    read.header_footer.resize(page_count);
    // Every block gets a flag even when nothing is to be removed or there are fewer than 3 pages,
    // because pdf_document indexes the flags without checking their size.
    for (std::size_t p = 0; p < page_count; ++p)
        read.header_footer[p].assign(read.pages[p].size(), 0);
    if (remove_headers_footers && page_count >= 3) {
        std::vector<std::vector<std::string>> keys(page_count);
        for (std::size_t p = 0; p < page_count; ++p) {
            for (const auto& b : read.pages[p])
                keys[p].push_back(normalize_hf(b.text));
        }
        read.header_footer_keys = header_footer_keys(read.pages, keys);
        if (!read.header_footer_keys.empty()) {
            for (std::size_t p = 0; p < page_count; ++p) {
                for (std::size_t i = 0; i < keys[p].size(); ++i) {
                    // Looks at the key alone, not at the zone: a block with a found key is flagged
                    // wherever it stands on its page.
                    read.header_footer[p][i] = std::binary_search(
                        read.header_footer_keys.begin(), read.header_footer_keys.end(), keys[p][i]);
                }
            }
        }
    }
    return read;
}

ExtractedDocument pdf_document(const PdfContent& content, const std::filesystem::path& path,
                               bool remove_headers_footers) {
    const std::size_t page_count = content.pages.size();
    // Must stay alive and unchanged until assemble_paragraphs has returned: the body lines hold
    // pointers to its blocks.
    const PdfPagesRead read = read_pdf_pages(content, remove_headers_footers);
    const auto& pages = read.pages;
    const auto& hf = read.header_footer;

    ExtractedDocument doc;
    doc.source_path = path.string();
    doc.source_format = "PDF";
    if (read.char_count < LITTLE_TEXT && page_count >= 1)
        doc.warnings.push_back(WARN_NO_TEXT);
    // Excludes the warning above, so a document with hardly any text gets only the general one;
    // has_non_text_regions is set in either case.
    if (read.non_text_pages >= 1 && read.char_count >= LITTLE_TEXT)
        doc.warnings.push_back(scanned_pages_warning(read.non_text_pages, page_count));
    doc.has_non_text_regions = read.non_text_pages >= 1;
    if (!content.lost_pages.empty())
        doc.warnings.push_back(lost_pages_warning(content.lost_pages));
    if (has_revision_markup(content.pages)) {
        doc.warnings.push_back(WARN_REVISIONS);
        doc.has_revisions = true;
    }
    if (!read.header_footer_keys.empty())
        doc.warnings.push_back(WARN_HEADERS);

    const double body_size = body_text_size(pages);
    // Most common left edge (to 3 pt) of the body blocks; the first met wins a tie.
    std::map<double, std::size_t> left_counts;
    std::vector<double> left_order;
    for (std::size_t p = 0; p < page_count; ++p) {
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            if (hf[p][i])
                continue;
            // Rounding lets small differences fall together: 70.9 and 71.6 both become 72.
            const double left = std::nearbyint(pages[p][i].bbox.left / 3.0) * 3.0;
            if (left_counts[left]++ == 0)
                left_order.push_back(left);
        }
    }
    double body_left = 0;
    std::size_t best = 0;
    for (const double left : left_order) {
        // Strictly greater, with the edges visited in the order they were met; this is what
        // settles ties. Without body blocks the edge stays 0.
        if (left_counts[left] > best) {
            best = left_counts[left];
            body_left = left;
        }
    }

    std::vector<BodyLine> lines;
    for (std::size_t p = 0; p < page_count; ++p) {
        for (std::size_t i = 0; i < pages[p].size(); ++i) {
            const TextBlock& b = pages[p][i];
            if (hf[p][i])
                continue;
            ParaFormat fmt = pdf_block_format(b, body_size);
            const double indent = b.bbox.left - body_left;
            // Indents of 18 pt or less, or above 120 pt, leave the format as pdf_block_format gave
            // it. A point is 20 twips, so 36 pt become 720.
            if (indent > 18 && indent <= 120)  // range-checked before the conversion
                fmt.indent_twips = static_cast<int>(indent * 20);
            lines.push_back({&b, p, body_text(b), std::move(fmt)});
        }
    }
    auto [paragraphs, formats] = strip_pairs(assemble_paragraphs(lines));
    doc.paragraphs = std::move(paragraphs);
    doc.formats = std::move(formats);
    return doc;
}

}  // namespace detail

bool pdf_has_revision_markup(const std::filesystem::path& path) {
    try {
        // Passes the same page limit that has_revision_markup applies itself.
        return detail::has_revision_markup(
            detail::read_pdf_content(path, detail::MARKUP_PAGES).pages);
    } catch (...) {
        // The caller cannot tell a PDF that failed to read from one without mark-up.
        return false;
    }
}

}  // namespace lumenta::extract

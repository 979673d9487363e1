/*
 * Lists what a comparison left out of the two inputs. Each side is handled by its file extension:
 * a .docx is opened again as a package and its parts counted, a .pdf is read again only if its
 * reader flagged regions without text. The old document's items come first, then the new
 * document's, the unmarked paragraphs and finally the readers' warnings. Exceptions while a
 * package or PDF is scanned are caught here, giving zero counts or no page numbers.
 */
#include "lumenta/verify/coverage.h"

#include <algorithm>
#include <functional>
#include <future>
#include <string_view>

#include "lumenta/extract/pdf_chars.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/text/unicode.h"

namespace lumenta::verify {

namespace {

namespace fs = std::filesystem;
using appendix::CoverageItem;
using appendix::Omission;
using appendix::Side;
using package::W_NS;

constexpr std::string_view NS_PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr std::string_view NS_CHART = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr std::string_view NS_WPS =
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
constexpr std::string_view NS_VML = "urn:schemas-microsoft-com:vml";

// The reader's measure of a scanned page: images over this share of the page and fewer than
// SCAN_MAX_TEXT characters of text.
constexpr double SCAN_IMAGE_SHARE = 0.4;
constexpr std::size_t SCAN_MAX_TEXT = 40;

// Matched as a prefix of the PDF reader's warnings, so it must keep the reader's exact wording; if
// the two drift apart, the repeated-lines item silently disappears.
const char* const PDF_REPEATED_NOTE_START = "Wiederkehrende Kopf- oder Fusszeilen";

// Calls `visit` for every element below `node`, with whether it lies inside an
// mc:Fallback (the second copy of content that an mc:Choice already holds).
void walk(const xmlNode* node, bool in_fallback,
          const std::function<void(const xmlNode*, bool)>& visit) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) {
            continue;
        }
        // Once set, the flag holds for the whole subtree, so content nested deep in a fallback is
        // still recognised as a copy.
        const bool fallback = in_fallback || package::is_element(c, package::MC_NS, "Fallback");
        visit(c, fallback);
        walk(c, fallback, visit);
    }
}

// The search starts at the parent, so a node never counts as its own ancestor, and it ends at the
// document node, which is not an element.
bool has_ancestor(const xmlNode* node, std::string_view ns, std::string_view local) {
    for (const xmlNode* p = node->parent; p != nullptr && p->type == XML_ELEMENT_NODE;
         p = p->parent) {
        if (package::is_element(p, ns, local)) {
            return true;
        }
    }
    return false;
}

package::XmlDocument part(const package::ZipReader& zip, std::string_view name) {
    // A missing part and one that fails to parse both give nullptr, so callers need a single check
    // and one damaged part does not spoil the other counts.
    try {
        if (zip.contains(name)) {
            return package::read_xml_part(zip, name);
        }
    } catch (const std::exception&) {
    }
    return nullptr;
}

std::size_t count_notes(const package::ZipReader& zip, std::string_view name,
                        std::string_view element) {
    const auto doc = part(zip, name);
    if (!doc) {
        return 0;
    }
    std::size_t n = 0;
    for (const xmlNode* note : package::children(xmlDocGetRootElement(doc.get()), W_NS, element)) {
        // Separator entries carry a w:type attribute and ordinary notes do not: two separators and
        // three plain footnotes give 3.
        if (!package::attribute(note, W_NS, "type")) {
            ++n;
        }
    }
    return n;
}

bool holds_text(const xmlNode* root) {
    for (const xmlNode* t : package::descendants(root, W_NS, "t")) {
        // Runs of mere white space do not count, so a header holding only blanks is treated as
        // empty.
        if (!text::trim(package::text_content(t)).empty()) {
            return true;
        }
    }
    return false;
}

void scan_main(const package::ZipReader& zip, DocxContent& c) {
    constexpr std::string_view MAIN = "word/document.xml";
    package::XmlDocument doc;
    try {
        if (!zip.contains(MAIN)) {
            return;
        }
        const std::string bytes = zip.read(MAIN);
        // Every element counted below has one of these local names, and no escaping can hide
        // a name: a main part that holds none of them (most documents) is not parsed.
        constexpr std::string_view NAMES[] = {"wsp",   "txbxContent", "pic",  "imagedata",
                                              "chart", "object",      "oMath"};
        // A plain substring search can hit by accident ("pic" in "topic"), which only costs a
        // parse. An element newly counted in the walk below needs its local name here too, or
        // documents holding nothing else from the list would report zero.
        if (std::none_of(std::begin(NAMES), std::end(NAMES), [&](std::string_view name) {
                return bytes.find(name) != std::string::npos;
            })) {
            return;
        }
        doc = package::parse_xml(bytes, MAIN);
    } catch (const std::exception&) {
        return;
    }
    walk(xmlDocGetRootElement(doc.get()), false, [&](const xmlNode* n, bool fallback) {
        if (fallback) {
            return;
        }
        // A wsp shape usually encloses its own txbxContent, so the inner element counts only
        // outside such a shape, as in a VML text box; either form adds 1. The walk goes on below a
        // counted element, so a picture inside a text box is counted as well.
        if (package::is_element(n, NS_WPS, "wsp") ||
            (package::is_element(n, W_NS, "txbxContent") && !has_ancestor(n, NS_WPS, "wsp"))) {
            ++c.text_boxes;
        } else if (package::is_element(n, NS_PIC, "pic") ||
                   package::is_element(n, NS_VML, "imagedata")) {
            ++c.images;
        } else if (package::is_element(n, NS_CHART, "chart")) {
            ++c.charts;
        } else if (package::is_element(n, W_NS, "object")) {
            ++c.objects;
        } else if (package::is_element(n, package::M_NS, "oMath")) {
            ++c.formulas;
        }
    });
}

void add(std::vector<CoverageItem>& items, Side side, Omission kind, std::size_t count) {
    // Zero counts are dropped here, which lets callers pass every count without testing it.
    if (count > 0) {
        items.push_back({side, kind, count, {}, {}});
    }
}

void add_docx(std::vector<CoverageItem>& items, Side side, const CoverageInput& in,
              const CoverageRun& run) {
    const DocxContent c = scan_docx(in.path);
    if (!run.notes_and_headers_compared) {
        add(items, side, Omission::headers_footers, c.headers_footers);
        add(items, side, Omission::notes, c.notes);
    }
    add(items, side, Omission::comments, c.comments);
    if (!in.doc->has_revisions) {
        add(items, side, Omission::text_boxes, c.text_boxes);
    }
    add(items, side, Omission::images, c.images);
    add(items, side, Omission::charts, c.charts);
    add(items, side, Omission::embedded_objects, c.objects);
    add(items, side, Omission::formulas, c.formulas);
}

void add_pdf(std::vector<CoverageItem>& items, Side side, const CoverageInput& in) {
    if (in.doc->has_non_text_regions) {
        // Pages 3 and 7 give count 2 with both numbers. If the second reading finds nothing or
        // fails, the item stays with count 1 and no numbers, so the reader's finding is not lost.
        std::vector<std::size_t> pages = pdf_pages_without_text(in.path);
        CoverageItem item{side, Omission::pdf_pages_without_text, pages.size(), pages, {}};
        if (pages.empty()) {
            item.count = 1;  // the reader saw some; their numbers could not be told
        }
        items.push_back(std::move(item));
    }
    for (const std::string& w : in.doc->warnings) {
        // The warning itself is listed again in full as a reader note by coverage_items.
        if (w.starts_with(PDF_REPEATED_NOTE_START)) {
            items.push_back({side, Omission::pdf_repeated_lines, 1, {}, {}});
        }
    }
}

void add_input(std::vector<CoverageItem>& items, Side side, const CoverageInput& in,
               const CoverageRun& run) {
    // The helpers below dereference `doc` unchecked, so a side without a reading must leave here.
    if (in.doc == nullptr) {
        return;
    }
    const std::string ext = extract::file_extension(in.path);
    if (ext == ".docx") {
        add_docx(items, side, in, run);
    } else if (ext == ".pdf") {
        add_pdf(items, side, in);
    }
    for (const std::string& item : in.doc->not_compared) {
        items.push_back({side, Omission::reader_item, 1, {}, item});
    }
}

}  // namespace

DocxContent scan_docx(const fs::path& docx) {
    DocxContent c;
    try {
        const package::ZipReader zip(docx);
        for (const auto& entry : zip.entries()) {
            const std::string_view name = entry.name;
            // Searching for a slash from index 5, just past "word/", keeps to files directly in
            // that folder: "word/header1.xml" passes, "word/headers/a.xml" does not.
            if ((name.starts_with("word/header") || name.starts_with("word/footer")) &&
                name.ends_with(".xml") && name.find('/', 5) == std::string_view::npos) {
                const auto doc = part(zip, name);
                if (doc && holds_text(xmlDocGetRootElement(doc.get()))) {
                    ++c.headers_footers;
                }
            }
        }
        c.notes = count_notes(zip, "word/footnotes.xml", "footnote") +
                  count_notes(zip, "word/endnotes.xml", "endnote");
        if (const auto doc = part(zip, "word/comments.xml")) {
            c.comments = package::children(xmlDocGetRootElement(doc.get()), W_NS, "comment").size();
        }
        scan_main(zip, c);
    } catch (const std::exception&) {
        // Counts gathered before the failure are discarded, so a package never reports a partial
        // scan from here.
        return {};
    }
    return c;
}

std::vector<std::size_t> pdf_pages_without_text(const fs::path& pdf) {
    std::vector<std::size_t> pages;
    try {
        const auto content = extract::detail::read_pdf_content(pdf);
        for (std::size_t i = 0; i < content.pages.size(); ++i) {
            const auto& page = content.pages[i];
            std::size_t chars = 0;
            for (const auto& c : page.chars) {
                // Trimming each character's text keeps spaces from counting towards the text
                // limit.
                chars += text::length(text::trim(c.text));
            }
            double image_area = 0;
            for (const auto& img : page.images) {
                const double a = img.width * img.height;
                // Leaves out empty, negative, NaN and absurdly large areas, any of which would
                // distort the sum.
                if (a > 0 && a < 1e12) {
                    image_area += a;
                }
            }
            const double area = page.width * page.height;
            // On a 600 by 800 page the threshold is 192000: one 500 by 400 image with 39
            // characters lists the page, with 40 it does not. Without the area test, a page of
            // zero size would pass with no image at all.
            if (area > 0 && image_area >= SCAN_IMAGE_SHARE * area && chars < SCAN_MAX_TEXT) {
                pages.push_back(i + 1);
            }
        }
    } catch (const std::exception&) {
        // Pages found before the failure are dropped, so the caller never takes a partial list for
        // a complete one.
        pages.clear();
    }
    return pages;
}

// Each side fills its own vector, so the two threads share only the read-only `run`. The task
// holds `run` by reference; that stays valid even if the new side throws, because the future's
// destructor waits for the task.
std::vector<CoverageItem> coverage_items(const CoverageRun& run) {
    // The two inputs are scanned at once (each a package or a PDF read again).
    auto old_items = std::async(std::launch::async, [&run] {
        std::vector<CoverageItem> side;
        add_input(side, Side::old_document, run.old_input, run);
        return side;
    });
    std::vector<CoverageItem> new_items;
    add_input(new_items, Side::new_document, run.new_input, run);
    // Waits for the old side and rethrows any exception from it; the order of the result does not
    // depend on which side finishes first.
    std::vector<CoverageItem> items = old_items.get();
    items.insert(items.end(), std::make_move_iterator(new_items.begin()),
                 std::make_move_iterator(new_items.end()));
    add(items, Side::new_document, Omission::unmarked_fields, run.unmarked_paragraphs);
    for (const auto& [side, in] : {std::pair{Side::old_document, &run.old_input},
                                   std::pair{Side::new_document, &run.new_input}}) {
        if (in->doc != nullptr) {
            for (const std::string& w : in->doc->warnings) {
                // Pushed directly because add() would drop the count of 0, which marks a note that
                // counts nothing.
                items.push_back({side, Omission::reader_note, 0, {}, w});
            }
        }
    }
    return items;
}

}  // namespace lumenta::verify

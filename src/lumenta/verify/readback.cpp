// Reading a written redline back through the DOCX reader: the body is cut at the appendix,
// the paragraph marks' revisions are applied for each view, and the reader does the rest in
// place.

#include "lumenta/verify/readback.h"

#include <algorithm>

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/docx_model.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"

namespace lumenta::verify {

namespace {

namespace fs = std::filesystem;
using package::W_NS;

// A paragraph that no document holds; it brackets the body so that the reader's dropping of
// empty paragraphs at both ends cannot shift the read-back against the redline.
constexpr std::string_view SENTINEL = "ParaLoomReadBackSentinel7F3A";

constexpr std::string_view MAIN_PART = "word/document.xml";

enum class View { accepted, rejected };

bool has_appendix_bookmark(const xmlNode* p) {
    for (const xmlNode* b : package::descendants(p, W_NS, "bookmarkStart")) {
        if (package::attribute(b, W_NS, "name") == std::string(output_docx::APPENDIX_BOOKMARK)) {
            return true;
        }
    }
    return false;
}

// Removes the appendix paragraph and everything after it but the final section properties.
bool cut_appendix(xmlNode* body) {
    xmlNode* start = nullptr;
    for (xmlNode* child : package::element_children(body)) {
        if (package::is_element(child, W_NS, "p") && has_appendix_bookmark(child)) {
            start = child;
            break;
        }
    }
    if (start == nullptr) {
        return false;
    }
    for (xmlNode* node = start; node != nullptr;) {
        xmlNode* next = package::next_element_sibling(node);
        if (!package::is_element(node, W_NS, "sectPr") || next != nullptr) {
            package::remove_node(node);
        }
        node = next;
    }
    return true;
}

void remove_text_boxes(xmlNode* body) {
    for (xmlNode* box : package::descendants(body, W_NS, "txbxContent")) {
        package::remove_node(box);
    }
}

// True when the element's properties child `props` ("pPr" -> rPr, "trPr") carries the
// revision that the view undoes: a deletion or move source when accepting, an insertion or
// move destination when rejecting.
bool mark_goes(const xmlNode* holder, View view) {
    if (holder == nullptr) {
        return false;
    }
    const auto names =
        view == View::accepted ? std::pair{"del", "moveFrom"} : std::pair{"ins", "moveTo"};
    return package::first_child(holder, W_NS, names.first) != nullptr ||
           package::first_child(holder, W_NS, names.second) != nullptr;
}

bool paragraph_mark_goes(const xmlNode* p, View view) {
    const xmlNode* ppr = package::first_child(p, W_NS, "pPr");
    return ppr != nullptr && mark_goes(package::first_child(ppr, W_NS, "rPr"), view);
}

// Joins every paragraph whose mark goes with the paragraph after it, in every container
// (body, cells): its content moves to the front of the next paragraph. A paragraph not
// followed by one keeps its mark.
void join_paragraphs(xmlNode* container, View view) {
    for (xmlNode* child : package::element_children(container)) {
        if (!package::is_element(child, W_NS, "p")) {
            join_paragraphs(child, view);
        }
    }
    std::vector<xmlNode*> items = package::element_children(container);
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        xmlNode* p = items[i];
        xmlNode* next = items[i + 1];
        if (!package::is_element(p, W_NS, "p") || !package::is_element(next, W_NS, "p") ||
            !paragraph_mark_goes(p, view)) {
            continue;
        }
        xmlNode* anchor = package::first_element_child(next);
        if (anchor != nullptr && package::is_element(anchor, W_NS, "pPr")) {
            anchor = package::next_element_sibling(anchor);
        }
        for (xmlNode* moving : package::element_children(p)) {
            if (package::is_element(moving, W_NS, "pPr")) {
                continue;
            }
            xmlUnlinkNode(moving);
            if (anchor != nullptr) {
                xmlAddPrevSibling(anchor, moving);
            } else {
                xmlAddChild(next, moving);
            }
        }
        package::remove_node(p);
    }
}

void remove_rows(xmlNode* body, View view) {
    for (xmlNode* tr : package::descendants(body, W_NS, "tr")) {
        if (mark_goes(package::first_child(tr, W_NS, "trPr"), view)) {
            package::remove_node(tr);
        }
    }
}

xmlNode* sentinel(xmlNode* body) {
    xmlNode* p = package::new_element(body, W_NS, "p");
    xmlNode* r = package::append_element(p, W_NS, "r");
    package::set_text(package::append_element(r, W_NS, "t"), SENTINEL);
    return p;
}

void bracket(xmlNode* body) {
    const std::vector<xmlNode*> items = package::element_children(body);
    if (items.empty()) {
        xmlAddChild(body, sentinel(body));
    } else {
        package::insert_before(items.front(), sentinel(body));
    }
    if (xmlNode* sect = package::first_child(body, W_NS, "sectPr");
        sect != nullptr && package::next_element_sibling(sect) == nullptr) {
        package::insert_before(sect, sentinel(body));
    } else {
        xmlAddChild(body, sentinel(body));
    }
}

std::vector<std::string> unbracket(std::vector<std::string> paragraphs, const fs::path& file) {
    if (paragraphs.size() < 2 || paragraphs.front() != SENTINEL || paragraphs.back() != SENTINEL) {
        throw package::PackageError("Ergebnis kann nicht zurueckgelesen werden: " + file.string());
    }
    paragraphs.pop_back();
    paragraphs.erase(paragraphs.begin());
    // Empty paragraphs at both ends go, as they go when the reader reads a document.
    while (!paragraphs.empty() && paragraphs.back().empty()) {
        paragraphs.pop_back();
    }
    const auto first = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [](const std::string& p) { return !p.empty(); });
    paragraphs.erase(paragraphs.begin(), first);
    return paragraphs;
}

// One view: the main part parsed, changed for the view and read by the DOCX reader in place,
// as it would read a package holding the changed part (the same tree, the same decision
// whether to read through revisions). One tree at a time, freed before the next view.
std::vector<std::string> read_view(const package::ZipReader& zip, View view, bool& appendix_found) {
    const std::string main_part = extract::docx::main_part_name(zip);
    if (main_part != MAIN_PART) {
        // The reader would read another part than the one bracketed for the view.
        throw package::PackageError("Ergebnis kann nicht zurueckgelesen werden: " +
                                    zip.path().string());
    }
    extract::docx::Document doc = extract::docx::open_document(zip, main_part, zip.read(main_part));
    xmlNode* body = package::first_child(package::root_element(doc.main), W_NS, "body");
    if (body == nullptr) {
        throw package::PackageError("Ergebnis hat keinen Textkoerper: " + zip.path().string());
    }
    // Joined before the cut, so that a last paragraph whose mark goes joins the appendix's
    // first paragraph, as it does in Word.
    remove_rows(body, view);
    join_paragraphs(body, view);
    appendix_found = cut_appendix(body);
    remove_text_boxes(body);
    bracket(body);

    const bool with_revisions = extract::detail::docx_tree_has_tracked_changes(doc.main.get());
    auto read = extract::detail::read_docx_body(
        doc, with_revisions, view == View::accepted ? "final" : "original", false);
    return unbracket(std::move(read.paragraphs), zip.path());
}

}  // namespace

ReadBack read_back_docx(const fs::path& redline) {
    const package::ZipReader zip(redline);
    ReadBack back;
    back.accepted = read_view(zip, View::accepted, back.appendix_found);
    back.rejected = read_view(zip, View::rejected, back.appendix_found);
    return back;
}

}  // namespace lumenta::verify

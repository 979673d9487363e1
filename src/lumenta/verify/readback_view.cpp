// The edits that make a view of a written redline, shared by both read-back roads.

#include "lumenta/verify/readback_view.h"

#include <algorithm>

#include "lumenta/output_docx/appendix.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::verify::detail {

namespace fs = std::filesystem;
using package::W_NS;

[[noreturn]] void throw_unreadable(const fs::path& file) {
    throw package::PackageError("Ergebnis kann nicht zurueckgelesen werden: " + file.string());
}

namespace {

bool has_appendix_bookmark(const xmlNode* p) {
    for (const xmlNode* b : package::descendants(p, W_NS, "bookmarkStart")) {
        if (package::attribute(b, W_NS, "name") == std::string(output_docx::APPENDIX_BOOKMARK)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_appendix_start(const xmlNode* node) {
    return package::is_element(node, W_NS, "p") && has_appendix_bookmark(node);
}

namespace {

// True when the properties element `holder` (a paragraph mark's rPr, a row's trPr) carries
// the revision that the view undoes: a deletion or move source when accepting, an insertion
// or move destination when rejecting.
bool mark_goes(const xmlNode* holder, View view) {
    if (holder == nullptr) {
        return false;
    }
    const auto names =
        view == View::accepted ? std::pair{"del", "moveFrom"} : std::pair{"ins", "moveTo"};
    return package::first_child(holder, W_NS, names.first) != nullptr ||
           package::first_child(holder, W_NS, names.second) != nullptr;
}

}  // namespace

bool paragraph_mark_goes(const xmlNode* p, View view) {
    const xmlNode* ppr = package::first_child(p, W_NS, "pPr");
    return ppr != nullptr && mark_goes(package::first_child(ppr, W_NS, "rPr"), view);
}

bool row_goes(const xmlNode* node, View view) {
    return package::is_element(node, W_NS, "tr") &&
           mark_goes(package::first_child(node, W_NS, "trPr"), view);
}

bool is_text_box(const xmlNode* node) {
    return package::is_element(node, W_NS, "txbxContent");
}

namespace {

// Removes every element below `node` for which `goes` holds, in document order; what lies
// inside a removed element goes with it.
template <typename Goes>
void remove_below(xmlNode* node, const Goes& goes) {
    for (xmlNode* c = node->children; c != nullptr;) {
        xmlNode* next = c->next;
        if (package::is_element(c)) {
            if (goes(c)) {
                package::remove_node(c);
            } else {
                remove_below(c, goes);
            }
        }
        c = next;
    }
}

}  // namespace

void remove_rows(xmlNode* node, View view) {
    remove_below(node, [view](const xmlNode* c) { return row_goes(c, view); });
}

void remove_text_boxes(xmlNode* node) {
    remove_below(node, is_text_box);
}

// Moves the content of `p` (all but its properties) to the front of `next`'s content and
// removes `p`: a paragraph whose mark goes joins the one after it.
void join_into(xmlNode* p, xmlNode* next) {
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
        if (package::is_element(items[i], W_NS, "p") &&
            package::is_element(items[i + 1], W_NS, "p") && paragraph_mark_goes(items[i], view)) {
            join_into(items[i], items[i + 1]);
        }
    }
}

// A new paragraph holding SENTINEL, not yet in the tree. Its elements take the declaration
// of the main namespace in scope at `body`, so that no sentinel adds one to the root.
xmlNode* sentinel(xmlNode* body) {
    xmlNs* w = package::ensure_namespace(body, W_NS);
    const auto name = [](const char* s) { return reinterpret_cast<const xmlChar*>(s); };
    const std::string text(SENTINEL);
    xmlNode* p = xmlNewDocNode(body->doc, w, name("p"), nullptr);
    xmlNode* r = xmlNewChild(p, w, name("r"), nullptr);
    xmlNewTextChild(r, w, name("t"), name(text.c_str()));
    return p;
}

// The reader's paragraphs without the two sentinels; throws when they are not at both ends.
std::vector<std::string> unbracket(std::vector<std::string> paragraphs, const fs::path& file) {
    if (paragraphs.size() < 2 || paragraphs.front() != SENTINEL || paragraphs.back() != SENTINEL) {
        throw_unreadable(file);
    }
    paragraphs.pop_back();
    paragraphs.erase(paragraphs.begin());
    return paragraphs;
}

// Empty paragraphs at both ends go, as they go when the reader reads a document.
void strip_empty_ends(std::vector<std::string>& paragraphs) {
    while (!paragraphs.empty() && paragraphs.back().empty()) {
        paragraphs.pop_back();
    }
    const auto first = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [](const std::string& p) { return !p.empty(); });
    paragraphs.erase(paragraphs.begin(), first);
}

}  // namespace lumenta::verify::detail

// Accepting the revised document's own tracked changes, so that the result shows only the
// differences of this comparison, read the way the comparison read the document.

#include "lumenta/native_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::native_docx::detail {

namespace {

using package::is_element;
using package::W_NS;

// A revision marker that is a property (of a paragraph mark or a table row), not a
// container of content.
bool is_marker(const xmlNode* n) {
    return is_w_any(n->parent, {"rPr", "trPr"});
}

void accept_below(xmlNode* node) {
    for (xmlNode* c = node->children; c != nullptr;) {
        xmlNode* next = c->next;
        if (is_w_any(c, {"rPrChange", "pPrChange", "sectPrChange", "tblPrChange", "trPrChange",
                         "tcPrChange", "tblGridChange", "tblPrExChange", "numberingChange",
                         "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart",
                         "moveToRangeEnd"})) {
            package::remove_node(c);
        } else if (is_w_any(c, {"ins"}) && is_marker(c)) {
            package::remove_node(c);  // an inserted mark or row is an ordinary one
        } else if (is_w_any(c, {"del", "moveFrom"}) && !is_marker(c)) {
            package::remove_node(c);
        } else if (is_w_any(c, {"ins", "moveTo"})) {
            accept_below(c);
            for (xmlNode* k = c->children; k != nullptr;) {
                xmlNode* after = k->next;
                xmlUnlinkNode(k);
                xmlAddPrevSibling(c, k);
                k = after;
            }
            package::remove_node(c);
        } else if (is_element(c)) {
            accept_below(c);
        }
        c = next;
    }
}

}  // namespace

void accept_revisions(xmlNode* root) {
    accept_below(root);
}

}  // namespace lumenta::native_docx::detail

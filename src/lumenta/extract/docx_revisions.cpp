// Reading paragraph text through tracked changes.

#include <string_view>

#include "lumenta/extract/docx_detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

constexpr std::string_view REVISION_MARKS[] = {"<w:ins ",    "<w:del ",       "<w:moveFrom ",
                                               "<w:moveTo ", "<w:rPrChange ", "<w:pPrChange "};

// The local name of a WordprocessingML element; empty for any other node. Formulas and
// drawings have runs and texts of the same local names, which are no text of the paragraph
// (where no revision is read, they are not read either).
std::string_view w_name(const xmlNode* node) {
    return package::is_element(node) && package::namespace_uri(node) == package::W_NS
               ? package::local_name(node)
               : std::string_view();
}

struct RevisionWalk {
    bool take_insertions;
    bool take_deletions;
    std::string text;

    // Every t/delText/tab/br/cr below a run, at any depth, in document order.
    void run_pieces(const xmlNode* node) {
        for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (!package::is_element(c)) {
                continue;
            }
            const std::string_view name = w_name(c);
            if (name == "t" || name == "delText") {
                text += package::text_content(c);
            } else if (name == "tab") {
                text += '\t';
            } else if (name == "br" || name == "cr") {
                text += ' ';
            }
            run_pieces(c);
        }
    }

    // Contexts only switch on while descending: a run inside both an insertion and a
    // deletion is left out in either mode.
    void walk(const xmlNode* node, bool in_insertion, bool in_deletion) {
        for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (!package::is_element(c)) {
                continue;
            }
            const std::string_view name = w_name(c);
            if (name == "ins" || name == "moveTo") {
                walk(c, true, in_deletion);
            } else if (name == "del" || name == "moveFrom") {
                walk(c, in_insertion, true);
            } else if (name == "r") {
                if ((in_deletion && !take_deletions) || (in_insertion && !take_insertions)) {
                    continue;
                }
                run_pieces(c);
            } else {
                walk(c, in_insertion, in_deletion);
            }
        }
    }
};

}  // namespace

bool docx_part_has_tracked_changes(std::string_view document_xml) {
    // Valid UTF-8 decodes to itself, so only other input needs the decoding that drops
    // invalid bytes (speedup; same answer).
    std::string decoded;
    if (!text::is_valid_utf8(document_xml)) {
        decoded = text::to_utf8(text::to_u32(document_xml, text::InvalidBytes::drop));
        document_xml = decoded;
    }
    for (const std::string_view mark : REVISION_MARKS) {
        if (document_xml.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

namespace {

bool holds_mark(const xmlChar* content) {
    if (content == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(content));
    for (const std::string_view mark : REVISION_MARKS) {
        if (text.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The start tag "<{prefix}:{name}" followed by a blank, as the serialiser writes it.
bool element_marks(const xmlNode* node) {
    if (node->properties == nullptr && node->nsDef == nullptr) {
        return false;
    }
    std::string tag = "<";
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        tag += reinterpret_cast<const char*>(node->ns->prefix);
        tag += ':';
    }
    tag += reinterpret_cast<const char*>(node->name);
    tag += ' ';
    for (const std::string_view mark : REVISION_MARKS) {
        if (tag == mark) {
            return true;
        }
    }
    return false;
}

bool subtree_marks(const xmlNode* first) {
    for (const xmlNode* c = first; c != nullptr; c = c->next) {
        switch (c->type) {
            case XML_ELEMENT_NODE:
                if (element_marks(c) || subtree_marks(c->children)) {
                    return true;
                }
                break;
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
            case XML_CDATA_SECTION_NODE:
                if (holds_mark(c->content)) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

bool docx_tree_has_tracked_changes(const xmlDoc* doc) {
    return doc != nullptr && subtree_marks(doc->children);
}

std::string docx_paragraph_text_with_revisions(const xmlNode* p, std::string_view revision_mode) {
    const bool original = revision_mode == "original";
    RevisionWalk walk{!original, original, {}};
    walk.walk(p, false, false);
    return std::move(walk.text);
}

}  // namespace lumenta::extract::detail

// Writing one comparison result into the paragraphs of one part.

#include <algorithm>
#include <memory>
#include <set>

#include "lumenta/native_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::native_docx::detail {

namespace {

using package::W_NS;

constexpr std::string_view W14_NS = "http://schemas.microsoft.com/office/word/2010/wordml";

// The result must map, in order, one paragraph with a surviving mark to each element, and
// its new text must be that element's text; anything else would write a change into the
// wrong paragraph.
void check_correspondence(const std::vector<std::string>& texts,
                          const engine::CompareResult& result) {
    std::size_t k = 0;
    for (const auto& para : result.paragraphs) {
        if (para.break_op == engine::OP_DELETE) {
            continue;
        }
        if (k >= texts.size() || para.plain_new() != texts[k]) {
            throw package::PackageError(
                "Das Vergleichsergebnis passt nicht zu den Absätzen des Dokuments (Absatz " +
                std::to_string(k + 1) + ").");
        }
        ++k;
    }
    if (k != texts.size()) {
        throw package::PackageError(
            "Das Vergleichsergebnis passt nicht zur Zahl der Absätze des Dokuments.");
    }
}

// Paragraph ids of the old document would repeat ids of the revised one.
void drop_paragraph_ids(xmlNode* p) {
    package::remove_attribute(p, W14_NS, "paraId");
    package::remove_attribute(p, W14_NS, "textId");
}

}  // namespace

void clean_deleted_ppr(xmlNode* ppr) {
    for (const auto name : {"sectPr", "numPr", "pPrChange"}) {
        for (xmlNode* c : package::children(ppr, W_NS, name)) {
            package::remove_node(c);
        }
    }
    if (xmlNode* rpr = package::first_child(ppr, W_NS, "rPr")) {
        for (const auto name : {"ins", "del"}) {
            for (xmlNode* c : package::children(rpr, W_NS, name)) {
                package::remove_node(c);
            }
        }
    }
}

xmlNode* build_deleted_element(const xmlNode* source, xmlNode* anchor, xmlNode* container,
                               xmlNode* after) {
    xmlNode* place = after != nullptr    ? after->parent
                     : anchor != nullptr ? anchor->parent
                                         : container;
    if (place == nullptr) {
        return nullptr;
    }
    xmlNode* el = source != nullptr ? copy_in_scope(source, place) : nullptr;
    if (el != nullptr) {
        drop_paragraph_ids(el);
        if (xmlNode* ppr = package::first_child(el, W_NS, "pPr")) {
            clean_deleted_ppr(ppr);
        }
    } else {
        el = package::new_element(place, W_NS, "p");
        const xmlNode* anchor_ppr =
            anchor != nullptr ? package::first_child(anchor, W_NS, "pPr") : nullptr;
        if (anchor_ppr != nullptr) {
            xmlNode* ppr = copy_in_scope(anchor_ppr, place);
            clean_deleted_ppr(ppr);
            xmlAddChild(el, ppr);
        }
    }
    if (after != nullptr) {
        xmlAddNextSibling(after, el);
    } else if (anchor != nullptr) {
        xmlAddPrevSibling(anchor, el);
    } else if (xmlNode* sect = package::first_child(container, W_NS, "sectPr")) {
        xmlAddPrevSibling(sect, el);
    } else {
        xmlAddChild(container, el);
    }
    return el;
}

namespace {

// True when `node` lies in a table cell that continues a vertical merge: what it holds is
// never shown.
bool in_merged_away_cell(const xmlNode* node) {
    for (const xmlNode* up = node; up != nullptr && up->type == XML_ELEMENT_NODE; up = up->parent) {
        if (package::is_element(up, W_NS, "tc")) {
            const xmlNode* tcpr = package::first_child(up, W_NS, "tcPr");
            const xmlNode* merge =
                tcpr != nullptr ? package::first_child(tcpr, W_NS, "vMerge") : nullptr;
            return merge != nullptr &&
                   package::attribute(merge, W_NS, "val").value_or("continue") != "restart";
        }
    }
    return false;
}

bool mark_is(const xmlNode* p, std::string_view name) {
    const xmlNode* ppr = package::first_child(p, W_NS, "pPr");
    const xmlNode* rpr = ppr != nullptr ? package::first_child(ppr, W_NS, "rPr") : nullptr;
    return rpr != nullptr && package::first_child(rpr, W_NS, name) != nullptr;
}

// True when the paragraph's mark and every text of it are inserted.
bool wholly_inserted(const xmlNode* p) {
    if (!mark_is(p, "ins")) {
        return false;
    }
    for (const xmlNode* t : package::descendants(p, W_NS, "t")) {
        bool inside = false;
        for (const xmlNode* up = t->parent; up != nullptr && up != p && !inside; up = up->parent) {
            inside = package::is_element(up, W_NS, "ins");
        }
        if (!inside) {
            return false;
        }
    }
    return true;
}

}  // namespace

void mark_inserted_rows(const std::vector<xmlNode*>& elements, const Revision& rev) {
    std::set<xmlNode*> rows;
    for (xmlNode* p : elements) {
        if (package::is_element(p->parent, W_NS, "tc") &&
            package::is_element(p->parent->parent, W_NS, "tr")) {
            rows.insert(p->parent->parent);
        }
    }
    for (xmlNode* row : rows) {
        const auto paragraphs = paragraphs_below(row);
        if (paragraphs.empty() ||
            !std::all_of(paragraphs.begin(), paragraphs.end(), wholly_inserted)) {
            continue;
        }
        xmlNode* trpr = package::first_child(row, W_NS, "trPr");
        if (trpr == nullptr) {
            trpr = package::new_element(row, W_NS, "trPr");
            xmlNode* first = package::first_element_child(row);
            if (first != nullptr && package::is_element(first, W_NS, "tblPrEx")) {
                xmlAddNextSibling(first, trpr);
            } else if (first != nullptr) {
                xmlAddPrevSibling(first, trpr);
            } else {
                xmlAddChild(row, trpr);
            }
        }
        if (package::first_child(trpr, W_NS, "ins") != nullptr) {
            continue;
        }
        xmlNode* ins = package::new_element(trpr, W_NS, "ins");
        package::set_attribute(ins, W_NS, "id", rev.ids->next());
        package::set_attribute(ins, W_NS, "author", rev.author);
        package::set_attribute(ins, W_NS, "date", rev.date);
        xmlNode* before = package::first_child(trpr, W_NS, "del");
        if (before == nullptr) {
            before = package::first_child(trpr, W_NS, "trPrChange");
        }
        if (before != nullptr) {
            xmlAddPrevSibling(before, ins);
        } else {
            xmlAddChild(trpr, ins);
        }
    }
}

ApplyReport apply_result(const std::vector<xmlNode*>& elements,
                         const std::vector<std::string>& texts, xmlNode* container,
                         const engine::CompareResult& result, const Revision& rev,
                         const std::vector<xmlNode*>& old_elements) {
    if (texts.size() != elements.size()) {
        throw package::PackageError(
            "Das Vergleichsergebnis passt nicht zur Zahl der Absätze des Dokuments.");
    }
    check_correspondence(texts, result);
    ApplyReport report;
    std::size_t revised = 0;
    std::size_t old = 0;
    // The element that a deleted paragraph follows when the next one lies in a cell that is
    // never shown: the last element written, or the deleted paragraph placed last.
    xmlNode* previous = nullptr;
    for (std::size_t index = 0; index < result.paragraphs.size(); ++index) {
        const auto& para = result.paragraphs[index];
        if (para.break_op != engine::OP_DELETE) {
            xmlNode* el = elements[revised++];
            previous = el;
            if (para.has_changes()) {
                if (has_field(el)) {
                    report.unmarked.push_back(index);
                } else {
                    inject_paragraph(el, para, rev, true);
                }
            }
            if (para.break_op != engine::OP_INSERT) {
                ++old;
            }
            continue;
        }
        xmlNode* anchor = revised < elements.size() ? elements[revised] : nullptr;
        const xmlNode* source = old < old_elements.size() ? old_elements[old] : nullptr;
        ++old;
        xmlNode* after = anchor != nullptr && in_merged_away_cell(anchor) && previous != nullptr &&
                                 !in_merged_away_cell(previous)
                             ? previous
                             : nullptr;
        if (xmlNode* el = build_deleted_element(source, anchor, container, after)) {
            if (after != nullptr) {
                previous = el;
            }
            inject_paragraph(el, para, rev, false);
            if (!rev.flat) {
                mark_paragraph_mark(el, engine::OP_DELETE, rev);
            }
        } else {
            report.unmarked.push_back(index);  // nowhere to put it: listed in the schedule only
        }
    }
    if (!rev.flat) {
        mark_inserted_rows(elements, rev);
    }
    return report;
}

void remove_unpaired_move_ranges(xmlNode* root) {
    for (const auto& [start_name, end_name] : {std::pair{"moveFromRangeStart", "moveFromRangeEnd"},
                                               std::pair{"moveToRangeStart", "moveToRangeEnd"}}) {
        const auto starts = package::descendants(root, W_NS, start_name);
        const auto ends = package::descendants(root, W_NS, end_name);
        std::set<std::string> start_ids;
        std::set<std::string> end_ids;
        for (const xmlNode* s : starts) {
            start_ids.insert(package::attribute(s, W_NS, "id").value_or(""));
        }
        for (const xmlNode* e : ends) {
            end_ids.insert(package::attribute(e, W_NS, "id").value_or(""));
        }
        for (xmlNode* s : starts) {
            if (!end_ids.contains(package::attribute(s, W_NS, "id").value_or(""))) {
                package::remove_node(s);
            }
        }
        for (xmlNode* e : ends) {
            if (!start_ids.contains(package::attribute(e, W_NS, "id").value_or(""))) {
                package::remove_node(e);
            }
        }
    }
}

}  // namespace lumenta::native_docx::detail

// Writing one comparison result into the paragraphs of one part.

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <set>
#include <unordered_map>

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

// The row's properties, made in their place (after any tblPrEx) when it has none.
xmlNode* row_properties(xmlNode* row) {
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
    return trpr;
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
        xmlNode* trpr = row_properties(row);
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

namespace {

// How deeply a paragraph stands in table cells and in text boxes.
std::pair<int, int> nesting(const xmlNode* p) {
    std::pair<int, int> depth{0, 0};
    for (const xmlNode* up = p->parent; up != nullptr && up->type == XML_ELEMENT_NODE;
         up = up->parent) {
        if (is_w(up, "tc")) {
            ++depth.first;
        } else if (is_w(up, "txbxContent")) {
            ++depth.second;
        }
    }
    return depth;
}

// True when every segment of the paragraph is of the old side (`old_side`) or of the new.
bool wholly_of_one_side(const engine::DiffParagraph& para, bool old_side) {
    return std::all_of(para.segments.begin(), para.segments.end(), [&](const auto& s) {
        return old_side ? s.op == engine::OP_DELETE || s.op == engine::OP_MOVE_FROM
                        : s.op == engine::OP_INSERT || s.op == engine::OP_MOVE_TO;
    });
}

// The nearest table row around a paragraph that stands directly in one of its cells (the cell
// may be wrapped in content controls).
xmlNode* row_of(const xmlNode* p) {
    if (p == nullptr || !is_w(p->parent, "tc")) {
        return nullptr;
    }
    xmlNode* up = p->parent->parent;
    while (is_w_any(up, {"sdtContent", "sdt"})) {
        up = up->parent;
    }
    return is_w(up, "tr") ? up : nullptr;
}

// The paragraphs of a row when each stands directly in a cell of it (no text box, nested
// table or content control whose paragraphs a rebuild of the outer one would take along).
std::vector<xmlNode*> plain_row_paragraphs(const xmlNode* row) {
    auto paragraphs = paragraphs_below(row);
    for (const xmlNode* p : paragraphs) {
        if (row_of(p) != row) {
            return {};
        }
    }
    return paragraphs;
}

xmlNode* next_row(const xmlNode* row) {
    for (xmlNode* n = row->next; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            return is_w(n, "tr") ? n : nullptr;
        }
    }
    return nullptr;
}

// The result paragraphs as they stand in the parts: each kept or inserted one's element of the
// revised part, each deleted one's element of the old part (or null).
struct Positions {
    std::vector<xmlNode*> element;
    std::vector<const xmlNode*> source;
    std::vector<xmlNode*> next_element;  // the first element at or after each paragraph
};

Positions positions(const engine::CompareResult& result, const std::vector<xmlNode*>& elements,
                    const std::vector<xmlNode*>& old_elements) {
    Positions at;
    at.element.resize(result.paragraphs.size(), nullptr);
    at.source.resize(result.paragraphs.size(), nullptr);
    std::size_t revised = 0;
    std::size_t old = 0;
    for (std::size_t i = 0; i < result.paragraphs.size(); ++i) {
        const auto& para = result.paragraphs[i];
        if (para.break_op != engine::OP_DELETE) {
            at.element[i] = elements[revised++];
            old += para.break_op != engine::OP_INSERT;
        } else {
            at.source[i] = old < old_elements.size() ? old_elements[old] : nullptr;
            ++old;
        }
    }
    at.next_element.resize(result.paragraphs.size(), nullptr);
    for (std::size_t i = result.paragraphs.size(); i-- > 0;) {
        at.next_element[i] = at.element[i] != nullptr           ? at.element[i]
                             : i + 1 < result.paragraphs.size() ? at.next_element[i + 1]
                                                                : nullptr;
    }
    return at;
}

constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// A stretch of wholly deleted and wholly inserted paragraphs (between kept ones) stands for
// one passage of each document. Its k-th deleted paragraph goes right before its k-th
// inserted one when both stand at the same depth of cells and boxes, so that a replaced
// passage keeps its place in the document's structure: a replaced cell's old text stays in
// that cell, a replaced paragraph's before it. The other deleted paragraphs go before the
// next kept one. Either way, the deleted paragraphs keep their order, and so do the inserted.
// Returns, per deleted paragraph of the result, the inserted one it goes before, or NONE.
std::vector<std::size_t> replaced_partners(const engine::CompareResult& result,
                                           const Positions& at) {
    std::vector<std::size_t> partner(result.paragraphs.size(), NONE);
    const auto side = [&](std::size_t i) {
        const auto& para = result.paragraphs[i];
        // An inserted paragraph with a field stays unmarked, so in both views: no deleted
        // paragraph may move past it.
        return (para.break_op == engine::OP_DELETE && wholly_of_one_side(para, true)) ||
               (para.break_op == engine::OP_INSERT && wholly_of_one_side(para, false) &&
                !has_field(at.element[i]));
    };
    for (std::size_t i = 0; i < result.paragraphs.size();) {
        if (!side(i)) {
            ++i;
            continue;
        }
        std::vector<std::size_t> inserted;
        std::vector<std::size_t> deleted;
        for (; i < result.paragraphs.size() && side(i); ++i) {
            (result.paragraphs[i].break_op == engine::OP_DELETE ? deleted : inserted).push_back(i);
        }
        const std::size_t pairs = std::min(inserted.size(), deleted.size());
        bool fits = std::none_of(inserted.begin(), inserted.end(),
                                 [&](std::size_t n) { return in_merged_away_cell(at.element[n]); });
        for (std::size_t k = 0; k < pairs && fits; ++k) {
            const xmlNode* source = at.source[deleted[k]];
            fits = source != nullptr && nesting(source) == nesting(at.element[inserted[k]]);
        }
        for (std::size_t k = 0; k < pairs && fits; ++k) {
            partner[deleted[k]] = inserted[k];
        }
    }
    return partner;
}

// A replaced paragraph and its replacement become one paragraph, the old text deleted before
// the new text inserted, when the replacement is the last paragraph before a table, a
// section's end or its container's end: there a paragraph mark cannot be taken away, so a
// deleted or inserted mark would leave an empty paragraph in one of the two views. Returns, for
// such a pair, the index of each in the other's place; NONE elsewhere.
std::vector<std::size_t> merged_replacements(const engine::CompareResult& result,
                                             const Positions& at,
                                             const std::vector<std::size_t>& partner) {
    std::vector<std::size_t> merged(result.paragraphs.size(), NONE);
    const auto only = [](const engine::DiffParagraph& para, const char* op) {
        return std::all_of(para.segments.begin(), para.segments.end(),
                           [op](const auto& s) { return s.op == op; });
    };
    for (std::size_t d = 0; d < result.paragraphs.size(); ++d) {
        const std::size_t n = partner[d];
        if (n == NONE) {
            continue;
        }
        const xmlNode* next = package::next_element_sibling(at.element[n]);
        if ((next == nullptr || !is_w(next, "p")) && !has_field(at.element[n]) &&
            only(result.paragraphs[d], engine::OP_DELETE) &&
            only(result.paragraphs[n], engine::OP_INSERT)) {
            merged[d] = n;
            merged[n] = d;
        }
    }
    return merged;
}

// The consecutive rows of one old table whose paragraphs are, in order, the first deleted
// paragraphs of [from, to) of the result, each row whole; empty when the first is no such row.
std::vector<const xmlNode*> rows_made_up_by(const Positions& at, std::size_t from, std::size_t to) {
    std::vector<const xmlNode*> rows;
    for (std::size_t i = from; i < to;) {
        const xmlNode* row = row_of(at.source[i]);
        if (row == nullptr || (!rows.empty() && next_row(rows.back()) != row)) {
            break;
        }
        const auto paragraphs = plain_row_paragraphs(row);
        if (paragraphs.empty() || i + paragraphs.size() > to ||
            !std::equal(paragraphs.begin(), paragraphs.end(), at.source.begin() + i)) {
            break;
        }
        rows.push_back(row);
        i += paragraphs.size();
    }
    return rows;
}

// The row before or after which deleted rows of the same depth go: the row that the last
// paragraph before them ends, or else the row that the first paragraph after them starts.
std::pair<xmlNode*, bool> row_place(xmlNode* before, xmlNode* after, const xmlNode* old_row) {
    const auto depth = nesting(plain_row_paragraphs(old_row).front());
    if (xmlNode* row = row_of(before); row != nullptr && !in_merged_away_cell(before) &&
                                       plain_row_paragraphs(row).back() == before &&
                                       nesting(before) == depth) {
        return {row, true};
    }
    if (xmlNode* row = row_of(after);
        row != nullptr && plain_row_paragraphs(row).front() == after && nesting(after) == depth) {
        return {row, false};
    }
    return {nullptr, false};
}

// Removes the old document's own revision records from copied rows or a copied table (they
// stand deleted as a whole), and the data bindings of their content controls, which would show
// the bound value of the new package instead of the deleted text.
void remove_revision_records(xmlNode* rows) {
    for (xmlNode* binding : package::descendants(rows, W_NS, "dataBinding")) {
        package::remove_node(binding);
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> RECORDS{{
        {"trPr", "ins"},
        {"trPr", "del"},
        {"trPr", "trPrChange"},
        {"tcPr", "tcPrChange"},
        {"tcPr", "cellIns"},
        {"tcPr", "cellDel"},
        {"tcPr", "cellMerge"},
        {"tblPr", "tblPrChange"},
        {"tblGrid", "tblGridChange"},
        {"tblPrEx", "tblPrExChange"},
    }};
    for (const auto& [holder, name] : RECORDS) {
        for (xmlNode* props : package::descendants(rows, W_NS, holder)) {
            for (xmlNode* c : package::children(props, W_NS, name)) {
                package::remove_node(c);
            }
        }
    }
}

// The old table that `rows` make up whole (besides its properties and grid), or null.
const xmlNode* table_made_up_by(const std::vector<const xmlNode*>& rows) {
    if (rows.empty() || !is_w(rows.front()->parent, "tbl")) {
        return nullptr;
    }
    const xmlNode* table = rows.front()->parent;
    std::size_t k = 0;
    for (const xmlNode* c = package::first_element_child(table); c != nullptr;
         c = package::next_element_sibling(c)) {
        if (!is_w_any(c, {"tblPr", "tblGrid"})) {
            if (k == rows.size() || rows[k] != c) {
                return nullptr;
            }
            ++k;
        }
    }
    return k == rows.size() ? table : nullptr;
}

// True when a deleted table whose first row is `old_row` can go right before `anchor`: a shown
// paragraph at the table's depth. Neither a table may precede it (Word joins tables that touch)
// nor a paragraph whose mark is deleted or inserted (`changed_marks`): a mark before a table
// cannot be taken away, so one view would keep an empty paragraph.
bool takes_table_before(const xmlNode* anchor, const xmlNode* old_row,
                        const std::set<const xmlNode*>& changed_marks) {
    if (anchor == nullptr || !is_w(anchor, "p") || in_merged_away_cell(anchor)) {
        return false;
    }
    const xmlNode* before = anchor->prev;
    while (before != nullptr && before->type != XML_ELEMENT_NODE) {
        before = before->prev;
    }
    if (is_w(before, "tbl") || changed_marks.contains(before)) {
        return false;
    }
    auto depth = nesting(plain_row_paragraphs(old_row).front());
    --depth.first;
    return nesting(anchor) == depth;
}

void mark_row_deleted(xmlNode* row, const Revision& rev) {
    xmlNode* trpr = row_properties(row);
    xmlNode* del = package::new_element(trpr, W_NS, "del");
    package::set_attribute(del, W_NS, "id", rev.ids->next());
    package::set_attribute(del, W_NS, "author", rev.author);
    package::set_attribute(del, W_NS, "date", rev.date);
    xmlAddChild(trpr, del);
}

}  // namespace

ApplyReport apply_result(const std::vector<xmlNode*>& elements,
                         const std::vector<std::string>& texts, xmlNode* container,
                         const engine::CompareResult& result, const Revision& rev,
                         const std::vector<xmlNode*>& old_elements) {
    if (texts.size() != elements.size()) {
        throw package::PackageError(
            "Das Vergleichsergebnis passt nicht zur Zahl der Absätze des Dokuments.");
    }
    check_correspondence(texts, result);
    const Positions at = positions(result, elements, old_elements);
    const std::vector<std::size_t> partner = replaced_partners(result, at);
    const std::vector<std::size_t> merged = merged_replacements(result, at, partner);
    // Per paragraph, the end of the run of wholly deleted paragraphs without a partner that
    // starts there (the paragraph itself when it is none).
    std::vector<std::size_t> run_end(result.paragraphs.size() + 1, result.paragraphs.size());
    for (std::size_t i = result.paragraphs.size(); i-- > 0;) {
        const auto& para = result.paragraphs[i];
        run_end[i] = partner[i] == NONE && para.break_op == engine::OP_DELETE &&
                             wholly_of_one_side(para, true)
                         ? run_end[i + 1]
                         : i;
    }
    ApplyReport report;
    report.holder.assign(result.paragraphs.size(), nullptr);
    // The paragraphs placed so far whose marks are deleted or inserted (also in the flat build,
    // which shows them without revisions, so that both builds place the same elements).
    std::set<const xmlNode*> changed_marks;
    const auto write_deleted = [&](xmlNode* el, std::size_t index) {
        report.holder[index] = el;
        changed_marks.insert(el);
        inject_paragraph(el, result.paragraphs[index], rev, false);
        if (!rev.flat) {
            mark_paragraph_mark(el, engine::OP_DELETE, rev);
        }
    };
    // The element that a deleted paragraph follows when the next one lies in a cell that is
    // never shown: the last element written, or the deleted paragraph placed last.
    xmlNode* previous = nullptr;
    for (std::size_t index = 0; index < result.paragraphs.size(); ++index) {
        const auto& para = result.paragraphs[index];
        if (para.break_op != engine::OP_DELETE) {
            xmlNode* el = at.element[index];
            previous = el;
            report.holder[index] = el;
            if (merged[index] != NONE) {
                engine::DiffParagraph both = para;
                const auto& old_segments = result.paragraphs[merged[index]].segments;
                both.segments.insert(both.segments.begin(), old_segments.begin(),
                                     old_segments.end());
                both.break_op = engine::OP_EQUAL;
                inject_paragraph(el, both, rev, true);
            } else if (para.has_changes()) {
                if (has_field(el)) {
                    report.unmarked.push_back(index);
                } else {
                    inject_paragraph(el, para, rev, true);
                    if (para.break_op == engine::OP_INSERT) {
                        changed_marks.insert(el);
                    }
                }
            }
            continue;
        }
        if (merged[index] != NONE) {
            report.holder[index] = at.element[merged[index]];  // written into its partner
            continue;
        }
        xmlNode* anchor = at.next_element[index];
        if (partner[index] == NONE) {
            // Whole old rows go back as deleted rows of the new table where one stands there.
            const auto rows = rows_made_up_by(at, index, run_end[index]);
            const auto [place, after_it] = rows.empty() ? std::pair<xmlNode*, bool>{nullptr, false}
                                                        : row_place(previous, anchor, rows.front());
            // The paragraphs of a copied old row, from result paragraph `i` on, written as
            // deleted, and the row marked deleted; gives the index after them.
            const auto write_deleted_row = [&](xmlNode* row, std::size_t i) {
                for (xmlNode* p : paragraphs_below(row)) {
                    drop_paragraph_ids(p);
                    if (xmlNode* ppr = package::first_child(p, W_NS, "pPr")) {
                        clean_deleted_ppr(ppr);
                    }
                    write_deleted(p, i++);
                }
                if (!rev.flat) {
                    mark_row_deleted(row, rev);
                }
                return i;
            };
            if (place != nullptr) {
                xmlNode* last = place;
                std::size_t i = index;
                for (const xmlNode* old_row : rows) {
                    xmlNode* row = copy_in_scope(old_row, place->parent);
                    remove_revision_records(row);
                    if (after_it) {
                        xmlAddNextSibling(last, row);
                        last = row;
                    } else {
                        xmlAddPrevSibling(place, row);
                    }
                    i = write_deleted_row(row, i);
                }
                index = i - 1;
                continue;
            }
            // A whole old table where no table stands goes back as a table of deleted rows.
            if (const xmlNode* table = table_made_up_by(rows);
                table != nullptr && takes_table_before(anchor, rows.front(), changed_marks)) {
                xmlNode* copy = copy_in_scope(table, anchor->parent);
                remove_revision_records(copy);
                xmlAddPrevSibling(anchor, copy);
                std::size_t i = index;
                for (xmlNode* row : package::children(copy, W_NS, "tr")) {
                    i = write_deleted_row(row, i);
                }
                index = i - 1;
                continue;
            }
        } else {
            anchor = at.element[partner[index]];
        }
        xmlNode* after = partner[index] == NONE && anchor != nullptr &&
                                 in_merged_away_cell(anchor) && previous != nullptr &&
                                 !in_merged_away_cell(previous)
                             ? previous
                             : nullptr;
        if (xmlNode* el = build_deleted_element(at.source[index], anchor, container, after)) {
            if (after != nullptr) {
                previous = el;
            }
            write_deleted(el, index);
        } else {
            report.unmarked.push_back(index);  // nowhere to put it: listed in the schedule only
        }
    }
    if (!rev.flat) {
        mark_inserted_rows(elements, rev);
    }
    return report;
}

namespace {

// The move range marks under `node`: starts and ends of moved-away text ([0], [1]) and of
// moved-in text ([2], [3]), in document order.
void collect_move_ranges(const xmlNode* node, std::array<std::vector<xmlNode*>, 4>& out) {
    static constexpr std::array<std::string_view, 4> NAMES = {
        "moveFromRangeStart", "moveFromRangeEnd", "moveToRangeStart", "moveToRangeEnd"};
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (!package::is_element(c)) {
            continue;
        }
        const auto name = std::find(NAMES.begin(), NAMES.end(), package::local_name(c));
        if (name != NAMES.end() && package::namespace_uri(c) == W_NS) {
            out[static_cast<std::size_t>(name - NAMES.begin())].push_back(c);
        }
        collect_move_ranges(c, out);
    }
}

}  // namespace

void remove_unpaired_move_ranges(xmlNode* root) {
    std::array<std::vector<xmlNode*>, 4> marks;
    collect_move_ranges(root, marks);
    const auto id = [](const xmlNode* n) { return package::attribute(n, W_NS, "id").value_or(""); };
    for (std::size_t k = 0; k < marks.size(); k += 2) {
        const std::vector<xmlNode*>& starts = marks[k];
        const std::vector<xmlNode*>& ends = marks[k + 1];
        std::set<std::string> start_ids;
        std::set<std::string> end_ids;
        for (const xmlNode* s : starts) {
            start_ids.insert(id(s));
        }
        for (const xmlNode* e : ends) {
            end_ids.insert(id(e));
        }
        for (xmlNode* s : starts) {
            if (!end_ids.contains(id(s))) {
                package::remove_node(s);
            }
        }
        for (xmlNode* e : ends) {
            if (!start_ids.contains(id(e))) {
                package::remove_node(e);
            }
        }
    }
}

std::vector<std::vector<std::size_t>> shown_paragraphs(const ApplyReport& report,
                                                       const xmlNode* part_root,
                                                       const engine::CompareResult& result) {
    std::unordered_map<const xmlNode*, std::size_t> ordinal;
    for (const xmlNode* p : paragraphs_below(part_root)) {
        ordinal.emplace(p, ordinal.size());
    }
    // Per result paragraph: its holder's place, and within a holder that also shows another
    // paragraph's text the old text first; a paragraph without a holder stays after the one
    // before it.
    std::vector<std::pair<std::size_t, int>> key(result.paragraphs.size(), {0, -1});
    std::vector<bool> held(result.paragraphs.size(), false);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto it = i < report.holder.size() ? ordinal.find(report.holder[i]) : ordinal.end();
        if (it != ordinal.end()) {
            key[i] = {it->second, result.paragraphs[i].break_op == engine::OP_DELETE ? 0 : 1};
            held[i] = true;
        } else if (i > 0) {
            key[i] = key[i - 1];
        }
    }
    std::vector<std::size_t> order(result.paragraphs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
    std::vector<std::vector<std::size_t>> shown;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        const bool shares =
            k > 0 && held[i] && held[order[k - 1]] && key[i].first == key[order[k - 1]].first;
        if (shares) {
            shown.back().push_back(i);
        } else {
            shown.push_back({i});
        }
    }
    return shown;
}

}  // namespace lumenta::native_docx::detail

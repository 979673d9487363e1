// Paragraphs, runs and tables of the DOCX object model.

#include "lumenta/extract/docx_model.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::extract::docx {

namespace {

// Inline containers whose runs are part of the visible paragraph.
bool is_run_container(const xmlNode* node) {
    // "del" and "moveFrom" are not in this list, so runs inside them are left out while inserted
    // and moved-in runs count. The paragraph thus reads as if its tracked changes were accepted.
    return is_w(node, "hyperlink") || is_w(node, "smartTag") || is_w(node, "customXml") ||
           is_w(node, "fldSimple") || is_w(node, "ins") || is_w(node, "moveTo") ||
           is_w(node, "dir") || is_w(node, "bdo") || is_w(node, "sdtContent");
}

// Appends the runs in document order. A run is not searched further, so runs nested inside it,
// such as those of a text box, are not collected.
void collect_runs(const xmlNode* parent, std::vector<const xmlNode*>& out) {
    for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
        if (is_w(c, "r")) {
            out.push_back(c);
        } else if (is_w(c, "sdt")) {
            if (const xmlNode* content = w_child(c, "sdtContent")) {
                collect_runs(content, out);
            }
        } else if (is_run_container(c)) {
            collect_runs(c, out);
        }
    }
}

// Sees only formatting set directly on the run, not what a style supplies; a missing rPr and a
// missing property both give nullptr.
const xmlNode* run_property(const xmlNode* r, std::string_view local) {
    const xmlNode* rpr = w_child(r, "rPr");
    return rpr != nullptr ? w_child(rpr, local) : nullptr;
}

const xmlNode* paragraph_property(const xmlNode* p, std::string_view local) {
    const xmlNode* ppr = w_child(p, "pPr");
    return ppr != nullptr ? w_child(ppr, local) : nullptr;
}

bool is_off(std::string_view v) {
    return v == "0" || v == "false" || v == "off";
}

// Children of a table or row that are rows or cells, looking through the wrappers Word
// allows at those levels (content controls, custom XML).
void collect_wrapped(const xmlNode* parent, std::string_view local,
                     std::vector<const xmlNode*>& out) {
    for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
        // A match is not entered, so the rows of a table nested in a cell do not mix with those of
        // the outer table.
        if (is_w(c, local)) {
            out.push_back(c);
        } else if (is_w(c, "sdt")) {
            if (const xmlNode* content = w_child(c, "sdtContent")) {
                collect_wrapped(content, local, out);
            }
        } else if (is_w(c, "customXml")) {
            collect_wrapped(c, local, out);
        }
    }
}

// Appends paragraphs in document order, going through tables row by row and cell by cell. Nested
// tables are reached by recursion, so their paragraphs appear at the place where the table stands.
void collect_block_paragraphs(const xmlNode* parent, std::vector<const xmlNode*>& out,
                              SkippedBlocks* skipped) {
    for (const xmlNode* c = parent->children; c != nullptr; c = c->next) {
        if (is_w(c, "p")) {
            out.push_back(c);
        } else if (is_w(c, "tbl")) {
            for (const xmlNode* tr : table_rows(c)) {
                for (const xmlNode* tc : row_cells(tr)) {
                    collect_block_paragraphs(tc, out, skipped);
                }
            }
        } else if (is_w(c, "sdt")) {
            // This call also counts the block, so it must be made just once for each sdt.
            if (is_generated_block(c, skipped)) {
                continue;
            }
            if (const xmlNode* content = w_child(c, "sdtContent")) {
                collect_block_paragraphs(content, out, skipped);
            }
        } else if (is_w(c, "customXml")) {
            collect_block_paragraphs(c, out, skipped);
        }
    }
}

}  // namespace

// Falls back to the default style when the paragraph names no style and also when it names an id
// that the document does not define.
const Style* paragraph_style(const Document& doc, const xmlNode* p) {
    if (const xmlNode* ps = paragraph_property(p, "pStyle")) {
        if (const auto id = w_attr(ps, "val")) {
            if (const Style* s = doc.styles.by_id(*id)) {
                return s;
            }
        }
    }
    return doc.styles.default_paragraph_style();
}

// nullopt means that the paragraph sets no left indent itself, which differs from an explicit 0.
// "start" is read only when "left" is missing.
std::optional<int> left_indent_twips(const xmlNode* p) {
    const xmlNode* ind = paragraph_property(p, "ind");
    if (ind == nullptr) {
        return std::nullopt;
    }
    auto value = w_attr(ind, "left");
    if (!value) {
        value = w_attr(ind, "start");
    }
    if (!value) {
        return std::nullopt;
    }
    return parse_twips(*value);
}

std::optional<int> first_line_indent_twips(const xmlNode* p) {
    const xmlNode* ind = paragraph_property(p, "ind");
    if (ind == nullptr) {
        return std::nullopt;
    }
    // A hanging indent is returned as a negative first-line indent, so 360 gives -360. It is
    // tested first and wins when both attributes are present.
    if (const auto hanging = w_attr(ind, "hanging")) {
        return -parse_twips(*hanging);
    }
    if (const auto first = w_attr(ind, "firstLine")) {
        return parse_twips(*first);
    }
    return std::nullopt;
}

std::string alignment(const xmlNode* p) {
    const xmlNode* jc = paragraph_property(p, "jc");
    return jc != nullptr ? w_attr(jc, "val").value_or("") : std::string();
}

std::vector<const xmlNode*> paragraph_runs(const xmlNode* p) {
    std::vector<const xmlNode*> runs;
    collect_runs(p, runs);
    return runs;
}

// Elements not handled here add nothing, which keeps field instructions (instrText) and deleted
// text (delText) out of the result.
std::string run_text(const xmlNode* r) {
    std::string out;
    for (const xmlNode* c = r->children; c != nullptr; c = c->next) {
        if (is_w(c, "t")) {
            // libxml2 may split the content into several text and CDATA nodes, so the pieces are
            // joined.
            for (const xmlNode* t = c->children; t != nullptr; t = t->next) {
                if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) &&
                    t->content != nullptr) {
                    out += reinterpret_cast<const char*>(t->content);
                }
            }
        } else if (is_w(c, "tab") || is_w(c, "ptab")) {
            out += '\t';
        } else if (is_w(c, "br") || is_w(c, "cr")) {
            // A break becomes a space so that the words on either side stay apart.
            out += ' ';
        } else if (is_w(c, "noBreakHyphen")) {
            out += '-';
        }
    }
    return out;
}

// Has three results: nullopt when the run does not mention the property, false for an explicit off
// value, and true otherwise. An element without "val" means on.
std::optional<bool> run_toggle(const xmlNode* r, std::string_view local) {
    const xmlNode* prop = run_property(r, local);
    if (prop == nullptr) {
        return std::nullopt;
    }
    const auto val = w_attr(prop, "val");
    return !val || !is_off(*val);
}

bool run_underline(const xmlNode* r) {
    const xmlNode* u = run_property(r, "u");
    if (u == nullptr) {
        return false;
    }
    const auto val = w_attr(u, "val");
    // An underline style other than "none" counts, as does an element without "val".
    return !val || *val != "none";
}

std::optional<std::string> run_font(const xmlNode* r) {
    const xmlNode* fonts = run_property(r, "rFonts");
    if (fonts == nullptr) {
        return std::nullopt;
    }
    // "ascii" is preferred over "hAnsi"; an rFonts element with neither gives nullopt.
    if (auto ascii = w_attr(fonts, "ascii")) {
        return ascii;
    }
    return w_attr(fonts, "hAnsi");
}

std::optional<int> run_size_halfpt(const xmlNode* r) {
    const xmlNode* sz = run_property(r, "sz");
    const auto val = sz != nullptr ? w_attr(sz, "val") : std::nullopt;
    if (!val) {
        return std::nullopt;
    }
    // The unit is half a point, so a value of 24 means 12 pt.
    return parse_half_points(*val);
}

// Runs are joined without a separator because formatting can split a word: "Ver" and "trag" give
// "Vertrag".
std::string paragraph_text(const xmlNode* p) {
    std::string out;
    for (const xmlNode* r : paragraph_runs(p)) {
        out += run_text(r);
    }
    return out;
}

std::vector<const xmlNode*> table_rows(const xmlNode* tbl) {
    std::vector<const xmlNode*> rows;
    collect_wrapped(tbl, "tr", rows);
    return rows;
}

std::vector<const xmlNode*> row_cells(const xmlNode* tr) {
    std::vector<const xmlNode*> cells;
    collect_wrapped(tr, "tc", cells);
    return cells;
}

// Recognises a generated block by its gallery name, compared exactly, and counts it as a side
// effect. An sdt without such a name, or with another one, is ordinary content and is not counted.
bool is_generated_block(const xmlNode* sdt, SkippedBlocks* skipped) {
    const xmlNode* pr = w_child(sdt, "sdtPr");
    const xmlNode* part = pr != nullptr ? w_child(pr, "docPartObj") : nullptr;
    const xmlNode* gallery = part != nullptr ? w_child(part, "docPartGallery") : nullptr;
    const auto name = gallery != nullptr ? w_attr(gallery, "val") : std::nullopt;
    if (!name) {
        return false;
    }
    int* count = nullptr;
    // Takes the count when the caller passes no SkippedBlocks, so the increment below needs no
    // null check.
    SkippedBlocks ignored;
    SkippedBlocks& into = skipped != nullptr ? *skipped : ignored;
    if (*name == "Table of Contents") {
        count = &into.tables_of_contents;
    } else if (*name == "Bibliography") {
        count = &into.bibliographies;
    } else {
        return false;
    }
    ++*count;
    return true;
}

std::vector<const xmlNode*> cell_paragraphs(const xmlNode* tc, SkippedBlocks* skipped) {
    std::vector<const xmlNode*> paragraphs;
    collect_block_paragraphs(tc, paragraphs, skipped);
    return paragraphs;
}

std::string cell_text(const xmlNode* tc, SkippedBlocks* skipped) {
    std::string out;
    bool first = true;
    for (const xmlNode* p : cell_paragraphs(tc, skipped)) {
        // The flag, unlike a test for empty output, keeps a space for empty paragraphs too: "",
        // "b" gives " b", and "a", "", "b" gives two spaces between the letters.
        if (!first) {
            out += ' ';
        }
        out += paragraph_text(p);
        first = false;
    }
    return out;
}

}  // namespace lumenta::extract::docx

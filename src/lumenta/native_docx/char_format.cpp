// The character format map of a paragraph and the inline objects kept at their places.

#include <algorithm>

#include "lumenta/native_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/text/unicode.h"

namespace lumenta::native_docx::detail {

namespace {

using package::is_element;
using package::MC_NS;
using package::W_NS;

// Run children that carry no text but must survive a rebuild of their paragraph.
bool is_inline_keeper(const xmlNode* c) {
    return is_element(c, MC_NS, "AlternateContent") ||
           is_w_any(c, {"drawing", "pict", "object", "footnoteReference", "endnoteReference",
                        "commentReference", "br", "cr", "sym", "noBreakHyphen", "softHyphen",
                        "ptab", "footnoteRef", "endnoteRef", "annotationRef", "separator",
                        "continuationSeparator", "pgNum"});
}

// Paragraph-level content that must survive a rebuild of its paragraph and stays outside any
// run: marks whose partner may stand in another paragraph, and formulas (whose text the
// comparison does not read).
bool is_paragraph_keeper(const xmlNode* c) {
    return is_w_any(c, {"bookmarkStart", "bookmarkEnd", "commentRangeStart", "commentRangeEnd",
                        "permStart", "permEnd"}) ||
           is_element(c, package::M_NS, "oMath") || is_element(c, package::M_NS, "oMathPara");
}

struct RawItem {
    char32_t ch = 0;               // the character; 0 for a keeper
    const xmlNode* rpr = nullptr;  // its run properties
    xmlNode* keeper = nullptr;
    bool in_run = false;
};

struct Collector {
    bool keep_inline;
    std::vector<RawItem> items;

    void run(xmlNode* r, bool deleted) {
        const xmlNode* rpr = package::first_child(r, W_NS, "rPr");
        for (xmlNode* c = r->children; c != nullptr; c = c->next) {
            if (!is_element(c)) {
                continue;
            }
            if (is_w(c, "t")) {
                for (const char32_t ch : text::to_u32(package::text_content(c))) {
                    items.push_back({ch, rpr, nullptr, false});
                }
            } else if (is_w(c, "tab")) {
                items.push_back({U' ', rpr, nullptr, false});
            } else if (keep_inline && !deleted && is_inline_keeper(c)) {
                items.push_back({0, rpr, c, true});
            }
        }
    }

    void below(xmlNode* node, bool deleted) {
        for (xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (!is_element(c) || is_element(c, MC_NS, "Fallback") || is_w(c, "p") ||
                is_w(c, "pPr")) {
                continue;
            }
            if (is_w(c, "r")) {
                run(c, deleted);
            } else if (keep_inline && !deleted && is_paragraph_keeper(c)) {
                items.push_back({0, nullptr, c, false});
            } else {
                below(c, deleted || is_w(c, "del") || is_w(c, "moveFrom"));
            }
        }
    }
};

constexpr const char* EMPHASIS[] = {"b", "bCs", "i", "iCs", "u", "strike", "dstrike"};

bool has_emphasis(const xmlNode* rpr) {
    return std::any_of(std::begin(EMPHASIS), std::end(EMPHASIS), [rpr](const char* name) {
        return package::first_child(rpr, W_NS, name) != nullptr;
    });
}

}  // namespace

package::XmlNodeList rpr_without_emphasis(const xmlNode* rpr) {
    if (rpr == nullptr) {
        return nullptr;
    }
    package::XmlNodeList copy(package::copy_node(rpr));
    for (const char* name : EMPHASIS) {
        for (xmlNode* c : package::children(copy.get(), W_NS, name)) {
            package::remove_node(c);
        }
    }
    return copy;
}

ParagraphSource read_paragraph_source(xmlNode* p, bool keep_inline) {
    Collector collector{keep_inline, {}};
    collector.below(p, false);

    ParagraphSource src;
    bool pending = false;
    const xmlNode* last = nullptr;
    // The properties of a collapsed space after `last`: without emphasis. Properties without
    // any serve as they are; a copy is made once for each run of emphasised characters.
    const xmlNode* stripped_of = nullptr;
    const xmlNode* stripped = nullptr;
    const auto space_rpr = [&]() -> const xmlNode* {
        if (last == nullptr || !has_emphasis(last)) {
            return last;
        }
        if (stripped_of != last) {
            auto copy = rpr_without_emphasis(last);
            stripped = copy.get();
            stripped_of = last;
            src.map.owned.push_back(std::move(copy));
        }
        return stripped;
    };
    for (const RawItem& item : collector.items) {
        if (item.keeper != nullptr) {
            src.keepers.push_back({src.map.rpr.size(), item.keeper, item.rpr, item.in_run});
            continue;
        }
        if (is_text_space(item.ch)) {
            pending = !src.map.rpr.empty();
            continue;
        }
        if (pending) {
            src.map.rpr.push_back(space_rpr());
            pending = false;
        }
        src.map.rpr.push_back(item.rpr);
        last = item.rpr;
    }
    // Keepers after the last character stay at the end.
    for (Keeper& k : src.keepers) {
        k.position = std::min(k.position, src.map.rpr.size());
    }
    return src;
}

CharFormatMap char_format_map(const xmlNode* p) {
    return read_paragraph_source(const_cast<xmlNode*>(p), false).map;
}

}  // namespace lumenta::native_docx::detail

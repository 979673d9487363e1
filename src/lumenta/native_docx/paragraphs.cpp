// Which w:p elements the native mode compares, and the text it sees in each.

#include <algorithm>

#include "lumenta/native_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/text/unicode.h"

namespace lumenta::native_docx::detail {

namespace {

using package::is_element;
using package::MC_NS;
using package::W_NS;

// Depth-first, an element before its children; mc:Fallback subtrees are skipped.
template <typename Visit>
void walk(const xmlNode* node, Visit&& visit) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        // A choice and its fallback hold the same content twice, such as a text box in its newer
        // and its older form, so visiting both would count its paragraphs and text double.
        if (!is_element(c) || is_element(c, MC_NS, "Fallback")) {
            continue;
        }
        // The visitor's result decides whether the walk goes below the element; false prunes that
        // subtree only, and its siblings are still visited.
        if (visit(c)) {
            walk(c, visit);
        }
    }
}

// Always descends, so a paragraph nested in a text box is listed too, directly after the paragraph
// that contains it.
void collect_paragraphs(const xmlNode* node, std::vector<xmlNode*>& out) {
    walk(node, [&](xmlNode* c) {
        if (is_w(c, "p")) {
            out.push_back(c);
        }
        return true;
    });
}

std::string normalise(std::string_view raw) {
    // The same white-space rule as the character format map, so both count alike.
    std::string out;
    out.reserve(raw.size());
    bool pending = false;
    for (std::size_t i = 0; i < raw.size();) {
        const char32_t c = text::next_code_point(raw, i);
        if (is_text_space(c)) {
            // A space is only remembered here and written before the next visible character, so
            // leading and trailing white space vanishes and a run becomes one space: "  a \t b "
            // gives "a b".
            pending = !out.empty();
            continue;
        }
        if (pending) {
            out.push_back(' ');
            pending = false;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            text::append_utf8(out, c);
        }
    }
    return out;
}

// Only ASCII letters change; the bytes of multi-byte UTF-8 characters pass through untouched.
std::string upper_trimmed(std::string_view s) {
    std::string t = text::trim(s);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char ch) {
        return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    });
    return t;
}

}  // namespace

// Returns a detached node that belongs to the document of `context` and that the caller must link
// or free, or null when nothing is to be copied.
xmlNode* copy_in_scope(const xmlNode* node, xmlNode* context) {
    // The declaration in scope at `context` for a namespace; `known` turns false when the
    // target declares none (an extension the other document used): such a node is left out
    // rather than declared anew, since the target would not list it as ignorable.
    const auto ns_for = [context](const xmlNs* ns, bool& known) -> xmlNs* {
        if (ns == nullptr || ns->href == nullptr) {
            return nullptr;
        }
        // The xml prefix is bound without any declaration, so it is looked up by prefix and
        // `known` stays true; this keeps xml:space.
        if (xmlStrEqual(ns->prefix, BAD_CAST "xml")) {
            return xmlSearchNs(context->doc, context, BAD_CAST "xml");
        }
        xmlNs* found = xmlSearchNsByHref(context->doc, context, ns->href);
        known = found != nullptr;
        return found;
    };
    if (node->type == XML_TEXT_NODE) {
        return xmlNewDocText(context->doc, node->content);
    }
    if (node->type != XML_ELEMENT_NODE) {
        return nullptr;  // comments and processing instructions carry no content
    }
    bool known = true;
    xmlNs* ns = ns_for(node->ns, known);
    // An element in an undeclared namespace goes with its whole subtree, whereas an attribute in
    // one is dropped alone, below.
    if (!known) {
        return nullptr;
    }
    xmlNode* copy = xmlNewDocNode(context->doc, ns, node->name, nullptr);
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
        bool attr_known = true;
        xmlNs* attr_ns = ns_for(a->ns, attr_known);
        if (!attr_known) {
            continue;
        }
        // libxml2 allocates this string and xmlSetNsProp copies it, so it has to be freed here.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        xmlSetNsProp(copy, attr_ns, a->name, value);
        xmlFree(value);
    }
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        // Children resolve their namespaces against `context`, not against `copy`, which has no
        // parent yet and so sees no declarations.
        if (xmlNode* child = copy_in_scope(c, context)) {
            xmlAddChild(copy, child);
        }
    }
    return copy;
}

bool is_w(const xmlNode* node, std::string_view local) {
    return is_element(node, W_NS, local);
}

bool is_w_any(const xmlNode* node, std::initializer_list<std::string_view> locals) {
    if (!is_element(node) || package::namespace_uri(node) != W_NS) {
        return false;
    }
    const std::string_view name = package::local_name(node);
    return std::find(locals.begin(), locals.end(), name) != locals.end();
}

bool is_text_space(char32_t c) {
    return c == U'\u00A0' || text::is_space(c);
}

std::vector<xmlNode*> paragraphs_below(const xmlNode* node) {
    std::vector<xmlNode*> out;
    collect_paragraphs(node, out);
    return out;
}

// Covers paragraphs at any depth, table cells included; the pointers are valid only as long as the
// tree is. Empty without a body.
std::vector<xmlNode*> paragraph_elements(const xmlNode* root) {
    const xmlNode* body = package::first_child(root, W_NS, "body");
    return body != nullptr ? paragraphs_below(body) : std::vector<xmlNode*>{};
}

std::string paragraph_text(const xmlNode* p) {
    std::string raw;
    walk(p, [&](xmlNode* c) {
        if (is_w(c, "p")) {
            return false;  // a text box's paragraph is a paragraph of its own
        }
        if (is_w(c, "t")) {
            raw += package::text_content(c);
            return false;
        }
        // The tab stops in the paragraph properties are w:tab elements as well; as the properties
        // come first, they only yield leading white space, which normalise drops.
        if (is_w(c, "tab")) {
            raw.push_back('\t');
            return false;
        }
        return !is_w(c, "delText") && !is_w(c, "instrText");
    });
    return normalise(raw);
}

NativePackage extract_docx_native(const std::filesystem::path& path) {
    NativePackage pkg;
    pkg.folder = platform::TempDir::create("paraloom_native_");
    const package::ZipReader zip(path);
    if (!zip.contains("word/document.xml")) {
        throw package::PackageError("Das Word-Dokument enthält kein word/document.xml: " +
                                    path.string());
    }
    zip.unpack_to(pkg.folder.path());
    pkg.document = package::read_xml_file(pkg.folder.path() / "word" / "document.xml",
                                          "word/document.xml in " + path.filename().string());
    const xmlNode* root = package::root_element(pkg.document);
    if (package::first_child(root, W_NS, "body") == nullptr) {
        throw package::PackageError("Das Word-Dokument hat keinen Textkörper: " + path.string());
    }
    // texts[i] belongs to the i-th element of paragraph_elements, so adding or removing paragraphs
    // in the tree ends that pairing.
    for (const xmlNode* p : paragraph_elements(root)) {
        pkg.texts.push_back(paragraph_text(p));
    }
    return pkg;
}

// One entry per non-empty w:instrText, not per field, since an instruction may be split over
// several runs.
std::vector<std::string> field_instructions(const xmlNode* p) {
    std::vector<std::string> out;
    for (const xmlNode* instr : package::descendants(p, W_NS, "instrText")) {
        std::string t = upper_trimmed(package::text_content(instr));
        if (!t.empty()) {
            out.push_back(std::move(t));
        }
    }
    return out;
}

// Tells whether the paragraph counts as a field paragraph. A w:fldSimple keeps its instruction in
// an attribute, which is not read, so alone it leaves `joined` empty and the result is true.
bool has_field(const xmlNode* p) {
    if (package::descendants(p, W_NS, "fldChar").empty() &&
        package::descendants(p, W_NS, "fldSimple").empty()) {
        return false;
    }
    std::string joined;
    for (const auto& instr : field_instructions(p)) {
        joined += (joined.empty() ? "" : " ") + instr;
    }
    // Tested before the plain references, because a contents entry often holds both. The padding
    // matches TOC only as a whole word: "PAGEREF _TOC12 \H" does not match.
    if (joined.starts_with("TOC") || (" " + joined + " ").find(" TOC ") != std::string::npos) {
        return true;
    }
    const bool plain_reference =
        joined.find("PAGEREF") != std::string::npos || joined.find("FILENAME") != std::string::npos;
    // A page reference or file name beside visible text does not count, but without such text it
    // does; other instructions, such as REF alone, always count.
    return !(plain_reference && !paragraph_text(p).empty());
}

}  // namespace lumenta::native_docx::detail

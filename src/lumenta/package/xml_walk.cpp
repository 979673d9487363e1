/*
 * Finds, reads, edits and compares nodes of libxml2 trees, matching by namespace URI so that the
 * prefix a document happens to use plays no part. Lookups return pointers into the tree, which
 * keeps ownership; new_element and copy_node return nodes that belong to the caller until they are
 * linked in. Namespaces that need declaring go through ensure_namespace, which may write to the
 * root element, so creating an element or setting an attribute can change more than the node at
 * hand.
 */
#include "lumenta/package/xml_walk.h"

#include <memory>

#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"

namespace lumenta::package {

namespace {

// The pointer is valid only while `s` lives unchanged, so callers first copy their views into
// named strings. The copy also supplies the terminating zero libxml2 relies on, which a
// string_view does not promise.
const xmlChar* xml_chars(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

struct XmlFree {
    void operator()(xmlChar* p) const { xmlFree(p); }
};

void collect(const xmlNode* node, std::string_view ns, std::string_view local,
             std::vector<xmlNode*>& out) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (!is_element(c)) {
            continue;
        }
        if (is_element(c, ns, local)) {
            out.push_back(c);
        }
        // The walk goes on below a match too, so matches nested in one another are all reported,
        // the outer one first.
        collect(c, ns, local, out);
    }
}

bool prefix_taken(xmlNode* root, const std::string& prefix) {
    return xmlSearchNs(root->doc, root, xml_chars(prefix)) != nullptr;
}

}  // namespace

std::string_view usual_prefix(std::string_view uri) {
    if (uri == W_NS)
        return "w";
    if (uri == R_NS)
        return "r";
    if (uri == WP_NS)
        return "wp";
    if (uri == A_NS)
        return "a";
    if (uri == MC_NS)
        return "mc";
    return {};
}

xmlNode* first_element_child(const xmlNode* node) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (is_element(c)) {
            return c;
        }
    }
    return nullptr;
}

xmlNode* next_element_sibling(const xmlNode* node) {
    for (xmlNode* c = node->next; c != nullptr; c = c->next) {
        if (is_element(c)) {
            return c;
        }
    }
    return nullptr;
}

std::vector<xmlNode*> element_children(const xmlNode* node) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = first_element_child(node); c != nullptr; c = next_element_sibling(c)) {
        out.push_back(c);
    }
    return out;
}

xmlNode* first_child(const xmlNode* node, std::string_view ns, std::string_view local) {
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (is_element(c, ns, local)) {
            return c;
        }
    }
    return nullptr;
}

std::vector<xmlNode*> children(const xmlNode* node, std::string_view ns, std::string_view local) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (is_element(c, ns, local)) {
            out.push_back(c);
        }
    }
    return out;
}

// Matches can contain each other: freeing one with remove_node leaves the pointers to matches
// inside it dangling.
std::vector<xmlNode*> descendants(const xmlNode* node, std::string_view ns,
                                  std::string_view local) {
    std::vector<xmlNode*> out;
    collect(node, ns, local, out);
    return out;
}

// An attribute that is present but empty gives an empty string, not nothing. xmlGetNsProp returns
// an allocated copy, which XmlFree releases on return.
std::optional<std::string> attribute(const xmlNode* node, std::string_view ns,
                                     std::string_view local) {
    const std::string name(local);
    const std::string uri(ns);
    std::unique_ptr<xmlChar, XmlFree> value(
        xmlGetNsProp(node, xml_chars(name), ns.empty() ? nullptr : xml_chars(uri)));
    if (!value) {
        // xmlGetNsProp with no namespace also answers unqualified attributes only.
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(value.get()));
}

xmlNs* ensure_namespace(xmlNode* context, std::string_view uri, std::string_view prefix) {
    const std::string href(uri);
    if (xmlNs* found = xmlSearchNsByHref(context->doc, context, xml_chars(href))) {
        return found;
    }
    xmlNode* root = xmlDocGetRootElement(context->doc);
    // In a document that has no root element yet, the declaration goes on `context` itself.
    if (root == nullptr) {
        root = context;
    }
    std::string chosen(prefix.empty() ? usual_prefix(uri) : prefix);
    // A prefix already bound at the root gets a number: if "w" is taken, "w0" is tried, then "w1".
    // With neither a given nor a usual prefix the first try is "ns0".
    if (chosen.empty() || prefix_taken(root, chosen)) {
        const std::string base = chosen.empty() ? "ns" : chosen;
        for (int i = 0;; ++i) {
            chosen = base + std::to_string(i);
            if (!prefix_taken(root, chosen)) {
                break;
            }
        }
    }
    xmlNs* ns = xmlNewNs(root, xml_chars(href), xml_chars(chosen));
    if (ns == nullptr) {
        throw PackageError("XML-Namensraum kann nicht angelegt werden: " + href);
    }
    return ns;
}

// The xml prefix is built into XML, so for XML_NS its implicit declaration is looked up and
// nothing is added to the root. An attribute that already exists under this name and namespace has
// its value replaced.
void set_attribute(xmlNode* node, std::string_view ns, std::string_view local,
                   std::string_view value) {
    const std::string name(local);
    const std::string text(value);
    if (ns.empty()) {
        xmlSetNsProp(node, nullptr, xml_chars(name), xml_chars(text));
        return;
    }
    // A node not yet in the tree finds no declaration above it; its own namespace serves when
    // it is the one asked for.
    xmlNs* declared = ns == XML_NS                ? xmlSearchNs(node->doc, node, BAD_CAST "xml")
                      : namespace_uri(node) == ns ? node->ns
                                                  : ensure_namespace(node, ns);
    xmlSetNsProp(node, declared, xml_chars(name), xml_chars(text));
}

bool remove_attribute(xmlNode* node, std::string_view ns, std::string_view local) {
    const std::string name(local);
    const std::string uri(ns);
    xmlAttr* attr = xmlHasNsProp(node, xml_chars(name), ns.empty() ? nullptr : xml_chars(uri));
    if (attr == nullptr) {
        return false;
    }
    xmlRemoveProp(attr);
    return true;
}

xmlNode* new_element(xmlNode* context, std::string_view ns, std::string_view local) {
    const std::string name(local);
    xmlNs* declared = ns.empty() ? nullptr : ensure_namespace(context, ns);
    xmlNode* node = xmlNewDocNode(context->doc, declared, xml_chars(name), nullptr);
    if (node == nullptr) {
        throw PackageError("XML-Element kann nicht angelegt werden: " + name);
    }
    return node;
}

xmlNode* append_element(xmlNode* parent, std::string_view ns, std::string_view local) {
    xmlNode* node = new_element(parent, ns, local);
    xmlAddChild(parent, node);
    return node;
}

// Unlinking first lets the same call place a new node or move one already in the tree. libxml2 may
// merge a text node into adjacent text and free it, so do not use `node` afterwards if it is text.
void insert_before(xmlNode* ref, xmlNode* node) {
    xmlUnlinkNode(node);
    xmlAddPrevSibling(ref, node);
}

void insert_after(xmlNode* ref, xmlNode* node) {
    xmlUnlinkNode(node);
    xmlAddNextSibling(ref, node);
}

void remove_node(xmlNode* node) {
    // xmlFreeNode does not repair the links of parent and siblings; without the unlink they would
    // point at freed memory.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

xmlNode* copy_node(const xmlNode* node) {
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(node), node->doc, 1);
    if (copy == nullptr) {
        throw PackageError("XML-Element kann nicht kopiert werden.");
    }
    return copy;
}

namespace {

// Compares URIs, not prefixes: w:p and x:p have the same name when both prefixes are bound to one
// URI.
bool same_name(const xmlNode* a, const xmlNode* b) {
    return local_name(a) == local_name(b) && namespace_uri(a) == namespace_uri(b);
}

std::string_view ns_of(const xmlNs* ns) {
    return ns != nullptr && ns->href != nullptr ? reinterpret_cast<const char*>(ns->href) : "";
}

// Walks both lists in step, so order counts: a="1" b="2" differs from b="2" a="1". A value made of
// several child nodes counts as different even if its text would be equal. The final check catches
// one list being longer.
bool same_attributes(const xmlNode* a, const xmlNode* b) {
    const xmlAttr* x = a->properties;
    const xmlAttr* y = b->properties;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        const xmlNode* xv = x->children;
        const xmlNode* yv = y->children;
        // Attribute values as parsed or set: one text child each.
        if (!xmlStrEqual(x->name, y->name) || ns_of(x->ns) != ns_of(y->ns) ||
            (xv == nullptr) != (yv == nullptr) ||
            (xv != nullptr && (xv->next != nullptr || yv->next != nullptr ||
                               !xmlStrEqual(xv->content, yv->content)))) {
            return false;
        }
    }
    return x == nullptr && y == nullptr;
}

}  // namespace

bool same_tree(const xmlNode* a, const xmlNode* b) {
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr || a->type != b->type) {
        return false;
    }
    // Besides elements only text nodes can be equal; two separate comments or CDATA sections make
    // the trees differ. Text is compared node by node, so "ab" in one node differs from "a"
    // followed by "b" in two.
    if (a->type != XML_ELEMENT_NODE) {
        return a->type == XML_TEXT_NODE && xmlStrEqual(a->content, b->content);
    }
    if (!same_name(a, b) || !same_attributes(a, b)) {
        return false;
    }
    const xmlNode* x = a->children;
    const xmlNode* y = b->children;
    for (; x != nullptr && y != nullptr; x = x->next, y = y->next) {
        if (!same_tree(x, y)) {
            return false;
        }
    }
    return x == nullptr && y == nullptr;
}

std::string text_content(const xmlNode* node) {
    std::unique_ptr<xmlChar, XmlFree> content(xmlNodeGetContent(node));
    return content ? std::string(reinterpret_cast<const char*>(content.get())) : std::string();
}

void set_text(xmlNode* node, std::string_view text) {
    // Each removal moves node->children on to the next child, so the loop ends when none is left.
    while (node->children != nullptr) {
        remove_node(node->children);
    }
    const std::string value(text);
    // The characters are stored as they are, without looking for entities, so "a &amp; b" stays
    // those nine characters. Empty text still leaves one empty text node.
    xmlNode* t = xmlNewDocTextLen(node->doc, xml_chars(value), static_cast<int>(value.size()));
    xmlAddChild(node, t);
}

}  // namespace lumenta::package

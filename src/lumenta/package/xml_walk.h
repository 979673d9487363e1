#pragma once

// Walking and editing XML trees by namespace URI and local name. A namespace given as the
// empty text means "no namespace" (plain attributes such as Id or Target).

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenta::package {

inline bool is_element(const xmlNode* node) {
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}
// The tag without prefix ("p" for w:p).
inline std::string_view local_name(const xmlNode* node) {
    return node->name != nullptr ? reinterpret_cast<const char*>(node->name) : "";
}
// The element's namespace URI; empty when it has none.
inline std::string_view namespace_uri(const xmlNode* node) {
    return node->ns != nullptr && node->ns->href != nullptr
               ? reinterpret_cast<const char*>(node->ns->href)
               : "";
}
// True for an element with this namespace URI and local name.
inline bool is_element(const xmlNode* node, std::string_view ns, std::string_view local) {
    return is_element(node) && local_name(node) == local && namespace_uri(node) == ns;
}

// The element children of `node`, in order.
xmlNode* first_element_child(const xmlNode* node);
xmlNode* next_element_sibling(const xmlNode* node);
std::vector<xmlNode*> element_children(const xmlNode* node);
// The first child element with this name, or null.
xmlNode* first_child(const xmlNode* node, std::string_view ns, std::string_view local);
// All child elements with this name, in order.
std::vector<xmlNode*> children(const xmlNode* node, std::string_view ns, std::string_view local);
// All elements with this name below `node` (not `node` itself), in document order: a
// depth-first walk that visits an element before its children.
std::vector<xmlNode*> descendants(const xmlNode* node, std::string_view ns, std::string_view local);

// The value of an attribute, or nothing when it is absent.
std::optional<std::string> attribute(const xmlNode* node, std::string_view ns,
                                     std::string_view local);
// Sets an attribute, reusing a prefix declared for `ns` in scope (or declaring it on the
// root element, see ensure_namespace).
void set_attribute(xmlNode* node, std::string_view ns, std::string_view local,
                   std::string_view value);
// Removes an attribute; false when it was absent.
bool remove_attribute(xmlNode* node, std::string_view ns, std::string_view local);

// The namespace declaration for `uri` in scope at `context`; when there is none, one is
// declared on the document's root element with `prefix` (default: usual_prefix(uri), or
// "ns" numbered when that is empty or taken).
xmlNs* ensure_namespace(xmlNode* context, std::string_view uri, std::string_view prefix = {});

// A new element of `parent`'s document, not yet in the tree; its namespace declaration is
// looked up from `context`.
xmlNode* new_element(xmlNode* context, std::string_view ns, std::string_view local);
// A new element appended as the last child of `parent`.
xmlNode* append_element(xmlNode* parent, std::string_view ns, std::string_view local);
// Moves `node` (new or unlinked from elsewhere in the same document) before / after `ref`.
void insert_before(xmlNode* ref, xmlNode* node);
void insert_after(xmlNode* ref, xmlNode* node);
// Unlinks `node` from its tree and frees it with all its descendants.
void remove_node(xmlNode* node);
// A deep copy of `node` in the same document, not yet in the tree.
xmlNode* copy_node(const xmlNode* node);

// True when both are nothing, or both are elements with the same names, the same attributes
// in the same order and equal children (elements and text) in the same order.
bool same_tree(const xmlNode* a, const xmlNode* b);

// The concatenated text of all text descendants.
std::string text_content(const xmlNode* node);
// Replaces all children by one text node holding `text` (escaped on output).
void set_text(xmlNode* node, std::string_view text);

}  // namespace lumenta::package

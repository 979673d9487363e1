#pragma once

// XML parts: safe parsing, serialising with the declaration Word writes.

#include <libxml/tree.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "lumenta/package/limits.h"

namespace lumenta::package {

class ZipReader;

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// An owned, parsed XML part. Nodes obtained from it live as long as it does.
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses an XML part safely: no network, no external DTD, no entity substitution, no
// "huge" mode; a document type that declares entities is refused outright, so external
// entities and entity bombs never expand. Size and element depth are bounded by `limits`.
// `name` names the part in messages. Throws PackageError (German message) on any failure.
XmlDocument parse_xml(std::string_view bytes, std::string_view name, XmlLimits limits = {});
// Reads and parses one entry of a package.
XmlDocument read_xml_part(const ZipReader& zip, std::string_view name, XmlLimits limits = {});
// Reads and parses a file, e.g. a part of an unpacked package.
XmlDocument read_xml_file(const std::filesystem::path& file, XmlLimits limits = {});
// The same, the file named `name` in messages (the part's name in the user's package rather
// than a working folder's copy).
XmlDocument read_xml_file(const std::filesystem::path& file, std::string_view name,
                          XmlLimits limits = {});

struct XmlNodeListFree {
    void operator()(xmlNode* first) const { xmlFreeNodeList(first); }
};
// A list of nodes not in any tree (first node; the rest follow through ->next).
using XmlNodeList = std::unique_ptr<xmlNode, XmlNodeListFree>;

// The root element; throws PackageError when the document has none.
xmlNode* root_element(const XmlDocument& doc);

struct XmlDeclaration {
    bool standalone = true;  // writes standalone="yes", as Word does
};

// The document as UTF-8 bytes: the declaration
// <?xml version="1.0" encoding="UTF-8" standalone="yes"?> on a line of its own, then the
// tree exactly as it stands (no reformatting). A large body is written in pieces on up to
// SERIALIZE_THREADS threads; the bytes are the same for any count.
std::string serialize_xml(xmlDoc* doc, XmlDeclaration declaration = {});
// The same on up to `threads` threads (1: on the calling thread only).
std::string serialize_xml(xmlDoc* doc, XmlDeclaration declaration, unsigned threads);

// Threads serialize_xml uses at most, and children of one element written per piece.
inline constexpr unsigned SERIALIZE_THREADS = 8;
inline constexpr std::size_t SERIALIZE_PIECE_NODES = 256;
// Writes serialize_xml of the document to `file`, replacing it. Throws PackageError.
void write_xml_file(const std::filesystem::path& file, xmlDoc* doc,
                    XmlDeclaration declaration = {});
// Writes `bytes` to `file`, replacing it. Throws PackageError.
void write_part_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace lumenta::package

/*
 * Reads XML into libxml2 trees under size, depth and entity limits, and writes trees back as
 * UTF-8. The reading functions end in parse_xml(), which checks the size, parses with handlers
 * that stop at an entity declaration, and then judges the result from the parser context. Writing
 * to a file goes through serialize_xml() and then write_part_file(). Failures detected here are
 * thrown as PackageError with a German message for the user.
 */
#include "lumenta/package/xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_reader.h"

namespace lumenta::package {

namespace {

struct ParserFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// Set on a parser whose input declares an entity; the parse is stopped at once.
struct ParseGuard {
    bool entity_declared = false;
};

// Called at the declaration itself, before a reference to the entity could be expanded. ctx is the
// parser context, whose _private must already point to a live ParseGuard.
void refuse_entity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    static_cast<ParseGuard*>(ctxt->_private)->entity_declared = true;
    xmlStopParser(ctxt);
}

// Entities declared with NDATA arrive here and not at entityDecl, so both handlers are needed.
void refuse_unparsed_entity(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*,
                            const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    static_cast<ParseGuard*>(ctxt->_private)->entity_declared = true;
    xmlStopParser(ctxt);
}

// Errors are read from the context afterwards; nothing is printed.
void silent(void*, xmlError*) {}

std::string part_label(std::string_view name) {
    return "Der XML-Teil \"" + std::string(name) + "\"";
}

// Walks with a stack of its own, so deep nesting costs heap and not call stack. The root counts as
// 1: a root whose child has a child gives 3. Text and comments do not count.
unsigned max_depth(const xmlNode* root) {
    unsigned deepest = 0;
    std::vector<std::pair<const xmlNode*, unsigned>> stack{{root, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                stack.emplace_back(c, depth + 1);
            }
        }
    }
    return deepest;
}

}  // namespace

XmlDocument parse_xml(std::string_view bytes, std::string_view name, XmlLimits limits) {
    // libxml2 takes the length as an int, hence the second bound. The message shows the limit in
    // units of 2^20 bytes: 256ull << 20 prints as 256.
    if (bytes.size() > limits.max_bytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw PackageError(part_label(name) + " ist zu groß (höchstens " +
                           std::to_string(limits.max_bytes >> 20) + " MB erlaubt).");
    }
    if (bytes.empty()) {
        throw PackageError(part_label(name) + " ist kein gültiges XML (der Teil ist leer).");
    }
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt) {
        throw PackageError(part_label(name) + " kann nicht gelesen werden.");
    }
    // NONET: nothing is fetched; without NOENT, DTDLOAD and HUGE no entity is substituted,
    // no external subset loaded and libxml2's own size and depth bounds stay in force.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->entityDecl = refuse_entity;
    ctxt->sax->unparsedEntityDecl = refuse_unparsed_entity;
    ctxt->sax->serror = silent;
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    xmlParseDocument(ctxt.get());
    // Freeing the context does not free its tree, so the tree is taken over before a check below
    // can throw; clearing myDoc leaves one owner.
    XmlDocument doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    // Tested first: a stopped parse leaves an incomplete document, and the general check below
    // would report it without the real cause.
    if (guard.entity_declared) {
        throw PackageError(part_label(name) +
                           " wird abgelehnt: er deklariert XML-Entitäten (mögliche externe "
                           "Verweise oder Entitäten-Bombe).");
    }
    const xmlError* error = &ctxt->lastError;
    // The error code counts too, because libxml2 leaves wellFormed set for a namespace error such
    // as an undeclared prefix.
    if (!doc || !ctxt->wellFormed || error->code != XML_ERR_OK) {
        std::string detail = error->message != nullptr ? error->message : "";
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) {
            detail.pop_back();
        }
        if (detail.find("depth") != std::string::npos) {
            throw PackageError(part_label(name) + " ist zu tief verschachtelt.");
        }
        std::string where;
        if (error->line > 0) {
            where = "Zeile " + std::to_string(error->line) + ": ";
        }
        throw PackageError(part_label(name) + " ist kein gültiges XML (" + where + detail + ").");
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr) {
        throw PackageError(part_label(name) + " enthält kein Element.");
    }
    if (max_depth(root) > limits.max_depth) {
        throw PackageError(part_label(name) + " ist zu tief verschachtelt.");
    }
    return doc;
}

XmlDocument read_xml_part(const ZipReader& zip, std::string_view name, XmlLimits limits) {
    return parse_xml(zip.read(name), name, limits);
}

XmlDocument read_xml_file(const std::filesystem::path& file, XmlLimits limits) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PackageError("Die Datei \"" + file.string() + "\" kann nicht gelesen werden.");
    }
    // Refuses a large file before it is read into memory. When no size can be had, the check is
    // left to parse_xml(), which measures the bytes actually read.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > limits.max_bytes) {
        throw PackageError(part_label(file.string()) + " ist zu groß (höchstens " +
                           std::to_string(limits.max_bytes >> 20) + " MB erlaubt).");
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_xml(bytes, file.string(), limits);
}

// The node belongs to doc and is valid only as long as the document lives. A null document gets
// the same error as an empty one.
xmlNode* root_element(const XmlDocument& doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) {
        throw PackageError("Das XML-Dokument enthält kein Element.");
    }
    return root;
}

std::string serialize_xml(xmlDoc* doc, XmlDeclaration declaration) {
    struct BufferFree {
        void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
    };
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer) {
        throw PackageError("XML kann nicht geschrieben werden (kein Speicher).");
    }
    // Without NO_DECL the output would carry two declarations, as one is put in front by hand
    // below.
    xmlSaveCtxt* save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL);
    if (save == nullptr || xmlSaveDoc(save, doc) < 0) {
        if (save != nullptr) {
            xmlSaveClose(save);
        }
        throw PackageError("XML kann nicht geschrieben werden.");
    }
    // Closing flushes the remaining output; before it the buffer may be incomplete.
    xmlSaveClose(save);
    std::string out = declaration.standalone
                          ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
               static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return out;
}

void write_xml_file(const std::filesystem::path& file, xmlDoc* doc, XmlDeclaration declaration) {
    // Serialized before the file is opened, so a failure there leaves an existing file as it was.
    write_part_file(file, serialize_xml(doc, declaration));
}

void write_part_file(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only on closing, so the state is tested afterwards; a failed open is
    // caught here as well.
    out.close();
    if (!out) {
        throw PackageError("Die Datei \"" + file.string() + "\" kann nicht geschrieben werden.");
    }
}

}  // namespace lumenta::package

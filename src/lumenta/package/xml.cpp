/*
 * Turns bytes into a checked libxml2 tree and a tree back into UTF-8 bytes. Package entries and
 * files on disk both end in parse_xml, which refuses entity declarations, parse errors and sizes
 * or depths over the limits before it hands out the tree. On the way out, serialize_xml puts its
 * own declaration before the body, which is saved whole or, for a long list of siblings, as a
 * frame and pieces saved on several threads. Saving in pieces changes the document for a while and
 * destructors put it back, so nothing else may use the document during that time. Failures found
 * here are thrown as PackageError.
 */
#include "lumenta/package/xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/util/parallel_for.h"

namespace lumenta::package {

namespace {

struct ParserFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// Set on a parser whose input declares an entity; the parse is stopped at once.
struct ParseGuard {
    // Kept apart from libxml2's own error state, so that parse_xml can tell a refused entity from
    // a syntax error.
    bool entity_declared = false;
};

// Called by libxml2 for an entity declaration, with the parser context as `ctx`. It cannot throw
// through the C parser, so it leaves a mark in the guard behind _private and stops the parse.
void refuse_entity(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    static_cast<ParseGuard*>(ctxt->_private)->entity_declared = true;
    xmlStopParser(ctxt);
}

// Entities declared with NDATA arrive through this separate callback; without it they would get
// past refuse_entity.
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

// Depth counted in elements, the root being 1: <a><b/>text</a> gives 2. The stack is an explicit
// one, so a deeply nested part cannot exhaust the call stack.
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
    // The second bound is needed because libxml2 takes the length as an int, and the cast below
    // must not overflow when a caller sets a higher limit.
    if (bytes.size() > limits.max_bytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw PackageError(part_label(name) + " ist zu groß (höchstens " +
                           std::to_string(limits.max_bytes >> 20) + " MB erlaubt).");
    }
    // Caught here so that an empty part gets a message of its own instead of a failed context
    // creation.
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
    // Lives on this stack frame, which is enough because the handlers run only inside
    // xmlParseDocument below.
    ParseGuard guard;
    ctxt->_private = &guard;
    ctxt->sax->entityDecl = refuse_entity;
    ctxt->sax->unparsedEntityDecl = refuse_unparsed_entity;
    ctxt->sax->serror = silent;
    ctxt->sax->warning = nullptr;
    ctxt->sax->error = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    // The result is not taken from the return value but from wellFormed, lastError and the guard
    // afterwards.
    xmlParseDocument(ctxt.get());
    // Freeing a parser context does not free its tree. Taking the tree over before the checks
    // means that a partial one is also freed when one of them throws.
    XmlDocument doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    // Must come before the general error test, or a parse stopped by the handlers could be
    // reported as a syntax error.
    if (guard.entity_declared) {
        throw PackageError(part_label(name) +
                           " wird abgelehnt: er deklariert XML-Entitäten (mögliche externe "
                           "Verweise oder Entitäten-Bombe).");
    }
    const xmlError* error = &ctxt->lastError;
    // Stricter than wellFormed alone: an undeclared namespace prefix, for one, leaves wellFormed
    // set but records an error, and the part is refused.
    if (!doc || !ctxt->wellFormed || error->code != XML_ERR_OK) {
        std::string detail = error->message != nullptr ? error->message : "";
        // libxml2 ends its messages with a newline, which would break the sentence built below.
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) {
            detail.pop_back();
        }
        // libxml2's own depth bound stops the parse before there is a tree to measure. It is
        // recognised by the message text and reported in the same words as the limit below.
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
    // Applies the caller's limit, which may be lower than libxml2's. A depth equal to the limit
    // passes: with 256, the 257th level is refused.
    if (max_depth(root) > limits.max_depth) {
        throw PackageError(part_label(name) + " ist zu tief verschachtelt.");
    }
    return doc;
}

XmlDocument read_xml_part(const ZipReader& zip, std::string_view name, XmlLimits limits) {
    // The string returned by read lives until the end of this statement, so the view parse_xml
    // gets stays valid throughout the parse.
    return parse_xml(zip.read(name), name, limits);
}

XmlDocument read_xml_file(const std::filesystem::path& file, XmlLimits limits) {
    return read_xml_file(file, file.string(), limits);
}

XmlDocument read_xml_file(const std::filesystem::path& file, std::string_view name,
                          XmlLimits limits) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw PackageError("Die Datei \"" + std::string(name) + "\" kann nicht gelesen werden.");
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Refuses a large file before it is loaded into memory. When the size cannot be found out,
    // reading goes on and parse_xml checks the bytes actually read.
    if (!ec && size > limits.max_bytes) {
        throw PackageError(part_label(name) + " ist zu groß (höchstens " +
                           std::to_string(limits.max_bytes >> 20) + " MB erlaubt).");
    }
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_xml(bytes, name, limits);
}

// A null document is treated like one without a root. The node returned still belongs to `doc`.
xmlNode* root_element(const XmlDocument& doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (root == nullptr) {
        throw PackageError("Das XML-Dokument enthält kein Element.");
    }
    return root;
}

namespace {

struct BufferFree {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
using Buffer = std::unique_ptr<xmlBuffer, BufferFree>;

// Closes the context when saving fails or throws; on success save_into closes it itself to see the
// result.
struct SaveClose {
    void operator()(xmlSaveCtxt* s) const { xmlSaveClose(s); }
};

[[noreturn]] void write_failed() {
    throw PackageError("XML kann nicht geschrieben werden.");
}

[[noreturn]] void out_of_memory() {
    throw PackageError("XML kann nicht geschrieben werden (kein Speicher).");
}

// A view into the buffer's own memory, valid only while the buffer lives and is unchanged; the
// callers copy it into a string at once.
std::string_view buffer_bytes(const Buffer& buffer) {
    return {reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
            static_cast<std::size_t>(xmlBufferLength(buffer.get()))};
}

// Writes through a save context of `buffer` as the document is written: UTF-8, no
// declaration (ours is written apart), no reformatting.
template <typename Save>
void save_into(const Buffer& buffer, Save&& save) {
    std::unique_ptr<xmlSaveCtxt, SaveClose> ctxt(
        xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL));
    if (!ctxt || !save(ctxt.get())) {
        write_failed();
    }
    // Closing flushes what is still held back, so the buffer is complete only after this and a
    // late error shows only here. release() keeps the deleter from closing a second time.
    if (xmlSaveClose(ctxt.release()) < 0) {
        write_failed();
    }
}

Buffer new_buffer() {
    Buffer buffer(xmlBufferCreate());
    if (!buffer) {
        out_of_memory();
    }
    return buffer;
}

std::string saved_document(xmlDoc* doc) {
    const Buffer buffer = new_buffer();
    save_into(buffer, [&](xmlSaveCtxt* ctxt) { return xmlSaveDoc(ctxt, doc) >= 0; });
    return std::string(buffer_bytes(buffer));
}

// The nodes from `first` to before `end`, each written as it is written inside its document.
std::string saved_nodes(xmlNode* first, const xmlNode* end) {
    const Buffer buffer = new_buffer();
    save_into(buffer, [&](xmlSaveCtxt* ctxt) {
        // With `end` null the loop runs to the last sibling.
        for (xmlNode* n = first; n != end; n = n->next) {
            if (xmlSaveTree(ctxt, n) < 0) {
                return false;
            }
        }
        return true;
    });
    return std::string(buffer_bytes(buffer));
}

// The root's child with the most children, when it has enough of them to be worth writing
// on several threads (a document's body); otherwise none.
xmlNode* split_element(xmlDoc* doc, unsigned threads) {
    xmlNode* root = xmlDocGetRootElement(doc);
    if (threads < 2 || root == nullptr) {
        return nullptr;
    }
    xmlNode* best = nullptr;
    std::size_t most = 0;
    for (xmlNode* c = root->children; c != nullptr; c = c->next) {
        std::size_t n = 0;
        // Counts nodes of every type, so whitespace text between elements counts too.
        for (const xmlNode* g = c->children; g != nullptr; g = g->next) {
            ++n;
        }
        // On a tie the earlier child stays.
        if (n > most) {
            best = c;
            most = n;
        }
    }
    // Below two full pieces there is no split: 511 children are written whole, 512 make two pieces
    // of 256.
    return most >= 2 * SERIALIZE_PIECE_NODES ? best : nullptr;
}

// The document's bytes with the children of `split` written in pieces on up to `threads`
// threads. The frame (the document with a marker comment in place of those children) is
// written first; the pieces go where the marker is. Empty when the marker's text is not
// unique in the frame.
std::string saved_in_pieces(xmlDoc* doc, xmlNode* split, unsigned threads) {
    static constexpr std::string_view MARK_TEXT = "paraloom serialize split 0b7d41c9";
    std::string frame;
    {
        xmlNode* const children = split->children;
        xmlNode* const last = split->last;
        // data() can be passed as a C string because MARK_TEXT views a whole literal, which ends
        // in NUL.
        xmlNode* mark = xmlNewDocComment(doc, reinterpret_cast<const xmlChar*>(MARK_TEXT.data()));
        if (mark == nullptr) {
            out_of_memory();
        }
        // Only the element's list is swapped for the marker; the children keep their links.
        mark->parent = split;
        split->children = split->last = mark;
        // A destructor does this so that the children return to their element even when saving the
        // frame throws. The list is put back before the marker is freed, so `split` never points
        // to freed memory.
        struct Restore {
            xmlNode* split;
            xmlNode* children;
            xmlNode* last;
            xmlNode* mark;
            ~Restore() {
                split->children = children;
                split->last = last;
                mark->parent = nullptr;
                xmlFreeNode(mark);
            }
        } restore{split, children, last, mark};
        frame = saved_document(doc);
    }
    const std::string mark = "<!--" + std::string(MARK_TEXT) + "-->";
    const std::size_t at = frame.find(mark);
    // The first and last match being the same proves that the marker occurs once. If the document
    // holds the same comment itself, the place is ambiguous and the caller falls back to writing
    // it whole.
    if (at == std::string::npos || frame.rfind(mark) != at) {
        return {};
    }
    std::vector<xmlNode*> starts;
    std::size_t n = 0;
    for (xmlNode* c = split->children; c != nullptr; c = c->next, ++n) {
        // Notes the first node of each piece: 600 children give starts at 0, 256 and 512, so
        // pieces of 256, 256 and 88 nodes.
        if (n % SERIALIZE_PIECE_NODES == 0) {
            starts.push_back(c);
        }
    }
    // Inside a document written whole, libxml2 takes the document's encoding to be the one
    // written (UTF-8), and so keeps attribute values' characters as they are; nodes written on
    // their own follow the encoding the document was parsed with (none: character references).
    struct Encoding {
        xmlDoc* doc;
        const xmlChar* kept;
        ~Encoding() { doc->encoding = kept; }
    } encoding{doc, doc->encoding};
    // Set before the threads start, so that they all read the same value. The old pointer must
    // come back before the document is freed, because xmlFreeDoc would try to free this literal.
    doc->encoding = reinterpret_cast<const xmlChar*>("UTF-8");
    // Sized in advance: each task writes only its own slot, so no lock is needed and the order
    // does not depend on which finishes first.
    std::vector<std::string> pieces(starts.size());
    util::parallel_for(starts.size(), threads, [&](std::size_t k) {
        pieces[k] = saved_nodes(starts[k], k + 1 < starts.size() ? starts[k + 1] : nullptr);
    });
    // The exact final size, since the marker is cut out and the pieces take its place.
    std::size_t size = frame.size() - mark.size();
    for (const std::string& piece : pieces) {
        size += piece.size();
    }
    std::string out;
    out.reserve(size);
    out.append(frame, 0, at);
    for (const std::string& piece : pieces) {
        out += piece;
    }
    out.append(frame, at + mark.size());
    return out;
}

}  // namespace

std::string serialize_xml(xmlDoc* doc, XmlDeclaration declaration, unsigned threads) {
    std::string body;
    if (xmlNode* split = split_element(doc, threads)) {
        body = saved_in_pieces(doc, split, threads);
    }
    // Reached with an empty body when there was nothing worth splitting or when the marker was not
    // unique.
    if (body.empty()) {
        body = saved_document(doc);
    }
    std::string out = declaration.standalone
                          ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out += body;
    return out;
}

std::string serialize_xml(xmlDoc* doc, XmlDeclaration declaration) {
    // hardware_concurrency may return 0 when the count is unknown, which becomes 1 and so no
    // split; 16 becomes 8.
    return serialize_xml(
        doc, declaration,
        std::min(SERIALIZE_THREADS, std::max(1u, std::thread::hardware_concurrency())));
}

void write_xml_file(const std::filesystem::path& file, xmlDoc* doc, XmlDeclaration declaration) {
    // The bytes are complete before the file is opened, so a failure to serialise leaves an
    // existing file untouched.
    write_part_file(file, serialize_xml(doc, declaration));
}

void write_part_file(const std::filesystem::path& file, std::string_view bytes) {
    // Binary mode keeps the line ends as they are on platforms that would translate them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // One test covers opening, writing and closing, since the stream keeps its failure state. It
    // has to follow close(), which flushes the last buffered bytes and may fail, for example on a
    // full disk.
    if (!out) {
        throw PackageError("Die Datei \"" + file.string() + "\" kann nicht geschrieben werden.");
    }
}

}  // namespace lumenta::package

/*
 * Builds small DOCX files for the tests and reads DOCX files back in a form that is easy to
 * compare. On the writing side, para and the part helpers produce XML strings, and write_docx
 * packs them with matching content types and relationships. On the reading side, view returns the
 * paragraphs as they would read with all tracked changes accepted or rejected, using its own walk
 * over the XML tree. Other helpers give access to single archive entries and run an external
 * validator if the shared directory and Python are there.
 */
#include "support_native.h"

#include <sstream>

#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/platform/process.h"
#include "lumenta/text/unicode.h"

namespace native_test {

namespace {

// Declared on every root element written here, so the XML that tests pass in may use the prefixes
// w, r and m without declaring them.
constexpr const char* W_DECL =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
constexpr const char* REL_BASE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Ends with a dot; the kind of the part follows, as in "header+xml".
constexpr const char* CT_BASE = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

}  // namespace

// The directory counts as present only if it has a "corpus" folder. The error_code overload turns
// a failed look-up into false instead of an exception.
std::optional<fs::path> shared_dir() {
    const fs::path dir = PARALOOM_SHARED_DIR;
    std::error_code ec;
    if (fs::is_directory(dir / "corpus", ec)) {
        return dir;
    }
    return std::nullopt;
}

// `body_xml` and the XML of the extra parts are inserted as they are, so the caller must pass
// well-formed, escaped markup. Each extra part needs three things that agree: a content type, a
// relationship and the entry itself. Its rel_id must be unique, as the body refers to the part by
// it.
void write_docx(const fs::path& path, const std::string& body_xml,
                const std::vector<ExtraPart>& extra) {
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"" +
        std::string(CT_BASE) + "document.main+xml\"/>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<lumenta::package::ZipEntry> entries;
    for (const auto& part : extra) {
        types += "<Override PartName=\"/word/" + part.name + "\" ContentType=\"" +
                 part.content_type + "\"/>";
        rels += "<Relationship Id=\"" + part.rel_id + "\" Type=\"" + REL_BASE + part.rel_type +
                "\" Target=\"" + part.name + "\"/>";
        entries.push_back({"word/" + part.name, part.xml});
    }
    types += "</Types>";
    rels += "</Relationships>";
    // The fixed entries can only be made now that `types` and `rels` are closed. They are inserted
    // in front, so [Content_Types].xml is the first entry of the archive.
    entries.insert(entries.begin(),
                   {{"[Content_Types].xml", types},
                    {"_rels/.rels",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"" +
                         std::string(REL_BASE) +
                         "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                    {"word/document.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " +
                         std::string(W_DECL) + "><w:body>" + body_xml + "</w:body></w:document>"},
                    {"word/_rels/document.xml.rels", rels}});
    lumenta::package::write_zip(path, entries);
}

// Wraps `inner` in a root element with the shared namespaces: "hdr" gives a w:hdr element around
// it.
static std::string part_xml(const char* root, const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" +
           std::string(root) + " " + W_DECL + ">" + inner + "</w:" + root + ">";
}
std::string header_xml(const std::string& inner) {
    return part_xml("hdr", inner);
}
std::string footer_xml(const std::string& inner) {
    return part_xml("ftr", inner);
}
// The two separator notes take the ids -1 and 0, so the footnotes in `inner` should start at 1.
std::string footnotes_xml(const std::string& inner) {
    return part_xml("footnotes",
                    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r>"
                    "</w:p></w:footnote><w:footnote w:type=\"continuationSeparator\" w:id=\"0\">"
                    "<w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>" +
                        inner);
}
// `n` goes into both the file name and the relationship id: 2 gives header2.xml and rIdH2, and the
// section properties in the body must use that id.
ExtraPart header_part(int n, const std::string& inner) {
    return {"header" + std::to_string(n) + ".xml", std::string(CT_BASE) + "header+xml", "header",
            "rIdH" + std::to_string(n), header_xml(inner)};
}
ExtraPart footer_part(int n, const std::string& inner) {
    return {"footer" + std::to_string(n) + ".xml", std::string(CT_BASE) + "footer+xml", "footer",
            "rIdF" + std::to_string(n), footer_xml(inner)};
}
// Name and id are fixed, so a document can take one such part only.
ExtraPart footnotes_part(const std::string& inner) {
    return {"footnotes.xml", std::string(CT_BASE) + "footnotes+xml", "footnotes", "rIdFn",
            footnotes_xml(inner)};
}

// Makes one run per string. A leading '*' makes the run bold and is removed, so "*new" becomes a
// bold "new" and a plain run cannot start with a star. Run texts are escaped, whereas `ppr` is raw
// XML. The preserve attribute keeps spaces at the edges, so "one " and "two" read as "one two".
std::string para(const std::vector<std::string>& runs, const std::string& ppr) {
    std::string xml = "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>");
    for (const auto& run : runs) {
        const bool bold = !run.empty() && run[0] == '*';
        xml += "<w:r>" + std::string(bold ? "<w:rPr><w:b/></w:rPr>" : "") +
               "<w:t xml:space=\"preserve\">" +
               lumenta::output_docx::detail::xml_escape(bold ? run.substr(1) : run) +
               "</w:t></w:r>";
    }
    return xml + "</w:p>";
}

namespace {

using lumenta::package::is_element;
constexpr std::string_view W = lumenta::package::W_NS;

// Text of the runs below `node` as the mode sees them: w:t/w:delText/w:tab, insertions and
// move destinations only when accepting, deletions and move sources only when rejecting.
void revision_text(const xmlNode* node, bool accept, bool skip, std::string& out) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        // A Fallback repeats the content of its Choice and would count the text twice. Nested
        // paragraphs are not part of this one's text, and w:pPr holds tab stops, also called
        // w:tab, that would turn into spaces.
        if (!is_element(c) || is_element(c, lumenta::package::MC_NS, "Fallback") ||
            is_element(c, W, "p") || is_element(c, W, "pPr")) {
            continue;
        }
        const bool ins = is_element(c, W, "ins") || is_element(c, W, "moveTo");
        const bool del = is_element(c, W, "del") || is_element(c, W, "moveFrom");
        // Hidden once means hidden all the way down. Text deleted inside an insertion therefore
        // appears in neither view: accepting drops it for the deletion, rejecting for the
        // insertion.
        const bool hidden = skip || (ins && !accept) || (del && accept);
        if (is_element(c, W, "t") || is_element(c, W, "delText")) {
            if (!hidden) {
                out += lumenta::package::text_content(c);
            }
        } else if (is_element(c, W, "tab")) {
            if (!hidden) {
                out += ' ';
            }
        } else {
            revision_text(c, accept, hidden, out);
        }
    }
}

// The mark of the paragraph: "ins", "del" or "".
std::string mark_of(const xmlNode* p) {
    // A tracked paragraph mark is an empty w:ins or w:del in the run properties of the paragraph
    // properties; changes to the text are siblings of w:pPr instead.
    const xmlNode* ppr = lumenta::package::first_child(p, W, "pPr");
    const xmlNode* rpr = ppr != nullptr ? lumenta::package::first_child(ppr, W, "rPr") : nullptr;
    if (rpr != nullptr && lumenta::package::first_child(rpr, W, "ins") != nullptr) {
        return "ins";
    }
    if (rpr != nullptr && lumenta::package::first_child(rpr, W, "del") != nullptr) {
        return "del";
    }
    return "";
}

// `pending` gathers text until a paragraph whose mark remains. If "A" has a deleted mark and "B"
// follows, accepting gives the single paragraph "AB" and rejecting gives "A" and "B".
std::vector<std::string> paragraph_view(const std::vector<xmlNode*>& paragraphs, bool accept) {
    std::vector<std::string> out;
    std::string pending;
    for (const xmlNode* p : paragraphs) {
        revision_text(p, accept, false, pending);
        const std::string mark = mark_of(p);
        if ((accept && mark == "del") || (!accept && mark == "ins")) {
            continue;  // the mark is gone: the paragraph runs on into the next
        }
        // An empty paragraph with a remaining mark is kept as an empty string, so positions in the
        // list still match the document.
        out.push_back(lumenta::text::collapse_spaces(pending));
        pending.clear();
    }
    // If the last mark is gone, no paragraph follows to take up the text, so it is added as a
    // paragraph of its own.
    if (!pending.empty()) {
        out.push_back(lumenta::text::collapse_spaces(pending));
    }
    return out;
}

}  // namespace

// Returns at most the first `count` paragraphs; a shorter document gives fewer and is not padded.
std::vector<std::string> view(const fs::path& docx, bool accept, std::size_t count) {
    const lumenta::package::ZipReader zip(docx);
    const auto doc = lumenta::package::read_xml_part(zip, "word/document.xml");
    // The nodes belong to `doc`, which therefore has to live until paragraph_view has copied their
    // text.
    const xmlNode* root = lumenta::package::root_element(doc);
    auto paragraphs =
        paragraph_view(lumenta::native_docx::detail::paragraph_elements(root), accept);
    if (paragraphs.size() > count) {
        paragraphs.resize(count);
    }
    return paragraphs;
}

std::optional<std::string> entry(const fs::path& zip, const std::string& name) {
    const lumenta::package::ZipReader reader(zip);
    return reader.read_if_present(name);
}

std::vector<std::string> entry_names(const fs::path& zip) {
    const lumenta::package::ZipReader reader(zip);
    std::vector<std::string> names;
    for (const auto& e : reader.entries()) {
        names.push_back(e.name);
    }
    return names;
}

// No value means that the check could not be run, which differs from an empty list, where the
// validator printed nothing.
std::optional<std::vector<std::string>> validation_problems(const fs::path& docx) {
    const auto shared = shared_dir();
    if (!shared || !fs::exists("/usr/bin/python3")) {
        return std::nullopt;
    }
    lumenta::platform::RunOptions options;
    options.timeout = std::chrono::seconds(120);
    const auto r = lumenta::platform::run_process(
        {"/usr/bin/python3", (*shared / "tools" / "validate-docx").string(), docx.string()},
        options);
    std::vector<std::string> problems;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // "<part>:<line>: [kind] message (at xpath)": part and message, which an added
        // paragraph does not shift.
        const auto colon = line.find(':');
        const auto kind = line.find(" [");
        // Searched from the end, since the message itself may contain the same characters.
        // "word/document.xml:12: [schema] bad child (at /w:p)" is cut down to "word/document.xml
        // [schema] bad child".
        const auto at = line.rfind(" (at ");
        // A line of any other form is kept whole, so unexpected output also counts as a problem.
        if (colon == std::string::npos || kind == std::string::npos) {
            problems.push_back(line);
            continue;
        }
        problems.push_back(line.substr(0, colon) + line.substr(kind, at == std::string::npos
                                                                         ? std::string::npos
                                                                         : at - kind));
    }
    return problems;
}

}  // namespace native_test

/*
 * Checks the XML helpers for package parts from four sides: finding nodes by namespace and local
 * name, editing and writing a tree, writing a large body on several threads, and refusing bad
 * input. The first two tests parse the same small document, each into its own tree, so edits in
 * one never reach the other. The threaded test takes one-thread output as the reference for every
 * other thread count. The refusal test goes through a helper that turns the thrown error into its
 * message, so that wording and part name can be compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"

namespace lumenta::package {
namespace {

// Holds two elements with the local name p in different namespaces, a paragraph nested in a table
// cell, and a text ending in a space. The r prefix is left undeclared, which lets the editing test
// see it being added.
const std::string DOC =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:o=\"urn:other\"><w:body><w:p><w:r><w:t xml:space=\"preserve\">a &amp; b </w:t></w:r>"
    "</w:p><o:p/><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr/></w:body>"
    "</w:document>";

// Returns the message instead of letting the exception out, so a caller can search it for a
// fragment. Only PackageError is caught; another exception type fails the test by escaping.
std::string error_of(std::string_view xml, XmlLimits limits = {}) {
    try {
        parse_xml(xml, "word/document.xml", limits);
    } catch (const PackageError& e) {
        return e.what();
    }
    // Contains none of the expected fragments, so input that is wrongly accepted fails the search
    // and shows up readably in the output.
    return "(no error)";
}

TEST(Xml, WalksByNamespaceAndLocalName) {
    const XmlDocument doc = parse_xml(DOC, "word/document.xml");
    xmlNode* root = root_element(doc);
    EXPECT_TRUE(is_element(root, W_NS, "document"));
    xmlNode* body = first_child(root, W_NS, "body");
    ASSERT_NE(body, nullptr);
    // Direct children only: w:p, o:p, w:tbl and w:sectPr. The cell's paragraph is not among them.
    EXPECT_EQ(element_children(body).size(), 4u);
    EXPECT_EQ(children(body, W_NS, "p").size(), 1u);     // o:p is another namespace
    EXPECT_EQ(descendants(root, W_NS, "p").size(), 2u);  // the cell's paragraph too
    EXPECT_EQ(descendants(body, "urn:other", "p").size(), 1u);
    xmlNode* t = descendants(root, W_NS, "t").front();
    EXPECT_EQ(text_content(t), "a & b ");
    EXPECT_EQ(attribute(t, XML_NS, "space"), "preserve");
    // The attribute exists as xml:space, so asking for the same local name in the w namespace has
    // to give nothing rather than an empty string.
    EXPECT_EQ(attribute(t, W_NS, "space"), std::nullopt);
}

TEST(Xml, EditsAndSerialisesWithWordsDeclaration) {
    const XmlDocument doc = parse_xml(DOC, "word/document.xml");
    xmlNode* body = first_child(root_element(doc), W_NS, "body");
    xmlNode* sect = first_child(body, W_NS, "sectPr");
    xmlNode* p = new_element(body, W_NS, "p");
    // This call fixes the paragraph's position: the output below is expected to have it directly
    // ahead of w:sectPr.
    insert_before(sect, p);
    xmlNode* ins = append_element(p, W_NS, "ins");
    set_attribute(ins, W_NS, "author", "Müller <&>");
    set_attribute(ins, R_NS, "id", "rId9");  // namespace declared on the root on demand
    xmlNode* t = append_element(append_element(ins, W_NS, "r"), W_NS, "t");
    set_text(t, "x < y");
    remove_node(first_child(body, "urn:other", "p"));
    EXPECT_TRUE(remove_attribute(ins, R_NS, "id"));
    // The first call already took the attribute away, so the second reports that there was nothing
    // to remove.
    EXPECT_FALSE(remove_attribute(ins, R_NS, "id"));

    const std::string out = serialize_xml(doc.get());
    EXPECT_EQ(
        out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document",
                  0),
        0u)
        << out;
    // Markup characters are escaped in both attribute and text, while the umlaut stays as plain
    // UTF-8. The exact match also shows that w:ins carries no namespace declaration of its own and
    // that no indentation is put between the elements.
    EXPECT_NE(out.find("<w:p><w:ins w:author=\"Müller &lt;&amp;&gt;\"><w:r><w:t>x &lt; y</w:t>"
                       "</w:r></w:ins></w:p><w:sectPr/>"),
              std::string::npos)
        << out;
    // The declaration stays on the root although the only attribute that used it was removed
    // before writing.
    EXPECT_NE(out.find("xmlns:r=\"" + std::string(R_NS) + "\""), std::string::npos);
    EXPECT_EQ(out.find("o:p"), std::string::npos);
    // The declaration and its line break take 57 bytes, so a search from offset 60 starts inside
    // the root tag.
    EXPECT_EQ(out.find("standalone", 60), std::string::npos);  // only in the declaration

    const std::string plain = serialize_xml(doc.get(), XmlDeclaration{false});
    EXPECT_EQ(plain.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    // what was written parses again to the same text
    const XmlDocument again = parse_xml(out, "x");
    // The space between the two texts is the preserved one at the end of "a & b ".
    EXPECT_EQ(text_content(root_element(again)), "a & b x < y");
}

// The body's children copied after themselves until it has at least `count` of them (the
// section properties stay last).
void grow_body(const XmlDocument& doc, std::size_t count) {
    xmlNode* body = first_child(root_element(doc), W_NS, "body");
    // A failed ASSERT returns from this helper only, not from the test that called it; the caller
    // skips documents without a body beforehand.
    ASSERT_NE(body, nullptr);
    xmlNode* sect = first_child(body, W_NS, "sectPr");
    std::vector<xmlNode*> originals;
    // Walks nodes of every kind, so comments and processing instructions are copied too. The list
    // is complete before the first copy is added, which keeps copies from being collected as
    // originals.
    for (xmlNode* c = body->children; c != nullptr; c = c->next) {
        if (c != sect) {
            originals.push_back(c);
        }
    }
    ASSERT_FALSE(originals.empty());
    // Cycles through the originals: with 6 of them and a count of 8, the first and second are
    // copied once. The section properties are not counted, and a body that is already long enough
    // stays as it is.
    for (std::size_t n = originals.size(); n < count; ++n) {
        // The last argument asks for a deep copy. The copy belongs to no parent until it is linked
        // below, after which the document frees it.
        xmlNode* copy = xmlDocCopyNode(originals[n % originals.size()], doc.get(), 1);
        if (sect != nullptr) {
            xmlAddPrevSibling(sect, copy);
        } else {
            xmlAddChild(body, copy);
        }
    }
}

// A large body is written in pieces on several threads: the bytes are those of one thread,
// for markup of every kind (comments, processing instructions, CDATA, escaped text and
// attributes, namespaces declared inside the body, the piece marker's text in a paragraph)
// and for the main parts of real documents.
TEST(Xml, ALargeBodyWrittenInPiecesGivesTheSameBytes) {
    // The carriage return is given as a character reference because a parser would turn a literal
    // one into a line feed.
    const std::string varied =
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t xml:space=\"preserve\">a &amp; b &lt; \xc3\xa4\xe2\x82\xac "
        "&#13;</w:t></w:r></w:p><!-- a comment --><?pi data?><w:p><![CDATA[x < y]]></w:p>"
        "<x:p xmlns:x=\"urn:x\" x:a=\"&quot;q&quot; &amp; \xc3\xb6\"/><w:p><w:r><w:t>"
        "&lt;!--paraloom serialize split 0b7d41c9--&gt;</w:t></w:r></w:p><w:sectPr/></w:body>"
        "</w:document>";
    std::vector<XmlDocument> docs;
    docs.push_back(parse_xml(varied, "varied"));
    const std::filesystem::path corpus = std::filesystem::path(PARALOOM_SHARED_DIR) / "corpus";
    std::error_code ec;
    // Stops at 16 documents including the hand-made one. A missing corpus folder sets the error
    // code and ends the loop at once, leaving just that one.
    for (auto it = std::filesystem::recursive_directory_iterator(corpus / "pairs", ec);
         !ec && it != std::filesystem::recursive_directory_iterator() && docs.size() < 16;
         it.increment(ec)) {
        if (it->path().extension() != ".docx") {
            continue;
        }
        try {
            const ZipReader zip(it->path());
            docs.push_back(read_xml_part(zip, "word/document.xml"));
        } catch (const PackageError&) {
            // encrypted or broken: not a case of this test
        }
    }
    for (const XmlDocument& doc : docs) {
        const auto* name = doc->URL != nullptr ? reinterpret_cast<const char*>(doc->URL) : "";
        SCOPED_TRACE(name);
        if (first_child(root_element(doc), W_NS, "body") == nullptr) {
            continue;
        }
        // Has to run before the body is grown, since growing changes the tree for good.
        const std::string small = serialize_xml(doc.get(), {}, 8);
        EXPECT_EQ(small, serialize_xml(doc.get(), {}, 1));  // too small to be split
        grow_body(doc, 3 * SERIALIZE_PIECE_NODES + 7);
        const std::string one = serialize_xml(doc.get(), {}, 1);
        EXPECT_EQ(serialize_xml(doc.get(), {}, 8), one);
        EXPECT_EQ(serialize_xml(doc.get(), {}, 3), one);
        EXPECT_EQ(serialize_xml(doc.get()), one);
        // and the tree is as it was
        EXPECT_EQ(serialize_xml(doc.get(), {}, 1), one);
    }
}

TEST(Xml, HostileOrBrokenInputGivesClearErrors) {
    // Each level repeats the one before ten times, so lol9 would expand to 10^8 copies of "lol",
    // about 300 million characters.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
        "<lolz>&lol9;</lolz>";
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d>&x;</d>";
    // The root element is empty, so the refusal has to come from the document type and not from a
    // reference in the content.
    const std::string parameter =
        "<!DOCTYPE d [<!ENTITY % p SYSTEM \"http://example.invalid/x.dtd\"> %p;]><d/>";
    // Well-formed apart from its depth, so nesting is the only reason to refuse it; the default
    // limits apply.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";

    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    const Case cases[] = {
        {"billion laughs", laughs, "XML-Entitäten"},
        {"external entity", external, "XML-Entitäten"},
        {"parameter entity", parameter, "XML-Entitäten"},
        {"unclosed", "<w:document><w:body>", "kein gültiges XML"},
        {"garbage", "\x01\x02 kein xml", "kein gültiges XML"},
        {"empty", "", "kein gültiges XML"},
        {"too deep", deep, "zu tief verschachtelt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = error_of(c.xml);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The message must also name the part, which error_of passes to the parser.
        EXPECT_NE(message.find("word/document.xml"), std::string::npos) << message;
    }
    XmlLimits tight;
    tight.max_depth = 3;
    tight.max_bytes = 1000;
    // Four nested elements against a limit of three; at 25 bytes the size limit plays no role.
    EXPECT_NE(error_of("<a><b><c><d/></c></b></a>", tight).find("zu tief"), std::string::npos);
    // 2007 bytes against a limit of 1000, with a single level of nesting.
    EXPECT_NE(error_of("<a>" + std::string(2000, 'x') + "</a>", tight).find("zu groß"),
              std::string::npos);
    // A document type without entities is harmless and read.
    EXPECT_NO_THROW(parse_xml("<!DOCTYPE d SYSTEM \"http://example.invalid/d.dtd\"><d/>", "x"));
}

}  // namespace
}  // namespace lumenta::package

/*
 * Checks how DOCX packages are read into paragraph texts, a parallel list of formats, a revision
 * flag and notes on blocks left out. Small helpers build WordprocessingML fragments as strings,
 * the package helpers write them into a temporary folder, and the tests compare the reading with
 * literal expected values. Many cases come in pairs, with and without revision marks, because the
 * reader takes a different path for each and the two differ in a few known points. Table-driven
 * suites carry most of the cases, while single tests cover mark detection, style defaults and
 * error messages. Each test writes its own files, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/docx_reader.h"
#include "lumenta/extract/extract.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"
#include "support_docx_package.h"

namespace lumenta::extract {
namespace {

using docx_testing::TempFolder;
using docx_testing::write_docx;
using Paragraphs = std::vector<std::string>;

// The text goes in unescaped, so a caller must write &lt; or &amp; itself. The preserve attribute
// keeps blanks at the edges: "Der " followed by "Vertrag" would otherwise be free to lose its gap.
std::string run(std::string_view text) {
    return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}
// Takes ready XML, not text, so that a deletion can be nested inside an insertion. The attributes
// matter: a bare <w:ins> is not detected as a revision, as a case below shows.
std::string ins(std::string_view inner) {
    return "<w:ins w:id=\"1\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\">" +
           std::string(inner) + "</w:ins>";
}
// Unlike ins(), this takes plain text and builds the run itself, since deleted text sits in
// w:delText instead of w:t.
std::string del_run(std::string_view text) {
    return "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText xml:space=\"preserve\">" +
           std::string(text) + "</w:delText></w:r></w:del>";
}
// Writes no w:pPr, so the paragraph names no style of its own; an empty argument gives an empty
// paragraph.
std::string para(std::string_view inner) {
    return "<w:p>" + std::string(inner) + "</w:p>";
}

// One body with its expected reading in both modes. The flag is compared with the extracted
// document and with has_tracked_changes(), so a case fails if the two disagree.
struct TextCase {
    // Also becomes the test name suffix, so it must be unique in its suite and hold just letters,
    // digits and underscores.
    const char* name;
    std::string body;
    bool has_revisions;
    Paragraphs final_text;
    Paragraphs original_text;
};

// Test names show the case name, not the bytes of the record.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds nothing to the base class; it gives the table its suite name. The cases report under
// Cases/DocxText, apart from the plain DocxText tests further down.
class DocxText : public ::testing::TestWithParam<TextCase> {};

// Reads the same file once per mode, then checks that the quick revision test on the path agrees
// with the flag from the full reading.
TEST_P(DocxText, ReadsBothVersions) {
    const TextCase& c = GetParam();
    TempFolder dir;
    const auto path = write_docx(dir / "doc.docx", c.body);
    const ExtractedDocument final_doc = extract(path, "final");
    const ExtractedDocument original_doc = extract(path, "original");
    EXPECT_EQ(final_doc.paragraphs, c.final_text);
    EXPECT_EQ(original_doc.paragraphs, c.original_text);
    EXPECT_EQ(final_doc.has_revisions, c.has_revisions);
    EXPECT_EQ(has_tracked_changes(path), c.has_revisions);
    // Formats run parallel to paragraphs, so dropping a blank paragraph at an end must drop its
    // format too.
    EXPECT_EQ(final_doc.formats.size(), final_doc.paragraphs.size());
    EXPECT_EQ(final_doc.source_format, "DOCX");
    EXPECT_EQ(final_doc.source_path, path.string());
}

// The same text box is stored twice, once as the preferred choice and once as the fallback for
// older readers. The path for revisions picks up both copies and gives "KastenKasten"; the plain
// path reads neither. The cases pin down this difference.
const std::string TEXTBOX_RUN =
    "<w:r><mc:AlternateContent "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
    "<mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p><w:r><w:t>Kasten</w:t></w:r></w:p>"
    "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r>"
    "<w:t>Kasten</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent>"
    "</w:r>";

// Three rows, each for one rule. The first has five cells, A, empty, B, empty, empty, and reads as
// "A\t\tB" because tabs at the end are dropped. The second has two empty cells and stays as an
// empty paragraph. The third has one cell with two paragraphs, which are joined with a blank,
// while the double blank in "x  y" shrinks to one, giving "x y z".
const std::string TABLE =
    "<w:tbl><w:tblPr/>"
    "<w:tr><w:tc><w:p>" +
    run("A") + "</w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p>" + run("B") +
    "</w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>"
    "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr>"
    "<w:tr><w:tc><w:p>" +
    run("x  y") + "</w:p><w:p>" + run("z") +
    "</w:p></w:tc></w:tr>"
    "</w:tbl>";

// A move counts as a deletion at its source and an insertion at its target. Text inserted and then
// deleted is in neither version. A paragraph whose whole text falls away stays as an empty entry
// between others, as in "eins", "", "neu", "vier", but is dropped at either end: in the table case
// with revisions, the original reading starts with the first row because "vor" was inserted. A
// formatting change sets the flag and leaves both texts equal. Tabs and breaks within body
// paragraphs become blanks, so a tab in the result comes from a table row.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxText,
    ::testing::Values(
        TextCase{"InsertionAndDeletion",
                 para(run("Der ") + ins(run("neue ")) + del_run("alte ") + run("Vertrag")),
                 true,
                 {"Der neue Vertrag"},
                 {"Der alte Vertrag"}},
        TextCase{"MoveSourceAndDestination",
                 para(run("Erstens ") + "<w:moveFrom w:id=\"3\" w:author=\"A\">" + run("wandert") +
                      "</w:moveFrom>") +
                     para(run("Zweitens ") + "<w:moveTo w:id=\"4\" w:author=\"A\">" +
                          run("wandert") + "</w:moveTo>"),
                 true,
                 {"Erstens", "Zweitens wandert"},
                 {"Erstens wandert", "Zweitens"}},
        TextCase{"InsertionDeletedByASecondReviewer",
                 para(run("bleibt ") + ins("<w:del w:id=\"5\" w:author=\"B\"><w:r><w:delText>weg"
                                           "</w:delText></w:r></w:del>")),
                 true,
                 {"bleibt"},
                 {"bleibt"}},
        TextCase{"FormattingChangeOnly",
                 para("<w:r><w:rPr><w:b/><w:rPrChange w:id=\"6\" w:author=\"A\"><w:rPr/>"
                      "</w:rPrChange></w:rPr><w:t>fett</w:t></w:r>"),
                 true,
                 {"fett"},
                 {"fett"}},
        TextCase{
            "WholeParagraphDeletedOrInserted",
            para(run("eins")) + para(del_run("alt")) + para(ins(run("neu"))) + para(run("vier")),
            true,
            {"eins", "", "neu", "vier"},
            {"eins", "alt", "", "vier"}},
        TextCase{"TabsAndBreaksPlain",
                 para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/>"
                      "<w:t>d</w:t></w:r>"),
                 false,
                 {"a b c d"},
                 {"a b c d"}},
        TextCase{
            "TabsAndBreaksWithRevisions",
            para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>" + ins(run(" d"))),
            true,
            {"a b c d"},
            {"a b c"}},
        // A formula's runs and texts are not read, with revisions as without.
        TextCase{"FormulaWithRevisions",
                 para(run("Es gilt ") +
                      "<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "math\"><m:r><m:t>x=2</m:t></m:r></m:oMath>" +
                      ins(run(" stets"))),
                 true,
                 {"Es gilt stets"},
                 {"Es gilt"}},
        TextCase{"TableRowsPlain", para(run("vor")) + TABLE + para(run("nach")), false,
                 Paragraphs{"vor", "A\t\tB", "", "x y z", "nach"},
                 Paragraphs{"vor", "A\t\tB", "", "x y z", "nach"}},
        TextCase{"TableRowsWithRevisions", para(ins(run("vor"))) + TABLE + para(run("nach")), true,
                 Paragraphs{"vor", "A\t\tB", "", "x y z", "nach"},
                 Paragraphs{"A\t\tB", "", "x y z", "nach"}},
        TextCase{"BlockContentControlReadInPlace",
                 para(run("vor")) +
                     "<w:sdt><w:sdtPr><w:alias w:val=\"Partei\"/></w:sdtPr>"
                     "<w:sdtContent>" +
                     para(run("Muster GmbH")) + TABLE + "</w:sdtContent></w:sdt>" +
                     para(run("nach")),
                 false,
                 {"vor", "Muster GmbH", "A\t\tB", "", "x y z", "nach"},
                 {"vor", "Muster GmbH", "A\t\tB", "", "x y z", "nach"}},
        TextCase{"ChangeInsideContentControls",
                 "<w:sdt><w:sdtContent><w:customXml w:element=\"betrag\">" +
                     para(run("EUR ") + ins(run("200")) + del_run("100")) +
                     "</w:customXml></w:sdtContent></w:sdt>" +
                     para(run("am ") + "<w:sdt><w:sdtPr/><w:sdtContent>" + ins(run("2.1.")) +
                          del_run("1.1.") + "</w:sdtContent></w:sdt>"),
                 true,
                 {"EUR 200", "am 2.1."},
                 {"EUR 100", "am 1.1."}},
        TextCase{"TextBoxTwiceOnRevisionPath",
                 para(run("Anker ") + TEXTBOX_RUN) + para(ins(run("x"))),
                 true,
                 {"Anker KastenKasten", "x"},
                 {"Anker KastenKasten"}},
        TextCase{"TextBoxNotInPlainText",
                 para(run("Anker ") + TEXTBOX_RUN),
                 false,
                 {"Anker"},
                 {"Anker"}},
        TextCase{"InlineContainersPlain",
                 para(run("Siehe ") + "<w:hyperlink w:anchor=\"x\">" + run("Link") +
                      "</w:hyperlink>" + run(", ") + "<w:sdt><w:sdtPr/><w:sdtContent>" +
                      run("Feld") + "</w:sdtContent></w:sdt>" + run(", ") +
                      "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>" + run(", ") +
                      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> REF a "
                      "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
                      run("Ergebnis") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
                 false,
                 {"Siehe Link, Feld, 7, Ergebnis"},
                 {"Siehe Link, Feld, 7, Ergebnis"}},
        TextCase{"RevisionWithoutAttributesIsNotDetected",
                 para(run("a ") + "<w:ins>" + run("b") + "</w:ins>"),
                 false,
                 {"a b"},
                 {"a b"}},
        TextCase{"EmptyParagraphsAtTheEndsDropped",
                 para("") + para(run("  ")) + para(run("a")) + para("") + para(run("b")) +
                     para("") + "<w:sectPr/>",
                 false,
                 {"a", "", "b"},
                 {"a", "", "b"}},
        TextCase{"CleaningOfSpecialSpaces",
                 para(run("a\xC2\xA0\xC2\xA0"
                          "b\xE2\x80\xA8"
                          "c\xEF\xBB\xBF"
                          "d")),
                 false,
                 {"a b cd"},
                 {"a b cd"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Marks are looked for by the literal prefix "w:", so the same elements under "x:" go undetected
// and the plain path reads the file. That path ignores the mode: it keeps the inserted "neu" even
// for "original" and skips "weg", which stands in delText.
TEST(DocxText, OtherNamespacePrefixIsReadOnThePlainPath) {
    TempFolder dir;
    const std::string document =
        "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<x:body><x:p><x:r><x:t xml:space=\"preserve\">alt </x:t></x:r><x:ins x:id=\"1\" "
        "x:author=\"A\"><x:r><x:t>neu</x:t></x:r></x:ins><x:del x:id=\"2\" x:author=\"A\"><x:r>"
        "<x:delText>weg</x:delText></x:r></x:del></x:p></x:body></x:document>";
    // Takes the whole document part instead of a body, which lets the test choose its own root
    // element and prefix.
    const auto path = docx_testing::write_docx_raw(dir / "x.docx", document);
    const auto doc = extract(path, "original");
    EXPECT_FALSE(doc.has_revisions);
    EXPECT_EQ(doc.paragraphs, Paragraphs{"alt neu"});
}

// The single blank paragraph is both first and last, so trimming the ends leaves nothing, and the
// format list must shrink with it. The section properties do not count as a paragraph.
TEST(DocxText, EmptyDocumentGivesEmptyLists) {
    TempFolder dir;
    const auto doc = extract(write_docx(dir / "e.docx", para("") + "<w:sectPr/>"));
    EXPECT_TRUE(doc.paragraphs.empty());
    EXPECT_TRUE(doc.formats.empty());
}

// --- content controls ------------------------------------------------------------------

std::string gallery_block(std::string_view gallery, std::string_view content) {
    // The gallery value decides whether the block is left out: contents and bibliography are,
    // while "Cover Pages" is read like ordinary text.
    return "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"" + std::string(gallery) +
           "\"/><w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>" + std::string(content) +
           "</w:sdtContent></w:sdt>";
}

// One body with the paragraphs that must remain after generated blocks are left out. The test adds
// a closing "neu" paragraph itself, so cases do not list it.
struct BlockCase {
    const char* name;
    std::string body;
    Paragraphs paragraphs;
    // The expected notes, one per kind of block with its count, or empty when nothing was left
    // out.
    std::vector<std::string> not_compared;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs each case on both reading paths from one table entry, so a rule added to one path alone
// fails here.
class DocxGeneratedBlocks : public ::testing::TestWithParam<BlockCase> {};

// Both reading paths (plain, and through revisions) leave the same generated blocks out.
TEST_P(DocxGeneratedBlocks, AreLeftOutAndNamed) {
    const BlockCase& c = GetParam();
    TempFolder dir;
    // The second pass writes to the same file name, which is fine because the first reading has
    // finished by then.
    for (const bool revisions : {false, true}) {
        SCOPED_TRACE(revisions ? "with revisions" : "plain");
        // Both markers read as "neu" in the default mode, so one expected list serves both passes.
        // The insertion is there just to switch the reader to the path for revisions.
        const std::string marker = revisions ? para(ins(run("neu"))) : para(run("neu"));
        const auto doc = extract(write_docx(dir / "g.docx", c.body + marker));
        Paragraphs expected = c.paragraphs;
        expected.push_back("neu");
        EXPECT_EQ(doc.has_revisions, revisions);
        EXPECT_EQ(doc.paragraphs, expected);
        EXPECT_EQ(doc.not_compared, c.not_compared);
    }
}

// A typical contents line with a tab and a page number; it must not turn up in the paragraphs of a
// case.
const std::string TOC_ENTRY = para(run("1 Vertragsgegenstand\t3"));

// Notes are grouped by kind, not listed by position: contents, bibliography, contents gives
// "Inhaltsverzeichnis (2 Bloecke)" and then "Literaturverzeichnis (1 Block)". In a table cell, the
// skipped block leaves no blank before "Zelle", and the plain content control in the next cell is
// still read, giving "Zelle\tBetrag". A block nested in another control is left out while its
// neighbour "Vorwort" stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxGeneratedBlocks,
    ::testing::Values(
        BlockCase{
            "TableOfContents",
            gallery_block("Table of Contents", para(run("Inhalt")) + TOC_ENTRY) + para(run("Text")),
            {"Text"},
            {"Inhaltsverzeichnis (1 Block)"}},
        BlockCase{"BibliographyAndTwoContents",
                  gallery_block("Table of Contents", TOC_ENTRY) + para(run("Text")) +
                      gallery_block("Bibliography", para(run("Quelle"))) +
                      gallery_block("Table of Contents", TOC_ENTRY),
                  {"Text"},
                  {"Inhaltsverzeichnis (2 Bloecke)", "Literaturverzeichnis (1 Block)"}},
        BlockCase{"OtherGalleryIsRead",
                  gallery_block("Cover Pages", para(run("Mietvertrag"))) + para(run("Text")),
                  {"Mietvertrag", "Text"},
                  {}},
        BlockCase{"InTableCell",
                  "<w:tbl><w:tr><w:tc>" + gallery_block("Table of Contents", TOC_ENTRY) +
                      para(run("Zelle")) + "</w:tc><w:tc><w:sdt><w:sdtContent>" +
                      para(run("Betrag")) + "</w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>",
                  {"Zelle\tBetrag"},
                  {"Inhaltsverzeichnis (1 Block)"}},
        BlockCase{"NestedInContentControl",
                  "<w:sdt><w:sdtContent>" + para(run("Vorwort")) +
                      gallery_block("Bibliography", para(run("Quelle"))) +
                      "</w:sdtContent></w:sdt>",
                  {"Vorwort"},
                  {"Literaturverzeichnis (1 Block)"}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The tree test (used where a changed tree is read in place) gives the scan's answer over the
// serialised tree: marks only on start tags with something after the name, in comments and
// processing instructions, never in text or attribute values.
TEST(DocxText, TreeRevisionTestAgreesWithTheScanOfTheSerialisedTree) {
    // The root declares the "w" prefix, without which the fragments would not parse.
    const std::string open = "<w:document " + std::string(docx_testing::W_NS_DECL) + "><w:body>";
    const std::string close = "</w:body></w:document>";
    // A mark needs something after its name, so <w:del/> and <w:ins> do not count, while a lone
    // namespace declaration on moveTo does. The name must match in full: delText and insX are no
    // marks. The prefix is compared as written, so v:ins is missed even though it is bound to the
    // same namespace. Escaped text holds &lt; rather than a real tag start, but comments and
    // processing instructions keep their raw "<" and therefore match.
    const std::vector<std::pair<std::string, bool>> cases = {
        {para(run("a")), false},
        {para(run("a ") + ins(run("b"))), true},
        {"<w:p><w:del/><w:ins></w:ins></w:p>", false},
        {"<w:p><w:moveTo xmlns:x=\"urn:x\"/></w:p>", true},
        {"<w:p><w:delText w:x=\"1\"/><w:insX w:x=\"1\"/></w:p>", false},
        {"<w:p xmlns:v=\"" + std::string(package::W_NS) + "\"><v:ins v:id=\"1\"/></w:p>", false},
        {"<w:p><w:r><w:t>&lt;w:ins x</w:t></w:r><w:r w:v=\"&lt;w:del \"/></w:p>", false},
        {"<w:p><!-- <w:pPrChange  --></w:p>", true},
        {"<w:p><?pi <w:rPrChange ?></w:p>", true},
    };
    for (const auto& [body, expected] : cases) {
        const auto tree = package::parse_xml(open + body + close, "word/document.xml");
        EXPECT_EQ(detail::docx_tree_has_tracked_changes(tree.get()), expected) << body;
        // Scans the serialised tree, not the input string, because the serialiser may write the
        // same tree differently, and its output is what the tree test has to agree with.
        EXPECT_EQ(detail::docx_part_has_tracked_changes(package::serialize_xml(tree.get())),
                  expected)
            << body;
    }
}

// The revision marks are looked for in "word/document.xml" only, also when the package names
// another main part, exactly as has_tracked_changes() does.
TEST(DocxText, RevisionTestAgreesForAnotherMainPart) {
    // The package relationship leads extract() to word/main.xml, which does hold an insertion.
    // With no mark found at the usual path, the plain path reads the text, so "original" still
    // gives "a b" with the inserted word.
    TempFolder dir;
    const std::string document = "<w:document " + std::string(docx_testing::W_NS_DECL) +
                                 "><w:body>" + para(run("a ") + ins(run("b"))) +
                                 "</w:body></w:document>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/main.xml\"/></Relationships>";
    const auto path = dir / "main.docx";
    // These two parts are enough: the test expects a reading without a content types part in the
    // package.
    std::vector<package::ZipEntry> entries{{"_rels/.rels", rels}, {"word/main.xml", document}};
    package::write_zip(path, entries);
    const auto doc = extract(path, "original");
    EXPECT_FALSE(has_tracked_changes(path));
    EXPECT_FALSE(doc.has_revisions);
    EXPECT_EQ(doc.paragraphs, Paragraphs{"a b"});
}

// --- paragraph formats ------------------------------------------------------------------

std::string styles_with(std::string_view extra,
                        std::string_view normal_rpr = "<w:rFonts w:ascii=\"Calibri\"/>") {
    // Normal is marked as the default paragraph style, so paragraphs without a style, or with an
    // unknown one, take its font. It sets no size unless a test passes one in normal_rpr.
    return std::string("<w:styles ") + std::string(docx_testing::W_NS_DECL) +
           "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
           "<w:name w:val=\"Normal\"/><w:rPr>" +
           std::string(normal_rpr) + "</w:rPr></w:style>" + std::string(extra) + "</w:styles>";
}

// An empty based_on leaves the element out and so ends the chain at this style. Passing the
// style's own id builds a loop, as the "Loop" style does.
std::string style(std::string_view id, std::string_view name, std::string_view based_on = "Normal",
                  std::string_view rpr = "") {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + std::string(id) + "\"><w:name w:val=\"" +
           std::string(name) + "\"/>" +
           (based_on.empty() ? std::string()
                             : "<w:basedOn w:val=\"" + std::string(based_on) + "\"/>") +
           "<w:rPr>" + std::string(rpr) + "</w:rPr></w:style>";
}

// One paragraph with the full format expected for it. The comparison covers the whole record, so a
// field that is set by mistake also fails the case.
struct FormatCase {
    const char* name;
    std::string paragraph;  // one w:p
    formats::ParaFormat expected;
};

// Test names show the case name, not the bytes of the record.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// Starts from what a plain paragraph gets here, Calibri from the Normal style and the default size
// of 22 half-points, or 11 points. A case then sets just the fields that differ, and an empty
// callback means the plain result.
formats::ParaFormat fmt(std::function<void(formats::ParaFormat&)> set) {
    formats::ParaFormat f;
    f.font = "Calibri";
    f.size_halfpt = 22;
    set(f);
    return f;
}

// Names the style by its id; its heading level and font must then be found through the style part.
std::string styled(std::string_view style_id, std::string_view text = "Text") {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style_id) + "\"/></w:pPr>" + run(text) +
           "</w:p>";
}
// The default run is a temporary string that lives until the end of the full expression with the
// call, and the body copies it, so the view does not dangle.
std::string with_ppr(std::string_view ppr, std::string_view runs = run("Text")) {
    return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr>" + std::string(runs) + "</w:p>";
}
// Like run(), but with properties set directly on the run, which take precedence over those of the
// style.
std::string rrun(std::string_view rpr, std::string_view text) {
    return "<w:r><w:rPr>" + std::string(rpr) + "</w:rPr><w:t xml:space=\"preserve\">" +
           std::string(text) + "</w:t></w:r>";
}

// Shares one style sheet among its cases, so a case needs to give just its paragraph.
class DocxFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DocxFormat, ReadsParagraphFormat) {
    const FormatCase& c = GetParam();
    // The heading level comes from the style's name, not its id: "U2" is level 2 through its
    // German name, and "T" is level 1 through "Title". The chain Deep, Arial, Normal tests
    // inheritance, Loop refers to itself, and Broken has a size that is no number.
    const std::string styles = styles_with(
        style("H1", "heading 1", "Normal", "<w:sz w:val=\"32\"/>") + style("U2", "Überschrift 2") +
        style("H5", "Heading 5") + style("T", "Title") + style("H0", "Heading 0") +
        style("Tit", "Titel") +
        style("Arial", "Mit Arial", "Normal", "<w:rFonts w:ascii=\"Arial;Arial\"/>") +
        style("Deep", "Tief", "Arial", "<w:sz w:val=\"30\"/>") + style("Loop", "Schleife", "Loop") +
        style("Broken", "Kaputt", "Normal", "<w:sz w:val=\"x\"/>"));
    TempFolder dir;
    const auto path = write_docx(dir / "f.docx", c.paragraph, styles);
    const auto doc = extract(path);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(doc.formats.size(), 1u);
    EXPECT_EQ(doc.formats[0], c.expected);
}

// Unreadable values have a limited effect. A bad size in a style ends the walk up the chain and
// leaves the defaults. A bad size on a run keeps the bold already read but skips the font, so
// Arial is not taken and Calibri stays. A negative indent reads as 0, "left" and "distribute"
// alignment as empty, and heading levels above 3 as 3, while level 0 is no heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocxFormat,
    ::testing::Values(
        FormatCase{"PlainTakesNormalFontAndDefaultSize", para(run("Text")), fmt([](auto&) {})},
        FormatCase{"Heading1", styled("H1"), fmt([](auto& f) {
                       // The level comes from the name "heading 1", in lower case here, and the
                       // size of 32 from the same style's run properties.
                       f.heading = 1;
                       f.size_halfpt = 32;
                   })},
        FormatCase{"Ueberschrift2", styled("U2"), fmt([](auto& f) { f.heading = 2; })},
        FormatCase{"Heading5CappedAt3", styled("H5"), fmt([](auto& f) { f.heading = 3; })},
        FormatCase{"TitleIsLevel1", styled("T"), fmt([](auto& f) { f.heading = 1; })},
        FormatCase{"TitelIsLevel1", styled("Tit"), fmt([](auto& f) { f.heading = 1; })},
        FormatCase{"Heading0IsNoHeading", styled("H0"), fmt([](auto&) {})},
        FormatCase{"UnknownStyleIdFallsBackToDefault", styled("Nope"), fmt([](auto&) {})},
        FormatCase{"StyleChainFontCleaned", styled("Arial"),
                   fmt([](auto& f) { f.font = "Arial"; })},
        FormatCase{"StyleChainFirstFontAndSizeWin", styled("Deep"), fmt([](auto& f) {
                       // The nearest value wins for each property on its own: the size of 30 is
                       // found on Deep itself, the font one step up on Arial, before Normal's
                       // Calibri is reached.
                       f.font = "Arial";
                       f.size_halfpt = 30;
                   })},
        FormatCase{"StyleLoopEndsAfterEightSteps", styled("Loop"),
                   fmt([](auto& f) { f.font = "Calibri"; })},
        FormatCase{"UnreadableStyleSizeEndsChain", styled("Broken"), fmt([](auto&) {})},
        FormatCase{"LeftIndent", with_ppr("<w:ind w:left=\"720\"/>"),
                   fmt([](auto& f) { f.indent_twips = 720; })},
        FormatCase{"LeftIndentAsStart", with_ppr("<w:ind w:start=\"360\"/>"),
                   fmt([](auto& f) { f.indent_twips = 360; })},
        FormatCase{"NegativeLeftIndentIsZero", with_ppr("<w:ind w:left=\"-200\"/>"),
                   fmt([](auto&) {})},
        FormatCase{"UniversalMeasure", with_ppr("<w:ind w:left=\"1in\" w:firstLine=\"36pt\"/>"),
                   fmt([](auto& f) {
                       // Values with a unit are converted to twips: 1in is 1440, and 36pt at 20
                       // twips per point is 720.
                       f.indent_twips = 1440;
                       f.first_line_twips = 720;
                   })},
        FormatCase{"Hanging", with_ppr("<w:ind w:left=\"720\" w:hanging=\"360\"/>"),
                   fmt([](auto& f) {
                       // The hanging indent is kept in a field of its own and is not subtracted
                       // from the left indent of 720.
                       f.indent_twips = 720;
                       f.hanging_twips = 360;
                   })},
        FormatCase{"UnreadableIndentLeavesOtherFields",
                   with_ppr("<w:ind w:left=\"viel\" w:firstLine=\"240\"/><w:jc w:val=\"center\"/>"),
                   fmt([](auto& f) {
                       // The unreadable "viel" leaves the left indent at 0, but the first line and
                       // the alignment after it are still read.
                       f.first_line_twips = 240;
                       f.align = "center";
                   })},
        FormatCase{"AlignRight", with_ppr("<w:jc w:val=\"right\"/>"),
                   fmt([](auto& f) { f.align = "right"; })},
        FormatCase{"AlignBoth", with_ppr("<w:jc w:val=\"both\"/>"),
                   fmt([](auto& f) { f.align = "both"; })},
        FormatCase{"AlignLeftAndDistributeAreEmpty", with_ppr("<w:jc w:val=\"distribute\"/>"),
                   fmt([](auto&) {})},
        FormatCase{"FirstVisibleRunBold", para(rrun("<w:b/>", "fett") + run(" normal")),
                   fmt([](auto& f) { f.bold = true; })},
        FormatCase{"FirstVisibleRunPlainRestBold", para(run("normal ") + rrun("<w:b/>", "fett")),
                   fmt([](auto&) {})},
        FormatCase{"BlankRunsSkipped",
                   para(rrun("<w:b/><w:i/>", "  ") + rrun("<w:i/><w:u w:val=\"double\"/>", "x")),
                   fmt([](auto& f) {
                       // The first run holds blanks alone, so its bold must not show. The second
                       // run decides, and a double underline counts as underlined.
                       f.italic = true;
                       f.underline = true;
                   })},
        FormatCase{"ExplicitOffAndNoUnderline",
                   para(rrun("<w:b w:val=\"0\"/><w:i w:val=\"false\"/><w:u w:val=\"none\"/>", "x")),
                   fmt([](auto&) {})},
        FormatCase{
            "RunFontAndSize",
            para(rrun("<w:rFonts w:ascii=\"Times New Roman;Times\"/><w:sz w:val=\"21\"/>", "x")),
            fmt([](auto& f) {
                // The font name is cut at the semicolon. Sizes are in half-points, so 21 is 10.5
                // points and needs no fraction.
                f.font = "Times New Roman";
                f.size_halfpt = 21;
            })},
        FormatCase{"RunSizeOverStyle",
                   "<w:p><w:pPr><w:pStyle w:val=\"H1\"/></w:pPr>" +
                       rrun("<w:sz w:val=\"20\"/>", "x") + "</w:p>",
                   fmt([](auto& f) {
                       // The run's own size of 20 beats the 32 of the H1 style, while the heading
                       // level still comes from that style.
                       f.heading = 1;
                       f.size_halfpt = 20;
                   })},
        FormatCase{"UnreadableRunSizeSkipsFont",
                   para(rrun("<w:b/><w:sz w:val=\"gross\"/><w:rFonts w:ascii=\"Arial\"/>", "x")),
                   fmt([](auto& f) { f.bold = true; })}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Checks the fallback values twice: first directly on the opened package, then through a full
// reading of the file that has no styles.
TEST(DocxFormat, DefaultsComeFromNormal) {
    TempFolder dir;
    // The font is given with blanks and a second name on purpose: " Cambria ;x" must come out as
    // "Cambria", so the defaults go through the same cleaning as other font names.
    const auto with_size =
        write_docx(dir / "a.docx", para(run("x")),
                   styles_with("", "<w:rFonts w:ascii=\" Cambria ;x\"/><w:sz w:val=\"24\"/>"));
    const auto none = write_docx(dir / "b.docx", para(run("x")), "");
    {
        const package::ZipReader zip(with_size);
        EXPECT_EQ(detail::docx_defaults(docx::open_document(zip)),
                  (std::pair<std::string, int>{"Cambria", 24}));
    }
    {
        const package::ZipReader zip(none);
        // Without a usable Normal style the font stays empty, while the size still has a value, 22
        // half-points.
        EXPECT_EQ(detail::docx_defaults(docx::open_document(zip)),
                  (std::pair<std::string, int>{"", 22}));
    }
    const auto doc = extract(none);
    ASSERT_EQ(doc.formats.size(), 1u);
    EXPECT_EQ(doc.formats[0].font, "");
    EXPECT_EQ(doc.formats[0].size_halfpt, 22);
}

// A broken style part costs the formats but not the text, unlike a broken main part, which is an
// error in the tests below. The style id "Heading1" gives no heading by itself, because the name
// behind it cannot be looked up.
TEST(DocxFormat, DamagedStylePartReadsAsNone) {
    TempFolder dir;
    const auto doc = extract(write_docx(
        dir / "s.docx", "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" + run("x") + "</w:p>",
        "<w:styles><kaputt"));
    ASSERT_EQ(doc.paragraphs, Paragraphs{"x"});
    EXPECT_EQ(doc.formats[0].heading, 0);
    EXPECT_EQ(doc.formats[0].size_halfpt, 22);
}

// The name is cut at the first semicolon and then trimmed, so the blank before it goes as well. If
// nothing stands before the semicolon, the result is empty.
TEST(DocxFormat, CleanFontName) {
    EXPECT_EQ(detail::clean_font_name(""), "");
    EXPECT_EQ(detail::clean_font_name("Arial;Arial"), "Arial");
    EXPECT_EQ(detail::clean_font_name("  Times New Roman ; x"), "Times New Roman");
    EXPECT_EQ(detail::clean_font_name(";"), "");
}

// A row joins several cells and has no single paragraph format, so it gets a default record,
// without even the Calibri or the 22 that a plain paragraph would have.
TEST(DocxFormat, TableRowsHaveDefaultFormat) {
    TempFolder dir;
    const auto doc = extract(write_docx(dir / "t.docx", TABLE));
    ASSERT_FALSE(doc.formats.empty());
    EXPECT_EQ(doc.formats[0], formats::ParaFormat{});
}

// --- failures ---------------------------------------------------------------------------

TEST(DocxFailures, TrackedChangesTestNeverFails) {
    TempFolder dir;
    { std::ofstream(dir / "kaputt.docx") << "PK\x03\x04 kein zip"; }
    // No such file was written; a missing path answers false instead of throwing.
    EXPECT_FALSE(has_tracked_changes(dir / "fehlt.docx"));
    // Begins like a zip file but has no zip structure behind it, so opening it gets past a check
    // of the first bytes alone.
    EXPECT_FALSE(has_tracked_changes(dir / "kaputt.docx"));
    const auto with_ins = write_docx(dir / "r.docx", para(ins(run("x"))));
    // The same bytes under another extension: the answer changes to false, so the test goes by the
    // file name before it looks at the content.
    std::filesystem::copy_file(with_ins, dir / "r.txt");
    EXPECT_TRUE(has_tracked_changes(dir / "r.docx"));
    EXPECT_FALSE(has_tracked_changes(dir / "r.txt"));
    // The two bytes are not valid UTF-8. Once they are dropped, "<w:in" and "s b" join to "<w:ins
    // b", which is a mark.
    EXPECT_TRUE(detail::docx_part_has_tracked_changes("a\xFF<w:in\xFEs b"));  // bytes dropped
}

// Builds one damaged file per kind of failure and checks that the message names the cause. The
// order runs from a file that is no zip, through a missing part, to XML that cannot be read.
TEST(DocxFailures, DamagedPackagesGiveClearErrors) {
    TempFolder dir;
    const auto good = write_docx(dir / "gut.docx", para(run("Hallo Welt")));
    std::string bytes;
    {
        // The block closes the stream before the first half of the bytes is written to a new file.
        // A zip keeps its directory at the end, so half a file has lost it.
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    { std::ofstream(dir / "halb.docx", std::ios::binary) << bytes.substr(0, bytes.size() / 2); }
    { std::ofstream(dir / "text.docx") << "Dies ist keine DOCX-Datei."; }
    // Well packed, but with two elements left open, so the failure comes from the XML parser and
    // not from the zip reader.
    docx_testing::write_docx_raw(dir / "xml.docx", "<w:document><w:body>");
    // The document declares an external entity and uses it. The reader is expected to refuse it
    // with a message about entities, not to put a file's content into the text.
    docx_testing::write_docx_raw(
        dir / "entity.docx", "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d>&x;</d>");
    {
        // A sound zip without the main part; the message must name the path that was looked for.
        std::vector<package::ZipEntry> entries{{"word/other.xml", "<a/>"}};
        package::write_zip(dir / "leer.docx", entries);
    }
    // Pairs a file name with a fragment its message must contain, so the wording around it can
    // change. The last file is not created, which tests the missing path.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"halb.docx", "keine gültige DOCX-Datei"},
        {"text.docx", "keine gültige DOCX-Datei"},
        {"leer.docx", "word/document.xml"},
        {"xml.docx", "kein gültiges XML"},
        {"entity.docx", "Entitäten"},
        {"fehlt.docx", "nicht gefunden"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        try {
            extract(dir / name);
            // Reached just when extract() returns normally, so a damaged file that reads without
            // complaint fails the test. An exception that is not a runtime_error passes the
            // handler below and fails it too.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace lumenta::extract

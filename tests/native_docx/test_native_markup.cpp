// The native Word mode on small packages made for one behaviour each: where the revisions
// go, what formatting they keep, which paragraphs stay unmarked, and that both revision views
// give the two documents.

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/platform/temp_dir.h"
#include "lumenta/verify/check.h"
#include "support_native.h"

namespace {

namespace fs = std::filesystem;
using namespace native_test;
using lumenta::native_docx::NativeOutcome;

// Gathers what one build left behind, so that a check can look at the raw XML, at other parts of
// the package through the path, and at the outcome the builder reported. The test body fills it
// after the build and before the check runs.
struct Written {
    std::string document;  // word/document.xml of the result
    fs::path path;
    // Holds the comparison result as well as the lists of unmarked paragraphs, shown paragraphs
    // and notes, so a check can compare what was reported with what was written.
    NativeOutcome outcome;
};

// One row of the parameter table. Rows are written as plain brace lists, so the order of the
// members is the order of the values in each row; a new member in the middle would shift the rows
// below.
struct Case {
    const char* name;
    // The two bodies are the inner XML of the document body, without the enclosing element, and
    // are written out as they stand. Text in them therefore has to be valid XML already.
    std::string old_body;
    std::string new_body;
    // Parts beside the main one, such as headers or footnotes. Old and new lists are separate
    // because a part may exist in only one of the two packages.
    std::vector<ExtraPart> old_parts;
    std::vector<ExtraPart> new_parts;
    // Runs before the general comparisons of the test body and makes its own expectations. An
    // empty function is allowed: such a row rests on the round trip and the validation alone.
    std::function<void(const Written&)> check;
    // Stands last with a default so that most rows can leave it out. A row that ends in false
    // skips the two views and the verification, but its output is still validated.
    bool round_trip = true;  // both revision views give the two documents
};

// Appended after the last block of a body, because the section properties of the final section are
// the last child of the body element. Rows about headers write their own instead.
const std::string SECT = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";

// Cuts at the first page break property, which is the one that opens the appendix. This needs
// bodies that use no such property themselves. Without one, find gives npos and substr returns the
// whole text.
std::string body_before_appendix(const std::string& xml) {
    const auto end = xml.find("<w:pageBreakBefore/>");
    return xml.substr(0, end);
}

// Counts plain substrings, not elements, so the needle decides what is hit: "<w:ins " with its
// blank matches insertions only, while "<w:ins" would also match the "<w:instrText" of a field.
// The search moves on by one character, so overlapping hits count too: "aa" is found twice in
// "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Builds a complex field as five runs: begin, instruction, separate, result, end. Only the result
// is visible text; the instruction is what tells a cross reference from a table of contents. Both
// strings go in unescaped.
std::string field(const std::string& instr, const std::string& result) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText "
           "xml:space=\"preserve\">" +
           instr +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" +
           result + "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// The content has to end with a paragraph, as WordprocessingML asks of a table cell, so callers
// pass the output of para and not bare text.
std::string cell(const std::string& content) {
    return "<w:tc>" + content + "</w:tc>";
}

// A cell of a vertical merge: "restart" starts it, "continue" is merged into the cell above.
std::string merged_cell(const std::string& merge, const std::string& content) {
    // The cell properties come before the content, as the schema orders them. A continued cell
    // still needs a paragraph, which is why the callers give it an empty one.
    return "<w:tc><w:tcPr><w:vMerge w:val=\"" + merge + "\"/></w:tcPr>" + content + "</w:tc>";
}

// A cell in a content control bound to a document property, as cover pages hold them.
std::string bound_cell(const std::string& alias, const std::string& text) {
    // The control wraps the whole cell, so it stands between the row and the cell and not inside
    // the cell. The alias is used twice, as the title of the control and as the element name in
    // the XPath: "Firma" binds to /Properties[1]/Firma[1].
    return "<w:sdt><w:sdtPr><w:alias w:val=\"" + alias +
           "\"/><w:dataBinding w:xpath=\"/Properties[1]/" + alias +
           "[1]\" w:storeItemID=\"{6668398D-A668-4E3E-A5EB-62B293D839F1}\"/><w:text/></"
           "w:sdtPr><w:sdtContent>" +
           cell(para({text})) + "</w:sdtContent></w:sdt>";
}

// Gives the reference for a header part by its number: 2 becomes the relationship id rIdH2. The
// extra parts of the same row have to hold a header with that number.
std::string header_refs(int header) {
    return "<w:headerReference w:type=\"default\" r:id=\"rIdH" + std::to_string(header) + "\"/>";
}

// Each row reads: name, old body, new body, old parts, new parts, check, and optionally the round
// trip switch. The checks capture nothing, so they can outlive this call inside the returned
// vector.
std::vector<Case> cases() {
    return {
        {"IdenticalDocumentsGetOnlyTheAppendix",
         para({"Der Vertrag gilt."}) + SECT,
         para({"Der Vertrag gilt."}) + SECT,
         {},
         {},
         [](const Written& w) {
             // An unchanged document is still given the appendix, and nothing in its body is
             // marked.
             EXPECT_TRUE(w.outcome.result.identical());
             EXPECT_EQ(count(body_before_appendix(w.document), "<w:ins "), 0);
             // Counted in the whole document, not in the cut body: exactly one page break shows
             // that the cut used by the other checks falls at the start of the appendix.
             EXPECT_EQ(count(w.document, "<w:pageBreakBefore/>"), 1);
             EXPECT_NE(w.document.find("rIdOrvelLogo"), std::string::npos);
         }},
        {"InsertedBoldWordStaysBoldInsideTheInsertion",
         para({"Der Vertrag gilt."}) + SECT,
         para({"Der ", "*neue", " Vertrag gilt."}) + SECT,
         {},
         {},
         [](const Written& w) {
             // The pattern wants the bold property inside the run of the insertion, with the text
             // "neue" and no blank. The blank after it belongs to the unemphasised text and so is
             // not part of the bold run.
             EXPECT_TRUE(std::regex_search(
                 w.document,
                 std::regex("<w:ins [^>]*><w:r><w:rPr><w:b/></w:rPr><w:t[^>]*>neue</w:t>")))
                 << w.document;
         }},
        {"DeletedParagraphInATableCellStaysInTheCell",
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid><w:tr>" +
             cell(para({"Erste Zeile"}) + para({"Zweite Zeile"})) + "</w:tr></w:tbl>" + SECT,
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid><w:tr>" +
             cell(para({"Zweite Zeile"})) + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             // Two marks are needed for a deleted paragraph: the one in the paragraph properties
             // deletes the paragraph mark, the other the text. With only the text deleted,
             // accepting would leave an empty paragraph in the cell. The pattern begins at the
             // cell, so the old paragraph must be its first.
             EXPECT_TRUE(std::regex_search(
                 w.document,
                 std::regex("<w:tc><w:p><w:pPr><w:rPr><w:del [^>]*/></w:rPr></w:pPr><w:del "
                            "[^>]*><w:r><w:delText[^>]*>Erste Zeile")))
                 << w.document;
         }},
        {"AReplacedPassageKeepsEachOldParagraphInThePlaceOfItsReplacement",
         para({"Mietvertrag ueber Gewerberaum"}) + para({"Vorbemerkung"}) +
             "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
             "w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Vermieter"})) + cell(para({"Anna Alt"})) + "</w:tr></w:tbl>" + SECT,
         para({"Pachtvereinbarung fuer Hallen"}) + para({"Praeambel"}) +
             "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
             "w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Verpaechter"})) + cell(para({"Bernd Neu"})) + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // A replaced paragraph stands before its replacement.
             EXPECT_TRUE(std::regex_search(
                 body, std::regex("Mietvertrag ueber Gewerberaum</w:delText></w:r></w:del></"
                                  "w:p><w:p><w:pPr><w:rPr><w:ins [^>]*/></w:rPr></w:pPr><w:ins "
                                  "[^>]*><w:r><w:t[^>]*>Pachtvereinbarung")))
                 << body;
             // A paragraph mark that cannot go (the last before a table, the last of a cell)
             // is shared: old and new text in one paragraph.
             for (const auto& [was, is] :
                  {std::pair{"Vorbemerkung", "Praeambel"}, std::pair{"Vermieter", "Verpaechter"},
                   std::pair{"Anna Alt", "Bernd Neu"}}) {
                 // There are no paragraph properties between the paragraph start and the deletion,
                 // so the mark itself carries no revision. Accepting "Vermieter" to "Verpaechter"
                 // leaves one paragraph with the new word, rejecting leaves one with the old word,
                 // and the cell never loses its last paragraph.
                 EXPECT_TRUE(std::regex_search(
                     body, std::regex(std::string("<w:p><w:del [^>]*><w:r><w:delText[^>]*>") + was +
                                      "</w:delText></w:r></w:del><w:ins [^>]*><w:r><w:t[^>]*>" +
                                      is + "</w:t></w:r></w:ins></w:p>")))
                     << was << "\n"
                     << body;
             }
         }},
        {"AWholeDeletedRowGoesBackAsADeletedRow",
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
         "w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete"})) + cell(para({"900 Euro"})) + "</w:tr><w:tr>" +
             cell(para({"Kaution"})) + cell(para({"2700 Euro"})) + "</w:tr></w:tbl>" + SECT,
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
         "w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete"})) + cell(para({"900 Euro"})) + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // One row is the kept one, the other the row put back from the old document.
             EXPECT_EQ(count(body, "<w:tr>"), 2) << body;
             // The mark sits in the row properties, which lets accepting remove the row itself and
             // not just its text. The pattern also fixes the place: after the kept row and as the
             // last of the table, where it stood in the old document.
             EXPECT_TRUE(std::regex_search(
                 body, std::regex("</w:tr><w:tr><w:trPr><w:del [^>]*/></w:trPr><w:tc>.*"
                                  "Kaution.*2700 Euro.*</w:tr></w:tbl>")))
                 << body;
         }},
        {"AWholeDeletedTableGoesBackAsATableOfDeletedRows",
         para({"Vorbemerkung"}) +
             "<w:tbl><w:tblPr><w:tblStyle w:val=\"Gitter\"/></w:tblPr><w:tblGrid><w:gridCol "
             "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete"})) + cell(para({"900 Euro"})) + "</w:tr><w:tr>" +
             cell(para({"Kaution"})) + cell(para({"2700 Euro"})) + "</w:tr></w:tbl>" +
             para({"Schlussbestimmungen"}) + SECT,
         para({"Vorbemerkung"}) + para({"Schlussbestimmungen"}) + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // WordprocessingML has no revision for a table as a whole, so its deletion is the
             // deletion of each row. This table has two, hence two marks.
             EXPECT_EQ(count(body, "<w:trPr><w:del "), 2) << body;
             // The table style shows that the old table properties are taken along, not just the
             // rows. The table must also stand between the two paragraphs that frame it in the old
             // document, with the closing one directly after it.
             EXPECT_TRUE(std::regex_search(
                 body, std::regex("Vorbemerkung.*<w:tbl><w:tblPr><w:tblStyle w:val=\"Gitter\"/>"
                                  ".*Miete.*900 Euro.*Kaution.*2700 Euro.*</w:tbl><w:p>.*"
                                  "Schlussbestimmungen")))
                 << body;
         }},
        {"ADeletedTableRightAfterADeletedParagraphGoesBackAsParagraphs",
         para({"Vorbemerkung"}) + para({"Anlage A"}) +
             "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete 900 Euro"})) + "</w:tr></w:tbl>" + para({"Schlussbestimmungen"}) +
             SECT,
         para({"Vorbemerkung"}) + para({"Schlussbestimmungen"}) + SECT,
         {},
         {},
         [](const Written& w) {
             // The deleted paragraph's mark could not go before a table: accepting all would
             // leave an empty paragraph. So the table's text goes back as deleted paragraphs.
             EXPECT_EQ(count(body_before_appendix(w.document), "<w:tbl>"), 0) << w.document;
             // With true the view is that of all revisions accepted. The number is how many
             // paragraphs are compared, which keeps the appendix out: here the two that the new
             // document has.
             EXPECT_EQ(view(w.path, true, 2),
                       (std::vector<std::string>{"Vorbemerkung", "Schlussbestimmungen"}));
             // With false the view is that of all revisions rejected. The text of the table comes
             // back in its old place, but as a paragraph and not as a table row, so this row of
             // the list checks the views itself and leaves out the general round trip.
             EXPECT_EQ(view(w.path, false, 4),
                       (std::vector<std::string>{"Vorbemerkung", "Anlage A", "Miete 900 Euro",
                                                 "Schlussbestimmungen"}));
         },
         false},
        {"TheBodyIsListedAsTheDocumentShowsIt",
         para({"Erster Absatz bleibt gleich."}) + para({"Der alte Absatz ueber die Miete."}) +
             para({"Letzter Absatz bleibt gleich."}) + para({"Frist"}) +
             "<w:tbl><w:tblPr/>"
             "<w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"x"})) + "</w:tr></w:tbl>" + SECT,
         para({"Erster Absatz bleibt gleich."}) + para({"Ganz neuer Text zur Kaution."}) +
             para({"Letzter Absatz bleibt gleich."}) + para({"Termin"}) +
             "<w:tbl><w:tblPr/>"
             "<w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             cell(para({"x"})) + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             // The result has each new paragraph before the old one. The document shows the old
             // one first, before its replacement; before a table, where a paragraph mark cannot
             // go, both share one paragraph, the old text first.
             const auto& paragraphs = w.outcome.result.paragraphs;
             std::vector<std::string> shown;
             // Each holder stands for one paragraph of the document as shown and lists indexes
             // into the result's paragraphs. A holder with two indexes is a paragraph shared by a
             // deleted and an inserted text.
             for (const auto& holder : w.outcome.body_shown) {
                 std::string text;
                 for (const std::size_t i : holder) {
                     // Old and new text are each closed by a bar, so an absent side stays visible:
                     // a deleted paragraph gives "text||", an inserted one "|text|".
                     text += paragraphs[i].plain_old() + "|" + paragraphs[i].plain_new() + "|";
                 }
                 shown.push_back(text);
             }
             // Six paragraphs are expected, not seven. The literals for "Frist" and "Termin" have
             // no comma between them and join into one string, "Frist|||Termin|": the holder
             // before the table has two indexes, the deletion first and then the insertion.
             EXPECT_EQ(shown,
                       (std::vector<std::string>{
                           "Erster Absatz bleibt gleich.|Erster Absatz bleibt gleich.|",
                           "Der alte Absatz ueber die Miete.||", "|Ganz neuer Text zur Kaution.|",
                           "Letzter Absatz bleibt gleich.|Letzter Absatz bleibt gleich.|",
                           "Frist||"
                           "|Termin|",
                           "x|x|"}));
         }},
        {"ADeletedRowOfBoundCellsShowsItsOwnText",
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             bound_cell("Firma", "Muster GmbH") + "</w:tr><w:tr>" + bound_cell("Titel", "Angebot") +
             "</w:tr></w:tbl>" + SECT,
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr>" +
             bound_cell("Titel", "Angebot") + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // Both old cells were bound, and so is the cell of the new document. Only the last
             // may keep its binding: a bound control shows the value of the property, so a deleted
             // row that kept it could show something other than its old text.
             EXPECT_EQ(count(body, "<w:dataBinding"), 1) << body;
             // The content control itself remains around the old cell; just its binding goes. The
             // deleted row stands before the kept one, as in the old document.
             EXPECT_TRUE(std::regex_search(
                 body, std::regex("<w:tr><w:trPr><w:del [^>]*/></w:trPr><w:sdt>.*Muster GmbH.*"
                                  "</w:tr><w:tr>")))
                 << body;
         }},
        {"AnInsertedTableRowIsMarkedAsARow",
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete 900 Euro"})) + "</w:tr></w:tbl>" + SECT,
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"5000\"/></w:tblGrid><w:tr>" +
             cell(para({"Miete 900 Euro"})) + "</w:tr><w:tr>" +
             cell(para({"Nebenkosten 150 Euro"})) + "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             // The row already present must stay without a mark, so exactly one is expected. The
             // needle runs up to the id attribute, which pins the form of the start tag as well.
             EXPECT_EQ(count(body_before_appendix(w.document), "<w:trPr><w:ins w:id=\""), 1)
                 << w.document;
             // The row's revision declares no namespace of its own.
             EXPECT_EQ(w.document.find("xmlns:w0="), std::string::npos);
         }},
        {"ADeletionBeforeAMergedAwayCellStaysInSight",
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
         "</w:tblGrid><w:tr>" +
             merged_cell("restart", para({"Miete 900 Euro"})) +
             cell(para({"Kaution"}) + para({"Altes Recht gilt fort"})) + "</w:tr><w:tr>" +
             merged_cell("continue", para({})) + cell(para({"Frist"})) + "</w:tr></w:tbl>" + SECT,
         "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
         "</w:tblGrid><w:tr>" +
             merged_cell("restart", para({"Miete 900 Euro"})) + cell(para({"Kaution"})) +
             "</w:tr><w:tr>" + merged_cell("continue", para({})) + cell(para({"Frist"})) +
             "</w:tr></w:tbl>" + SECT,
         {},
         {},
         [](const Written& w) {
             // The deletion follows "Kaution" in its cell, not in the cell that is never shown.
             const std::string body = body_before_appendix(w.document);
             const auto deleted = body.find("Altes Recht gilt fort");
             // Stops this check when the text is missing, since npos is the largest possible value
             // and would pass the later test for a position after "Kaution". It leaves the check
             // only; the test body goes on with its own comparisons.
             ASSERT_NE(deleted, std::string::npos) << body;
             // Document order stands in for the cell here: the merged-away cell opens the second
             // row, so a position before its merge property and after "Kaution" lies in the second
             // cell of the first row.
             EXPECT_LT(deleted, body.find("<w:vMerge w:val=\"continue\"/>")) << body;
             EXPECT_GT(deleted, body.find("Kaution")) << body;
         }},
        {"DeletedNumberedParagraphKeepsItsIndentationWithoutNumber",
         para({"Erstens"},
              "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/></w:numPr><w:ind w:left=\"720\" "
              "w:hanging=\"360\"/>") +
             para({"Zweitens"}) + SECT,
         para({"Zweitens"}) + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // The surviving paragraph has no numbering either, so none may be found at all. A
             // numbering id refers to the lists of its own package, and the id 3 of the old
             // document need not mean the same list in the result.
             EXPECT_EQ(body.find("<w:numPr>"), std::string::npos);
             // The indentation is plain paragraph formatting that needs no other part, so it is
             // carried over and the deleted text keeps its place on the page.
             EXPECT_NE(body.find("<w:ind w:left=\"720\" w:hanging=\"360\"/>"), std::string::npos);
         }},
        {"CrossReferenceParagraphIsLeftUnmarkedButListed",
         "<w:p><w:r><w:t xml:space=\"preserve\">Siehe </w:t></w:r>" +
             field(" REF _Ref1 \\h ", "Abschnitt 2") + "</w:p>" + SECT,
         "<w:p><w:r><w:t xml:space=\"preserve\">Siehe </w:t></w:r>" +
             field(" REF _Ref1 \\h ", "Abschnitt 3") + "</w:p>" + SECT,
         {},
         {},
         [](const Written& w) {
             // The difference, "Abschnitt 2" against "Abschnitt 3", lies inside the result of a
             // REF field. The paragraph, index 0, is reported as unmarked and the body keeps the
             // new text. Rejecting therefore cannot give the old text, and the round trip is left
             // out.
             EXPECT_EQ(w.outcome.unmarked_paragraphs, std::vector<std::size_t>{0});
             // The change is still part of the result although the body does not mark it; the
             // single note tells that something was left unmarked.
             EXPECT_FALSE(w.outcome.result.changes.empty());
             EXPECT_EQ(count(body_before_appendix(w.document), "<w:ins "), 0);
             EXPECT_EQ(w.outcome.notes.size(), 1u);
         },
         false},
        {"TableOfContentsFieldIsProtectedItsEntriesAreNot",
         "<w:p>" + field(" toc \\o \"1-3\" ", "Inhalt") +
             "</w:p><w:p><w:r><w:t>Einleitung</w:t></w:r><w:r><w:tab/></w:r>" +
             field(" PAGEREF _Toc1 \\h ", "1") + "</w:p>" + SECT,
         "<w:p>" + field(" toc \\o \"1-3\" ", "Inhalte") +
             "</w:p><w:p><w:r><w:t>Einführung</w:t></w:r><w:r><w:tab/></w:r>" +
             field(" PAGEREF _Toc1 \\h ", "1") + "</w:p>" + SECT,
         {},
         {},
         [](const Written& w) {
             // Only the first paragraph, with the table of contents field, is protected. Its
             // instruction is written in small letters here, so the field name has to be
             // recognised regardless of case.
             EXPECT_EQ(w.outcome.unmarked_paragraphs, std::vector<std::size_t>{0});
             // The entry after it holds a PAGEREF field that is the same in both versions. That
             // field does not keep the paragraph from being marked: the changed title appears as
             // inserted and as deleted text.
             EXPECT_NE(w.document.find(">Einführung</w:t>"), std::string::npos);
             EXPECT_NE(w.document.find(">Einleitung</w:delText>"), std::string::npos);
         },
         false},
        {"EachSectionHeaderIsComparedWithTheOldFirstSectionsHeader",
         para({"Text"}) + "<w:sectPr>" + header_refs(1) + "</w:sectPr>",
         para({"Text"}, "<w:sectPr>" + header_refs(1) + "</w:sectPr>") + para({"Mehr"}) +
             "<w:sectPr>" + header_refs(2) + "</w:sectPr>",
         {header_part(1, para({"Kopf alt"}))},
         {header_part(1, para({"Kopf alt"})), header_part(2, para({"Kopf neu"}))},
         [](const Written& w) {
             const auto h1 = entry(w.path, "word/header1.xml").value_or("");
             const auto h2 = entry(w.path, "word/header2.xml").value_or("");
             // The first section's header equals the old one and stays without insertions.
             EXPECT_EQ(count(h1, "<w:ins"), 0);
             // The second section is new and has no old header of its own, so its header is
             // compared with the old header 1. "Kopf" is common to both, and just "alt" and "neu"
             // are marked.
             EXPECT_NE(h2.find(">neu</w:t>"), std::string::npos) << h2;
             EXPECT_NE(h2.find(">alt</w:delText>"), std::string::npos) << h2;
         },
         false},
        {"AHeaderSharedBySectionsIsMarkedOnce",
         para({"Text"}) + "<w:sectPr>" + header_refs(1) + "</w:sectPr>",
         para({"Text"}, "<w:sectPr>" + header_refs(1) + "</w:sectPr>") + para({"Mehr"}) +
             "<w:sectPr>" + header_refs(1) + "</w:sectPr>",
         {header_part(1, para({"Kopf alt"}))},
         {header_part(1, para({"Kopf neu"}))},
         [](const Written& w) {
             const auto h1 = entry(w.path, "word/header1.xml").value_or("");
             // Both sections refer to the same part, so it is reached twice. Marked on both
             // passes, it would hold more than the one insertion and one deletion expected here
             // for the change from "alt" to "neu".
             EXPECT_EQ(count(h1, "<w:ins "), 1) << h1;
             EXPECT_EQ(count(h1, "<w:del "), 1) << h1;
         },
         false},
        {"AChangedFootnoteIsATrackedChangeInTheNote",
         "<w:p><w:r><w:t>Haftung</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
             SECT,
         "<w:p><w:r><w:t>Haftung</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>" +
             SECT,
         {footnotes_part("<w:footnote w:id=\"1\">" + para({"Vorbehaltlich der Zustimmung."}) +
                         "</w:footnote>")},
         {footnotes_part("<w:footnote w:id=\"1\">" + para({"Ohne Vorbehalt."}) + "</w:footnote>")},
         [](const Written& w) {
             // Notes live in a part of their own, so the revisions have to be looked for there.
             // The body of the two documents is the same.
             const auto notes = entry(w.path, "word/footnotes.xml").value_or("");
             EXPECT_NE(notes.find("<w:ins "), std::string::npos) << notes;
             EXPECT_NE(notes.find("<w:del "), std::string::npos) << notes;
             // A difference in a note alone is enough to make the documents count as different.
             EXPECT_FALSE(w.outcome.result.identical());
             // The compared paragraphs cover the body and the note: at least one of each.
             EXPECT_GE(w.outcome.result.paragraphs.size(), 2u);
         }},
        {"RevisionIdsStartAboveTheIdsOfTheDocument",
         para({"Alt"}) + SECT,
         "<w:p><w:bookmarkStart w:id=\"9000\" "
         "w:name=\"x\"/><w:r><w:t>Neu</w:t></w:r><w:bookmarkEnd w:id=\"9000\"/></w:p>" +
             SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // Matches both kinds of revision in one pattern, as marks on text and on paragraph
             // marks; the second group holds the digits of the id.
             const std::regex id("<w:(ins|del) w:id=\"(\\d+)\"");
             for (auto it = std::sregex_iterator(body.begin(), body.end(), id);
                  it != std::sregex_iterator(); ++it) {
                 // The bookmark of the new document uses id 9000 and revisions use the same
                 // attribute, so the first free value is 9001.
                 EXPECT_GT(std::stol((*it)[2]), 9000);
             }
             // The bookmark of the rebuilt paragraph survives.
             EXPECT_EQ(count(body, "<w:bookmarkStart"), 1);
             // A bookmark is a pair of start and end with the same id, so both halves have to come
             // through the rebuilding of the paragraph, once each.
             EXPECT_EQ(count(body, "<w:bookmarkEnd"), 1);
         }},
        {"ADrawingInAChangedParagraphSurvives",
         para({"Logo hier"}) + SECT,
         "<w:p><w:r><w:t xml:space=\"preserve\">Logo </w:t></w:r><w:r><w:drawing/></w:r><w:r><w:t "
         "xml:space=\"preserve\"> dort</w:t></w:r></w:p>" +
             SECT,
         {},
         {},
         [](const Written& w) {
             // The drawing sits between the two text runs whose words are compared. It is not
             // text, so rebuilding the paragraph from words alone would lose it; a count of one
             // also rules out a copy on each side of the change.
             EXPECT_EQ(count(body_before_appendix(w.document), "<w:drawing/>"), 1);
         }},
        {"AContentControlsParagraphIsMarkedInPlace",
         "<w:sdt><w:sdtContent>" + para({"Kaufpreis 100 Euro"}) + "</w:sdtContent></w:sdt>" + SECT,
         "<w:sdt><w:sdtContent>" + para({"Kaufpreis 120 Euro"}) + "</w:sdtContent></w:sdt>" + SECT,
         {},
         {},
         [](const Written& w) {
             // Not std::regex: its recursive ".*" overflows the stack on a whole document.
             const auto content = w.document.find("<w:sdtContent><w:p>");
             // Searches from the start of the content control onwards. Had the control or its
             // paragraph gone missing, the start position would be npos, the search would find
             // nothing and the expectation would fail.
             EXPECT_NE(w.document.find(">120</w:t>", content), std::string::npos);
         }},
        {"TheRevisedDocumentsOwnRevisionsAreAccepted",
         para({"Eins"}) + para({"Zwei"}) + SECT,
         para({"Eins"}) +
             "<w:p><w:ins w:id=\"1\" w:author=\"A\" "
             "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>Zwei</w:t></w:r></w:ins></w:p>" +
             para({"Drei"}) + SECT,
         {},
         {},
         [](const Written& w) {
             // The insertion by "A" is taken as plain text before the comparison. "Zwei" then
             // equals the old paragraph and is not marked, and the only revisions left are those
             // of this build, by another author.
             EXPECT_EQ(w.document.find("w:author=\"A\""), std::string::npos);
             EXPECT_NE(w.document.find(">Zwei</w:t>"), std::string::npos);
         }},
        {"SwappedParagraphsRoundTrip",
         para({"Der Auftraggeber zahlt monatlich im Voraus."}) +
             para({"Die Laufzeit beträgt zwei Jahre."}) + para({"Gerichtsstand ist München."}) +
             SECT,
         para({"Die Laufzeit beträgt zwei Jahre."}) +
             para({"Der Auftraggeber zahlt monatlich im Voraus."}) +
             para({"Gerichtsstand ist Berlin."}) + SECT,
         {},
         {},
         [](const Written&) {}},
        {"EqualWordsAndTheirSpacesShareOneRun",
         para({"Die Miete betraegt 900 Euro im Monat."}) + SECT,
         para({"Die Miete betraegt 950 Euro im Monat, ", "*zahlbar im Voraus", "."}) + SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // Equal words are not written one run each: the three words and the blank after them
             // come out as a single run.
             EXPECT_NE(body.find(">Die Miete betraegt </w:t>"), std::string::npos) << body;
             // The changed number is a run without blanks, since the blanks on both sides are
             // common to both versions.
             EXPECT_NE(body.find(">950</w:t>"), std::string::npos) << body;
             // This run starts with the blank after the number and ends before the comma, which
             // exists in the new sentence only.
             EXPECT_NE(body.find("> Euro im Monat</w:t>"), std::string::npos) << body;
             // Bold words keep their spaces unemphasised, so they stay runs of their own.
             EXPECT_NE(body.find("<w:b/></w:rPr><w:t xml:space=\"preserve\">zahlbar</w:t>"),
                       std::string::npos)
                 << body;
         }},
        {"AFormulaInAChangedParagraphSurvives",
         "<w:p><w:r><w:t xml:space=\"preserve\">Es gilt </w:t></w:r><m:oMath><m:r><m:t>x=2</"
         "m:t></m:r></m:oMath><w:r><w:t xml:space=\"preserve\"> im ganzen Vertrag.</w:t></w:r></"
         "w:p>" +
             SECT,
         "<w:p><w:r><w:t xml:space=\"preserve\">Es gilt stets </w:t></w:r><m:oMath><m:r><m:t>x=2"
         "</m:t></m:r></m:oMath><w:r><w:t xml:space=\"preserve\"> im ganzen Vertrag.</w:t></"
         "w:r></w:p>" +
             SECT,
         {},
         {},
         [](const Written& w) {
             const std::string body = body_before_appendix(w.document);
             // "stets" is inserted in front of the formula. The pattern asks for the formula after
             // the closed insertion and before the rest of the sentence, so it must be kept whole
             // and in its old place among the words.
             EXPECT_TRUE(std::regex_search(
                 body, std::regex("stets</w:t></w:r></w:ins>.*<m:oMath><m:r><m:t>x=2</m:t></m:r></"
                                  "m:oMath>.*im ganzen Vertrag")))
                 << body;
         }},
        {"LeadingTabStaysAFirstRunWithoutRevision",
         "<w:p><w:r><w:tab/><w:t>Alt</w:t></w:r></w:p>" + SECT,
         "<w:p><w:r><w:tab/><w:t>Neu</w:t></w:r></w:p>" + SECT,
         {},
         {},
         [](const Written& w) {
             // Both versions begin with the tab, so it is common and must stand in a run of its
             // own ahead of the deletion of "Alt". The failure message is cut to 900 characters to
             // leave the appendix mostly out of the log.
             EXPECT_NE(w.document.find("<w:r><w:tab/></w:r><w:del "), std::string::npos)
                 << w.document.substr(0, 900);
         }},
    };
}

// A job for alt.docx and neu.docx in `dir`, writing `output` there.
lumenta::native_docx::NativeJob job_in(const fs::path& dir, const char* output) {
    // Sets only the paths; the remaining fields keep their defaults. The two input files do not
    // exist yet, and the caller has to write them before the build.
    lumenta::native_docx::NativeJob job;
    job.old_path = dir / "alt.docx";
    job.new_path = dir / "neu.docx";
    job.output_path = dir / output;
    return job;
}

// Has no state of its own. Each row gets a fresh fixture and, in the test body, a fresh directory,
// so rows cannot see each other's files.
class NativeMarkup : public ::testing::TestWithParam<Case> {};

// Writes both packages, builds the result, runs the check of the row, then the comparisons that
// hold for rows in general. The build comes first because everything after it reads the output
// file.
TEST_P(NativeMarkup, Behaves) {
    const Case& c = GetParam();
    // Kept in a variable for the whole test, since the input and output paths of the job lie
    // inside this directory.
    const auto dir = lumenta::platform::TempDir::create("native_markup_");
    lumenta::native_docx::NativeJob job = job_in(dir.path(), "out.docx");
    job.author = "Test";
    write_docx(job.old_path, c.old_body, c.old_parts);
    write_docx(job.new_path, c.new_body, c.new_parts);
    Written w;
    w.outcome = lumenta::native_docx::build_native_trackchanges_docx(job);
    w.path = job.output_path;
    // A missing main part becomes an empty string, so the checks report a failed expectation with
    // its text instead of reading an empty optional.
    w.document = entry(job.output_path, "word/document.xml").value_or("");
    c.check(w);
    if (c.round_trip) {
        // Both inputs are read with their own revisions accepted, because that is the state the
        // build compares. Reading the new document's raw text instead would not match when it
        // already holds revisions.
        const auto new_view = view(job.new_path, true);
        const auto old_view = view(job.old_path, true);
        // Accepting must give the new document and rejecting the old one. The number of paragraphs
        // of the input limits the reading of the output, so the appendix behind them is not
        // compared: for an input of three paragraphs, the first three count.
        EXPECT_EQ(view(job.output_path, true, new_view.size()), new_view);
        EXPECT_EQ(view(job.output_path, false, old_view.size()), old_view);
        // Read back as the comparison reads documents, table rows as rows, the way the
        // command line checks every result.
        const auto old_doc = lumenta::extract::extract(job.old_path);
        const auto new_doc = lumenta::extract::extract(job.new_path);
        // Holds pointers to the result and to both paragraph lists, not copies. The objects they
        // point to are locals of this block and must stay alive until the verification has run.
        lumenta::verify::DocxExpectation expected;
        expected.result = &w.outcome.result;
        expected.old_paragraphs = &old_doc.paragraphs;
        expected.new_paragraphs = &new_doc.paragraphs;
        // Tells the verification which paragraphs carry no marks although they may have changed.
        expected.unmarked = w.outcome.unmarked_paragraphs;
        // The loop takes a member of a temporary result. The language extends the life of the
        // whole temporary for a data member bound this way; going through a function that returns
        // a reference would not give that guarantee.
        for (const auto& check : lumenta::verify::verify_docx(job.output_path, expected).checks) {
            // The message is evaluated only when the expectation fails, so the difference is read
            // for failed checks alone.
            EXPECT_TRUE(check.ok())
                << "expected \"" << check.difference->expected << "\", found \""
                << check.difference->found << "\" at " << check.difference->position;
        }
    }
    // Outside the round trip condition, so it covers each row. Without an answer from the
    // validation nothing is asserted; with one, the list must be empty. Its first entry is read
    // only on failure, when there is one.
    if (const auto problems = validation_problems(job.output_path)) {
        EXPECT_TRUE(problems->empty()) << problems->front();
    }
}

// The row name becomes the last part of the test name, as in
// Cases/NativeMarkup.Behaves/SwappedParagraphsRoundTrip. GoogleTest needs these names to be unique
// and made of letters, digits and underscores, so a new row must follow that too.
INSTANTIATE_TEST_SUITE_P(Cases, NativeMarkup, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The flat build for printing: the revision look as direct formatting, no revision element,
// no id drawn, and no namespace declared anew for the runs it styles.
TEST(NativeFlat, ColoursInsteadOfRevisions) {
    const auto dir = lumenta::platform::TempDir::create("native_flat_");
    const lumenta::native_docx::NativeJob job = job_in(dir.path(), "flat.docx");
    const std::string sect = "<w:sectPr/>";
    write_docx(job.old_path, para({"Die Miete betraegt 900 Euro monatlich."}) + sect);
    write_docx(job.new_path, para({"Die Miete betraegt ", "*950", " Euro monatlich."}) + sect);
    // The second argument asks for the flat build; the other tests leave it out and get revisions.
    lumenta::native_docx::build_native_trackchanges_docx(job, true);
    const std::string xml = entry(job.output_path, "word/document.xml").value_or("");
    const std::string body = body_before_appendix(xml);
    // The needles end in a blank, so they match the elements with attributes that the revision
    // build writes.
    EXPECT_EQ(count(body, "<w:ins "), 0);
    EXPECT_EQ(count(body, "<w:del "), 0);
    // The deleted "900" remains in the text, struck through and coloured. The properties are
    // expected in the order of the schema, strike before colour.
    EXPECT_NE(body.find("<w:strike/><w:color w:val=\"C00000\"/>"), std::string::npos) << body;
    // The inserted "950" was bold in the new document. Its own property has to stay in front of
    // the added colour and underline, not be replaced by them.
    EXPECT_NE(body.find("<w:b/><w:color w:val=\"0050B3\"/><w:u w:val=\"single\"/>"),
              std::string::npos)
        << body;
    // The substring ends at the first ">" after the root element's name, so declarations are
    // counted in the root's start tag only. The input's count covers its whole main part; with n
    // declarations there, the result's root must have n + 1.
    EXPECT_EQ(count(xml.substr(0, xml.find('>', xml.find("<w:document"))), "xmlns:"),
              count(entry(job.new_path, "word/document.xml").value_or(""), "xmlns:") + 1)
        << "only the drawing prefix of the appendix is added";
}

// The appendix takes the place of a marker comment in the serialised main part: a document
// that holds that comment itself is refused (the caller falls back), never given the appendix
// in the wrong place; a comment elsewhere in the body stays as it is.
TEST(NativeAppendix, MarkerCommentInTheDocumentIsRefused) {
    const auto dir = lumenta::platform::TempDir::create("native_mark_");
    lumenta::native_docx::NativeJob job = job_in(dir.path(), "out.docx");
    write_docx(job.old_path, para({"Alt."}) + "<w:sectPr/>");
    write_docx(job.new_path, para({"Neu."}) + "<!--anderer Kommentar--><w:sectPr/>");
    // The first build goes through: a comment that is not the marker is no reason to refuse.
    lumenta::native_docx::build_native_trackchanges_docx(job);
    EXPECT_NE(
        entry(job.output_path, "word/document.xml").value_or("").find("<!--anderer Kommentar-->"),
        std::string::npos);
    // Overwrites the new document of the first build, so the same job now meets the marker text in
    // its input.
    write_docx(job.new_path, para({"Neu."}) + "<!--paraloom appendix--><w:sectPr/>");
    // A second output name is needed because the first build has already written out.docx; with
    // that name the last check would find the earlier file.
    job.output_path = dir.path() / "refused.docx";
    EXPECT_THROW(lumenta::native_docx::build_native_trackchanges_docx(job),
                 lumenta::package::PackageError);
    // The refusal must come without a file at the output path, not even a partial one.
    EXPECT_FALSE(fs::exists(job.output_path));
}

// A main part that does not parse is named as the user's file holds it, not by the working
// folder's copy.
TEST(NativeBuild, AMalformedMainPartIsNamedInTheUsersFile) {
    const auto dir = lumenta::platform::TempDir::create("native_bad_");
    lumenta::native_docx::NativeJob job = job_in(dir.path(), "out.docx");
    write_docx(job.old_path, para({"Alt."}) + "<w:sectPr/>");
    // Written directly as a zip, because the main part has to be broken on purpose: the body
    // element is opened but the document element closes first.
    lumenta::package::write_zip(job.new_path,
                                {{"word/document.xml", "<w:document><w:body></w:document>"}});
    // Caught by hand, not with EXPECT_THROW, because the wording of the message is what is tested.
    // An exception of another type is not caught here and fails the test.
    try {
        lumenta::native_docx::build_native_trackchanges_docx(job);
        ADD_FAILURE() << "a malformed main part was taken";
    } catch (const lumenta::package::PackageError& e) {
        const std::string message = e.what();
        // The message has to name the part together with the file name of the new document, which
        // is the broken one of the two.
        EXPECT_NE(message.find("\"word/document.xml in neu.docx\" ist kein gültiges XML"),
                  std::string::npos)
            << message;
        // The name of the working folder begins with this prefix and means nothing to the user, so
        // it must not show up.
        EXPECT_EQ(message.find("paraloom_native_"), std::string::npos) << message;
    }
    EXPECT_FALSE(fs::exists(job.output_path));
}

}  // namespace

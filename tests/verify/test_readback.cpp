// The streamed read-back against the read-back that parses the whole main part as one tree:
// the same paragraphs for hand-made packages (tracked changes, tables, fields across
// paragraphs, paragraph marks that go before the appendix, text boxes, content controls) at
// every batch size, and for every corpus result of both Word writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "lumenta/engine/compare.h"
#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/docx_model.h"
#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/verify/readback.h"
#include "support/corpus_pairs.h"
#include "verify/support_verify.h"

namespace {

namespace fs = std::filesystem;
using namespace lumenta;
using package::W_NS;
using verify::ReadBack;
using verify::detail::ReadBackRoad;

// ---------------------------------------------------------------------------------------
// The reference: the read-back as it was first written, one parsed tree per view. Its
// removal of rows and text boxes frees nested ones twice, so no fixture below nests them.

namespace reference {

// A paragraph that no document holds; it brackets the body so that the reader's dropping of
// empty paragraphs at both ends cannot shift the read-back against the redline.
constexpr std::string_view SENTINEL = "ParaLoomReadBackSentinel7F3A";

constexpr std::string_view MAIN_PART = "word/document.xml";

enum class View { accepted, rejected };

// Looks at all descendants of the paragraph, so a bookmark inside a text box marks its outer
// paragraph as well. That works only while the boxes are still in the tree, so read_view has to
// remove them after the cut.
bool has_appendix_bookmark(const xmlNode* p) {
    for (const xmlNode* b : package::descendants(p, W_NS, "bookmarkStart")) {
        if (package::attribute(b, W_NS, "name") == std::string(output_docx::APPENDIX_BOOKMARK)) {
            return true;
        }
    }
    return false;
}

// Removes the appendix paragraph and everything after it but the final section properties.
bool cut_appendix(xmlNode* body) {
    // Only direct children of the body can start the appendix; a bookmarked paragraph in a table
    // cell or a content control does not. The first match wins.
    xmlNode* start = nullptr;
    for (xmlNode* child : package::element_children(body)) {
        if (package::is_element(child, W_NS, "p") && has_appendix_bookmark(child)) {
            start = child;
            break;
        }
    }
    if (start == nullptr) {
        return false;
    }
    // The next sibling is fetched first, since removal frees the node. Section properties stay
    // only as the last element: of appendix, sectPr, p all three go, while of appendix, p, sectPr
    // the sectPr stays.
    for (xmlNode* node = start; node != nullptr;) {
        xmlNode* next = package::next_element_sibling(node);
        if (!package::is_element(node, W_NS, "sectPr") || next != nullptr) {
            package::remove_node(node);
        }
        node = next;
    }
    return true;
}

void remove_text_boxes(xmlNode* body) {
    for (xmlNode* box : package::descendants(body, W_NS, "txbxContent")) {
        package::remove_node(box);
    }
}

// True when the element's properties child `props` ("pPr" -> rPr, "trPr") carries the
// revision that the view undoes: a deletion or move source when accepting, an insertion or
// move destination when rejecting.
bool mark_goes(const xmlNode* holder, View view) {
    // A missing properties element means no mark, so callers can pass on what first_child gives
    // them, null included.
    if (holder == nullptr) {
        return false;
    }
    // Each view undoes two kinds of revision, a plain one and one half of a move. For the accepted
    // view w:del and w:moveFrom count and w:ins is ignored, so a paragraph with an inserted mark
    // stays a paragraph of its own.
    const auto names =
        view == View::accepted ? std::pair{"del", "moveFrom"} : std::pair{"ins", "moveTo"};
    return package::first_child(holder, W_NS, names.first) != nullptr ||
           package::first_child(holder, W_NS, names.second) != nullptr;
}

// The revision of a paragraph mark sits at w:p/w:pPr/w:rPr and says nothing about the runs in the
// paragraph: these carry their own w:ins or w:del and are left to the reader.
bool paragraph_mark_goes(const xmlNode* p, View view) {
    const xmlNode* ppr = package::first_child(p, W_NS, "pPr");
    return ppr != nullptr && mark_goes(package::first_child(ppr, W_NS, "rPr"), view);
}

// Joins every paragraph whose mark goes with the paragraph after it, in every container
// (body, cells): its content moves to the front of the next paragraph. A paragraph not
// followed by one keeps its mark.
void join_paragraphs(xmlNode* container, View view) {
    // Goes into tables, rows, cells and content controls first, but not into paragraphs, so the
    // paragraphs of a text box are not joined; read_view removes the boxes later.
    for (xmlNode* child : package::element_children(container)) {
        if (!package::is_element(child, W_NS, "p")) {
            join_paragraphs(child, view);
        }
    }
    std::vector<xmlNode*> items = package::element_children(container);
    // Chains work because content moves forward and each paragraph is tested when its turn comes.
    // With A and B marked and C not, A moves into B, then B, now holding AB, moves into C, giving
    // ABC. Only items[i] is freed, so later entries of the list stay valid. The bound leaves the
    // last item in place, as nothing follows it.
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        xmlNode* p = items[i];
        xmlNode* next = items[i + 1];
        if (!package::is_element(p, W_NS, "p") || !package::is_element(next, W_NS, "p") ||
            !paragraph_mark_goes(p, view)) {
            continue;
        }
        // The content has to go behind the next paragraph's pPr, which stays the first child, and
        // in front of its text. Inserting each node before the same anchor keeps their order.
        xmlNode* anchor = package::first_element_child(next);
        if (anchor != nullptr && package::is_element(anchor, W_NS, "pPr")) {
            anchor = package::next_element_sibling(anchor);
        }
        for (xmlNode* moving : package::element_children(p)) {
            // The properties of the paragraph that goes are dropped, so the joined paragraph has
            // the properties of the following one, including the state of its mark.
            if (package::is_element(moving, W_NS, "pPr")) {
                continue;
            }
            // Taken out of p first, so that freeing p below does not free the moved content with
            // it.
            xmlUnlinkNode(moving);
            if (anchor != nullptr) {
                xmlAddPrevSibling(anchor, moving);
            } else {
                // The next paragraph has no element beyond its properties, so its end is also the
                // front of its content.
                xmlAddChild(next, moving);
            }
        }
        package::remove_node(p);
    }
}

// A row goes by the mark in its own trPr, whatever the runs in its cells say. A table that loses
// all its rows stays in the tree without them.
void remove_rows(xmlNode* body, View view) {
    for (xmlNode* tr : package::descendants(body, W_NS, "tr")) {
        if (mark_goes(package::first_child(tr, W_NS, "trPr"), view)) {
            package::remove_node(tr);
        }
    }
}

// Builds the paragraph from a run and a text like an ordinary one, so the reader returns it as one
// string equal to SENTINEL. The caller places it.
xmlNode* sentinel(xmlNode* body) {
    xmlNode* p = package::new_element(body, W_NS, "p");
    xmlNode* r = package::append_element(p, W_NS, "r");
    package::set_text(package::append_element(r, W_NS, "t"), SENTINEL);
    return p;
}

// The child list is taken before anything is inserted, so front() is still the first real element.
// An empty body ends up with just the two sentinels, and a body with only sectPr as sentinel,
// sentinel, sectPr.
void bracket(xmlNode* body) {
    const std::vector<xmlNode*> items = package::element_children(body);
    if (items.empty()) {
        xmlAddChild(body, sentinel(body));
    } else {
        package::insert_before(items.front(), sentinel(body));
    }
    // Final section properties must remain the last child, so the closing sentinel goes in front
    // of them. When the first sectPr has something after it, as in p, sectPr, p, the sentinel goes
    // to the very end and so encloses the last paragraph too.
    if (xmlNode* sect = package::first_child(body, W_NS, "sectPr");
        sect != nullptr && package::next_element_sibling(sect) == nullptr) {
        package::insert_before(sect, sentinel(body));
    } else {
        xmlAddChild(body, sentinel(body));
    }
}

// A sentinel that is missing or merged with other text means that the list may not be the whole
// body, so the file is refused and no partial text is returned.
std::vector<std::string> unbracket(std::vector<std::string> paragraphs, const fs::path& file) {
    if (paragraphs.size() < 2 || paragraphs.front() != SENTINEL || paragraphs.back() != SENTINEL) {
        throw package::PackageError("Ergebnis kann nicht zurueckgelesen werden: " + file.string());
    }
    paragraphs.pop_back();
    paragraphs.erase(paragraphs.begin());
    // Empty paragraphs at both ends go, as they go when the reader reads a document.
    while (!paragraphs.empty() && paragraphs.back().empty()) {
        // For example "", "Eins", "", "Zwei", "" becomes "Eins", "", "Zwei": inner empty
        // paragraphs stay. A list of nothing but empty strings is used up here, and the erase
        // below then removes nothing.
        paragraphs.pop_back();
    }
    const auto first = std::find_if(paragraphs.begin(), paragraphs.end(),
                                    [](const std::string& p) { return !p.empty(); });
    paragraphs.erase(paragraphs.begin(), first);
    return paragraphs;
}

// One view: the main part parsed, changed for the view and read by the DOCX reader in place,
// as it would read a package holding the changed part (the same tree, the same decision
// whether to read through revisions). One tree at a time, freed before the next view.
std::vector<std::string> read_view(const package::ZipReader& zip, View view, bool& appendix_found) {
    const std::string main_part = extract::docx::main_part_name(zip);
    if (main_part != MAIN_PART) {
        // The reader would read another part than the one bracketed for the view.
        throw package::PackageError("Ergebnis kann nicht zurueckgelesen werden: " +
                                    zip.path().string());
    }
    extract::docx::Document doc = extract::docx::open_document(zip, main_part, zip.read(main_part));
    xmlNode* body = package::first_child(package::root_element(doc.main), W_NS, "body");
    if (body == nullptr) {
        throw package::PackageError("Ergebnis hat keinen Textkoerper: " + zip.path().string());
    }
    // Joined before the cut, so that a last paragraph whose mark goes joins the appendix's
    // first paragraph, as it does in Word.
    remove_rows(body, view);
    join_paragraphs(body, view);
    // Both views write the same variable, so the answer of the rejected view, read last, is what
    // read_back returns.
    appendix_found = cut_appendix(body);
    remove_text_boxes(body);
    bracket(body);

    // Decided on the tree as changed, after rows, appendix and boxes have gone, so a revision that
    // stood only in those does not count. What lies outside the body was not touched and still
    // counts.
    const bool with_revisions = extract::detail::docx_tree_has_tracked_changes(doc.main.get());
    auto read = extract::detail::read_docx_body(
        doc, with_revisions, view == View::accepted ? "final" : "original", false);
    return unbracket(std::move(read.paragraphs), zip.path());
}

// The package is opened once, but the main part is parsed again for each view, since read_view
// alters the tree it reads.
ReadBack read_back(const fs::path& redline) {
    const package::ZipReader zip(redline);
    ReadBack back;
    back.accepted = read_view(zip, View::accepted, back.appendix_found);
    back.rejected = read_view(zip, View::rejected, back.appendix_found);
    return back;
}

}  // namespace reference

// ---------------------------------------------------------------------------------------
// Small pieces of body XML.

constexpr std::string_view REV = "w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"";

// The text goes in unescaped, which one test uses to place an entity reference. xml:space keeps
// blanks at the ends, as in "Vor ", which the expected strings depend on.
std::string run(std::string_view text) {
    return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>";
}
std::string ins(std::string_view text) {
    return "<w:ins w:id=\"1\" " + std::string(REV) + ">" + run(text) + "</w:ins>";
}
std::string del(std::string_view text) {
    return "<w:del w:id=\"2\" " + std::string(REV) + "><w:r><w:delText xml:space=\"preserve\">" +
           std::string(text) + "</w:delText></w:r></w:del>";
}
std::string p(std::string_view content) {
    return "<w:p>" + std::string(content) + "</w:p>";
}
// A paragraph whose mark is deleted ("del") or inserted ("ins").
std::string p_mark(std::string_view change, std::string_view content) {
    return "<w:p><w:pPr><w:rPr><w:" + std::string(change) + " w:id=\"3\" " + std::string(REV) +
           "/></w:rPr></w:pPr>" + std::string(content) + "</w:p>";
}
// An empty change gives a row without trPr, which neither view removes. Otherwise only the row is
// marked: the text of the cells carries no revision unless the caller passes some.
std::string row(std::string_view change, std::string_view cells) {
    const std::string props = change.empty()
                                  ? std::string()
                                  : "<w:trPr><w:" + std::string(change) + " w:id=\"4\" " +
                                        std::string(REV) + "/></w:trPr>";
    return "<w:tr>" + props + std::string(cells) + "</w:tr>";
}
std::string cell(std::string_view paragraphs) {
    return "<w:tc>" + std::string(paragraphs) + "</w:tc>";
}
std::string table(std::string_view rows) {
    return "<w:tbl><w:tblPr/>" + std::string(rows) + "</w:tbl>";
}
std::string appendix(std::string_view text = "Anhang") {
    return "<w:p><w:bookmarkStart w:id=\"2147480000\" w:name=\"" +
           std::string(output_docx::APPENDIX_BOOKMARK) + "\"/>" + run(text) +
           "<w:bookmarkEnd w:id=\"2147480000\"/></w:p>";
}
// Gives a run, not a paragraph, so it has to be placed inside p(). There is no fallback copy: the
// box text occurs once.
std::string text_box(std::string_view paragraphs) {
    return "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
           "<w:txbxContent>" +
           std::string(paragraphs) +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:inline>"
           "</w:drawing></w:r>";
}
const std::string SECT = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
// Section properties holding a comment that reads as a revision mark.
const std::string SECT_MARKED = "<w:sectPr><!-- <w:ins  --></w:sectPr>";
// A field whose code starts in one paragraph and whose result ends in the next.
const std::string FIELD_ACROSS =
    p(run("Siehe ") +
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> REF _Ref1 \\h </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
      run("Abschnitt")) +
    p(run("zwei") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + ins(" neu"));
// Read differently with and without revisions: a positional tab, a non-breaking hyphen.
const std::string PLAIN_DIFFERS =
    p("<w:r><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/>"
      "<w:t>rechts</w:t><w:noBreakHyphen/><w:t>bündig</w:t></w:r>");

struct Case {
    const char* name;
    std::string body;
};

std::string repeated(const std::string& xml, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += xml;
    }
    return all;
}

// Each body has to be one the stream can take, because the test that uses them expects the stream
// road. In the chain case accepting gives ABC, D, E, F, G, Zelle, H and rejecting gives A, B, C,
// DEF, G, Zelle, H: G stands before a table and H before sectPr, so their marks have no paragraph
// to join.
std::vector<Case> body_cases() {
    return {
        {"plain paragraphs, empty ones at both ends and inside",
         p("") + p(run("Eins")) + p("") + p("") + p(run("Zwei")) + p("") + SECT},
        {"runs inserted and deleted", p(run("Der ") + del("alte") + ins("neue") + run(" Text")) +
                                          p(ins("Ganz neu")) + p(del("Ganz alt")) + SECT},
        {"marks that go join the next paragraph, in chains",
         p_mark("del", run("A")) + p_mark("del", run("B")) + p(run("C")) + p_mark("ins", run("D")) +
             p_mark("ins", run("E")) + p(run("F")) + p_mark("del", run("G")) +
             table(row("", cell(p(run("Zelle"))))) + p_mark("ins", run("H")) + SECT},
        {"rows that go, marks in cells",
         table(row("", cell(p(run("a1"))) + cell(p(run("b1")))) +
               row("del", cell(p(run("a2"))) + cell(p(del("b2")))) +
               row("ins", cell(p(ins("a3"))) + cell(p(run("b3")))) +
               row("", cell(p_mark("del", run("x")) + p(run("y"))) +
                           cell(p_mark("ins", run("u")) + p(run("v"))))) +
             p(run("Nach der Tabelle")) + SECT},
        {"fields across paragraphs", p(run("Vor")) + FIELD_ACROSS + p(run("Nach")) + SECT},
        {"a mark that goes right before the appendix",
         p(run("Text")) + p_mark("del", run("Schluss")) + appendix() + p(run("Legende")) +
             table(row("", cell(p(run("Zeile"))))) + SECT},
        {"an inserted mark before the appendix, an appendix mark that goes",
         p(run("Text")) + p_mark("ins", run("Schluss")) +
             p_mark("del", "<w:bookmarkStart w:id=\"2147480000\" w:name=\"" +
                               std::string(output_docx::APPENDIX_BOOKMARK) + "\"/>" +
                               run("Anhang")) +
             p(run("Legende")) + p(ins("Zeile")) + SECT},
        {"text boxes are left out",
         p(run("Vor ") + text_box(p(run("Box")) + p(ins("neu"))) + run(" nach")) +
             p(text_box(p(run("nur Box")))) + p(run("Ende")) + SECT},
        {"the appendix bookmark in a text box", p(run("Text")) + p(ins("mehr")) +
                                                    p(text_box(appendix("im Kasten"))) +
                                                    p(run("danach")) + SECT},
        {"content controls and custom XML",
         "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
         "</w:docPartObj></w:sdtPr><w:sdtContent>" +
             p(run("Inhalt 1")) + "</w:sdtContent></w:sdt><w:sdt><w:sdtPr/><w:sdtContent>" +
             p(run("Im Feld")) + p_mark("del", run("verbunden")) + p(run("mit")) +
             "</w:sdtContent></w:sdt><w:customXml w:element=\"x\">" + p(ins("Kunde")) +
             "</w:customXml>" + SECT},
        {"no revision anywhere: the plain reading", p(run("Eins")) + PLAIN_DIFFERS + SECT},
        {"the only revision in the appendix: the plain reading",
         p(run("Eins")) + PLAIN_DIFFERS + appendix() + p(ins("Anhang neu")) + SECT},
        {"a revision after many paragraphs: every batch through revisions",
         PLAIN_DIFFERS + p(run("a")) + p(run("b")) + PLAIN_DIFFERS + p(run("c")) + p(ins("d")) +
             SECT},
        {"a revision after more paragraphs than wait unread: the first read both ways",
         repeated(PLAIN_DIFFERS + p(run("a")), 7) + p(ins("d")) + PLAIN_DIFFERS + SECT},
        {"no revision in more paragraphs than wait unread: the plain reading",
         repeated(PLAIN_DIFFERS + p("") + p(run("a")), 5) + SECT},
        {"after the appendix, section properties with a mark as the last element",
         PLAIN_DIFFERS + appendix() + p(run("x")) + table(row("", cell(p(run("t"))))) +
             SECT_MARKED},
        {"after the appendix, section properties with a mark before other elements",
         PLAIN_DIFFERS + appendix() + SECT_MARKED + p(run("x"))},
        {"after the appendix, a row of the body after marked section properties",
         PLAIN_DIFFERS + appendix() + SECT_MARKED + row("del", cell(p(run("r"))))},
        {"a revision mark in a comment of the body",
         PLAIN_DIFFERS + p(run("a")) + "<!-- <w:ins  -->" + PLAIN_DIFFERS + SECT},
        {"white space between the elements", "\n  " + p(run("a")) + "\n  " +
                                                 p_mark("del", run("b")) + "\n  " + p(run("c")) +
                                                 "\n  " + appendix() + "\n  " + SECT + "\n"},
        {"an empty body", ""},
        {"only section properties", SECT},
        {"section properties before the end of the body", p(run("a")) + SECT + p(ins("b"))},
        {"the appendix at the very start", appendix() + p(ins("x")) + SECT},
    };
}

using verify::detail::ViewsAtOnce;

// The road starts as tree, so a read-back that does not report its road fails where the stream is
// expected. A wrong road is a non-fatal failure and the result is still returned, so the caller's
// comparison of the texts is reported too.
ReadBack streamed(const fs::path& file, std::size_t batch, ReadBackRoad expected_road,
                  ViewsAtOnce at_once = ViewsAtOnce::one_pass) {
    ReadBackRoad road = ReadBackRoad::tree;
    ReadBack back = verify::detail::read_back_docx(file, batch, &road, at_once);
    EXPECT_EQ(road, expected_road);
    return back;
}

void expect_same(const ReadBack& got, const ReadBack& want) {
    EXPECT_EQ(got.accepted, want.accepted);
    EXPECT_EQ(got.rejected, want.rejected);
    EXPECT_EQ(got.appendix_found, want.appendix_found);
}

// Batches of 1, 2 and 3 blocks put borders between paragraphs that join or share a field, the
// places where state has to be carried from one batch to the next. The last entry is the batch
// size the library itself names.
constexpr std::size_t BATCHES[] = {1, 2, 3, verify::detail::READ_BACK_BATCH_BLOCKS};

TEST(ReadBackStream, HandMadeBodiesReadAsTheTreeReadsThem) {
    const auto dir = verify_test::temp_dir();
    for (const Case& c : body_cases()) {
        SCOPED_TRACE(c.name);
        const fs::path file = verify_test::write_docx(dir.path() / "case.docx", c.body);
        // One reference reading serves eight streamed ones: four batch sizes, each in one pass and
        // on two threads. The cases share one file name, so a case must be read before the next is
        // written.
        const ReadBack want = reference::read_back(file);
        for (const std::size_t batch : BATCHES) {
            SCOPED_TRACE(batch);
            expect_same(streamed(file, batch, ReadBackRoad::stream), want);
            expect_same(streamed(file, batch, ReadBackRoad::stream, ViewsAtOnce::two_threads),
                        want);
        }
    }
}

// A few of the cases above spelled out, so that the pair of roads cannot agree on a fault.
TEST(ReadBackStream, ViewsApplyMarksRowsAndTheAppendix) {
    const auto dir = verify_test::temp_dir();
    struct Expect {
        std::string body;
        std::vector<std::string> accepted;
        std::vector<std::string> rejected;
        bool appendix;
    };
    // In the first body accepting lets the marks of A and B go, which gives ABC, D, E; rejecting
    // lets only the mark of D go, which gives A, B, C, DE. In the last body the paragraph with
    // only the inserted x is empty once rejected, and being at the end it is dropped, so "Vor
    // nach" stands alone.
    const std::vector<Expect> cases = {
        {p_mark("del", run("A")) + p_mark("del", run("B")) + p(run("C")) + p_mark("ins", run("D")) +
             p(run("E")),
         {"ABC", "D", "E"},
         {"A", "B", "C", "DE"},
         false},
        {table(row("", cell(p(run("a1")))) + row("del", cell(p(run("a2")))) +
               row("ins", cell(p(run("a3"))))),
         {"a1", "a3"},
         {"a1", "a2"},
         false},
        {p(run("Text")) + p_mark("del", run("Schluss")) + appendix() + p(run("Legende")),
         {"Text"},
         {"Text", "Schluss"},
         true},
        {p(run("Vor ") + text_box(p(ins("Box"))) + run("nach")) + p(ins("x")),
         {"Vor nach", "x"},
         {"Vor nach"},
         false},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.body);
        const fs::path file = verify_test::write_docx(dir.path() / "case.docx", e.body);
        for (const std::size_t batch : BATCHES) {
            const ReadBack back = streamed(file, batch, ReadBackRoad::stream);
            EXPECT_EQ(back.accepted, e.accepted);
            EXPECT_EQ(back.rejected, e.rejected);
            EXPECT_EQ(back.appendix_found, e.appendix);
        }
    }
}

// Nested rows and text boxes that go: the inner ones go with the outer, on both roads (a
// document type declaration sends the read-back down the tree road).
TEST(ReadBackStream, NestedRemovalsOnBothRoads) {
    const auto dir = verify_test::temp_dir();
    // Accepting takes the outer row with the table inside it, so only "bleibt" is left of the
    // table. Rejecting keeps both rows marked as deleted, and the reader puts the inner table's
    // text and the paragraph after it into one string, "innen aussen". The texts are written out
    // below because the reference cannot serve for nested removals.
    const std::string body =
        table(row("del", cell(table(row("del", cell(p(run("innen"))))) + p(run("aussen")))) +
              row("", cell(p(run("bleibt"))))) +
        p(run("Vor") + text_box(p(text_box(p(run("doppelt"))))) + ins(" nach"));
    const fs::path file = verify_test::write_docx(dir.path() / "nested.docx", body);
    const ReadBack stream = streamed(file, 1, ReadBackRoad::stream);
    EXPECT_EQ(stream.accepted, (std::vector<std::string>{"bleibt", "Vor nach"}));
    EXPECT_EQ(stream.rejected, (std::vector<std::string>{"innen aussen", "bleibt", "Vor"}));
    // The declaration goes in front of the root element and leaves the body as it was, so the two
    // readings may differ only in the road.
    verify_test::edit_main_part(file, [](std::string xml) {
        return xml.insert(xml.find("<w:document"), "<!DOCTYPE w:document>");
    });
    const ReadBack tree = streamed(file, 1, ReadBackRoad::tree);
    expect_same(tree, stream);
}

// Whole main parts: what lies outside the body counts for the choice of reading, and parts
// the stream does not take go the tree road with the same answer or the same error.
TEST(ReadBackStream, MainPartsOutsideTheBody) {
    const auto dir = verify_test::temp_dir();
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string body = "<w:body>" + PLAIN_DIFFERS + p(run("x")) + SECT + "</w:body>";
    struct Part {
        const char* name;
        std::string xml;
        ReadBackRoad road;
    };
    // The shared body contains PLAIN_DIFFERS, so a wrong choice of reading shows in the text and
    // not only in the road.
    const std::vector<Part> parts = {
        {"a mark in a comment before the root",
         "<!-- <w:del  --><w:document " + ns + ">" + body + "</w:document>", ReadBackRoad::stream},
        {"a mark in an element before the body",
         "<w:document " + ns + "><w:background><w:ins w:id=\"9\"/></w:background>" + body +
             "</w:document>",
         ReadBackRoad::stream},
        {"a mark in a processing instruction after the body",
         "<w:document " + ns + ">" + body + "<?x <w:moveTo ?></w:document>", ReadBackRoad::stream},
        {"an element without attributes is no mark",
         "<w:document " + ns + "><w:background><w:ins/></w:background>" + body + "</w:document>",
         ReadBackRoad::stream},
        {"a prefix of its own on the body",
         "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<x:body><x:p><x:r><x:t>eins</x:t></x:r></x:p><x:p><x:ins x:id=\"1\"><x:r><x:t>zwei"
         "</x:t></x:r></x:ins></x:p></x:body></x:document>",
         ReadBackRoad::stream},
        {"a document type", "<!DOCTYPE w:document><w:document " + ns + ">" + body + "</w:document>",
         ReadBackRoad::tree},
        {"two bodies",
         "<w:document " + ns + ">" + body + "<w:body>" + p(run("y")) + "</w:body></w:document>",
         ReadBackRoad::tree},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        const fs::path file = verify_test::write_docx(dir.path() / "part.docx", "");
        verify_test::edit_main_part(file, [&](std::string) { return part.xml; });
        const ReadBack want = reference::read_back(file);
        expect_same(streamed(file, 2, part.road), want);
        expect_same(streamed(file, 2, part.road, ViewsAtOnce::two_threads), want);
    }
}

// A stream that gives up after paragraphs were handed on: each sink is told to start over,
// once, and then gets the tree road's paragraphs.
TEST(ReadBackStream, SinksStartOverWhenTheTreeRoadTakesOver) {
    const auto dir = verify_test::temp_dir();
    std::string body;
    for (int i = 0; i < 10; ++i) {
        body += p(run("Absatz " + std::to_string(i)));
    }
    body += p(ins("neu")) + p(run("Schluss"));
    const fs::path file = verify_test::write_docx(dir.path() / "two.docx", "");
    // The second body can be noticed only after the first has been read. With twelve paragraphs in
    // the first and a batch of 2, texts have reached the sinks by then.
    verify_test::edit_main_part(file, [&](std::string) {
        return "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
               "main\"><w:body>" +
               body + SECT + "</w:body><w:body>" + p(run("y")) + "</w:body></w:document>";
    });
    const ReadBack want = reference::read_back(file);
    // before_restart keeps how many paragraphs had come in when the sink was told to start over;
    // got is emptied at that point, so it ends up with the tree road's paragraphs alone.
    struct Log {
        std::vector<std::string> got;
        std::size_t before_restart = 0;
        int restarts = 0;
    };
    const auto sink = [](Log& log) {
        return verify::ParagraphSink{[&log](std::string p) { log.got.push_back(std::move(p)); },
                                     [&log] {
                                         log.before_restart = log.got.size();
                                         log.got.clear();
                                         ++log.restarts;
                                     }};
    };
    for (const ViewsAtOnce at_once : {ViewsAtOnce::one_pass, ViewsAtOnce::two_threads}) {
        Log accepted, rejected;
        ReadBackRoad road = ReadBackRoad::stream;
        const bool found =
            verify::detail::read_back_docx(file, 2, sink(accepted), sink(rejected), &road, at_once);
        EXPECT_EQ(road, ReadBackRoad::tree);
        EXPECT_EQ(found, want.appendix_found);
        EXPECT_EQ(accepted.got, want.accepted);
        EXPECT_EQ(rejected.got, want.rejected);
        for (const Log* log : {&accepted, &rejected}) {
            EXPECT_EQ(log->restarts, 1);
            // Without paragraphs before the restart the test would prove nothing: the stream would
            // have given up before it handed anything on.
            EXPECT_GT(log->before_restart, 0u);
        }
    }
}

// A main part of more than one inflated window (1.5 MB against 1 MB) read on two threads: the pass that
// runs ahead waits for the other, and a pass that stops early lets the other go on.
TEST(ReadBackStream, LargePartsOnTwoThreads) {
    const auto dir = verify_test::temp_dir();
    std::string body;
    for (int i = 0; i < 14000; ++i) {
        body += p(run("Absatz " + std::to_string(i) + " mit etwas Text, der ihn lang macht."));
        // Each thousandth paragraph is followed by one with a revision, so 14 are added and each
        // view has 14014 paragraphs: the added ones read "neu" when accepted and "alt " when
        // rejected.
        if (i % 1000 == 999) {
            body += p(del("alt ") + ins("neu"));
        }
    }
    const fs::path file = verify_test::write_docx(dir.path() / "large.docx", body + SECT);
    const ReadBack want = reference::read_back(file);
    ASSERT_GT(want.accepted.size(), 14000u);

    // One vector for each view, filled by that view's sink only, so the two threads need no lock
    // here.
    std::vector<std::string> accepted, rejected;
    const verify::ParagraphSink fast{[&](std::string p) { accepted.push_back(std::move(p)); },
                                     [&] { accepted.clear(); }};
    const verify::ParagraphSink slow{
        [&](std::string p) {
            // The pause comes at 0, 500 and so on up to 14000 paragraphs, 29 times 2 ms, so the
            // rejected view falls behind and the accepted one runs ahead.
            if (rejected.size() % 500 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            rejected.push_back(std::move(p));
        },
        [&] { rejected.clear(); }};
    ReadBackRoad road = ReadBackRoad::tree;
    verify::detail::read_back_docx(file, verify::detail::READ_BACK_BATCH_BLOCKS, fast, slow, &road,
                                   ViewsAtOnce::two_threads);
    EXPECT_EQ(road, ReadBackRoad::stream);
    EXPECT_EQ(accepted, want.accepted);
    EXPECT_EQ(rejected, want.rejected);

    // The accepted view's sink fails once, early: its pass ends, the other reads on to the
    // end, and the tree road gives both views again.
    bool failed_once = false;
    // The sinks append and a finished stream asks for no restart, so the texts of the first
    // reading have to be cleared by hand.
    accepted.clear();
    rejected.clear();
    const verify::ParagraphSink failing{[&](std::string p) {
                                            // The flag lets the failure happen once. The tree road
                                            // feeds the same sink and passes 100 paragraphs again;
                                            // without the flag it would throw there too.
                                            if (accepted.size() == 100 && !failed_once) {
                                                failed_once = true;
                                                throw std::runtime_error("sink");
                                            }
                                            accepted.push_back(std::move(p));
                                        },
                                        [&] { accepted.clear(); }};
    verify::detail::read_back_docx(file, verify::detail::READ_BACK_BATCH_BLOCKS, failing, slow,
                                   &road, ViewsAtOnce::two_threads);
    EXPECT_TRUE(failed_once);
    EXPECT_EQ(road, ReadBackRoad::tree);
    EXPECT_EQ(accepted, want.accepted);
    EXPECT_EQ(rejected, want.rejected);
}

TEST(ReadBackStream, UnreadablePartsFailAsBefore) {
    const auto dir = verify_test::temp_dir();
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    // In turn: a paragraph left open, a missing end tag of the root, no body, an undeclared
    // prefix, another element in place of the body, an empty part, and an entity declared by the
    // document itself.
    const std::vector<std::string> parts = {
        "<w:document " + ns + "><w:body>" + p(run("a")) + "<w:p></w:body></w:document>",
        "<w:document " + ns + "><w:body>" + p(run("a")) + "</w:body>",
        "<w:document " + ns + "/>",
        "<w:document " + ns + "><w:body>" + p(run("a") + "<x:r/>") + "</w:body></w:document>",
        "<w:document " + ns + "><w:other/></w:document>",
        "",
        "<!DOCTYPE w:document [<!ENTITY e \"x\">]><w:document " + ns + "><w:body>" + p(run("&e;")) +
            "</w:body></w:document>",
    };
    for (const std::string& xml : parts) {
        SCOPED_TRACE(xml);
        const fs::path file = verify_test::write_docx(dir.path() / "bad.docx", "");
        verify_test::edit_main_part(file, [&](std::string) { return xml; });
        // The reference's message is the expected one, so the wording of the error is tested and
        // not just its type.
        std::string want;
        try {
            reference::read_back(file);
            ADD_FAILURE() << "the reference reads it";
        } catch (const std::runtime_error& e) {
            want = e.what();
        }
        try {
            verify::read_back_docx(file);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), want);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The corpus results of both writers.

using corpus_test::docx_pairs;
using corpus_test::Pair;

// The result of one writer, or nothing when that writer refuses the pair.
std::optional<fs::path> native_result(const Pair& pair, const fs::path& out) {
    native_docx::NativeJob job;
    job.old_path = pair.old_path;
    job.new_path = pair.new_path;
    job.output_path = out;
    job.author = "Test";
    // A standard exception of any kind counts as a refusal, and the pair is then skipped for this
    // writer.
    try {
        return native_docx::build_native_trackchanges_docx(job).path;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<fs::path> standard_result(const Pair& pair, const fs::path& out) {
    try {
        // Goes through the extracted paragraphs and a comparison, where the native writer gets the
        // two paths, so the read-back meets packages built in two different ways.
        const auto old_doc = extract::extract(pair.old_path);
        const auto new_doc = extract::extract(pair.new_path);
        const auto result = engine::compare(old_doc.paragraphs, new_doc.paragraphs);
        return output_docx::build_trackchanges_docx(result, out, pair.old_path, pair.new_path,
                                                    "Test");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TEST(ReadBackStream, CorpusResultsReadAsTheTreeReadsThem) {
    const auto shared = verify_test::shared_dir();
    if (!shared || !fs::exists(*shared / "corpus" / "pairs" / "pairs.tsv")) {
        GTEST_SKIP() << "../shared/corpus is absent";
    }
    const auto dir = verify_test::temp_dir();
    int compared = 0;
    for (const Pair& pair : docx_pairs(*shared / "corpus")) {
        SCOPED_TRACE(pair.id);
        // Both results are written before either is read, so the names carry the pair's id and the
        // writer to keep the files apart.
        const std::optional<fs::path> results[] = {
            native_result(pair, dir.path() / (pair.id + "-native.docx")),
            standard_result(pair, dir.path() / (pair.id + "-standard.docx"))};
        for (const auto& file : results) {
            if (!file) {
                continue;
            }
            SCOPED_TRACE(file->filename().string());
            std::optional<ReadBack> want;
            try {
                want = reference::read_back(*file);
            } catch (const std::exception& e) {
                // A result the reference cannot read must be refused by the library too. It is not
                // counted as compared.
                EXPECT_THROW(verify::read_back_docx(*file), std::runtime_error);
                continue;
            }
            // Three ways through the library: the named batch size in one pass, single blocks on
            // two threads, and the public call with its defaults. The first two also demand the
            // stream, so a writer's result that needed the tree road would fail.
            expect_same(
                streamed(*file, verify::detail::READ_BACK_BATCH_BLOCKS, ReadBackRoad::stream),
                *want);
            expect_same(streamed(*file, 1, ReadBackRoad::stream, ViewsAtOnce::two_threads), *want);
            expect_same(verify::read_back_docx(*file), *want);
            ++compared;
        }
    }
    // Fails when each result was refused or unreadable, since the loop would then pass without a
    // single comparison.
    EXPECT_GT(compared, 0);
}

}  // namespace

// What the comparison did not cover: counted from the input packages and the readers, shown in
// the appendix's block and on the command line.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include "lumenta/appendix/content.h"
#include "lumenta/extract/extract.h"
#include "lumenta/verify/coverage.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using lumenta::appendix::Omission;
using lumenta::appendix::Side;

// The two typed entries are separators with the ids -1 and 0 and hold no text; only the ids 1 and
// 2 are notes. A scan that counted each w:footnote element would give 4, where the tests below
// expect 2.
const std::string FOOTNOTES =
    "<?xml version=\"1.0\"?><w:footnotes "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
    "<w:footnote w:id=\"1\"><w:p><w:r><w:t>Note one</w:t></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"2\"><w:p><w:r><w:t>Note two</w:t></w:r></w:p></w:footnote>"
    "</w:footnotes>";
const std::string COMMENTS =
    "<?xml version=\"1.0\"?><w:comments "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:comment w:id=\"0\" w:author=\"A\"><w:p><w:r><w:t>Bitte pruefen</w:t></w:r></w:p>"
    "</w:comment></w:comments>";
const std::string HEADER =
    "<?xml version=\"1.0\"?><w:hdr "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:p><w:r><w:t>Kopfzeile</w:t></w:r></w:p></w:hdr>";
// A text box as Word stores it: a shape in mc:Choice and the same box again in mc:Fallback.
const std::string TEXT_BOX_AND_IMAGE =
    "<w:p><w:r><w:t>Text mit Kasten.</w:t></w:r><w:r><mc:AlternateContent>"
    "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp>"
    "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Im Kasten</w:t></w:r></w:p></w:txbxContent>"
    "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
    "<mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Im Kasten</w:t></w:r></w:p>"
    "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"
    "<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic/></a:graphicData>"
    "</a:graphic></wp:inline></w:drawing></w:r></w:p>"
    "<w:p><m:oMathPara><m:oMath><m:r><m:t>x=2</m:t></m:r></m:oMath></m:oMathPara></w:p>";

// A PDF whose first page has text and whose second page is one picture.
fs::path write_scanned_pdf(const fs::path& path) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(pdf);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 72, 100);
    cairo_show_text(cr, "Dieser Vertrag hat eine gescannte Anlage auf Seite zwei.");
    cairo_show_page(cr);
    cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 80);
    cairo_t* ink = cairo_create(scan);
    cairo_set_source_rgb(ink, 0.9, 0.9, 0.8);
    cairo_paint(ink);
    cairo_destroy(ink);
    // Stretches the 60 by 80 pixel picture over the whole page: 60 * (595 / 60) = 595 and 80 *
    // (842 / 80) = 842. The scaling has to come before the source is set, because cairo ties a
    // source pattern to the user space in force at that moment. No text is drawn on this page, so
    // it has no text layer.
    cairo_scale(cr, 595.0 / 60, 842.0 / 80);
    cairo_set_source_surface(cr, scan, 0, 0);
    cairo_paint(cr);
    cairo_show_page(cr);
    // cr keeps its own references to its source and its target, so the picture can be given up
    // here. The PDF is finished when the last reference to its surface goes, which is the last of
    // these calls; only then may a reader open the path.
    cairo_surface_destroy(scan);
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    return path;
}

// Calls the package scan directly, without extracting text or building coverage items, so a wrong
// count here points at the scan itself. The box occurs twice in the XML and the footer has no
// text; neither may raise its count above 1.
TEST(ScanDocx, CountsNotesCommentsHeadersBoxesAndImagesOnce) {
    const auto dir = verify_test::temp_dir();
    const fs::path docx = verify_test::write_docx(
        dir.path() / "a.docx", TEXT_BOX_AND_IMAGE,
        {{"word/footnotes.xml", FOOTNOTES},
         {"word/comments.xml", COMMENTS},
         {"word/header1.xml", HEADER},
         {"word/footer1.xml",
          "<?xml version=\"1.0\"?><w:ftr "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
          "main\"><w:p/></w:ftr>"}});
    const auto c = lumenta::verify::scan_docx(docx);
    EXPECT_EQ(c.notes, 2u) << "separators are no notes";
    EXPECT_EQ(c.comments, 1u);
    EXPECT_EQ(c.headers_footers, 1u) << "an empty footer holds nothing to compare";
    EXPECT_EQ(c.text_boxes, 1u) << "the fallback copy is the same box";
    // The text box sits in a w:drawing too, but only the drawing that holds a pic:pic is an image.
    EXPECT_EQ(c.images, 1u);
    EXPECT_EQ(c.charts, 0u);
    EXPECT_EQ(c.formulas, 1u);
    EXPECT_EQ(lumenta::verify::scan_docx(dir.path() / "missing.docx").comments, 0u);
}

// Puts the items into an otherwise empty proof, so the lines depend on the items and the language
// alone. The result is dereferenced at once, so coverage_block has to return a block even for an
// empty list; the plain text test below relies on that.
std::vector<std::string> block_lines(const std::vector<lumenta::appendix::CoverageItem>& items,
                                     std::string_view lang) {
    lumenta::appendix::Proof proof;
    proof.coverage = items;
    return lumenta::appendix::coverage_block(proof, lang)->lines;
}

TEST(Coverage, DocxAndScannedPdfInBothLanguages) {
    const auto dir = verify_test::temp_dir();
    const fs::path docx = verify_test::write_docx(
        dir.path() / "alt.docx", TEXT_BOX_AND_IMAGE,
        {{"word/footnotes.xml", FOOTNOTES}, {"word/comments.xml", COMMENTS}});
    const fs::path pdf = write_scanned_pdf(dir.path() / "neu.pdf");
    const auto old_doc = lumenta::extract::extract(docx);
    const auto new_doc = lumenta::extract::extract(pdf);
    ASSERT_TRUE(new_doc.has_non_text_regions);
    // The run refers to the extracted documents by address, so old_doc and new_doc must outlive
    // it. The paths go along because part of what is reported is counted from the files
    // themselves, not from the extracted text.
    lumenta::verify::CoverageRun run;
    run.old_input = {&old_doc, docx};
    run.new_input = {&new_doc, pdf};
    const auto items = lumenta::verify::coverage_items(run);
    EXPECT_EQ(lumenta::verify::pdf_pages_without_text(pdf), (std::vector<std::size_t>{2}));

    const auto de = block_lines(items, "de");
    ASSERT_GE(de.size(), 3u);
    EXPECT_EQ(
        de[0],
        "Ursprungsdokument: Fuß- und Endnoten (2); Kommentare (1); Textfelder und Formen (1); "
        "Bilder (1); Formeln (1)");
    EXPECT_EQ(de[1], "Vergleichsdokument: Seiten ohne Textebene (1; Seite 2)");
    EXPECT_EQ(de[2], "Hinweis zum Vergleichsdokument: " + new_doc.warnings.front());
    const auto en = block_lines(items, "en");
    EXPECT_EQ(en[0],
              "Original document: footnotes and endnotes (2); comments (1); text boxes and shapes "
              "(1); images (1); formulas (1)");
    EXPECT_EQ(en[1], "Revised document: pages without a text layer (1; page 2)");
}

TEST(Coverage, NativeComparisonOfTwoDocxCoversHeadersAndNotes) {
    const auto dir = verify_test::temp_dir();
    const fs::path a =
        verify_test::write_docx(dir.path() / "a.docx", "<w:p><w:r><w:t>x</w:t></w:r></w:p>",
                                {{"word/footnotes.xml", FOOTNOTES}, {"word/header1.xml", HEADER}});
    const auto doc = lumenta::extract::extract(a);
    lumenta::verify::CoverageRun run;
    run.old_input = {&doc, a};
    run.new_input = {&doc, a};
    // Notes and headers are two kinds of omission, and the same file stands on both sides, so 2 *
    // 2 = 4 items.
    EXPECT_EQ(lumenta::verify::coverage_items(run).size(), 4u);
    // The flag says that this comparison covered notes and headers, which takes all four items
    // away. The two unmarked paragraphs then bring in one item with the count 2, reported for the
    // revised document alone.
    run.notes_and_headers_compared = true;
    run.unmarked_paragraphs = 2;
    const auto items = lumenta::verify::coverage_items(run);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Omission::unmarked_fields);
    EXPECT_EQ(block_lines(items, "de")[0],
              "Vergleichsdokument: geänderte Absätze mit Feldfunktionen, nicht markiert (2)");
}

// The texts differ in their second line, but nothing is compared here: coverage asks what was left
// out, not what changed. An empty list of items still gives a block of one line, so full coverage
// is stated in words and not by silence.
TEST(Coverage, PlainTextPairLeavesNothingOut) {
    const auto dir = verify_test::temp_dir();
    const fs::path a = verify_test::write_text(dir.path() / "a.txt", {"Eins.", "Zwei."});
    const fs::path b = verify_test::write_text(dir.path() / "b.txt", {"Eins.", "Drei."});
    const auto old_doc = lumenta::extract::extract(a);
    const auto new_doc = lumenta::extract::extract(b);
    lumenta::verify::CoverageRun run;
    run.old_input = {&old_doc, a};
    run.new_input = {&new_doc, b};
    const auto items = lumenta::verify::coverage_items(run);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(
        block_lines(items, "de"),
        (std::vector<std::string>{"Keine – der gesamte Text beider Dokumente wurde verglichen."}));
    EXPECT_EQ(block_lines(items, "en"),
              (std::vector<std::string>{"None – the whole text of both documents was compared."}));
}

}  // namespace

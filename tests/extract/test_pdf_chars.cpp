// The character extractor on small PDFs written with qpdf, each showing one feature of the
// content-stream interpreter, the fonts or the file handling.

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/pdf_chars.h"
#include "lumenta/extract/pdf_cmap.h"
#include "lumenta/extract/pdf_encodings.h"
#include "lumenta/extract/pdf_layout.h"
#include "lumenta/platform/temp_dir.h"

namespace {

using namespace lumenta::extract;
using namespace lumenta::extract::detail;
using lumenta::platform::TempDir;

// The tests fill this by position, so the order content, resources, extra is part of its use. A
// test that needs only a content stream can stop after the first value and gets a page without
// fonts.
struct PageSpec {
    std::string content;
    std::string resources = "<< >>";  // may name objects defined in `objects` as "{0}", "{1}" ...
    // A value given here replaces the default whole. Tests that add /Rotate, /CropBox or /Annots
    // therefore repeat the MediaBox, without which the page would have no size of its own.
    std::string extra = "/MediaBox [0 0 612 792]";
};

// Writes a PDF whose pages use the given indirect objects (dictionaries, or streams given as
// "stream:<dict>:<data>"), referenced from resources as {0}, {1}, ...
void write_pdf(const std::filesystem::path& path, const std::vector<PageSpec>& pages,
               const std::vector<std::string>& objects = {},
               const std::function<void(QPDFWriter&)>& setup = {},
               const std::string& catalog_acroform = {}) {
    // emptyPDF sets up the document's object table and page tree, so it has to run before any
    // stream or indirect object is created in it.
    QPDF pdf;
    pdf.emptyPDF();
    std::vector<std::string> refs;
    // Replaces each mark {i} with the reference of object i, for example {0} with "3 0 R". Only
    // objects already created are in refs, so an entry of `objects` can name those before it in
    // the list but not itself or a later one; its mark would stay in the text and reach the
    // parser. The inner loop ends because a reference holds no braces.
    const auto substitute = [&refs](std::string text) {
        for (std::size_t i = 0; i < refs.size(); ++i) {
            const std::string mark = "{" + std::to_string(i) + "}";
            for (auto p = text.find(mark); p != std::string::npos; p = text.find(mark)) {
                text.replace(p, mark.size(), refs[i]);
            }
        }
        return text;
    };
    for (const auto& o : objects) {
        QPDFObjectHandle h;
        // The dictionary runs from index 7, the length of "stream:", to the next colon. It must
        // therefore hold no colon itself, while the data after it may. The parsed keys are copied
        // one by one into the dictionary that qpdf has already made for the stream.
        if (o.rfind("stream:", 0) == 0) {
            const auto sep = o.find(":", 7);
            h = QPDFObjectHandle::newStream(&pdf, o.substr(sep + 1));
            auto dict = QPDFObjectHandle::parse(&pdf, substitute(o.substr(7, sep - 7)));
            for (const auto& k : dict.getKeys())
                h.getDict().replaceKey(k, dict.getKey(k));
        } else {
            h = pdf.makeIndirectObject(QPDFObjectHandle::parse(&pdf, substitute(o)));
        }
        // Recorded only after the object exists, so its index here equals its index in `objects`.
        // The generation is 0 because the document is new.
        refs.push_back(std::to_string(h.getObjectID()) + " 0 R");
    }
    for (const auto& page_def : pages) {
        const std::string res = substitute(page_def.resources);
        auto page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            &pdf, "<< /Type /Page " + substitute(page_def.extra) + " /Resources " + res + " >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, page_def.content));
        // The false asks qpdf to append rather than prepend, so the pages keep the order of the
        // `pages` argument.
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    }
    // Done after the object loop, so the form dictionary may use the same {i} marks as the pages.
    if (!catalog_acroform.empty())
        pdf.getRoot().replaceKey("/AcroForm",
                                 QPDFObjectHandle::parse(&pdf, substitute(catalog_acroform)));
    QPDFWriter w(pdf, path.c_str());
    // A fixed file ID keeps the /ID entry from changing between runs.
    w.setStaticID(true);
    // The hook must run before write(), since encryption is a setting of the writer and has no
    // effect on a file already written.
    if (setup)
        setup(w);
    w.write();
}

// There is no /Widths and no font descriptor here, so the positions the tests expect can come only
// from the standard metrics of Helvetica.
const std::string HELVETICA =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// The {0} is whichever object a test lists first. Most tests put HELVETICA there, but the
// /Differences and Type 3 tests put their own font in that place.
const std::string F1 = "<< /Font << /F1 {0} >> >>";

// Joins the texts in the order the extractor gives them, with no space or line break between words
// or lines. Expected strings such as "Formafter" follow from that.
std::string page_text(const PdfPage& p) {
    std::string s;
    for (const auto& c : p.chars)
        s += c.text;
    return s;
}

// GoogleTest builds a new fixture for each test, so every test gets its own directory and file
// names need to be unique only within one test.
class PdfChars : public ::testing::Test {
  protected:
    TempDir dir = TempDir::create("pdfchars_");
    std::filesystem::path file(const char* name) const { return dir.path() / name; }
};

// Places five glyphs from metrics alone. Widths are thousandths of the font size, so at 12 pt one
// unit is 0.012 and the H of 722 units is 8.664 wide.
TEST_F(PdfChars, StandardFontWithoutWidthsUsesMetricsAndAscent) {
    write_pdf(file("a.pdf"), {{"BT /F1 12 Tf 72 700 Td (Hello) Tj ET", F1}}, {HELVETICA});
    const auto content = read_pdf_content(file("a.pdf"));
    ASSERT_EQ(content.pages.size(), 1u);
    const auto& p = content.pages[0];
    EXPECT_DOUBLE_EQ(p.width, 612);
    EXPECT_DOUBLE_EQ(p.height, 792);
    ASSERT_EQ(page_text(p), "Hello");
    EXPECT_NEAR(p.chars[0].x0, 72, 1e-9);
    EXPECT_NEAR(p.chars[0].x1, 72 + 722 * 0.012, 1e-9);
    EXPECT_NEAR(p.chars[4].x1, 72 + (722 + 556 + 222 + 222 + 556) * 0.012, 1e-9);
    // Positions count down from the top of the page, so the baseline at y = 700 becomes 792 - 700
    // = 92. The box reaches up by the ascent of 718 units and down by the descent of 207, from
    // 83.384 to 94.484, whatever the shape of the letter.
    EXPECT_NEAR(p.chars[0].top, 92 - 718 * 0.012, 1e-9);
    EXPECT_NEAR(p.chars[0].bottom, 92 + 207 * 0.012, 1e-9);
    EXPECT_DOUBLE_EQ(p.chars[0].size, 12);
    EXPECT_EQ(p.chars[0].fontname(), "Helvetica");
}

// At 10 pt an "a" or "b" is 5.56 wide and a space 2.78. Tc is added after each glyph, the space
// too, so "a b" with 2 Tc puts b at 72 + 5.56 + 2 + 2.78 + 2 = 84.34. Tw is added only at the
// space, which gives 83.34 with 3 Tw. A number in TJ is subtracted in thousandths of the size, so
// -1000 moves b right by 10. T* and TD go back to the start of the line, not to the end of the
// last glyph.
TEST_F(PdfChars, TextStateOperatorsMoveTheGlyphs) {
    // (content, x0 of the character 'b')
    const std::vector<std::pair<std::string, double>> cases = {
        {"BT /F1 10 Tf 72 700 Td (ab) Tj ET", 72 + 5.56},
        {"BT /F1 10 Tf 2 Tc 72 700 Td (a b) Tj ET", 72 + 5.56 + 2 + 2.78 + 2},
        {"BT /F1 10 Tf 3 Tw 72 700 Td (a b) Tj ET", 72 + 5.56 + 2.78 + 3},
        {"BT /F1 10 Tf 50 Tz 72 700 Td (ab) Tj ET", 72 + 2.78},
        {"BT /F1 10 Tf 72 700 Td [(a) -1000 (b)] TJ ET", 72 + 5.56 + 10},
        {"BT /F1 10 Tf 14 TL 72 700 Td (a) Tj T* (b) Tj ET", 72},
        {"BT /F1 10 Tf 72 700 Td (a) Tj 0 -14 TD (b) Tj ET", 72},
        {"BT /F1 10 Tf 1 0 0 1 300 500 Tm (b) Tj ET", 300},
        {"q 2 0 0 2 0 0 cm BT /F1 10 Tf 36 350 Td (ab) Tj ET Q", 72 + 11.12},
    };
    for (const auto& [content, x] : cases) {
        write_pdf(file("t.pdf"), {{content, F1}}, {HELVETICA});
        // The pages are held in a local because `chars` refers into them; a reference into the
        // temporary result would dangle after this statement.
        const auto pages = read_pdf_content(file("t.pdf")).pages;
        const auto& chars = pages.at(0).chars;
        ASSERT_FALSE(chars.empty()) << content;
        EXPECT_EQ(chars.back().text, "b") << content;
        EXPECT_NEAR(chars.back().x0, x, 1e-6) << content;
    }
}

TEST_F(PdfChars, MatricesGiveEffectiveSizeAndTopDownPosition) {
    // A cairo-style page: the y axis flipped once by cm, and back again by Tm.
    write_pdf(file("f.pdf"), {{"1 0 0 -1 0 792 cm BT /F1 1 Tf 12 0 0 -12 72 100 Tm (X) Tj ET", F1}},
              {HELVETICA});
    // The font size is 1 and the text matrix scales by 12, so the effective size is 12. The point
    // y = 100 is flipped by cm to 692, which lies 100 below the top edge, and the two flips cancel
    // so that the descent still points down.
    const auto c = read_pdf_content(file("f.pdf")).pages.at(0).chars.at(0);
    EXPECT_DOUBLE_EQ(c.size, 12);
    EXPECT_NEAR(c.bottom, 100 + 207 * 0.012, 1e-9);
    EXPECT_NEAR(c.x0, 72, 1e-9);
}

TEST_F(PdfChars, TextDirectionOnThePage) {
    // Upright, set upwards, downwards and upside down by the text matrix.
    write_pdf(file("dir.pdf"),
              {{"BT /F1 10 Tf 100 700 Td (A) Tj 0 1 -1 0 100 600 Tm (B) Tj 0 -1 1 0 100 500 Tm "
                "(C) Tj -1 0 0 -1 100 400 Tm (D) Tj ET",
                F1}},
              {HELVETICA});
    const auto p = read_pdf_content(file("dir.pdf")).pages.at(0);
    ASSERT_EQ(page_text(p), "ABCD");
    EXPECT_EQ(p.chars[0].rotation, 0);
    // Rotation is in degrees clockwise as seen on the page. Text running upwards is therefore 270
    // and text running downwards 90, although PDF matrices count angles the other way.
    EXPECT_EQ(p.chars[1].rotation, 270);
    EXPECT_EQ(p.chars[2].rotation, 90);
    EXPECT_EQ(p.chars[3].rotation, 180);
}

// /Rotate turns the page a quarter clockwise, so positions have to be turned along with the size;
// swapping only width and height would leave the glyph in the wrong place.
TEST_F(PdfChars, RotatedPageSwapsWidthAndHeight) {
    write_pdf(file("r.pdf"),
              {{"BT /F1 10 Tf 100 50 Td (A) Tj ET", F1, "/MediaBox [0 0 612 792] /Rotate 90"}},
              {HELVETICA});
    const auto p = read_pdf_content(file("r.pdf")).pages.at(0);
    EXPECT_DOUBLE_EQ(p.width, 792);
    EXPECT_DOUBLE_EQ(p.height, 612);
    const auto& c = p.chars.at(0);
    // Turned clockwise: the baseline point (100, 50) lands at x = 50, y = 100.
    EXPECT_NEAR(c.x0, 50 - 207 * 0.01, 1e-9);
    // The text now runs down the page. The edge where the glyph starts becomes its top, and the
    // descent points left, which is why x0 above is 2.07 less than the baseline.
    EXPECT_NEAR(c.top, 100, 1e-9);
}

// The visible page is the crop box, 400 by 600, and its upper left corner is the origin. The point
// (150, 650) becomes x = 150 - 100 = 50 and y = 700 - 650 = 50 from the top.
TEST_F(PdfChars, CropBoxAndMediaBoxOriginAreHonoured) {
    write_pdf(file("c.pdf"),
              {{"BT /F1 10 Tf 150 650 Td (A) Tj ET", F1,
                "/MediaBox [0 0 612 792] /CropBox [100 100 500 700]"}},
              {HELVETICA});
    const auto p = read_pdf_content(file("c.pdf")).pages.at(0);
    EXPECT_DOUBLE_EQ(p.width, 400);
    EXPECT_DOUBLE_EQ(p.height, 600);
    EXPECT_NEAR(p.chars.at(0).x0, 50, 1e-9);
    EXPECT_NEAR(p.chars.at(0).bottom, 50 + 2.07, 1e-9);
}

// A spread set whole on each of its pages shows only its own half: glyphs wholly outside
// the page are not read, those crossing its edge are ("edge" loses its last letter).
TEST_F(PdfChars, TextOutsideThePageIsLeftOut) {
    // Td moves from the start of the previous line, so the words start at x = 72, 632, -68, 600,
    // 100 and 60. In "edge" each of the first three letters is 5.56 wide: the g runs from 611.12
    // to 616.68 across the edge at 612 and stays, and the last e starts beyond it. "above" has its
    // baseline at 800 and "below" at -10, both far enough out that no part of a glyph box reaches
    // the page.
    write_pdf(file("s.pdf"),
              {{"BT /F1 10 Tf 72 700 Td (shown) Tj 560 0 Td (beyond) Tj -700 0 Td (before) Tj "
                "668 0 Td (edge) Tj -500 100 Td (above) Tj -40 -810 Td (below) Tj ET",
                F1}},
              {HELVETICA});
    EXPECT_EQ(page_text(read_pdf_content(file("s.pdf")).pages.at(0)), "shownedg");
}

TEST_F(PdfChars, DifferencesAndGlyphNamesGiveText) {
    // The names after 65 take the codes 65 to 69 in turn, so A to E are redefined and F, code 70,
    // still comes from the base encoding. The suffix of germandbls.sc is ignored, and the one
    // glyph fi gives two letters.
    const std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [65 /adieresis /uni20AC /fi /germandbls.sc "
        "/zzzz] >> >>";
    write_pdf(file("d.pdf"), {{"BT /F1 10 Tf 72 700 Td (ABCDEF\\344) Tj ET", F1}}, {font});
    const auto p = read_pdf_content(file("d.pdf")).pages.at(0);
    // E maps to an unknown glyph name and shows nothing; \344 is WinAnsi a-umlaut.
    EXPECT_EQ(page_text(p), "\u00e4\u20acfi\u00dfF\u00e4");
}

// Text and width come from different tables here. Each two-byte code is looked up in the ToUnicode
// map for its text and, as the CID under Identity-H, in /W for its width.
TEST_F(PdfChars, CompositeFontWithToUnicodeAndWidths) {
    // The entries cover the forms a target can take: one unit, a surrogate pair, an array with one
    // text for each code, and a start value that is counted up, so <0022> is 0x61 + 2, the letter
    // c.
    const std::string cmap =
        "stream:<< >>:/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "2 beginbfchar <0001> <0041> <0002> <D83DDE00> endbfchar\n"
        "1 beginbfrange <0010> <0012> [<0066006C> <00E4> <00DF>] endbfrange\n"
        "1 beginbfrange <0020> <0022> <0061> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string cidfont =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSans /CIDSystemInfo << "
        "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 /W [1 [600 700] 16 18 "
        "400] >>";
    const std::string type0 =
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSans /Encoding /Identity-H "
        "/DescendantFonts [{1}] /ToUnicode {0} >>";
    write_pdf(file("t0.pdf"),
              {{"BT /F1 10 Tf 72 700 Td <0001000200100011001200200022> Tj ET",
                "<< /Font << /F1 {2} >> >>"}},
              {cmap, cidfont, type0});
    const auto p = read_pdf_content(file("t0.pdf")).pages.at(0);
    EXPECT_EQ(page_text(p), "A\U0001F600fl\u00e4\u00dfac");
    // There are seven characters but eight code points, because the ligature "fl" stays one
    // character with one box.
    ASSERT_EQ(p.chars.size(), 7u);
    EXPECT_NEAR(p.chars[1].x0, 72 + 6, 1e-9);        // /W: CID 1 is 600 wide
    EXPECT_NEAR(p.chars[2].x0, 72 + 6 + 7, 1e-9);    // CID 2 is 700
    EXPECT_NEAR(p.chars[5].x0, 72 + 13 + 12, 1e-9);  // CIDs 16-18 are 400
    EXPECT_NEAR(p.chars[6].x0, 72 + 25 + 5, 1e-9);   // CID 0x20 falls back to /DW 500
}

TEST_F(PdfChars, Type3FontScalesWidthsByFontMatrix) {
    const std::string t3 =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] "
        "/CharProcs << >> /Encoding << /Differences [65 /A /B] >> /FirstChar 65 /LastChar 66 "
        "/Widths [50 80] "
        "/Resources << >> >>";
    write_pdf(file("t3.pdf"), {{"BT /F1 10 Tf 72 700 Td (AB) Tj ET", F1}}, {t3});
    const auto p = read_pdf_content(file("t3.pdf")).pages.at(0);
    ASSERT_EQ(page_text(p), "AB");
    EXPECT_NEAR(p.chars[1].x0, 72 + 5, 1e-9);
    EXPECT_NEAR(p.chars[1].x1, 72 + 13, 1e-9);
}

// LibreOffice prints a character that its font lacks as the font's one fallback glyph, whose
// ToUnicode entry is the first such character, and gives the real text as /ActualText of a
// marked-content span around each glyph.
TEST_F(PdfChars, ActualTextReplacesTheTextOfItsGlyphs) {
    const std::string cmap =
        "stream:<< >>:/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "1 beginbfchar <01> <30BE> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string fallback =
        "<< /Type /Font /Subtype /TrueType /BaseFont /FAAAAA+DejaVuSans /FirstChar 1 "
        "/LastChar 1 /Widths [600] /ToUnicode {0} >>";
    // The hexadecimal values are UTF-16 with a byte order mark, and the second is a surrogate pair
    // for U+10332. In the nested spans the outer text wins, so W and V together give one "1" and
    // the inner "2" is dropped.
    const std::string content =
        "BT /F2 10 Tf 72 700 Td <01> Tj "
        "/Span <</ActualText <feff30eb>>> BDC <01> Tj EMC "
        "/Span <</ActualText <feffd800df32>>> BDC <01> Tj EMC ET "
        "BT /F1 10 Tf 72 600 Td (A) Tj "
        "/Span <</Lang (en) /ActualText (fi)>> BDC (YZ) Tj EMC "  // one text over two glyphs
        "/P <</MCID 0>> BDC (B) Tj EMC "                          // no replacement
        "/Span /MC0 BDC (Q) Tj EMC "                              // named property list
        "/Span <</ActualText (1)>> BDC /Span <</ActualText (2)>> BDC (W) Tj EMC (V) Tj EMC "
        "/Artifact <</ActualText ()>> BDC (-) Tj EMC ET "                      // text removed
        "BT /F1 10 Tf 72 400 Td /Span <</ActualText (x)>> BDC EMC (D) Tj ET "  // no glyph
        // Open at the stream's end, over a glyph on another line: the text stands at C.
        "BT /F1 10 Tf 72 500 Td /Span <</ActualText (!)>> BDC (C) Tj ET BT 72 300 Td (E) Tj ET";
    write_pdf(file("at.pdf"),
              {{content,
                "<< /Font << /F1 {1} /F2 {2} >> /Properties << /MC0 << /ActualText (q) >> >> >>"}},
              {cmap, HELVETICA, fallback});
    const auto p = read_pdf_content(file("at.pdf")).pages.at(0);
    EXPECT_EQ(page_text(p), "\u30be\u30eb\U00010332AfiBq1D!");
    // Fourteen glyphs are drawn. Y with Z and W with V each merge into one, the dash is removed,
    // and E is absorbed by the span left open at C, which leaves ten.
    ASSERT_EQ(p.chars.size(), 10u);
    EXPECT_NEAR(p.chars[1].x0, 72 + 6, 1e-9);
    EXPECT_NEAR(p.chars[4].x0, 72 + 6.67, 1e-9);  // the box of Y and Z
    EXPECT_NEAR(p.chars[4].x1, 72 + 6.67 + 6.67 + 6.11, 1e-9);
    // The open span also covers E, whose baseline is 200 points further down. These bounds show
    // that the box stays at the first glyph's line and does not stretch over both.
    EXPECT_GT(p.chars[9].top, 792 - 500 - 12);
    EXPECT_LT(p.chars[9].bottom, 792 - 500 + 4);
}

// Each image is the unit square under the current matrix, so "200 0 0 100 50 50 cm" makes it 200
// by 100 with its upper edge at y = 150. The form's /Matrix doubles its text: 6 pt becomes 12 and
// x = 10 becomes 20.
TEST_F(PdfChars, FormXObjectsImagesAndInlineImages) {
    const std::string form =
        "stream:<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 0 0] "
        "/Resources << /Font << /F1 {0} >> >> >>:BT /F1 6 Tf 10 10 Td (Form) Tj ET";
    const std::string image =
        "stream:<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 >>:\x80";
    // The inline image's data holds the bytes "EI" followed by a space.
    const std::string content =
        "q 200 0 0 100 50 50 cm /Im1 Do Q /Fm1 Do "
        "q 30 0 0 20 300 300 cm BI /W 4 /H 1 /BPC 8 /CS /G ID EI \x01 EI Q "
        "BT /F1 10 Tf 72 700 Td (after) Tj ET";
    write_pdf(file("x.pdf"),
              {{content, "<< /Font << /F1 {0} >> /XObject << /Fm1 {1} /Im1 {2} >> >>"}},
              {HELVETICA, form, image});
    const auto p = read_pdf_content(file("x.pdf")).pages.at(0);
    EXPECT_EQ(page_text(p), "Formafter");
    EXPECT_DOUBLE_EQ(p.chars.at(0).size, 12);
    EXPECT_NEAR(p.chars.at(0).x0, 20, 1e-9);
    ASSERT_EQ(p.images.size(), 2u);
    EXPECT_NEAR(p.images[0].width, 200, 1e-9);
    EXPECT_NEAR(p.images[0].height, 100, 1e-9);
    EXPECT_NEAR(p.images[0].top, 792 - 150, 1e-9);
    EXPECT_NEAR(p.images[1].width * p.images[1].height, 600, 1e-9);
}

// Built by hand because write_pdf lets an object name only earlier ones, and this form has to name
// itself. The form shows its x before it calls itself, so the expected single "x" also proves that
// the inner call adds no text.
TEST_F(PdfChars, SelfReferencingFormEndsWithoutLooping) {
    QPDF pdf;
    pdf.emptyPDF();
    auto form = QPDFObjectHandle::newStream(&pdf, "BT /F1 10 Tf 72 700 Td (x) Tj ET /Fm1 Do");
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    auto font = pdf.makeIndirectObject(QPDFObjectHandle::parse(HELVETICA));
    auto res = QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>");
    // getKey returns a handle to the same dictionary, so this changes `res` in place. The form and
    // the page then both get the finished resources.
    res.getKey("/Font").replaceKey("/F1", font);
    res.getKey("/XObject").replaceKey("/Fm1", form);
    form.getDict().replaceKey("/Resources", res);
    auto page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    page.replaceKey("/Resources", res);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "/Fm1 Do"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
    const auto loop_pdf = file("loop.pdf");  // QPDFWriter keeps the name's pointer
    QPDFWriter w(pdf, loop_pdf.c_str());
    w.write();
    EXPECT_EQ(page_text(read_pdf_content(file("loop.pdf")).pages.at(0)), "x");
}

// Paths count as lines only when they are painted and straight, and a filled rectangle only when
// it is thin. The lines come in the order of painting.
TEST_F(PdfChars, StraightLinesAndThinRectangles) {
    const std::string content =
        "72 700 m 200 700 l S "                  // stroked line
        "72 650 100 0.4 re f "                   // thin filled rectangle: a line at its middle
        "72 600 100 50 re f "                    // a real rectangle: no line
        "72 550 m 100 560 120 540 150 550 c S "  // curve: no line
        "72 500 m 200 500 l n "                  // not painted
        "300 100 0.5 80 re f";                   // thin vertical rectangle
    write_pdf(file("l.pdf"), {{content}});
    const auto lines = read_pdf_content(file("l.pdf")).pages.at(0).lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].x0, 72, 1e-9);
    EXPECT_NEAR(lines[0].x1, 200, 1e-9);
    EXPECT_NEAR(lines[0].top, 92, 1e-9);
    EXPECT_NEAR(lines[0].bottom, 92, 1e-9);
    // The rectangle starts at y = 650 and is 0.4 high, so its middle is 650.2. Its thickness is
    // dropped, which is why top and bottom are equal.
    EXPECT_NEAR(lines[1].top, 792 - 650.2, 1e-9);
    EXPECT_NEAR(lines[1].bottom - lines[1].top, 0, 1e-9);
    // The middle of a width of 0.5 starting at x = 300. Here the height of 80 is the length of the
    // line and is kept.
    EXPECT_NEAR(lines[2].x0, 300.25, 1e-9);
    EXPECT_NEAR(lines[2].bottom - lines[2].top, 80, 1e-9);
}

TEST_F(PdfChars, BrokenFontsAndOperandsDegradeQuietly) {
    const std::string content =
        "BT /F9 10 Tf 72 700 Td (lost) Tj ET "            // no such font
        "BT /F1 (x) Tf 72 690 Td (a) Tj ET "              // size missing
        "BT /F1 10 Tf Td 72 680 Td [(b) /Name 5] TJ ET "  // operands missing, junk in TJ
        "Q Q Q cm BT /F1 10 Tf 72 670 Td (c) Tj ET";      // unbalanced restore
    // /F2 is a number where a font dictionary belongs. It must not stop /F1 in the same dictionary
    // from being read.
    write_pdf(file("b.pdf"), {{content, "<< /Font << /F1 {0} /F2 7 >> >>"}}, {HELVETICA});
    const auto p = read_pdf_content(file("b.pdf")).pages.at(0);
    // Each fault costs at most its own text. The b survives a Td without operands and the junk in
    // its array, and the c survives three Q without a q and a cm without a matrix.
    EXPECT_EQ(page_text(p), "bc");
}

TEST_F(PdfChars, EncryptedFiles) {
    const PageSpec page{"BT /F1 10 Tf 72 700 Td (Geheim) Tj ET", F1};
    write_pdf(file("open.pdf"), {page}, {HELVETICA}, [](QPDFWriter& w) {
        w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                    true);
    });
    EXPECT_EQ(page_text(read_pdf_content(file("open.pdf")).pages.at(0)), "Geheim");

    write_pdf(file("locked.pdf"), {page}, {HELVETICA}, [](QPDFWriter& w) {
        w.setR6EncryptionParameters("user", "owner", true, true, true, true, true, true,
                                    qpdf_r3p_full, true);
    });
    try {
        read_pdf_content(file("locked.pdf"));
        // FAIL returns from the test at once and throws nothing, so the handler below cannot hide
        // it. An exception of another type is not caught and fails the test as well.
        FAIL() << "a password-protected file was read";
    } catch (const ExtractError& e) {
        EXPECT_NE(std::string(e.what()).find("Kennwort"), std::string::npos) << e.what();
    }
}

TEST_F(PdfChars, FilesThatAreNoPdfGiveAClearError) {
    write_pdf(file("whole.pdf"), {{"BT /F1 10 Tf 72 700 Td (Text) Tj ET", F1}}, {HELVETICA});
    std::ifstream in(file("whole.pdf"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The bytes are computed, not random, so each run reads the same file. They begin 13, 151, 38,
    // and each is 138 more than the one before it, modulo 251; the bytes of "%PDF" do not differ
    // by that step, so no header can turn up by chance.
    std::string noise;
    for (int i = 0; i < 5000; ++i)
        noise += static_cast<char>((i * 7919 + 13) % 251);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty.pdf", ""},
        {"noise.pdf", noise},
        {"text.pdf", "Dies ist keine PDF-Datei.\n"},
        {"header-only.pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"},
    };
    for (const auto& [name, data] : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the data is
        // flushed and the file closed before it is read below.
        std::ofstream(file(name), std::ios::binary) << data;
        try {
            read_pdf_content(file(name));
            FAIL() << name << " was read";
        } catch (const ExtractError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("PDF-Datei kann nicht gelesen werden: ", 0), 0u)
                << name << ": " << e.what();
        }
    }
    try {
        read_pdf_content(file("missing.pdf"));
        FAIL() << "a missing file was read";
    } catch (const ExtractError& e) {
        // rfind from position 0 accepts a match only at the start. A plain find would not do,
        // since the message for a damaged PDF, "PDF-Datei kann nicht gelesen werden: ", contains
        // this one from its fifth character on.
        EXPECT_EQ(std::string(e.what()).rfind("Datei kann nicht gelesen werden: ", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("missing.pdf (Datei nicht gefunden)"),
                  std::string::npos)
            << e.what();
    }
}

// The first byte decides the length: 0x41 lies in the one-byte range, and 0x81 lies outside it and
// so begins a two-byte code.
TEST(PdfCMap, CodespacesDecideCodeLengths) {
    const CMap cmap = parse_cmap(
        "2 begincodespacerange <00> <80> <8140> <FFFF> endcodespacerange\n"
        "1 begincidrange <8140> <8142> 100 endcidrange 1 begincidchar <41> 7 endcidchar");
    EXPECT_EQ(code_length(cmap, "\x41\x81\x40", 2), 1);
    EXPECT_EQ(code_length(cmap, "\x81\x40", 2), 2);
    // The range starts at CID 100 for 0x8140, so the next code gives 101. The code 0x42 further
    // down has no entry and stands for itself.
    EXPECT_EQ(cmap_cid(cmap, 0x8141), 101u);
    EXPECT_EQ(cmap_cid(cmap, 0x41), 7u);
    EXPECT_EQ(cmap_cid(cmap, 0x42), 0x42u);
}

// The whole 16-bit unit counts up, not just its last byte. With a carry lost between the bytes,
// 0x20AC would come out as 0x00AC instead of the euro sign.
TEST(PdfCMap, LargeBfRangeKeepsIncrementingTheLastUnit) {
    const CMap cmap = parse_cmap("1 beginbfrange <0000> <FFFF> <0000> endbfrange");
    EXPECT_EQ(cmap_unicode(cmap, 0x41), "A");
    EXPECT_EQ(cmap_unicode(cmap, 0xE4), "\u00e4");
    EXPECT_EQ(cmap_unicode(cmap, 0x20AC), "\u20ac");
    // Unfinished brackets and operators in the wrong order must leave an empty map rather than
    // throw.
    EXPECT_EQ(parse_cmap("garbage <12 [ ) endbfrange ]]] beginbfchar").unicode.size(), 0u);
}

// Hostile inputs of a few hundred bytes each: ranges that end at the largest code, deep
// nesting, numbers far outside their range, and pages that fail as a whole.
TEST(PdfCMap, RangesEndingAtTheLargestCodeEnd) {
    const CMap cmap = parse_cmap(
        "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
        "2 beginbfrange <FFFFFF00> <FFFFFFFF> <0041> <FFFFFFFE> <FFFFFFFF> [<0061> <0062> <0063>] "
        "endbfrange 1 begincidrange <FFFFFFF0> <FFFFFFFF> 4294967295 endcidrange");
    EXPECT_EQ(cmap_unicode(cmap, 0xFFFFFF00), "A");
    // Both ranges cover this code. The later one wins, and its second array element is "b"; the
    // third has no code left. A 32-bit counter that runs up to and including this end would wrap
    // to 0 and never finish.
    EXPECT_EQ(cmap_unicode(cmap, 0xFFFFFFFF), "b");
    EXPECT_EQ(cmap_cid(cmap, 0xFFFFFFF0), 0xFFFFFFFFu);
    // 40,000 nested brackets: bounded, no stack overflow.
    const CMap deep =
        parse_cmap("1 beginbfrange <00> <01> " + std::string(40000, '[') + std::string(40000, ']') +
                   " endbfrange 1 beginbfchar <41> <0041> endbfchar");
    // Reading must also recover behind the brackets, so that the mapping after them is still
    // found.
    EXPECT_EQ(cmap_unicode(deep, 0x41), "A");
    // A CID too large for its type drops the entry instead of storing a wrapped number.
    EXPECT_TRUE(parse_cmap("1 begincidchar <41> 99999999999999999999999 endcidchar").empty());
}

TEST_F(PdfChars, NumbersOutsideTheirRangeAreRejected) {
    const std::string cmap =
        "stream:<< >>:1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "1 beginbfrange <FF00> <FFFF> <0041> endbfrange";
    // The three /W entries are a range over every 32-bit CID, an array of eight widths that starts
    // at 4294967290 and so runs past the largest CID, and a range with a negative start. Filling
    // the first one CID by CID would exhaust memory.
    const std::string cidfont =
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /DW 500 /W [0 4294967295 700 "
        "4294967290 [1 2 3 4 5 6 7 8] -5 7 300] >>";
    const std::string type0 =
        "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts "
        "[{1}] /ToUnicode {0} >>";
    // The values are written as reals far beyond the range of an integer, and converting such a
    // number in C++ is undefined. The valid pair 65 /Z after the bad start code must still count.
    const std::string simple =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar "
        "100000000000000000000.0 /Widths [500] /Encoding << /Differences [-100000000000000000000.0 "
        "/B 65 /Z] >> /FontDescriptor << /Flags -100000000000000000000.0 >> >>";
    write_pdf(file("n.pdf"),
              {{"BT /F1 10 Tf 72 700 Td <FF01> Tj /F2 1000000000000 Tf 0 -100 Td (A) Tj ET",
                "<< /Font << /F1 {2} /F2 {3} >> >>",
                "/MediaBox [0 0 612 792] /Rotate 100000000000000000000.0"}},
              {cmap, cidfont, type0, simple});
    const auto content = read_pdf_content(file("n.pdf"));
    const auto& p = content.pages.at(0);
    // The code FF01 is one past the start of its range and gives 0x41 + 1, the B. The Z is code 65
    // through /Differences.
    EXPECT_EQ(page_text(p), "BZ");
    for (const auto& c : p.chars)
        EXPECT_TRUE(std::isfinite(c.x1) && c.x1 >= c.x0) << c.text;
    // 10^12 pt text: the size is clamped to what Word allows (1 to 3276 half-points).
    const auto doc = pdf_document(content, file("n.pdf"), true);
    ASSERT_EQ(doc.formats.size(), 1u);  // the giant glyph's box covers the other line
    EXPECT_EQ(doc.formats[0].size_halfpt, 3276);
}

TEST_F(PdfChars, ALostPageIsNamedInAWarning) {
    write_pdf(file("l.pdf"), {{"BT /F1 10 Tf 72 700 Td (Text auf der ersten Seite) Tj ET", F1}},
              {HELVETICA});
    // The loss is staged on the content itself: two blank pages are added and listed as lost. This
    // tests the wording of the warning without needing a file that damages single pages.
    PdfContent content = read_pdf_content(file("l.pdf"));
    content.pages.emplace_back();
    content.pages.emplace_back();
    // Page numbers count from 1, so these are the two pages just added behind the real one.
    content.lost_pages = {2, 3};
    const auto doc = pdf_document(content, file("l.pdf"), true);
    EXPECT_EQ(doc.paragraphs, std::vector<std::string>{"Text auf der ersten Seite"});
    ASSERT_EQ(doc.warnings.size(), 1u);
    EXPECT_EQ(doc.warnings[0],
              "Die Seiten 2 und 3 des PDF konnten nicht gelesen werden; ihr Text fehlt im "
              "Vergleich.");
}

TEST_F(PdfChars, FormFieldValuesAreReadAtTheirPlace) {
    const std::string appearance =
        "stream:<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font << /F1 "
        "{0} >> >> >>:/Tx BMC BT /F1 10 Tf 2 5 Td (Muster GmbH) Tj ET EMC";
    const std::string widget =
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [200 695 300 715] /AP << /N {1} >> >>";
    // The flag 2 in /F marks the annotation as hidden. It shares the appearance of the visible
    // widget, so reading it would give "Muster GmbH" twice.
    const std::string hidden =
        "<< /Type /Annot /Subtype /Widget /F 2 /Rect [200 600 300 620] /AP << /N {1} >> >>";
    write_pdf(file("w.pdf"),
              {{"BT /F1 10 Tf 72 700 Td (Firma:) Tj ET", F1,
                "/MediaBox [0 0 612 792] /Annots [{2} {3}]"}},
              {HELVETICA, appearance, widget, hidden});
    const auto p = read_pdf_content(file("w.pdf")).pages.at(0);
    EXPECT_EQ(page_text(p), "Firma:Muster GmbH");
    // Character 6 is the first after "Firma:". The appearance box and /Rect have the same size, so
    // the appearance is only shifted by (200, 695), and its text at (2, 5) lands at (202, 700).
    // That is the baseline of the label, which lets the layout join both into one paragraph.
    EXPECT_NEAR(p.chars.at(6).x0, 202, 1e-9);
    EXPECT_EQ(extract(file("w.pdf")).paragraphs, std::vector<std::string>{"Firma: Muster GmbH"});
}

// A field value that no appearance shows is read where a viewer that builds appearances
// shows it; a password is never read.
TEST_F(PdfChars, FieldValuesWithoutAppearanceTextAreRead) {
    const std::string empty_appearance =
        "stream:<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] >>:1 1 1 rg 0 0 100 20 re "
        "f /Tx BMC EMC";
    // The value is used when the field has no appearance, or when its appearance shows no text and
    // the form asks for new ones. It may be an array or come from /Parent. The flag 8192 marks a
    // password, and a button's /V is the name of a state, so neither is read.
    struct Case {
        const char* field;  // widget dictionary entries besides /Type, /Subtype and /Rect
        // The first two rows differ in this, apart from /DA: an appearance without text hides the
        // value unless the form asks for appearances to be rebuilt.
        bool need_appearances;
        // The label on the page comes through in each row, so a row with "Gender:" alone means
        // that the value was left out.
        const char* expected;
    } cases[] = {
        {"/FT /Ch /V <FEFF004D0061006E> /DA (/F3 11 Tf) /AP << /N {1} >>", true, "Gender: Man"},
        {"/FT /Ch /V <FEFF004D0061006E> /AP << /N {1} >>", false, "Gender:"},
        {"/FT /Tx /V (150) /DA (0 0 0 rg /F3 0 Tf)", false, "Gender: 150"},
        {"/FT /Tx /Ff 8192 /V (secret) /AP << /N {1} >>", true, "Gender:"},
        {"/FT /Ch /V [(Red)] /AP << /N {1} >>", true, "Gender: Red"},
        {"/Parent << /FT /Tx /V (Inherited) >> /AP << /N {1} >>", true, "Gender: Inherited"},
        {"/FT /Btn /V /Yes /AP << /N {1} >>", true, "Gender:"},
    };
    for (const Case& c : cases) {
        // The rows share their assertions, so the field's entries are added to a failure message
        // to tell which row failed.
        SCOPED_TRACE(c.field);
        // The widget is object 2, after the font and the appearance, so the {1} in a row can be
        // resolved and the page can name {2}.
        const std::string widget = std::string("<< /Type /Annot /Subtype /Widget ") + c.field +
                                   " /Rect [200 695 300 715] >>";
        write_pdf(file("f.pdf"),
                  {{"BT /F1 10 Tf 72 700 Td (Gender:) Tj ET", F1,
                    "/MediaBox [0 0 612 792] /Annots [{2}]"}},
                  {HELVETICA, empty_appearance, widget}, {},
                  c.need_appearances ? "<< /Fields [] /NeedAppearances true >>" : "");
        const auto doc = extract(file("f.pdf"));
        EXPECT_EQ(doc.paragraphs, std::vector<std::string>{c.expected});
    }
    // The value stands in the field's box, in the default appearance's font size.
    write_pdf(file("g.pdf"),
              {{"", "<< >>",
                "/MediaBox [0 0 612 792] /Annots [<< /Type /Annot /Subtype /Widget /FT /Tx "
                "/V (Ab) /DA (/Helv 12 Tf 0 g) /Rect [200 690 300 710] >>]"}});
    const auto p = read_pdf_content(file("g.pdf")).pages.at(0);
    ASSERT_EQ(page_text(p), "Ab");
    // The field's left edge at 200 plus an inset of 2.
    EXPECT_NEAR(p.chars[0].x0, 202, 1e-9);
    EXPECT_NEAR(p.chars[0].size, 12, 1e-9);
    // Only the limits of the field are checked, from 82 to 102 below the top of the page, so the
    // exact baseline within the box stays open.
    EXPECT_GT(p.chars[0].top, 792 - 710);
    EXPECT_LT(p.chars[0].bottom, 792 - 690);
}

TEST_F(PdfChars, PipesAndFoldersAreRefusedWithoutReading) {
    const auto fifo = file("pipe.pdf");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A reader
    // that opened the path before checking its kind would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(file("folder.pdf"));
    for (const auto& [name, cause] : std::vector<std::pair<const char*, const char*>>{
             {"pipe.pdf", "keine normale Datei"}, {"folder.pdf", "Pfad ist ein Ordner"}}) {
        try {
            extract(file(name));
            FAIL() << name << " was read";
        } catch (const ExtractError& e) {
            // The message has to give the file name and the cause together, as in "folder.pdf
            // (Pfad ist ein Ordner)", so that a user can tell which file was refused.
            EXPECT_NE(std::string(e.what()).find(std::string(name) + " (" + cause + ")"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(PdfGlyphNames, NamesToUnicode) {
    // The rows follow the forms of a glyph name: listed names, "uni" with four digits for each
    // unit, "u" with a longer code, parts joined by an underscore, and a suffix after a dot that
    // is dropped. D800 is half a surrogate pair and no character, so it gives no text, as an
    // unknown name does. The name a1 belongs to the Dingbats set.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"A", "A"},
        {"adieresis", "\u00e4"},
        {"uni20AC", "\u20ac"},
        {"uni00410042", "AB"},
        {"u1F600", "\U0001F600"},
        {"f_i", "fi"},
        {"a.sc", "a"},
        {"uniD800", ""},
        {"xyzzy", ""},
        {"a1", "\u2701"},
        {"space", " "},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(glyph_name_to_unicode(name), text) << name;
}

TEST(PdfGlyphNames, StandardFontAliases) {
    // A subset tag such as "ABCDEF+" is ignored, and the style is recognised both after a comma
    // and inside a PostScript name.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Helvetica", "Helvetica"},
        {"ArialMT", "Helvetica"},
        {"Arial,BoldItalic", "Helvetica-BoldOblique"},
        {"ABCDEF+TimesNewRomanPS-BoldMT", "Times-Bold"},
        {"Times-Italic", "Times-Italic"},
        {"CourierNewPSMT", "Courier"},
        {"Symbol", "Symbol"},
    };
    for (const auto& [name, std_name] : cases) {
        const auto* f = find_standard_font(name);
        // ASSERT ends the test here, before the null pointer would be dereferenced in the next
        // statement.
        ASSERT_NE(f, nullptr) << name;
        EXPECT_STREQ(f->name, std_name);
    }
    // A font that is not one of the standard ones gives null rather than a near match, so it
    // cannot take over widths that are not its own.
    EXPECT_EQ(find_standard_font("DejaVuSans"), nullptr);
    // The glyph is looked up by name, not by character code. The width is in thousandths of the
    // font size, so an A at 10 pt is 6.67 wide, the figure used in the /ActualText test.
    EXPECT_EQ(standard_glyph_width(*find_standard_font("Helvetica"), "A"), 667);
}

}  // namespace

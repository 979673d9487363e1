// Visual lines of a PDF page: raised and lowered pieces stay on their line, a space glyph
// drawn back over a ligature ends no word; checked on hand-made characters and on a real
// typeset file of the shared corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lumenta/extract/pdf_layout.h"

namespace {

using namespace lumenta::extract::detail;

// A character whose box runs from `top` to `bottom`.
PdfChar box(double x0, double x1, double top, double bottom, const std::string& t, double size) {
    return PdfChar{x0, x1, top, bottom, size, t, std::make_shared<const std::string>("Regular")};
}

std::vector<std::string> texts(const std::vector<LineFragment>& frags) {
    std::vector<std::string> out;
    for (const auto& f : frags)
        out.push_back(f.text);
    return out;
}

TEST(PdfLines, RaisedAndLoweredPiecesJoinTheLineTheyOverlapMost) {
    // A line that starts with a bullet of another font (its box shorter than the letters',
    // so the bullet seeds the line), "CO2" with a lowered 2 that overlaps the bullet by less
    // than half its height, and a next line "(HCO3–)" whose lowered 3 reaches into both.
    std::vector<PdfChar> chars = {
        box(0, 7, 753.1, 761.6, "\u2022", 8),  // bullet
        box(10, 17, 750.4, 765.2, "C", 10),       box(17, 24, 750.4, 765.2, "O", 10),
        box(24, 27, 757.7, 766.3, "2", 5.8),  // lowered, mostly in the first line's band
        box(30, 36, 750.4, 765.2, "x", 10),       box(10, 14, 763.4, 778.2, "(", 10),
        box(14, 21, 763.4, 778.2, "H", 10),       box(21, 28, 763.4, 778.2, "C", 10),
        box(28, 35, 763.4, 778.2, "O", 10),       box(35, 38, 770.7, 779.3, "3", 5.8),
        box(38, 42, 764.0, 772.7, "\u2013", 5.8),  // raised
        box(42, 46, 763.4, 778.2, ")", 10),
    };
    EXPECT_EQ(texts(pdf_chars_to_line_fragments(chars, 842)),
              (std::vector<std::string>{"\u2022 CO2 x", "(HCO3\u2013)"}));
    PdfPage page;
    page.width = 595;
    page.height = 842;
    page.chars = chars;
    const auto blocks = pdf_page_blocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].text, "\u2022 CO2 x");
    EXPECT_DOUBLE_EQ(blocks[0].bbox.bottom, 766.3);
    EXPECT_EQ(blocks[1].text, "(HCO3\u2013)");
}

TEST(PdfLines, ALoweredWordBesideARaisedOneStaysInItsGap) {
    // As a word processor prints "caps, subscript, superscript, or": the raised word seeds
    // the line, and the lowered one overlaps it too little to be taken with it.
    const auto word = [](double x, double top, double bottom, const std::string& w, double size) {
        std::vector<PdfChar> out;
        for (const char c : w) {
            out.push_back(box(x, x + size * 0.5, top, bottom, std::string(1, c), size));
            x += size * 0.5;
        }
        return out;
    };
    std::vector<PdfChar> chars;
    for (const auto& piece :
         {word(200, 182.82, 192.07, "small caps, all caps,", 10),
          word(308, 186.74, 192.10, "subscript", 5.8), word(334.1, 182.82, 192.07, ",", 10),
          word(342, 181.84, 187.20, "superscript", 5.8),
          word(374, 182.82, 192.07, ", or highlighted.", 10)}) {
        chars.insert(chars.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(texts(pdf_chars_to_line_fragments(chars, 842)),
              (std::vector<std::string>{
                  "small caps, all caps, subscript, superscript, or highlighted."}));
}

TEST(PdfLines, SpaceGlyphDrawnOverALigatureEndsNoWord) {
    // "défi" with the ligature glyph, a space glyph moved back onto it, then "nir": one word.
    // A space after the glyph's right edge still separates.
    const double t = 426.6, b = 438.8;
    EXPECT_EQ(texts(pdf_chars_to_line_fragments(
                  {box(163.1, 169.2, t, b, "d", 10), box(169.0, 174.6, t, b, "é", 10),
                   box(174.5, 179.5, t, b, "fi", 10), box(177.0, 179.7, t, b, " ", 10),
                   box(179.4, 185.0, t, b, "n", 10), box(184.8, 187.0, t, b, "i", 10),
                   box(187.0, 190.3, t, b, "r", 10)},
                  842)),
              std::vector<std::string>{"définir"});
    EXPECT_EQ(
        texts(pdf_chars_to_line_fragments(
            {box(0, 5, t, b, "a", 10), box(5, 7.8, t, b, " ", 10), box(7.8, 12, t, b, "b", 10)},
            842)),
        std::vector<std::string>{"a b"});
}

// One glyph per character of `text` from x, each `width` wide, in font `font`.
std::vector<PdfChar> run(double x, double top, const std::string& text, double size, double width,
                         const std::string& font) {
    std::vector<PdfChar> out;
    const auto name = std::make_shared<const std::string>(font);
    for (const char c : text) {
        out.push_back(PdfChar{x, x + width, top, top + size, size, std::string(1, c), name});
        x += width;
    }
    return out;
}

TEST(PdfLines, SpacesOfAnotherLayerAndLeaderDots) {
    const struct {
        const char* shows;
        std::vector<PdfChar> chars;
        std::string line;
    } cases[] = {
        // A form's blank line: a space glyph of the label font, drawn under the value.
        {"space of another font under touching letters",
         [] {
             auto c = run(100, 283, "my_grade", 12, 6, "Times");
             c.push_back(PdfChar{123, 126, 282.8, 300, 14, " ",
                                 std::make_shared<const std::string>("Label")});
             return c;
         }(),
         "my_grade"},
        {"space of the letters' own font still ends the word",
         [] {
             auto c = run(100, 283, "my_grade", 12, 6, "Times");
             c.push_back(PdfChar{123, 126, 283, 295, 12, " ",
                                 std::make_shared<const std::string>("Times")});
             return c;
         }(),
         "my_g rade"},
        // Contents: the dots run into the page number, which is a word of its own.
        {"leader before the page number", run(72, 100, "Intro ......12", 10, 4, "Sans"),
         "Intro ...... 12"},
        {"an ellipsis of three dots stays in its word", run(72, 100, "wait...now", 10, 4, "Sans"),
         "wait...now"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts(pdf_chars_to_line_fragments(c.chars, 842)),
                  std::vector<std::string>{c.line})
            << c.shows;
    }
}

TEST(PdfLines, TypesetChemistryAndLigaturesReadWhole) {
    const std::filesystem::path f = std::filesystem::path(PARALOOM_SHARED_DIR) / "corpus" /
                                    "documents" /
                                    "pdfplumber__tests__pdfs__issue-71-duplicate-chars-2.pdf";
    if (!std::filesystem::exists(f))
        GTEST_SKIP() << "the shared corpus is not there";
    const auto doc = pdf_document(read_pdf_content(f), f, true);
    std::string all;
    for (const auto& p : doc.paragraphs)
        all += p + "\n";
    for (const char* want :
         {"en O2 et en CO2 total", "(HCO3\u2013)", "Savoir définir l\u2019acidose",
          "de HCO3\u2013 (régulée par le rein)"}) {
        EXPECT_NE(all.find(want), std::string::npos) << want;
    }
    EXPECT_EQ(all.find("défi nir"), std::string::npos);
}

}  // namespace

namespace {

// A page of 595 × 842 pt with one 10 pt line of text per (top, text) entry.
PdfPage page_with(const std::vector<std::pair<double, std::string>>& lines) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    for (const auto& [top, text] : lines) {
        double x = 72;
        for (const char c : text) {
            page.chars.push_back(box(x, x + 5, top, top + 10, std::string(1, c), 10));
            x += 5;
        }
    }
    return page;
}

TEST(PdfLines, RunningHeadsThatAlternateBetweenOddAndEvenPages) {
    // Ten pages: "Contract Law" heads the odd pages, "Chapter Two" the even ones, each on
    // half the pages only; a line at the top of two odd pages is no running head.
    PdfContent content;
    for (int p = 1; p <= 10; ++p) {
        std::vector<std::pair<double, std::string>> lines = {
            {30, p % 2 == 1 ? "Contract Law" : "Chapter Two"},
            {300, "Body text of page " + std::to_string(p)}};
        if (p == 1 || p == 3)
            lines.push_back({50, "Draft"});
        content.pages.push_back(page_with(lines));
    }
    content.page_count = content.pages.size();
    const auto read = read_pdf_pages(content, true);
    EXPECT_EQ(read.header_footer_keys, (std::vector<std::string>{"chapter two", "contract law"}));
    const auto doc = pdf_document(content, "heads.pdf", true);
    std::string all;
    for (const auto& p : doc.paragraphs)
        all += p + "\n";
    EXPECT_EQ(all.find("Contract Law"), std::string::npos);
    EXPECT_EQ(all.find("Chapter Two"), std::string::npos);
    EXPECT_NE(all.find("Draft"), std::string::npos);
    EXPECT_NE(all.find("Body text of page 10"), std::string::npos);

    // Seven pages: the odd head stands on 4 of 4 odd pages; the even head on 3 pages, too
    // few of all pages (4) with too few even pages (3) to count alone; "Draft" on 2 of 4
    // odd pages is below 60 % of them.
    content.pages.resize(7);
    content.page_count = 7;
    EXPECT_EQ(read_pdf_pages(content, true).header_footer_keys,
              std::vector<std::string>{"contract law"});
}

}  // namespace

namespace {

// Characters of `text` in a row from x, 5 pt each, with the box top..top + size.
void put(PdfPage& page, double x, double top, const std::string& text, double size = 10) {
    for (const char c : text) {
        page.chars.push_back(box(x, x + size / 2, top, top + size, std::string(1, c), size));
        x += size / 2;
    }
}

void rule(PdfPage& page, double x0, double top, double x1, double bottom) {
    page.lines.push_back({x0, x1, top, bottom});
}

TEST(PdfLines, RuledTableRowsAndFootnotes) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    put(page, 72, 60, "Before the table.");
    // A grid of 3 rows × 3 columns: the second row's middle cell holds two lines, the third
    // row's first cell is empty, and the last cell of the first row spans the last two
    // columns (no rule between them in that row).
    for (const double y : {100.0, 140.0, 170.0, 200.0})
        rule(page, 70, y, 520, y);
    rule(page, 70, 100, 70, 200);
    rule(page, 220, 100, 220, 200);
    rule(page, 370, 140, 370, 200);
    rule(page, 520, 100, 520, 200);
    put(page, 75, 110, "Name");
    put(page, 225, 110, "Merged heading");
    put(page, 75, 150, "Alpha");
    put(page, 225, 143, "first");
    put(page, 225, 155, "second");
    put(page, 375, 150, "Gamma");
    put(page, 375, 180, "Last");
    // Body text with a raised footnote mark after "marked", then the footnote area.
    put(page, 72, 300, "A marked");
    put(page, 112, 298, "1", 6);
    put(page, 72, 330, "After the note.");
    rule(page, 72, 720, 200, 720);
    put(page, 72, 725, "1", 6);
    put(page, 79, 726, "The note text runs over", 8);
    put(page, 72, 736, "two lines of the page foot.", 8);
    put(page, 72, 746, "2", 6);
    put(page, 79, 747, "Another note", 8);

    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    const auto doc = pdf_document(content, "table.pdf", true);
    EXPECT_EQ(doc.paragraphs,
              (std::vector<std::string>{
                  "Before the table.", "Name\tMerged heading", "Alpha\tfirst second\tGamma",
                  "\t\tLast", "A marked 1", "After the note.",
                  "1 The note text runs over two lines of the page foot.", "2 Another note"}));
}

// Running heads and notes in the margins beside the text column are read as a column of
// their own: the left margin before the page's text, the right one after it, and the
// body's sentences stay whole.
TEST(PdfLines, MarginNotesBesideTheTextColumnReadApart) {
    PdfPage page;
    page.width = 500;
    page.height = 700;
    const std::vector<std::string> body = {
        "The study looked at shift work and at the families of the",
        "workers over two years, and it found that training with the",
        "families helped more than training given to the workers on",
        "their own, which matched what the survey comments said about",
        "the hours; the effect held at all three sites of the study.",
        "Later work may show whether the result holds in other trades.",
    };
    for (std::size_t i = 0; i < body.size(); ++i)
        put(page, 116, 100 + 12.0 * static_cast<double>(i), body[i]);
    put(page, 20, 88, "ER");        // alone on its line, above the text
    put(page, 20, 100, "29,2");     // beside the first line
    put(page, 20, 124, "Revised");  // beside the third
    put(page, 460, 112, "Shift");   // right margin, beside the second line
    put(page, 460, 124, "work");
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    const auto doc = pdf_document(content, "margins.pdf", true);
    std::string body_text = body[0];
    for (std::size_t i = 1; i < body.size(); ++i)
        body_text += " " + body[i];
    EXPECT_EQ(doc.paragraphs,
              (std::vector<std::string>{"ER", "29,2", "Revised", body_text, "Shift work"}));

    // Labels of a list set before the column, close to their items, stay with them.
    PdfPage list;
    list.width = 500;
    list.height = 700;
    for (int i = 0; i < 6; ++i) {
        const double top = 100 + 12.0 * i;
        put(list, 98, top, std::to_string(i + 1) + ".");
        put(list, 116, top, "Item text that runs on for a while, number " + std::to_string(i + 1));
    }
    content.pages = {list};
    const auto items = pdf_document(content, "list.pdf", true);
    ASSERT_EQ(items.paragraphs.size(), 6u);
    EXPECT_EQ(items.paragraphs[0], "1. Item text that runs on for a while, number 1");
}

namespace {

// Characters of `text` set upwards (rotation 270) from the baseline point (x, bottom): each
// 5 pt high, 10 pt across.
void put_upwards(PdfPage& page, double x, double bottom, const std::string& text) {
    for (const char c : text) {
        PdfChar ch = box(x, x + 10, bottom - 5, bottom, std::string(1, c), 10);
        ch.rotation = 270;
        page.chars.push_back(std::move(ch));
        bottom -= 5;
    }
}

}  // namespace

// Text set upwards reads as a line of its own in its own direction: in a table cell in
// place, elsewhere apart from the page's lines, never letter by letter into them.
TEST(PdfLines, RotatedRunsReadAsTheirOwnLines) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    for (const double y : {100.0, 160.0})
        rule(page, 70, y, 400, y);
    rule(page, 70, 100, 70, 160);
    rule(page, 100, 100, 100, 160);
    rule(page, 400, 100, 400, 160);
    put_upwards(page, 75, 155, "Causes");
    put(page, 105, 125, "Myeloma and others");
    for (int i = 0; i < 8; ++i)
        put(page, 72, 300 + 12.0 * i, "Body line " + std::to_string(i) + ".");
    put_upwards(page, 20, 380, "jbell on DSK");
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    const auto doc = pdf_document(content, "rotated.pdf", true);
    ASSERT_FALSE(doc.paragraphs.empty());
    EXPECT_EQ(doc.paragraphs.front(), "Causes\tMyeloma and others");
    EXPECT_EQ(doc.paragraphs.back(), "jbell on DSK");
    for (std::size_t i = 1; i + 1 < doc.paragraphs.size(); ++i)
        EXPECT_TRUE(doc.paragraphs[i].starts_with("Body line ")) << doc.paragraphs[i];
}

// The label of an illustration set on a slanted baseline beside the body text reads as a
// line of its own, apart from the body lines it crosses, which stay whole.
TEST(PdfLines, SlantedTextReadsApartFromTheLinesItCrosses) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    std::string body;
    for (int i = 0; i < 8; ++i) {
        const std::string line = "body line " + std::to_string(i) + " of the text";
        put(page, 72, 300 + 12.0 * i, line);
        body += (i > 0 ? " " : "") + line;
    }
    // 10 degrees clockwise from x = 140 down across three body lines, 4 pt glyphs 2 pt wide.
    const double angle = 10 * 3.14159265358979 / 180, cs = std::cos(angle), sn = std::sin(angle),
                 w = 2, h = 4;
    double ox = 140, oy = 320;
    for (const char c : std::string("Lift your arm up slowly")) {
        PdfChar ch{ox,
                   ox + w * cs + h * sn,
                   oy - h * cs,
                   oy + w * sn,
                   h,
                   std::string(1, c),
                   std::make_shared<const std::string>("Rounded")};
        ch.skew = 10;
        ch.word_gap = 0.3;
        page.chars.push_back(std::move(ch));
        ox += w * cs;
        oy += w * sn;
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    EXPECT_EQ(pdf_document(content, "slanted.pdf", true).paragraphs,
              (std::vector<std::string>{body, "Lift your arm up slowly"}));
}

// A picture of a page placed at a tilt of 10 degrees, its text in two columns of three
// lines: read as that page upright, each column's lines in order, the left column first,
// after the body; laid down where they stand, the lines of the two columns would mix.
TEST(PdfLines, TiltedPictureOfAPageReadsAsThatPageUpright) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    std::string body;
    for (int i = 0; i < 6; ++i) {
        const std::string line = "body line " + std::to_string(i) + " of the text";
        put(page, 72, 100 + 12.0 * i, line);
        body += (i > 0 ? " " : "") + line;
    }
    const double angle = 10 * 3.14159265358979 / 180, cs = std::cos(angle), sn = std::sin(angle),
                 w = 2, h = 4;
    // Glyphs 2 pt wide and 4 pt high, lines 5 pt apart across the baseline.
    const auto slanted_line = [&](double ox, double oy, const std::string& text) {
        for (const char c : text) {
            PdfChar ch{ox,
                       ox + w * cs + h * sn,
                       oy - h * cs,
                       oy + w * sn,
                       h,
                       std::string(1, c),
                       std::make_shared<const std::string>("Rounded")};
            ch.skew = 10;
            ch.word_gap = 0.3;
            page.chars.push_back(std::move(ch));
            ox += w * cs;
            oy += w * sn;
        }
    };
    const std::vector<std::string> left = {"Lift your shoulder", "up towards your", "ears slowly."},
                                   right = {"Bend your elbow", "and touch your", "shoulder again."};
    for (std::size_t i = 0; i < 3; ++i) {
        const double across = 5.0 * static_cast<double>(i);
        slanted_line(300 - sn * across, 300 + cs * across, left[i]);
        slanted_line(300 + 60 * cs - sn * across, 300 + 60 * sn + cs * across, right[i]);
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    EXPECT_EQ(pdf_document(content, "tilted.pdf", true).paragraphs,
              (std::vector<std::string>{body, "Lift your shoulder up towards your ears slowly.",
                                        "Bend your elbow and touch your shoulder again."}));
}

// An empty paragraph carried over a page end stands at the top of the next page: that
// page's first line starts one line below the top that the other pages share.
TEST(PdfLines, EmptyParagraphAtThePageTop) {
    PdfContent content;
    for (const double first : {300.0, 300.0, 312.0}) {
        PdfPage page = page_with({});
        put(page, 72, first, "This paragraph runs over");
        put(page, 72, first + 12, "two lines.");
        content.pages.push_back(page);
    }
    content.page_count = 3;
    const std::string p = "This paragraph runs over two lines.";
    EXPECT_EQ(pdf_document(content, "pages.pdf", true).paragraphs,
              (std::vector<std::string>{p, p, "", p}));
}

// Labels of a form with values beside them, the values set wherever the label ends, read
// line by line: no column starts at the values.
TEST(PdfLines, FormLabelsWithValuesBesideThemReadLineByLine) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    const struct {
        const char* label;
        double value_x;
        const char* value;
    } rows[] = {{"Address 1:", 318, "House nr:"}, {"Address 2:", 0, ""},
                {"Postcode:", 270, "City:"},      {"Country:", 0, ""},
                {"Gender:", 168, "Man"},          {"Height (cm):", 168, "150"},
                {"Driving License:", 0, ""}};
    double top = 400;
    std::vector<std::string> expected;  // the lines in reading order
    for (const auto& r : rows) {
        put(page, 57, top, r.label);
        std::string line = r.label;
        if (r.value_x > 0) {
            put(page, r.value_x, top, r.value);
            line += std::string(" ") + r.value;
        }
        expected.push_back(line);
        top += 30;
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "form.pdf", true).paragraphs)
        read += (read.empty() ? "" : " ") + p;
    std::string want;
    for (const auto& e : expected)
        want += (want.empty() ? "" : " ") + e;
    EXPECT_EQ(read, want);
}

}  // namespace

namespace {

// Captions of pictures down the left half of a landscape sheet and notes down the right
// half: two flows whose lines meet on one height only now and then. Each half reads whole
// before the other, although the captions are short lines that end far from the gutter.
TEST(PdfLines, TwoFlowsSideBySideReadColumnByColumn) {
    PdfPage page;
    page.width = 1190;
    page.height = 842;
    const struct {
        double x, top;
        const char* text;
    } lines[] = {
        {4, 200, "1. Strip the cable"},
        {4, 315, "2. Tape the screens before inserting the cable"},
        {4, 496, "3. If cable outside diameter is too big, remove the inner ring of the gland"},
        {4, 510, "gasket. Insert the cable until the outer mantle is aligned with the inner"},
        {4, 524, "edge of the gland. Remove the tape."},
        {4, 722, "4. Tighten the gland nut so the gasket is tight, see note."},
        {4, 736, "Fold the cable screens back distributed evenly over the gland inner surface,"},
        {4, 751, "and fasten the screen clamp."},
        {721, 524, "REMARKS:"},
        {721, 553, "Gland sizes / torque"},
        {721, 581, "Thread M20x1.5 Range 8.0 - 15.0 Torque 8"},
        {721, 695, "The above torques for the compression nuts are maximum values in the"},
        {721, 709, "case of the largest cable in a normal environment. In order to ensure"},
        {721, 722, "correct mounting under conditions differing from this, mounting should"},
        {721, 736, "be terminated if the sealing insert forms a bead projecting slightly"},
        {721, 751, "above the cap nut, even if the torque shown has not yet been reached."},
    };
    std::string want;
    for (const auto& l : lines) {
        put(page, l.x, l.top, l.text);
        want += (want.empty() ? "" : " ") + std::string(l.text);
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "sheet.pdf", true).paragraphs) {
        if (!p.empty())  // the gaps between the pictures
            read += (read.empty() ? "" : " ") + p;
    }
    EXPECT_EQ(read, want);
}

}  // namespace

namespace {

// A form's table without rules: its last column stands only beside rows whose other cells
// are set apart too, and the lines below the table run on under its first cells. The rows
// read whole, the last column in them, not as a second column after the text below.
TEST(PdfLines, LastColumnOfAnUnruledTableReadsInItsRows) {
    PdfPage page;
    page.width = 612;
    page.height = 792;
    const struct {
        double top;
        std::vector<std::pair<double, const char*>> cells;
    } lines[] = {
        {300, {{36, "Classroom information:"}}},
        {320, {{100, "Teacher's Name"}, {280, "Room #"}, {430, "# of Students"}}},
        {340, {{36, "1. teacher_one"}, {250, "room_a"}, {430, "pupils_24"}}},
        {360, {{36, "2. teacher_two"}, {250, "room_b"}, {430, "pupils_18"}}},
        {380, {{36, "3. teacher_three"}, {250, "room_c"}, {430, "pupils_30"}}},
        {400, {{36, "4. teacher_four"}, {250, "room_d"}, {430, "pupils_21"}}},
        {420, {{36, "5."}}},
        {450, {{36, "Contact information:"}}},
        {470, {{50, "Name"}, {110, "jane_doe"}}},
        {490, {{50, "Phone Number"}, {130, "555_0100"}}},
        {510, {{50, "Email"}, {110, "jane_at_school"}}},
    };
    std::string want;
    for (const auto& l : lines) {
        for (const auto& [x, text] : l.cells) {
            put(page, x, l.top, text);
            want += (want.empty() ? "" : " ") + std::string(text);
        }
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "form.pdf", true).paragraphs)
        read += (read.empty() ? "" : " ") + p;
    EXPECT_EQ(read, want);
}

}  // namespace

namespace {

// Three columns of prose, the middle one shorter: below its end the lines have text in the
// first and last columns only and leave the whole strip across the middle one free, which
// joins the two gutters into one free stretch. Each gutter is found, and each column reads
// whole in turn.
TEST(PdfLines, ThreeColumnsWithAShortMiddleOneReadColumnByColumn) {
    PdfPage page;
    page.width = 612;
    page.height = 792;
    const auto line_of = [](const std::string& tag) {
        std::string s = tag;
        while (s.size() + 5 <= 30)
            s += " word";
        while (s.size() < 30)
            s += 's';
        return s;
    };
    std::string want[3];
    for (int col = 0; col < 3; ++col) {
        const int rows = col == 1 ? 5 : 10;
        for (int i = 0; i < rows; ++i) {
            const std::string l = line_of("col" + std::to_string(col) + "n" + std::to_string(i));
            put(page, 40 + 160.0 * col, 100 + 12.0 * i, l);
            want[col] += (want[col].empty() ? "" : " ") + l;
        }
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "columns.pdf", true).paragraphs) {
        if (!p.empty())
            read += (read.empty() ? "" : " ") + p;
    }
    EXPECT_EQ(read, want[0] + " " + want[1] + " " + want[2]);
}

// A bulletin in four columns ruled apart by vertical lines, its text set closer to them
// than a gutter's width, and lines that only the first or only the last column fills (each
// side of a rule has lines of its own): each column reads whole in turn. The heading
// above the rules reads as one line.
TEST(PdfLines, ColumnsRuledApartReadColumnByColumn) {
    PdfPage page;
    page.width = 792;
    page.height = 612;
    put(page, 30, 60, "PRECINCT BULLETIN                        GENERAL ELECTION");
    std::string want = "PRECINCT BULLETIN GENERAL ELECTION";
    // The columns that fill each line.
    const std::vector<std::vector<int>> rows = {{0, 1, 2, 3}, {0}, {0, 1}, {3},
                                                {0, 1, 2, 3}, {0}, {0, 1}, {3},
                                                {0, 1, 2, 3}, {0}, {3},    {0, 1, 2, 3}};
    std::string column[4];
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const int col : rows[row]) {
            std::string l = "c" + std::to_string(col) + " r" + std::to_string(row) + " ";
            while (l.size() < 34)
                l += l.size() % 6 == 5 ? ' ' : 'x';
            put(page, 30 + 180.0 * col, 100 + 12.0 * static_cast<double>(row), l);
            column[col] += " " + l;
        }
    }
    for (int col = 1; col < 4; ++col)
        rule(page, 30 + 180.0 * col - 6, 80, 30 + 180.0 * col - 6, 400);
    for (const auto& c : column)
        want += c;
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "bulletin.pdf", true).paragraphs) {
        if (!p.empty())
            read += (read.empty() ? "" : " ") + p;
    }
    EXPECT_EQ(read, want);
}

// Two columns of prose with a drawing beside the end of the right one: its strokes cross
// the gutter between two lines of the left column but part no text, so the left column
// still reads whole before the right one.
TEST(PdfLines, StrokesOfADrawingDoNotEndTheColumns) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    const auto line_of = [](const char* tag) {
        std::string s = tag;
        while (s.size() + 5 <= 40)
            s += " word";
        return s;
    };
    std::string left, right;
    for (int i = 0; i < 8; ++i) {
        const std::string l = line_of(("left" + std::to_string(i)).c_str());
        put(page, 57, 100 + 20 * i, l);
        left += (left.empty() ? "" : " ") + l;
        if (i < 4) {
            const std::string r = line_of(("right" + std::to_string(i)).c_str());
            put(page, 300, 100 + 20 * i, r);
            right += " " + r;
        }
    }
    rule(page, 265, 215, 330, 215);  // the drawing, between the sixth and seventh lines
    rule(page, 330, 215, 420, 215);
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    std::string read;
    for (const auto& p : pdf_document(content, "drawing.pdf", true).paragraphs) {
        if (!p.empty())
            read += (read.empty() ? "" : " ") + p;
    }
    EXPECT_EQ(read, left + right);
}

}  // namespace

namespace {

// A table with open sides (no rules at its edges: its rules across end there), a cell of
// the last column merged down over two rows (the rule between them stops at its column
// rule), and a word set across a column rule. With a label running through an undrawn
// edge, the rules are an illustration's and the text reads line by line.
TEST(PdfLines, OpenSidedTablesMergedCellsAndWordsAcrossRules) {
    const auto page_with = [](bool label_through_edge) {
        PdfPage page;
        page.width = 595;
        page.height = 842;
        for (const double y : {100.0, 180.0, 220.0})
            rule(page, 70, y, 520, y);
        rule(page, 70, 140, 370, 140);
        rule(page, 220, 80, 220, 240);
        rule(page, 370, 80, 370, 240);
        put(page, 75, 85, "Status");
        put(page, 225, 85, "Description");
        put(page, 375, 85, "Response");
        put(page, 75, 110, "ER+");
        put(page, 225, 110, "oestrogen cells");
        put(page, 375, 120, "likely to respond");
        put(page, 75, 150, "PR+");
        put(page, 225, 150, "progesterone cells");
        put(page, 375, 155, "to therapy");
        put(page, 200, 190, "Otherwise");  // across the rule at x = 220
        put(page, 260, 190, "no receptors");
        put(page, 375, 190, "no response");
        if (label_through_edge)
            put(page, 500, 160, "Angiogenesis");
        PdfContent content;
        content.pages.push_back(page);
        content.page_count = 1;
        return pdf_document(content, "table.pdf", true).paragraphs;
    };
    EXPECT_EQ(
        page_with(false),
        (std::vector<std::string>{
            "Status\tDescription\tResponse", "ER+\toestrogen cells\tlikely to respond to therapy",
            "PR+\tprogesterone cells", "Otherwise\tno receptors\tno response"}));
    const auto lines = page_with(true);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& p) { return p.find('\t') != p.npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& p) { return p.find("Angiogenesis") != p.npos; }));
}

}  // namespace

namespace {

// A ruled band of a spreadsheet holds several rows, one per line, in cells whose lines
// stand on the same heights; cells of wrapped sentences on the same heights are one row.
TEST(PdfLines, LinesOfARuledBandAreRowsUnlessTheirSentencesRunOn) {
    PdfPage page;
    page.width = 595;
    page.height = 842;
    for (const double y : {100.0, 150.0, 200.0, 250.0})
        rule(page, 70, y, 520, y);
    for (const double x : {70.0, 220.0, 370.0, 520.0})
        rule(page, x, 100, x, 250);
    // Figures with one left out (the Alaska row's last cell is empty).
    const char* figures[][3] = {
        {"Alabama", "18,870", "23,022"}, {"Alaska", "209", ""}, {"Arizona", "2,303", "12,382"}};
    const char* prose[][2] = {{"Grade 2", "Cells do not look normal."},
                              {"(intermediate", "They grow faster than grade 1"},
                              {"grade)", "cancer, but slower than 3."}};
    for (int k = 0; k < 3; ++k) {
        put(page, 75, 105 + 13 * k, figures[k][0]);
        put(page, 225, 105 + 13 * k, figures[k][1]);
        put(page, 375, 105 + 13 * k, figures[k][2]);
        put(page, 75, 155 + 13 * k, prose[k][0]);
        put(page, 225, 155 + 13 * k, prose[k][1]);
    }
    // A label set on the middle line of two lists: one row, each cell's lines joined.
    put(page, 75, 218, "Intoxications");
    const char* lists[][2] = {
        {"Aspirine", "Salicylates"}, {"Methanol", "Formate"}, {"Ethylene glycol", "Oxalate"}};
    for (int k = 0; k < 3; ++k) {
        put(page, 225, 205 + 13 * k, lists[k][0]);
        put(page, 375, 205 + 13 * k, lists[k][1]);
    }
    PdfContent content;
    content.pages.push_back(page);
    content.page_count = 1;
    EXPECT_EQ(
        pdf_document(content, "sheet.pdf", true).paragraphs,
        (std::vector<std::string>{
            "Alabama\t18,870\t23,022", "Alaska\t209", "Arizona\t2,303\t12,382",
            "Grade 2 (intermediate grade)\tCells do not look normal. They grow faster than "
            "grade 1 cancer, but slower than 3.",
            "Intoxications\tAspirine Methanol Ethylene glycol\tSalicylates Formate Oxalate"}));
}

}  // namespace

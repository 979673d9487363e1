// PDF paragraph reading: the layout steps on hand-made characters, and whole files drawn
// with cairo + pango or printed by LibreOffice, checked against pdftotext.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/pdf_layout.h"
#include "lumenta/extract/pdf_reader.h"
#include "lumenta/platform/office.h"
#include "lumenta/platform/temp_dir.h"
#include "pdf_test_util.h"
#include "support/require_tool.h"

namespace {

using namespace lumenta::extract;
using namespace lumenta::extract::detail;
using lumenta::platform::TempDir;
using pdftest::CairoPdf;

// With a width of 450 pt at 11 pt these texts wrap, which gives the reader lines to join. Some
// spell umlauts as ae or ue and others use the real letters. The tests index with `% 4`, so the
// number of entries matters.
const char* const LOREM[] = {
    "Der Auftragnehmer verpflichtet sich, die vereinbarten Leistungen sorgfaeltig und nach dem "
    "jeweils aktuellen Stand der Technik zu erbringen.",
    "Die Vertragsparteien vereinbaren, dass saemtliche Aenderungen dieses Vertrages der "
    "Schriftform beduerfen; muendliche Nebenabreden bestehen nicht.",
    "Zahlungen sind innerhalb von dreissig Tagen nach Zugang der Rechnung ohne Abzug faellig. "
    "Gerät der Auftraggeber in Verzug, schuldet er Zinsen in gesetzlicher Höhe.",
    "Sollte eine Bestimmung dieses Vertrages unwirksam sein, bleibt die Wirksamkeit der übrigen "
    "Bestimmungen unberührt; an ihre Stelle tritt eine Regelung, die dem Gewollten am nächsten "
    "kommt.",
};

// Vertical positions grow downwards: the bottom is `top + size`, so a character of size 10 at top
// 100 has its middle at 105. The tests below reckon with that middle.
PdfChar ch(double x0, double x1, double top, const std::string& t, double size = 10,
           const std::string& font = "Regular") {
    return PdfChar{x0, x1, top, top + size, size, t, std::make_shared<const std::string>(font)};
}

TEST(PdfLayout, SpacesAtGapsAndBoldShare) {
    // Two characters of size 10: 3 pt apart give a space, 2 pt apart do not.
    auto frags = pdf_chars_to_line_fragments({ch(0, 5, 0, "a"), ch(8, 13, 0, "b")}, 800);
    ASSERT_EQ(frags.size(), 1u);
    EXPECT_EQ(frags[0].text, "a b");
    frags = pdf_chars_to_line_fragments({ch(0, 5, 0, "a"), ch(7, 12, 0, "b")}, 800);
    EXPECT_EQ(frags[0].text, "ab");
    // Rows by vertical middle, left to right inside a row; blank rows dropped.
    frags = pdf_chars_to_line_fragments({ch(20, 25, 30, "d"), ch(0, 5, 0, "a"), ch(6, 11, 1, "b"),
                                         ch(0, 5, 31, "c"), ch(0, 5, 60, " ")},
                                        800);
    // The input is out of order on purpose. The middles 5 and 6 make one row, 35 and 36 the next,
    // and the blank at 60 gives no fragment. In the second row the gap from 5 to 20 puts a space
    // between c and d.
    ASSERT_EQ(frags.size(), 2u);
    EXPECT_EQ(frags[0].text, "ab");
    EXPECT_EQ(frags[1].text, "c d");
    // The fragment's box encloses both characters: the right edge comes from d, and the top is the
    // smaller of 30 and 31.
    EXPECT_DOUBLE_EQ(frags[1].x1, 25);
    EXPECT_DOUBLE_EQ(frags[1].y0, 30);
    // Bold needs more than 60 % of the text.
    frags = pdf_chars_to_line_fragments(
        {ch(0, 5, 0, "ab", 10, "X-Bold"), ch(5, 10, 0, "c", 10, "X-Bold"), ch(10, 15, 0, "d"),
         ch(15, 20, 0, "e")},
        800);
    EXPECT_FALSE(frags[0].bold);  // 3 of 5
    frags =
        pdf_chars_to_line_fragments({ch(0, 5, 0, "abcd", 10, "X-Bold"), ch(5, 10, 0, "e")}, 800);
    // The share counts characters of text, not entries: "abcd" is one entry but four of five
    // characters, 80 %. Exactly 60 %, as above, is not enough.
    EXPECT_TRUE(frags[0].bold);
    // The mark may stand after a hyphen or a comma, or in the middle of the name as in SemiBoldZ.
    for (const char* f : {"Arial-BoldMT", "Foo-Black", "X,Bd", "Y-Bd", "SemiBoldZ"})
        EXPECT_TRUE(is_bold_font(f)) << f;
    EXPECT_FALSE(is_bold_font("Arial-Italic"));
}

TEST(PdfLayout, BlocksJoinFragmentsOnOneHeight) {
    // The third number is the vertical middle. The middles 100, 101 and 100.5 are close enough for
    // one block, although no two are equal.
    std::vector<LineFragment> frags(3);
    frags[0] = {10, 50, 100, 95, 105, "links", 10, false, 800};
    frags[1] = {55, 90, 101, 95, 106, "weiter", 10, true, 800};
    frags[2] = {300, 340, 100.5, 95, 105, "Spalte", 10, false, 800};
    // Sorting by middle gives links, Spalte, weiter, so the fragments do not arrive in reading
    // order. The block step must put them in order from left to right itself.
    std::stable_sort(frags.begin(), frags.end(), [](const auto& a, const auto& b) {
        return a.ymid < b.ymid || (a.ymid == b.ymid && a.x0 < b.x0);
    });
    const auto blocks = pdf_fragments_to_blocks(frags, 800);
    ASSERT_EQ(blocks.size(), 1u);
    // The gap of 5 pt between the first two becomes a space, the gap of 210 pt before the third a
    // tab.
    EXPECT_EQ(blocks[0].text, "links weiter\tSpalte");
    // Only the middle fragment is bold, 6 of 17 letters, and the block still counts as bold. The
    // 60 % rule for characters does not apply at this step.
    EXPECT_TRUE(blocks[0].bold);
    // The block's box is the union of the fragments: the right edge comes from Spalte and the
    // bottom from weiter.
    EXPECT_DOUBLE_EQ(blocks[0].bbox.right, 340);
    EXPECT_DOUBLE_EQ(blocks[0].bbox.bottom, 106);
}

TEST(PdfLayout, HeadingLevelsFromSize) {
    struct Case {
        double size;
        bool bold;
        int heading;
        int halfpt;
    };
    // The body size is 11. 24 is about 2.2 times that and gives level 1, 14 is about 1.3 times and
    // gives level 2, and 12.5 is a heading only when bold. Bold at body size is no heading. 10.25
    // pt is 20.5 half points and must come out as 20, and size 0 must stay 0.
    for (const Case c : {Case{24, false, 1, 48}, Case{14, false, 2, 28}, Case{12.5, true, 3, 25},
                         Case{12.5, false, 0, 25}, Case{11, true, 0, 22}, Case{10.25, false, 0, 20},
                         Case{0, true, 0, 0}}) {
        TextBlock b;
        b.size = c.size;
        b.bold = c.bold;
        const ParaFormat f = pdf_block_format(b, 11.0);
        EXPECT_EQ(f.heading, c.heading) << c.size;
        EXPECT_EQ(f.size_halfpt, c.halfpt) << c.size;
        EXPECT_EQ(f.bold, c.bold);
    }
}

TEST(PdfLayout, HeaderFooterKeys) {
    // Page numbers must not tell two footers apart, or the same footer on successive pages would
    // never be seen as repeated.
    EXPECT_EQ(normalize_hf("Seite 2 von 14"), normalize_hf("Seite 3 von 14"));
    // A whole run of digits becomes a single "#", so 12 and 140 give the same key as one digit.
    // Tabs and runs of spaces shrink to one space, the ends are trimmed and letters are lowered.
    EXPECT_EQ(normalize_hf("  Seite\t 12  von 140 "), "seite # von #");
    // Every number is replaced, not just page numbers, so headers that differ only in the year
    // share a key.
    EXPECT_EQ(normalize_hf("Rahmenvertrag 2024"), "rahmenvertrag #");
    EXPECT_EQ(normalize_hf(" "), "");
}

TEST(PdfLayout, RejoiningSplitLines) {
    // A line joins the one before when it starts with a lower-case letter, including a non-ASCII
    // one such as ü. A hyphen or soft hyphen at the line end is then dropped and no space is put
    // in. A colon before the break, or a capital or digit after it, keeps the lines apart. An
    // empty line stays as its own entry and nothing is joined across it.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"Die Vertrags-", "partner haften."}, {"Die Vertragspartner haften."}},
        {{"Vor-", "und Nachteile"}, {"Vorund Nachteile"}},
        {{"ein Wort\u00ad", "trennung"}, {"ein Worttrennung"}},
        {{"Es gilt:", "erstens"}, {"Es gilt:", "erstens"}},
        {{"eine Zeile", "Vertrag"}, {"eine Zeile", "Vertrag"}},
        {{"eine Zeile", "3 Punkte"}, {"eine Zeile", "3 Punkte"}},
        {{"eins", "zwei", "", "drei", "\u00fcber"}, {"eins zwei", "", "drei \u00fcber"}},
    };
    for (const auto& [in, expected] : cases) {
        std::vector<TextFormatPair> pairs;
        for (std::size_t i = 0; i < in.size(); ++i) {
            ParaFormat f;
            // The index serves as a marker in the format: after a join, 0 in the first result
            // shows that the format of the first line survived and not that of a later one.
            f.size_halfpt = static_cast<int>(i);
            pairs.emplace_back(in[i], f);
        }
        const auto out = rejoin_split_pairs(pairs);
        std::vector<std::string> texts;
        for (const auto& p : out)
            texts.push_back(p.first);
        EXPECT_EQ(texts, expected) << in.front();
        EXPECT_EQ(out.front().second.size_halfpt, 0);  // the joined pair keeps the first format
    }
}

TEST(PdfLayout, RevisionMarkupCountsStruckCharacters) {
    // Builds a page of 30 characters, each 8 pt wide and starting every 10 pt, with a line at
    // their middle height. The line ends 1 pt before the right edge of the last struck character:
    // for 15 it runs to 147, character 15 ends at 148 and character 16 starts at 150.
    const auto page_with = [](int struck, double line_thickness) {
        PdfPage p;
        p.width = 595;
        p.height = 842;
        for (int i = 0; i < 30; ++i)
            p.chars.push_back(ch(10.0 * i, 10.0 * i + 8, 100, "x"));
        p.lines.push_back({1, 10.0 * struck - 3, 105, 105 + line_thickness});
        return p;
    };
    // Fifteen struck characters are the least that count as markup; fourteen are not enough.
    EXPECT_TRUE(has_revision_markup({page_with(15, 0)}));
    EXPECT_FALSE(has_revision_markup({page_with(14, 0)}));
    EXPECT_FALSE(has_revision_markup({page_with(20, 0.7)}));
    std::vector<PdfPage> eleven(10, PdfPage{});
    eleven.push_back(page_with(30, 0));
    // All 30 characters on page 11 are struck, yet the answer is false: markup that first turns up
    // after ten pages does not count.
    EXPECT_FALSE(has_revision_markup(eleven));
}

class PdfReader : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each test has its own folder and the same
    // file name in two tests cannot clash.
    TempDir dir = TempDir::create("pdfreader_");
    std::filesystem::path file(const std::string& name) const { return dir.path() / name; }

    // Compares words in their order and not paragraphs, because pdftotext and the reader may break
    // lines in different places. The tests call it last, after the checks that do not need the
    // tool.
    static void expect_same_words_as_pdftotext(const std::filesystem::path& pdf,
                                               const ExtractedDocument& doc) {
        PARALOOM_REQUIRE_INSTALLED(pdftest::have_pdftotext(), "pdftotext (poppler-utils)");
        EXPECT_EQ(pdftest::words_of(doc.paragraphs), pdftest::pdftotext_words(pdf));
    }
};

TEST_F(PdfReader, CairoParagraphsAgreeWithPdftotext) {
    {
        // The block ends the life of the CairoPdf before the file is read. A PDF gets its closing
        // tables only when cairo finishes the surface, so reading inside the block could meet an
        // incomplete file.
        CairoPdf pdf(file("c.pdf"));
        double y = 60;
        // `text` returns the height it used, wrapped lines included, so adding it to `y` keeps the
        // next text clear of this one whatever the fonts measure.
        y +=
            pdf.text(72, y, "<b>Rahmenvertrag über Beratungsleistungen</b>", "DejaVu Sans 18") + 20;
        for (const char* para : LOREM) {
            y += pdf.text(72, y, para, "DejaVu Serif 11", 450) + 12;
        }
        y += pdf.text(90, y, "§ 4 Haftung – “Zitat” – 1.250,00 € – ½ – final", "DejaVu Serif 11") +
             12;
        // Both texts are drawn at the same height with a wide gap, so they reach the reader as two
        // fragments of one row.
        pdf.text(72, y, "Spalte eins", "Liberation Sans 10");
        pdf.text(350, y, "Spalte zwei", "Liberation Sans 10");
    }
    const auto doc = extract(file("c.pdf"));
    EXPECT_EQ(doc.source_format, "PDF");
    ASSERT_GE(doc.paragraphs.size(), 6u);
    EXPECT_EQ(doc.paragraphs[0], "Rahmenvertrag über Beratungsleistungen");
    // 18 pt over a body of 11 pt is about 1.6 times the size, enough for level 1.
    EXPECT_EQ(doc.formats[0].heading, 1);
    EXPECT_TRUE(doc.formats[0].bold);
    EXPECT_EQ(doc.formats[1].heading, 0);
    EXPECT_TRUE(doc.warnings.empty()) << doc.warnings.front();
    // Wrapped lines that go on in lower case are one paragraph again.
    EXPECT_EQ(doc.paragraphs[1], LOREM[0]);
    // The block step puts a tab between fragments this far apart; in the finished paragraph it is
    // a plain space.
    EXPECT_EQ(doc.paragraphs.back(), "Spalte eins Spalte zwei");
    expect_same_words_as_pdftotext(file("c.pdf"), doc);
}

TEST_F(PdfReader, HyphenationAndIndentation) {
    {
        // The first three lines are 15 pt apart and the others 30 pt. The first two lines end in a
        // hyphen before a lower-case word, so five drawn lines must give three paragraphs.
        CairoPdf pdf(file("h.pdf"));
        pdf.text(72, 100, "Die Haftung der Vertrags-");
        pdf.text(72, 115, "partner ist begrenzt auf Vor-");
        pdf.text(72, 130, "und Nachteile des Vertrages.");
        pdf.text(102, 160, "Eingerückter Absatz mit Text.");
        pdf.text(72, 190, "Wieder am Rand.");
    }
    const auto doc = extract(file("h.pdf"));
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    EXPECT_EQ(doc.paragraphs[0],
              "Die Haftung der Vertragspartner ist begrenzt auf Vorund Nachteile des Vertrages.");
    // The indent is measured from the left edge of the text, not of the page: 102 - 72 = 30 pt,
    // and at 20 twips to the point that is 600. The tolerance covers the side bearing of the first
    // letter.
    EXPECT_NEAR(doc.formats[1].indent_twips, 600, 5);
    EXPECT_EQ(doc.formats[2].indent_twips, 0);
}

TEST_F(PdfReader, RepeatedHeadersAndPageNumbersAreRemoved) {
    // Each page has the header at the top, its own body text, the header's words once more in the
    // middle and a page number at the foot. Pages 1 to 3 use LOREM[1] to LOREM[3], so no body text
    // repeats.
    const auto make = [&](const std::string& name, int pages) {
        CairoPdf pdf(file(name));
        for (int p = 1; p <= pages; ++p) {
            pdf.text(72, 30, "Muster GmbH – Rahmenvertrag", "DejaVu Sans 9");
            pdf.text(72, 120, std::string("Abschnitt ") + std::to_string(p) + ". " + LOREM[p % 4],
                     "DejaVu Serif 11", 450);
            pdf.text(72, 300, "Muster GmbH – Rahmenvertrag", "DejaVu Serif 11");
            pdf.text(280, 800, "Seite " + std::to_string(p) + " von " + std::to_string(pages),
                     "DejaVu Sans 9");
            // A new page is started only between pages; one after the last would add an empty page
            // and change the number of pages the repetition is judged by.
            if (p < pages)
                pdf.new_page();
        }
    };
    make("three.pdf", 3);
    make("two.pdf", 2);
    const auto three = extract(file("three.pdf"));
    for (const auto& p : three.paragraphs) {
        EXPECT_EQ(p.find("Seite"), std::string::npos) << p;
        EXPECT_EQ(p.find("Muster GmbH"), std::string::npos) << p;  // also in the body
    }
    // The expected text is rebuilt from the same pieces as in `make`, without header and footer.
    // This shows that the removal took nothing else away.
    std::string body;
    for (int p = 1; p <= 3; ++p)
        body += std::string(" Abschnitt ") + std::to_string(p) + ". " + LOREM[p % 4];
    EXPECT_EQ(pdftest::words_of(three.paragraphs), lumenta::text::split_words(body));
    ASSERT_EQ(three.warnings.size(), 1u);
    EXPECT_EQ(three.warnings[0].rfind("Wiederkehrende Kopf- oder Fusszeilen", 0), 0u);

    // On two pages the repetition is too weak a sign: the header stays as the first paragraph, the
    // page number as the last, and no warning is given.
    const auto two = extract(file("two.pdf"));
    EXPECT_TRUE(two.warnings.empty());
    EXPECT_EQ(two.paragraphs.front(), "Muster GmbH – Rahmenvertrag");
    EXPECT_EQ(two.paragraphs.back(), "Seite 2 von 2");
    // Switched off, nothing is removed from the three pages either.
    const auto kept = extract_pdf(file("three.pdf"), false);
    // The footer of page 2 must be there exactly once, which shows that the missing footers above
    // come from the removal and not from the reading.
    EXPECT_EQ(std::count(kept.paragraphs.begin(), kept.paragraphs.end(), "Seite 2 von 3"), 1);
}

TEST_F(PdfReader, ScannedPagesAndImageOnlyFiles) {
    {
        CairoPdf pdf(file("mixed.pdf"));
        // The pages at index 3 and 7 are covered by an image and hold just four letters, so they
        // count as scans. The other eight have running text beside a small picture. That makes the
        // 2 of 10 in the warning.
        for (int p = 0; p < 10; ++p) {
            if (p == 3 || p == 7) {
                pdf.image(0, 0, CairoPdf::WIDTH, CairoPdf::HEIGHT);
                pdf.text(72, 800, "Scan", "DejaVu Sans 8");
            } else {
                pdf.text(72, 100, LOREM[p % 4], "DejaVu Serif 11", 450);
                pdf.image(72, 300, 200, 200);  // a picture beside text is no scan
            }
            if (p < 9)
                pdf.new_page();
        }
    }
    const auto mixed = extract(file("mixed.pdf"));
    EXPECT_TRUE(mixed.has_non_text_regions);
    ASSERT_EQ(mixed.warnings.size(), 1u);
    EXPECT_NE(mixed.warnings[0].find("Betroffen sind etwa 2 von 10 Seiten."), std::string::npos)
        << mixed.warnings[0];

    {
        CairoPdf pdf(file("scan.pdf"));
        pdf.image(0, 0, CairoPdf::WIDTH, CairoPdf::HEIGHT);
        pdf.text(72, 800, "Seite 1 von 1", "DejaVu Sans 8");  // 13 characters
    }
    const auto scan = extract(file("scan.pdf"));
    EXPECT_TRUE(scan.has_non_text_regions);
    ASSERT_EQ(scan.warnings.size(), 1u);
    EXPECT_EQ(scan.warnings[0].rfind("Das PDF enthaelt keinen oder kaum extrahierbaren Text.", 0),
              0u);
    // The warning does not replace the reading: the few characters found are still returned.
    EXPECT_EQ(scan.paragraphs, std::vector<std::string>{"Seite 1 von 1"});
}

TEST_F(PdfReader, StrikeThroughByLineObjects) {
    {
        CairoPdf pdf(file("stroke.pdf"));
        pdf.text(72, 100, "Abcdefghijklmno bleibt", "DejaVu Sans 12");  // 15 struck letters
        const double w =
            pdf.text(72, 100, "Abcdefghijklmno", "DejaVu Sans 12") * 0 + pdf.last_width();
        pdf.line(73, 108, 72 + w - 1, 108, 0.5);
        pdf.text(72, 200, "Text mit <s>durchgestrichenen Worten</s> von Pango", "DejaVu Sans 12");
    }
    EXPECT_TRUE(pdf_has_revision_markup(file("stroke.pdf")));
    const auto doc = extract(file("stroke.pdf"));
    EXPECT_TRUE(doc.has_revisions);
    ASSERT_FALSE(doc.warnings.empty());
    // The note on revisions is looked for at the end of the list, so it must stay the last one
    // that is added.
    EXPECT_EQ(doc.warnings.back().rfind("Das PDF enthaelt offenbar bereits", 0), 0u);

    {
        // One letter fewer than the threshold of fifteen, so a real line through the whole word
        // must still give false.
        CairoPdf pdf(file("fourteen.pdf"));
        pdf.text(72, 100, "Abcdefghijklmn", "DejaVu Sans 12");
        // The line starts and ends 1 pt inside the word, so it crosses the first and the last
        // letter without reaching beyond them.
        pdf.line(73, 108, 72 + pdf.last_width() - 1, 108, 0.5);
        pdf.text(72, 130, "ohne Linie darunter und darüber", "DejaVu Sans 12");
    }
    EXPECT_FALSE(pdf_has_revision_markup(file("fourteen.pdf")));

    {
        // Here Pango draws the strike itself. The marked text has 30 letters without its spaces,
        // well over the threshold.
        CairoPdf pdf(file("pango.pdf"));
        pdf.text(72, 100, "Alt: <s>die bisherige Fassung des Absatzes</s> neu", "DejaVu Sans 11");
    }
    EXPECT_TRUE(pdf_has_revision_markup(file("pango.pdf")));
    // A file that cannot be opened gives false here, not an exception as from `extract`.
    EXPECT_FALSE(pdf_has_revision_markup(file("missing.pdf")));
}

TEST_F(PdfReader, DamagedFilesGiveAClearError) {
    {
        CairoPdf pdf(file("whole.pdf"));
        for (int p = 0; p < 4; ++p) {
            pdf.text(72, 100, LOREM[p], "DejaVu Serif 11", 450);
            pdf.new_page();
        }
    }
    std::ifstream in(file("whole.pdf"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A PDF keeps its cross-reference table and trailer at the end, so the first half lacks both.
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the file is read.
    std::ofstream(file("half.pdf"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string noise;
    // A generator with a fixed start value gives the same bytes on each run, so a failure can be
    // repeated. The multiplication wraps, which is well defined for unsigned numbers, and the top
    // byte is taken because the low bits repeat after short cycles.
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    std::ofstream(file("noise.pdf"), std::ios::binary) << noise;
    for (const char* name : {"half.pdf", "noise.pdf"}) {
        // Both files must end in an ExtractError with the same opening words. A reading without an
        // error fails the test, and an exception of another type leaves the loop and fails it too.
        try {
            const auto doc = extract(file(name));
            FAIL() << name << " gave " << doc.paragraphs.size() << " paragraphs";
        } catch (const ExtractError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("PDF-Datei kann nicht gelesen werden: ", 0), 0u)
                << e.what();
        }
    }
    EXPECT_FALSE(pdf_has_revision_markup(file("noise.pdf")));
}

// LibreOffice: a flat ODT with header, page-number footer, heading, strike-through.
std::string fodt(int paragraphs) {
    // The texts go into the XML unescaped, so LOREM must stay free of "&" and "<". Each paragraph
    // joins two neighbouring texts behind its own § number, which keeps the paragraphs distinct
    // although LOREM repeats.
    std::string body;
    body +=
        "<text:h text:style-name=\"H\" text:outline-level=\"1\">Allgemeine "
        "Geschäftsbedingungen</text:h>\n";
    for (int i = 0; i < paragraphs; ++i) {
        body += "<text:p text:style-name=\"Standard\">§ " + std::to_string(i + 1) + " " +
                LOREM[i % 4] + " " + LOREM[(i + 1) % 4] + "</text:p>\n";
    }
    body +=
        "<text:p text:style-name=\"Standard\">Alte Regelung: <text:span text:style-name=\"S\">"
        "die Frist betraegt vierzehn Tage</text:span> bleibt.</text:p>\n";
    // The style names H, Standard and S used in the body must match the definitions here.
    // Hyphenation is off, so LibreOffice splits no word at a line end. The digits inside the
    // page-number fields are only placeholders that it replaces when it lays out the pages.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm" fo:hyphenation-ladder-count="no-limit"/><style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt" fo:hyphenate="false"/></style:style>
 <style:style style:name="H" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="18pt" fo:font-weight="bold"/></style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="S" style:family="text"><style:text-properties style:text-line-through-style="solid" style:text-line-through-type="single"/></style:style>
 <style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1cm" fo:margin-bottom="1cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
  <style:header-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-bottom="0.5cm"/></style:header-style>
  <style:footer-style><style:header-footer-properties fo:min-height="0.6cm" fo:margin-top="0.5cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL">
 <style:header><text:p text:style-name="Standard">Muster GmbH – AGB 2024</text:p></style:header>
 <style:footer><text:p text:style-name="Standard">Seite <text:page-number text:select-page="current">1</text:page-number> von <text:page-count>3</text:page-count></text:p></style:footer>
</style:master-page></office:master-styles>
<office:body><office:text>
)" + body + "</office:text></office:body></office:document>\n";
}

bool soffice_found() {
    return lumenta::platform::detail::find_soffice().has_value();
}

TEST_F(PdfReader, LibreOfficePdfAgreesWithPdftotext) {
    PARALOOM_REQUIRE_INSTALLED(soffice_found(), "LibreOffice (soffice)");
    // Thirty paragraphs fill enough pages for header and footer to count as repeated. The struck
    // sentence comes last, so the document must also stay within ten pages, or `has_revisions`
    // would turn false.
    std::ofstream(file("agb.fodt")) << fodt(30);
    const auto pdf =
        lumenta::platform::detail::convert_via_soffice(file("agb.fodt"), "pdf", dir.path());
    ASSERT_TRUE(pdf) << "LibreOffice did not convert the document";
    const auto doc = extract(*pdf);
    ASSERT_GE(doc.paragraphs.size(), 15u);
    EXPECT_EQ(doc.paragraphs[0], "Allgemeine Geschäftsbedingungen");
    EXPECT_EQ(doc.formats[0].heading, 1);
    EXPECT_EQ(doc.paragraphs.back(), "Alte Regelung: die Frist betraegt vierzehn Tage bleibt.");
    EXPECT_TRUE(doc.has_revisions);
    // The strike-through adds a warning of its own, so the whole list is searched instead of a
    // fixed position.
    bool headers_note = false;
    for (const auto& w : doc.warnings)
        headers_note = headers_note || w.rfind("Wiederkehrende", 0) == 0;
    EXPECT_TRUE(headers_note);
    for (const auto& p : doc.paragraphs) {
        EXPECT_EQ(p.find("Muster GmbH"), std::string::npos) << p;
        EXPECT_EQ(p.find("Seite "), std::string::npos) << p;
    }
    // Without header and footer removal the words are exactly pdftotext's.
    expect_same_words_as_pdftotext(*pdf, extract_pdf(*pdf, false));
}

TEST_F(PdfReader, ExampleContractReadsLikePdftotext) {
    const std::filesystem::path example =
        std::filesystem::path(PARALOOM_SOURCE_DIR) / "examples" / "alt.txt";
    // A missing example skips the test before LibreOffice is asked for.
    if (!std::filesystem::exists(example))
        GTEST_SKIP() << "examples/alt.txt is not there";
    PARALOOM_REQUIRE_INSTALLED(soffice_found(), "LibreOffice (soffice)");
    std::filesystem::copy_file(example, file("alt.txt"));
    const auto pdf =
        lumenta::platform::detail::convert_via_soffice(file("alt.txt"), "pdf", dir.path());
    ASSERT_TRUE(pdf) << "LibreOffice did not convert the example";
    // Removal of headers and footers is off because pdftotext keeps them; with it on, the two word
    // lists could differ for that reason alone.
    const auto doc = extract_pdf(*pdf, false);
    EXPECT_FALSE(doc.paragraphs.empty());
    expect_same_words_as_pdftotext(*pdf, doc);
}

std::vector<std::filesystem::path> corpus_pdfs(const char* folder) {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir =
        std::filesystem::path(PARALOOM_SHARED_DIR) / "corpus" / folder;
    // With an error code a missing folder gives an empty loop instead of an exception, and the
    // callers turn the empty list into a skip.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".pdf")
            out.push_back(e.path());
    }
    // The order of a directory listing is unspecified; sorting makes the files come in the same
    // order on each run.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PdfCorpus, DocumentsGiveText) {
    const auto files = corpus_pdfs("documents");
    if (files.empty())
        GTEST_SKIP() << "the shared corpus is not there";
    std::size_t with_text = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        ExtractedDocument doc;
        // `doc` is declared outside the macro so that its value can be used afterwards. A throw
        // ends the test at this file, and the trace names it.
        ASSERT_NO_THROW(doc = extract(f));
        // Paragraphs and formats are parallel lists, read by the same index, so their lengths must
        // agree.
        EXPECT_EQ(doc.paragraphs.size(), doc.formats.size());
        if (!doc.paragraphs.empty())
            ++with_text;
        // Files with little text may rightly give nothing. Only where pdftotext finds more than 50
        // words must the reader find at least one; without the tool this check is left out.
        if (pdftest::have_pdftotext() && pdftest::pdftotext_words(f).size() > 50) {
            EXPECT_GT(doc.word_count(), 0u);
        }
    }
    // The division rounds down and the comparison is strict, so this is a true majority: of 5
    // files at least 3 must give text.
    EXPECT_GT(with_text, files.size() / 2);
}

TEST(PdfCorpus, RobustnessFilesEndInAClearErrorOrAReading) {
    const auto files = corpus_pdfs("robustness");
    if (files.empty())
        GTEST_SKIP() << "the shared corpus is not there";
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        try {
            const auto doc = extract(f);
            EXPECT_EQ(doc.paragraphs.size(), doc.formats.size());
        } catch (const ExtractError& e) {
            // Only the first word of the message is fixed here, so different causes may have
            // different messages, unlike in the test on damaged files.
            EXPECT_EQ(std::string(e.what()).rfind("PDF-Datei ", 0), 0u) << e.what();
        }
        // The answer does not matter for these files; the call must just return, since an
        // exception here would fail the test.
        pdf_has_revision_markup(f);
    }
}

}  // namespace

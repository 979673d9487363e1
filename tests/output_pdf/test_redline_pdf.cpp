/*
 * Builds comparison PDFs from hand-made results and checks them through poppler: page text,
 * document info, fonts, word positions and rendered pixels. In these small samples the marked-up
 * body fills page one and the appendix starts on page two, so tests read pages[0] as the body and
 * the rest as the appendix. Expected labels come from tr in the language of the build, and both
 * sides pass through flat where a line break could split them. Most tests call build_redline_pdf;
 * the logo test assembles the appendix itself to choose the logo path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "lumenta/branding/branding.h"
#include "lumenta/output_pdf/fonts.h"

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "support_pdf_tools.h"
#include "support/require_tool.h"

namespace fs = std::filesystem;
using lumenta::engine::CompareOptions;
using lumenta::engine::CompareResult;
using lumenta::i18n::tr;
using lumenta::output_pdf::build_redline_pdf;
using namespace pdftest;

namespace {

// Text with white space collapsed, so that line breaks of the layout do not matter.
std::string flat(const std::string& s) {
    // A run of spaces and line breaks becomes one space: "a\n  b" gives "a b". White space at the
    // ends is reduced to one space as well, not removed.
    return std::regex_replace(s, std::regex(R"(\s+)"), " ");
}

std::string joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const auto& p : pages) {
        // The line break keeps the last word of a page apart from the first word of the next; flat
        // then turns it into a space.
        all += p + "\n";
    }
    return flat(all);
}

// One small result with each kind of segment, an inserted and a deleted paragraph break, and a
// move whose two ends share the id 1. The word counts fit together: 30 - 2 and 38 - 10 both leave
// 28 words, and 28 / 38 is 73.7 %, the similarity that the first test looks for. Changing a count
// means changing that figure too.
CompareResult sample_result() {
    CompareResult r;
    r.paragraphs.push_back(
        para({seg("equal", "Der Vertrag beginnt am "), seg("delete", "1. Januar"),
              seg("insert", "1. Februar"), seg("equal", " und endet am 31. Dezember.")}));
    r.paragraphs.push_back(
        para({seg("equal", "Zahlungen erfolgen "), seg("move_from", "monatlich im Voraus", 1),
              seg("equal", " auf das Konto.")}));
    r.paragraphs.push_back(
        para({seg("insert", "Neuer Absatz mit Zeichen < & > im Text.")}, "insert"));
    r.paragraphs.push_back(para({}, "delete"));
    r.paragraphs.push_back(
        para({seg("equal", "Das Entgelt ist "), seg("move_to", "monatlich im Voraus", 1),
              seg("equal", " zu leisten.")}));
    // The list of changes is filled separately from the paragraphs, so tests can replace or clear
    // it without touching the body.
    r.changes = changes(4);
    r.words_inserted = 10;
    r.words_deleted = 2;
    r.words_moved = 3;
    r.words_total_old = 30;
    r.words_total_new = 38;
    r.format_changes = 1;
    return r;
}

class RedlinePdf : public ::testing::Test {
  protected:
    void SetUp() override {
        PARALOOM_REQUIRE_INSTALLED(poppler_available(),
                                   "poppler-utils (pdftotext, pdffonts, pdfinfo, pdftoppm)");
    }
    TempDir dir;
};

TEST_F(RedlinePdf, BodyAppendixFooterAndDocumentInfo) {
    const fs::path out = dir.path / "redline.pdf";
    CompareOptions options;
    options.ignore_case = true;
    // The old document is given as a full path with &, < and > in its name, to show that only the
    // file name is printed and that it is not read as markup. The call has to return the output
    // path.
    ASSERT_EQ(build_redline_pdf(sample_result(), out, "/x/alt & <Vertrag>.docx", "neu.txt",
                                "Dr. Muster", "de", true, options),
              out);
    const auto pages = page_texts(out);
    ASSERT_GE(pages.size(), 2u);
    const std::string body = flat(pages[0]);
    // Deleted and inserted text stand side by side without a space, hence "1. Januar1. Februar".
    // The paragraph with no segments and a deleted break still shows its marker.
    const std::vector<std::string> in_order = {
        "Der Vertrag beginnt am 1. Januar1. Februar und endet am 31. Dezember.",
        "Zahlungen erfolgen monatlich im Voraus auf das Konto.",
        "Neuer Absatz mit Zeichen < & > im Text. " + tr("pbreak_ins_marker", "de"),
        tr("pbreak_del_marker", "de"), "Das Entgelt ist monatlich im Voraus zu leisten."};
    std::size_t at = 0;
    for (const auto& piece : in_order) {
        // Each search starts where the previous piece ended, so this checks the order and not just
        // the presence of the pieces. The assert has to stop the test on a miss, because the next
        // start position is computed from found.
        const auto found = body.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\nin: " << body;
        at = found + piece.size();
    }
    // The appendix starts on a new page.
    EXPECT_EQ(pages[0].find(tr("doc_appendix", "de")), std::string::npos);
    const std::string appendix = joined({pages.begin() + 1, pages.end()});
    for (const char* key : {"doc_appendix", "legend_title", "legend_deleted", "options_title",
                            "summary_title", "doc_changes", "col_kind", "disclaimer_title"}) {
        EXPECT_NE(appendix.find(flat(tr(key, "de"))), std::string::npos) << key;
    }
    EXPECT_NE(appendix.find("alt & <Vertrag>.docx"), std::string::npos);
    // The folder part of the path must not reach the page.
    EXPECT_EQ(appendix.find("/x/"), std::string::npos);
    EXPECT_NE(appendix.find("ParaLoom 3.7.5"), std::string::npos);
    // The value for "a" is filled into the translated sentence, so the whole sentence is compared
    // and not just the name.
    EXPECT_NE(appendix.find(flat(tr("doc_author_named", "de", {{"a", std::string("Dr. Muster")}}))),
              std::string::npos);
    EXPECT_NE(appendix.find(flat(tr("summary_similarity", "de", {{"s", std::string("73.7")}}))),
              std::string::npos);

    const std::string maker = lumenta::output_pdf::detail::footer_maker_line();
    // The footer is expected on body and appendix pages alike, with page numbers counted from 1
    // across both.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = flat(pages[i]);
        EXPECT_NE(page.find(maker), std::string::npos) << "page " << i + 1;
        EXPECT_NE(page.find(tr("page", "de") + " " + std::to_string(i + 1)), std::string::npos)
            << "page " << i + 1;
    }

    const auto meta = info(out);
    EXPECT_EQ(meta.at("Title"), "Dokumentenvergleich");
    // The Author field names the program and its maker; the author passed to the build appears in
    // the appendix text instead.
    EXPECT_EQ(meta.at("Author"), "ParaLoom (ORVEL Projektentwicklung GmbH)");
    // A4 in points (210 x 297 mm). Only the start is compared, since pdfinfo may add the name of
    // the paper size after the numbers.
    EXPECT_EQ(meta.at("Page size").rfind("595.276 x 841.89", 0), 0u) << meta.at("Page size");
    const auto used = fonts(out);
    ASSERT_FALSE(used.empty());
    for (const auto& f : used) {
        EXPECT_TRUE(f.embedded) << f.name;
    }
}

TEST_F(RedlinePdf, AppendixSectionsFollowResultAndOptions) {
    // One build and the switches that decide its sections: detail asks for the table of changes,
    // options passes a set of compare options.
    struct Case {
        const char* name;
        bool identical;
        bool detail;
        bool options;
    };
    // The identical case also asks for detail, which shows that no table of changes is printed
    // when there is nothing to list. The summary-only case drops the table and the options but
    // keeps the summary.
    const std::vector<Case> cases = {
        {"identical", true, true, true},
        {"summary only", false, false, false},
        {"full", false, true, false},
    };
    for (const auto& c : cases) {
        CompareResult r = sample_result();
        if (c.identical) {
            // An empty list of changes is enough to get the wording for identical documents; the
            // word counts and the marked segments of the sample stay as they are.
            r.changes.clear();
        }
        const fs::path out = dir.path / (std::string(c.name) + ".pdf");
        build_redline_pdf(
            r, out, "a.txt", "b.txt", "", "de", c.detail,
            c.options ? std::optional<CompareOptions>(CompareOptions{}) : std::nullopt);
        const auto pages = page_texts(out);
        const std::string appendix = joined({pages.begin() + 1, pages.end()});
        const auto has = [&](const char* key) {
            return appendix.find(flat(tr(key, "de"))) != std::string::npos;
        };
        EXPECT_EQ(has("doc_scope_identical"), c.identical) << c.name;
        EXPECT_EQ(has("summary_title"), !c.identical) << c.name;
        EXPECT_EQ(has("doc_changes"), !c.identical && c.detail) << c.name;
        EXPECT_EQ(has("options_title"), c.options) << c.name;
        EXPECT_TRUE(has("disclaimer_title")) << c.name;
        // An empty author falls back to the program's own name in the author sentence.
        EXPECT_NE(appendix.find(
                      flat(tr("doc_author_named", "de", {{"a", std::string("ParaLoom\u00AE")}}))),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(RedlinePdf, LanguagesAndTextBeyondLatin1) {
    CompareResult r = sample_result();
    // Polish and Turkish letters outside Latin-1. They are read back from the file, so they need a
    // glyph in an embedded font and a correct mapping back to Unicode.
    r.paragraphs.push_back(para({seg("equal", "Zażółć gęślą jaźń, İstanbul'da ğüşıöç.")}));
    for (const char* lang : {"en", "pl", "tr"}) {
        const fs::path out = dir.path / (std::string(lang) + ".pdf");
        // Detail and options are left at their defaults. The schedule heading col_old is among the
        // keys checked below, so the default has to include the table of changes.
        build_redline_pdf(r, out, "a.txt", "b.txt", "", lang);
        const auto pages = page_texts(out);
        EXPECT_NE(flat(pages[0]).find("Zażółć gęślą jaźń, İstanbul'da ğüşıöç."), std::string::npos)
            << lang << ": " << pages[0];
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_NE(flat(pages[i]).find(tr("page", lang) + " " + std::to_string(i + 1)),
                      std::string::npos)
                << lang << " page " << i + 1;
        }
        const std::string appendix = joined({pages.begin() + 1, pages.end()});
        for (const char* key : {"doc_appendix", "legend_inserted", "disclaimer", "col_old"}) {
            EXPECT_NE(appendix.find(flat(tr(key, lang))), std::string::npos) << lang << " " << key;
        }
        EXPECT_NE(flat(pages[0]).find(flat(tr("pbreak_ins_marker", lang))), std::string::npos);
        for (const auto& f : fonts(out)) {
            EXPECT_TRUE(f.embedded) << lang << " " << f.name;
        }
    }
}

TEST_F(RedlinePdf, CharactersMissingFromTheFaceFallBackToAnotherFont) {
    PARALOOM_REQUIRE_INSTALLED(lumenta::output_pdf::detail::font_index().count("dejavusans"),
                               "fonts-dejavu");
    // Two integral signs stand in for characters that the body face lacks, so the font index must
    // hold DejaVu Sans as a source for them.
    CompareResult r;
    r.paragraphs = {para({seg("equal", "Kreisintegral \u222E und Zeichen \u2A0C.")})};
    const fs::path out = dir.path / "fallback.pdf";
    build_redline_pdf(r, out, "a.txt", "b.txt");
    EXPECT_NE(flat(page_texts(out)[0]).find("Kreisintegral \u222E und Zeichen \u2A0C."),
              std::string::npos);
    // Extracted text gives characters, not the face that drew them. A font in the file other than
    // Liberation Sans is the sign that a second face was used.
    bool other_face = false;
    for (const auto& f : fonts(out)) {
        EXPECT_TRUE(f.embedded) << f.name;
        other_face = other_face || f.name.find("LiberationSans") == std::string::npos;
    }
    EXPECT_TRUE(other_face);
}

TEST_F(RedlinePdf, ScheduleOfThreeHundredRowsRepeatsItsHeader) {
    CompareResult r = sample_result();
    r.changes = changes(300);
    const fs::path out = dir.path / "schedule.pdf";
    build_redline_pdf(r, out, "a.txt", "b.txt");
    const std::string head = tr("col_old", "de");
    // words() yields single words, so only the first word of the heading can be looked up. If the
    // heading has no space, find returns npos and substr keeps it whole.
    const std::string first_word = head.substr(0, head.find(' '));
    // Pages holding schedule rows: each must show the header above its rows.
    std::map<int, double> header_y;  // page -> y of the header word
    std::map<int, double> first_row_y;
    std::set<std::string> cells;
    for (const auto& w : words(out)) {
        // Only the first hit on a page is kept, so the word turning up again further down does not
        // move the header position.
        if (w.text == first_word && !header_y.count(w.page)) {
            header_y[w.page] = w.y_min;
        }
        // Schedule cells read "alt" plus a number, such as alt17. The length test comes first so
        // that w.text[3] exists, and the digit test leaves out ordinary words such as "alte".
        if (w.text.rfind("alt", 0) == 0 && w.text.size() > 3 && std::isdigit(w.text[3])) {
            cells.insert(w.text);
            if (!first_row_y.count(w.page)) {
                first_row_y[w.page] = w.y_min;
            }
        }
    }
    // The set drops repeats, so 300 entries mean that no row was lost where the table crosses a
    // page.
    EXPECT_EQ(cells.size(), 300u);
    // Guards the loop below, which would pass without checking a single repeat if all rows were on
    // one page or none were found.
    ASSERT_GE(first_row_y.size(), 3u) << "300 rows should need several pages";
    for (const auto& [page, y] : first_row_y) {
        ASSERT_TRUE(header_y.count(page)) << "no header row on page " << page;
        // y grows downwards, so the smaller value is the higher one on the page.
        EXPECT_LT(header_y[page], y) << "page " << page;
    }
}

TEST_F(RedlinePdf, HeadingLevelTwoIsFourteenPointBold) {
    CompareResult r;
    lumenta::engine::DiffParagraph heading = para({seg("equal", "Überschrift")});
    // The format is optional and has to be given a value before the heading level can be set
    // through it.
    heading.fmt = lumenta::formats::ParaFormat{};
    heading.fmt->heading = 2;
    r.paragraphs = {para({seg("equal", "Fließtext davor")}), heading,
                    para({seg("equal", "Fließtext danach")})};
    const fs::path out = dir.path / "heading.pdf";
    build_redline_pdf(r, out, "a.txt", "b.txt");
    std::map<std::string, Word> found;
    for (const auto& w : words(out)) {
        if (w.page == 1) {
            // emplace keeps the first word of a given text, and later ones are ignored. The words
            // measured below occur once in the body; the appendix is left out by the page test.
            found.emplace(w.text, w);
        }
    }
    // Needed before the lookups below: operator[] would add an empty Word for a missing text and
    // the measurements would be meaningless.
    ASSERT_TRUE(found.count("Überschrift") && found.count("davor") && found.count("danach"));
    const double body_h = found["davor"].y_max - found["davor"].y_min;
    const double head_h = found["Überschrift"].y_max - found["Überschrift"].y_min;
    // Box height follows the font size. A body line of 14.5 at the factor 1.45 means 10 pt text,
    // so a 14 pt heading has to give 14 / 10 = 1.4.
    EXPECT_NEAR(head_h / body_h, 1.4, 0.03);
    // Baseline distances: body line 14.5 + 6 after, then 8 before the heading; the heading's
    // own slot is 14 x 1.45.
    const double gap = found["Überschrift"].y_min - found["davor"].y_max;
    const double gap_after = found["danach"].y_min - found["Überschrift"].y_max;
    // The two gaps are compared with each other rather than with fixed values, because both also
    // contain leading that depends on the font.
    EXPECT_GT(gap, gap_after + 4.0) << "space before the heading";
    bool bold = false;
    for (const auto& f : fonts(out)) {
        bold = bold || f.name.find("Bold") != std::string::npos;
    }
    EXPECT_TRUE(bold);
}

// Colour and decoration of each kind of run, read from rendered pixels: a strike-through is a
// long run of the colour across the middle of the word, an underline one at its foot.
TEST_F(RedlinePdf, ColoursAndDecorationsAreDrawn) {
    CompareResult r;
    r.paragraphs = {para({seg("equal", "Anfang "), seg("delete", "Geloeschtwort"),
                          seg("equal", " und "), seg("insert", "Eingefuegtwort"),
                          seg("equal", " und "), seg("move_from", "Quellwortlang", 1),
                          seg("equal", " und "), seg("move_to", "Zielwortlang", 1)})};
    // One change is enough to get the schedule and its filled header row into the appendix, which
    // the last check counts.
    r.changes = changes(1);
    const fs::path out = dir.path / "colours.pdf";
    build_redline_pdf(r, out, "a.txt", "b.txt");
    const int dpi = 300;
    const Bitmap page = render_page(out, 1, dpi);
    // strike tells where the line through the colour is expected: true for the middle of the word,
    // false for its foot.
    struct Case {
        std::string word;
        std::uint32_t rgb;
        bool strike;
    };
    const std::vector<Case> cases = {{"Geloeschtwort", 0xC00000, true},
                                     {"Eingefuegtwort", 0x0050B3, false},
                                     {"Quellwortlang", 0x1E7A3C, true},
                                     {"Zielwortlang", 0x1E7A3C, false}};
    const auto all = words(out);
    for (const auto& c : cases) {
        const auto w =
            std::find_if(all.begin(), all.end(), [&](const Word& x) { return x.text == c.word; });
        ASSERT_NE(w, all.end()) << c.word;
        const double h = w->y_max - w->y_min;
        // The area reaches 0.3 of the word height below the box, so that an underline beneath the
        // letters is included. The result holds one value per pixel row from top to bottom: the
        // longest stretch in the wanted colour.
        const auto runs =
            colour_runs(page, w->x_min, w->y_min, w->x_max, w->y_max + 0.3 * h, c.rgb, 30);
        // Turns the word's width into pixels. At 300 dpi a word 72 pt wide is 300 px: its line has
        // to be longer than 240 px, and the other band has to stay below 150 px.
        const int width_px = static_cast<int>((w->x_max - w->x_min) * page.scale);
        int middle = 0, foot = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The rows cover 1.3 times the word height, so the middle band from 0.3 to 0.65 lies
            // between 0.39 and 0.85 of the word itself, and the foot starts below that. Rows above
            // the middle band are ignored.
            const double at = static_cast<double>(i) / (runs.size() - 1);  // 0 top .. 1 bottom
            if (at > 0.3 && at < 0.65) {
                middle = std::max(middle, runs[i]);
            } else if (at >= 0.65) {
                foot = std::max(foot, runs[i]);
            }
        }
        // Checked first, so that a wrong colour is reported as such and not as a missing line.
        EXPECT_GT(std::max(middle, foot), 0) << c.word << " not in its colour";
        if (c.strike) {
            EXPECT_GT(middle, width_px * 8 / 10) << c.word << " not struck through";
            // Letter strokes in the same colour also give runs, but short ones. Half the word's
            // width separates them from a drawn line.
            EXPECT_LT(foot, width_px / 2) << c.word << " underlined";
        } else {
            EXPECT_GT(foot, width_px * 8 / 10) << c.word << " not underlined";
            EXPECT_LT(middle, width_px / 2) << c.word << " struck through";
        }
    }
    // Plain text is black; the legend's moved colour is not the body's.
    EXPECT_GT(count_colour(page, 0x000000, 30), 500);
    EXPECT_EQ(count_colour(page, 0x00873C, 12), 0);
    // Page two is the appendix. Its legend has a green of its own for moved text, so each of the
    // two greens must appear on its own page and be absent from the other.
    const Bitmap appendix = render_page(out, 2, 150);
    EXPECT_GT(count_colour(appendix, 0x00873C, 12), 20);
    EXPECT_EQ(count_colour(appendix, 0x1E7A3C, 12), 0);
    EXPECT_GT(count_colour(appendix, 0xD9E2F3, 6), 1000);  // schedule header fill
}

TEST_F(RedlinePdf, DocumentFontsAndTheirBoldFaces) {
    const auto& index = lumenta::output_pdf::detail::font_index();
    PARALOOM_REQUIRE_INSTALLED(index.count("dejavusans") && index.count("dejavumathtexgyre"),
                               "fonts-dejavu");
    CompareResult r;
    // Makes a one-segment paragraph that asks for bold in the given family, so the three cases
    // below differ only in what fonts are available.
    const auto formatted = [](const std::string& text, const std::string& font) {
        auto p = para({seg("equal", text)});
        p.fmt = lumenta::formats::ParaFormat{};
        p.fmt->font = font;
        p.fmt->bold = true;
        return p;
    };
    // Three outcomes are expected: a family with a bold file uses it, a family without one keeps
    // its regular face, and an unknown family is replaced by Liberation Sans in bold.
    r.paragraphs = {formatted("Fett in DejaVu", "DejaVu Sans"),
                    formatted("Ohne fette Datei", "DejaVu Math TeX Gyre"),
                    formatted("Unbekannt fett", "Nirgends Vorhanden")};
    const fs::path out = dir.path / "fonts.pdf";
    build_redline_pdf(r, out, "a.txt", "b.txt");
    std::set<std::string> names;
    for (const auto& f : fonts(out)) {
        // Fonts embedded as subsets carry a tag before the name, as in ABCDEF+DejaVuSans-Bold.
        // Without a plus sign, npos + 1 wraps to 0 and the whole name is kept.
        names.insert(f.name.substr(f.name.find('+') + 1));
        EXPECT_TRUE(f.embedded) << f.name;
    }
    EXPECT_TRUE(names.count("DejaVuSans-Bold"));
    EXPECT_TRUE(names.count("DejaVuMathTeXGyre-Regular"));
    EXPECT_TRUE(names.count("LiberationSans-Bold"));
    // The text must still be there when its bold face does not exist.
    EXPECT_NE(flat(page_texts(out)[0]).find("Ohne fette Datei"), std::string::npos);
}

TEST_F(RedlinePdf, HeadRowOnlyWithTheLogoFile) {
    using namespace lumenta::output_pdf;
    const fs::path logo = lumenta::branding::asset_path(lumenta::branding::LOGO_FULL);
    if (!fs::exists(logo)) {
        GTEST_SKIP() << "logo asset missing";
    }
    const CompareResult r = sample_result();
    for (const bool with_logo : {true, false}) {
        detail::AppendixInput in;
        // Only a pointer is stored, so r has to outlive the input; it is declared outside the loop
        // for both rounds.
        in.result = &r;
        in.lang = "de";
        // A path to no file has to drop the head row quietly, whereas an Image element with a
        // missing file makes write_pdf throw.
        in.logo = with_logo ? logo : dir.path / "none.jpg";
        Story story;
        detail::append_appendix(story, in);
        const fs::path out = dir.path / (with_logo ? "logo.pdf" : "nologo.pdf");
        // The empty callback draws no footer, so the text examined below comes from the appendix
        // alone.
        write_pdf(story, PageSetup{}, DocumentInfo{}, {}, out);
        const std::string list = run({"pdfimages", "-list", out.string()});
        // The image list names the encoding of each image, so "jpeg" appears exactly when the logo
        // was embedded.
        EXPECT_EQ(list.find("jpeg") != std::string::npos, with_logo) << list;
        const std::string text = flat(page_texts(out)[0]);
        // The name has to stand before the appendix title only when the logo is there. If it is
        // not on the page at all, find returns npos, the largest value, and the comparison is
        // false.
        EXPECT_EQ(text.find("ParaLoom\u00AE Angaben") != std::string::npos ||
                      text.find("ParaLoom") < text.find(flat(tr("doc_appendix", "de"))),
                  with_logo)
            << text;
    }
}

TEST_F(RedlinePdf, BuildsFromSeveralThreadsAtOnce) {
    // Style and font caches are shared by the process; builds on other threads must not
    // disturb each other.
    const std::vector<std::string> families = {"Carlito", "Caladea", "Liberation Mono",
                                               "DejaVu Serif"};
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized. Each thread writes just its own element,
    // so no lock is needed.
    std::vector<std::string> failures(families.size());
    for (std::size_t i = 0; i < families.size(); ++i) {
        // i is captured by value because the loop goes on changing it while the thread runs.
        // Everything else is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, i] {
            // An exception leaving a thread function would end the whole process, so its message
            // is kept and compared later on the main thread.
            try {
                CompareResult r = sample_result();
                for (auto& p : r.paragraphs) {
                    p.fmt = lumenta::formats::ParaFormat{};
                    p.fmt->font = families[i];
                    // Gives the four threads the heading levels 0, 1, 2 and 0, so that different
                    // styles are in use at the same time.
                    p.fmt->heading = static_cast<int>(i % 3);
                }
                build_redline_pdf(r, dir.path / ("thread" + std::to_string(i) + ".pdf"), "a", "b");
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    }
    for (auto& t : threads) {
        // Both the messages and the files are read only after every thread has finished.
        t.join();
    }
    for (std::size_t i = 0; i < families.size(); ++i) {
        EXPECT_EQ(failures[i], "") << families[i];
        const auto pages = page_texts(dir.path / ("thread" + std::to_string(i) + ".pdf"));
        ASSERT_GE(pages.size(), 2u);
        // The last body sentence spans three segments; finding it whole shows that each file has
        // its complete text.
        EXPECT_NE(flat(pages[0]).find("Das Entgelt ist monatlich im Voraus zu leisten."),
                  std::string::npos);
    }
}

}  // namespace

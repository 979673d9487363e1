/*
 * Tests how the PDF redline turns comparison results into layout items. Hand-built segments go
 * through paragraph_runs to become styled runs, append_body places such paragraphs in a story, and
 * changes_table lays out the list of changes with long texts cut by shorten. The checks look at
 * the returned structures, so no PDF is written and poppler is not needed. Expected labels are
 * fetched with tr(), which keeps the tests independent of the wording.
 */
#include <gtest/gtest.h>

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"
#include "support_pdf_tools.h"

using lumenta::engine::DiffParagraph;
using lumenta::formats::ParaFormat;
using lumenta::i18n::tr;
using namespace lumenta::output_pdf;
using namespace lumenta::output_pdf::detail;
using pdftest::para;
using pdftest::seg;

namespace {

std::string text_of(const std::vector<Run>& runs) {
    std::string out;
    for (const auto& r : runs) {
        out += r.text;
    }
    return out;
}

// Six segments give five runs, because the unknown operation is dropped without a trace. Both
// halves of a move share one colour and differ only in strike against underline.
TEST(BodyRuns, MarkupByOperation) {
    const auto runs =
        paragraph_runs(para({seg("equal", "a "), seg("delete", "b"), seg("insert", "c"),
                             seg("move_from", "d", 1), seg("move_to", "e", 1), seg("bogus", "X")}),
                       "de");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].style, RunStyle{});
    EXPECT_EQ(runs[1].style.color, COL_DEL);
    EXPECT_TRUE(runs[1].style.strike);
    EXPECT_FALSE(runs[1].style.underline);
    EXPECT_EQ(runs[2].style.color, COL_INS);
    EXPECT_TRUE(runs[2].style.underline);
    EXPECT_EQ(runs[3].style.color, COL_MOVE_BODY);
    EXPECT_TRUE(runs[3].style.strike);
    EXPECT_EQ(runs[4].style.color, COL_MOVE_BODY);
    EXPECT_TRUE(runs[4].style.underline);
    EXPECT_EQ(text_of(runs), "a bcde");
}

// Only equal text at the very start or end of the paragraph loses its blanks, including tabs and
// no-break spaces. A segment of nothing but blanks vanishes and trimming goes on in the next one,
// so "   " and " x " give "x". Marked text keeps its blanks, since they are part of the change: "
// kept " and " gone " give " kept  gone" with two blanks inside.
TEST(BodyRuns, TrimsOnlyUnmarkedEnds) {
    struct Case {
        DiffParagraph paragraph;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {para({seg("equal", "  \t lead"), seg("equal", "trail \u00A0 ")}), "leadtrail"},
        {para({seg("equal", "   "), seg("equal", " x ")}), "x"},
        {para({seg("insert", " kept "), seg("equal", " gone ")}), " kept  gone"},
        {para({seg("equal", " a"), seg("delete", " kept ")}), "a kept "},
        {para({seg("equal", "   ")}), ""},
        {para({}), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_of(paragraph_runs(c.paragraph, "de")), c.expected) << c.expected;
    }
}

// The marker for a removed break is coloured but neither struck nor underlined, while the one for
// an inserted break is underlined. After text, a run with a single blank comes before the marker,
// even though "Neu " already ends in one; without text there is no such run.
TEST(BodyRuns, ParagraphBreakMarkers) {
    const auto removed = paragraph_runs(para({}, "delete"), "de");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].text, tr("pbreak_del_marker", "de"));
    EXPECT_EQ(removed[0].style.color, COL_DEL);
    EXPECT_FALSE(removed[0].style.strike);
    EXPECT_FALSE(removed[0].style.underline);

    const auto inserted = paragraph_runs(para({seg("insert", "Neu ")}, "insert"), "en");
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[1].text, " ");
    EXPECT_EQ(inserted[2].text, tr("pbreak_ins_marker", "en"));
    EXPECT_EQ(inserted[2].style.color, COL_INS);
    EXPECT_TRUE(inserted[2].style.underline);
}

// The heading level alone makes the text bold, as the format does not set it, and this holds for
// the inserted run as well as the equal one.
TEST(BodyRuns, BoldAndItalicFromTheFormat) {
    DiffParagraph heading = para({seg("equal", "Titel"), seg("insert", " neu")});
    heading.fmt = ParaFormat{};
    heading.fmt->heading = 3;
    heading.fmt->italic = true;
    for (const auto& run : paragraph_runs(heading, "de")) {
        EXPECT_TRUE(run.style.bold);
        EXPECT_TRUE(run.style.italic);
    }
    for (const auto& run : paragraph_runs(para({seg("equal", "x")}), "de")) {
        EXPECT_FALSE(run.style.bold);
        EXPECT_FALSE(run.style.italic);
    }
}

TEST(BodyStory, EmptyParagraphsBecomeGapsAndAPageBreakEnds) {
    lumenta::engine::CompareResult result;
    // The second paragraph has no segments and the third loses its blanks to trimming, so both end
    // up without runs and become gaps.
    result.paragraphs = {para({seg("equal", "Text")}), para({}), para({seg("equal", "  ")})};
    Story story;
    append_body(story, result, "de");
    ASSERT_EQ(story.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<Paragraph>(story[0]));
    for (int i : {1, 2}) {
        ASSERT_TRUE(std::holds_alternative<Gap>(story[i]));
        EXPECT_DOUBLE_EQ(std::get<Gap>(story[i]).height, 6.0);
    }
    EXPECT_TRUE(std::holds_alternative<PageBreak>(story[3]));
    EXPECT_EQ(std::get<Paragraph>(story[0]).style, style_body());
}

// The limit is 350 code points by default, and a text of exactly that length stays whole. The
// umlaut takes two bytes in UTF-8, so the cut falls at byte 700; counting bytes would cut after
// 175 letters.
TEST(Shorten, CutsAfterTheLimitInCodePoints) {
    const std::string exact(350, 'a');
    EXPECT_EQ(shorten(exact), exact);
    EXPECT_EQ(shorten(exact + "b"), exact + " [...]");
    std::string umlauts;
    for (int i = 0; i < 351; ++i) {
        umlauts += "\u00E4";
    }
    EXPECT_EQ(shorten(umlauts), umlauts.substr(0, 700) + " [...]");
    EXPECT_EQ(shorten("abcdef", 3), "abc [...]");
}

// Row 0 is the header, so change n stands in row n and four changes make five rows.
TEST(ChangesTable, HeaderKindTextsAndShortenedCells) {
    auto changes = pdftest::changes(4);
    changes[0].old_text = std::string(400, 'x');
    // The builder gave this move source paragraph 5; with 0 the label must show "?" in place of a
    // paragraph number.
    changes[3].move_from_par = 0;  // kind "move" without a found source
    const Table table = changes_table(changes, "de");
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.header_rows, 1);
    ASSERT_EQ(table.col_widths.size(), 5u);
    EXPECT_NEAR(table.col_widths[2], 5.6 * CM, 1e-9);
    // Reads just the first run of the first item. at() throws when a cell is empty, which fails
    // the test instead of reading past the end.
    const auto cell_text = [&](std::size_t r, std::size_t c) {
        return std::get<Paragraph>(table.rows[r][c].items.at(0)).runs.at(0).text;
    };
    EXPECT_EQ(cell_text(0, 1), tr("col_kind", "de"));
    EXPECT_EQ(std::get<Paragraph>(table.rows[0][0].items[0]).style, style_cell_head());
    EXPECT_EQ(cell_text(1, 0), "1");
    EXPECT_EQ(cell_text(1, 2), std::string(350, 'x') + " [...]");
    EXPECT_EQ(cell_text(4, 1), tr("kind_move", "de", {{"p", std::string("?")}}));
    EXPECT_EQ(cell_text(4, 4), "4");
}

}  // namespace

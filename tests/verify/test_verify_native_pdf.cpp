// The check of a natively printed PDF: the redline's body words in order on pages that a word
// processor laid out, with list numbers, running heads, note marks, floats and the appendix
// around them.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include "lumenta/verify/check.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using lumenta::engine::CompareResult;
using lumenta::engine::DiffParagraph;
using lumenta::engine::Segment;

// One page per entry, one line per string.
fs::path write_pages(const fs::path& path, const std::vector<std::vector<std::string>>& pages) {
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(pdf);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (const auto& lines : pages) {
        double y = 80;
        for (const auto& line : lines) {
            cairo_move_to(cr, 72, y);
            cairo_show_text(cr, line.c_str());
            y += 30;
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(pdf);
    return path;
}

DiffParagraph paragraph(std::vector<Segment> segments) {
    DiffParagraph p;
    p.segments = std::move(segments);
    return p;
}

const std::vector<std::string> APPENDIX = {"Angaben zur Prüfung", "Löschung Mietzins 900"};

struct Case {
    const char* name;
    std::vector<std::vector<std::string>> pages;
    std::size_t fails_at = 0;  // 1-based word; 0: the check passes
    std::string expected_word;
};

// The body: "Der Mietzins betraegt [900 -> 950] Euro." (deletion and insertion side by side,
// so one word "900950" as printed) "Kuendigung nur schriftlich."; then a
// changed paragraph left unmarked and a header paragraph after the body.
CompareResult result() {
    CompareResult r;
    r.paragraphs.push_back(paragraph({{"equal", "Der Mietzins betraegt "},
                                      {"delete", "900"},
                                      {"insert", "950"},
                                      {"equal", " Euro."}}));
    r.paragraphs.push_back(paragraph({{"equal", "Kuendigung nur schriftlich."}}));
    r.paragraphs.push_back(paragraph({{"delete", "Inhalt 3"}, {"insert", "Inhalt 4"}}));
    r.paragraphs.push_back(paragraph({{"insert", "Kopfzeile"}}));
    return r;
}

class NativePdfCheck : public ::testing::TestWithParam<Case> {};

TEST_P(NativePdfCheck, Behaves) {
    const Case& c = GetParam();
    const auto dir = verify_test::temp_dir();
    const fs::path pdf = write_pages(dir.path() / "redline.pdf", c.pages);
    const auto v = lumenta::verify::verify_native_pdf(pdf, result(), {{0}, {1}, {2}}, {2}, "de");
    ASSERT_EQ(v.checks.size(), 1u);
    EXPECT_EQ(v.excepted, 1u);
    if (c.fails_at == 0) {
        EXPECT_TRUE(v.passed()) << v.checks[0].difference->position << " "
                                << v.checks[0].difference->expected;
    } else {
        ASSERT_FALSE(v.passed());
        EXPECT_EQ(v.checks[0].difference->position, c.fails_at);
        EXPECT_EQ(v.checks[0].difference->expected, c.expected_word);
    }
}

std::vector<Case> cases() {
    return {
        {"TheLayoutsAdditionsAreAllowed",
         {{"Mustervertrag - Seite 1", "1. Der Mietzins betraegt 900 950 Euro.1",
           "2. KUENDIGUNG nur schriftlich.", "1 Zuzueglich Nebenkosten."},
          APPENDIX},
         0,
         {}},
        {"AFloatPrintedBeforeItsAnchor",
         {{"Kuendigung nur schriftlich.", "Der Mietzins betraegt 900950 Euro."}, APPENDIX},
         0,
         {}},
        {"ANoteMarkBeforePunctuation",
         {{"Der Mietzins betraegt 900 950 Euro2.", "Kuendigung nur schriftlich."}, APPENDIX},
         0,
         {}},
        {"EndnoteMarksInSmallRomanNumerals",
         {{"Der Mietzins betraegt 900 950 Euroii.", "Kuendigung nur schriftlich.iv"}, APPENDIX},
         0,
         {}},
        {"ADroppedDeletionIsFound",
         {{"Der Mietzins betraegt 950 Euro.", "Kuendigung nur schriftlich."}, APPENDIX},
         4,
         "900950"},
        {"AWordOnlyTheAppendixQuotesIsMissing",
         {{"Der Mietzins betraegt 950 Euro.", "Kuendigung nur schriftlich."},
          {"Angaben zur Prüfung", "Löschung 900"}},
         4,
         "900950"},
        {"ANumberIsNoNoteMarkOfAnother",
         {{"Der Mietzins betraegt 9001 950 Euro.", "Kuendigung nur schriftlich."}, APPENDIX},
         4,
         "900950"},
        {"AnEmptyTextLayer", {{}, {}}, 1, "Der"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, NativePdfCheck, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Contract-like text from a small vocabulary, as generated documents and boilerplate have it:
// `n` words, the last with a full stop.
std::vector<std::string> plain_words(std::uint32_t seed, std::size_t n) {
    static const std::vector<std::string> vocabulary = {
        "Frist",  "Partei", "Vertrag", "Miete", "Haftung", "Schaden", "Gericht",
        "binnen", "Tagen",  "und",     "oder",  "die",     "der",     "gemäß"};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out.push_back(vocabulary[((seed & 0x7FFFFFFFu) >> 8) % vocabulary.size()]);
    }
    out.back() += ".";
    return out;
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string line;
    for (std::size_t i = from; i < std::min(to, words.size()); ++i) {
        line += (line.empty() ? "" : " ") + words[i];
    }
    return line;
}

// A table row whose two cells wrap, printed line beside line, so that the first cell's last
// line comes after the second cell's first; then long plain paragraphs. The words passed over
// are found where they stand, and the rest of the page is matched in place (a search that went
// on from the moved word drifted through the common words until a later word was lost).
TEST(NativePdfCheckOrder, WordsPassedOverByAMovedLineAreFoundWhereTheyStand) {
    CompareResult result;
    std::vector<std::vector<std::string>> texts = {plain_words(7, 6), plain_words(1007, 25)};
    for (std::uint32_t k = 0; k < 30; ++k) {
        texts.push_back(plain_words(49 + k, 25));
    }
    std::vector<std::vector<std::size_t>> order;
    for (const auto& words : texts) {
        order.push_back({result.paragraphs.size()});
        result.paragraphs.push_back(paragraph({{"equal", joined(words, 0, words.size())}}));
    }
    std::vector<std::string> lines;
    for (std::size_t row = 0; row * 8 < texts[1].size(); ++row) {
        const std::string left = joined(texts[0], row * 5, row * 5 + 5);
        const std::string right = joined(texts[1], row * 8, row * 8 + 8);
        lines.push_back(left.empty() ? right : left + "    " + right);
    }
    for (std::size_t p = 2; p < texts.size(); ++p) {
        for (std::size_t i = 0; i < texts[p].size(); i += 12) {
            lines.push_back(joined(texts[p], i, i + 12));
        }
    }
    std::vector<std::vector<std::string>> pages;
    for (std::size_t i = 0; i < lines.size(); i += 25) {
        pages.emplace_back(lines.begin() + static_cast<long>(i),
                           lines.begin() + static_cast<long>(std::min(lines.size(), i + 25)));
    }
    pages.push_back(APPENDIX);
    const auto dir = verify_test::temp_dir();
    const fs::path pdf = write_pages(dir.path() / "table.pdf", pages);
    const auto v = lumenta::verify::verify_native_pdf(pdf, result, order, {}, "de");
    ASSERT_EQ(v.checks.size(), 1u);
    EXPECT_TRUE(v.passed()) << v.checks[0].difference->position << " "
                            << v.checks[0].difference->expected << " / "
                            << v.checks[0].difference->found;
}

// A nested table's cells printed out of order, one of them a lone "i": the letter printed
// before the next cell's word is that cell, not a note mark of the word.
TEST(NativePdfCheckOrder, ALetterBeforeAWordIsNoNoteMark) {
    CompareResult result;
    std::vector<std::vector<std::size_t>> order;
    for (const char* cell : {"d", "e", "f", "g&t", "h", "i", "j"}) {
        order.push_back({result.paragraphs.size()});
        result.paragraphs.push_back(paragraph({{"equal", cell}}));
    }
    const auto dir = verify_test::temp_dir();
    const fs::path pdf =
        write_pages(dir.path() / "cells.pdf", {{"d e f i", "g&t h", "j"}, APPENDIX});
    const auto v = lumenta::verify::verify_native_pdf(pdf, result, order, {}, "de");
    ASSERT_EQ(v.checks.size(), 1u);
    EXPECT_TRUE(v.passed()) << v.checks[0].difference->position << " "
                            << v.checks[0].difference->expected;
}

}  // namespace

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
    const auto v = lumenta::verify::verify_native_pdf(pdf, result(), 3, {2}, "de");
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

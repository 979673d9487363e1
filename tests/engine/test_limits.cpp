// Inputs the engine must survive or refuse: invalid UTF-8, too many paragraphs, too much work.

#include <gtest/gtest.h>

#include "lumenta/engine/compare.h"
#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

using namespace lumenta::engine;

namespace {

std::string show(const DiffParagraph& p) {
    std::string out = p.break_op + ":";
    for (const Segment& s : p.segments)
        out += " " + s.op + "'" + s.text + "'";
    return out;
}

}  // namespace

// Four invalid bytes decode as four U+FFFD (three bytes each): measured on decoded text and
// cut as a byte offset, the common beginning ran past the end of the raw text.
TEST(Limits, InvalidUtf8ReadsAsReplacementCharacters) {
    const std::string bad = "\xFF\xFF\xFF\xFF";
    const std::string fffd = "\uFFFD\uFFFD\uFFFD\uFFFD";
    CompareOptions ignore_case;
    ignore_case.ignore_case = true;
    for (const auto& options : {CompareOptions{}, ignore_case}) {
        const CompareResult r = compare({"Wert " + bad + "a gilt", "Ende"},
                                        {"Wert " + bad + "b gilt", "Ende"}, options);
        ASSERT_EQ(r.paragraphs.size(), 2u);
        EXPECT_EQ(show(r.paragraphs[0]),
                  "equal: equal'Wert " + fffd + "' delete'a' insert'b' equal' gilt'");
        for (const auto& p : r.paragraphs)
            EXPECT_TRUE(lumenta::text::is_valid_utf8(p.plain_old() + p.plain_new()));
    }
    // The step itself cuts raw text where it decodes.
    std::string out;
    for (const auto& r : detail::split_common(bad + "a", bad + "b"))
        out += std::string(detail::op_text(r.op)) + "'" + r.text + "' ";
    EXPECT_EQ(out, "equal'" + bad + "' delete'a' insert'b' ");
}

TEST(Limits, TooManyParagraphsAreRefusedWithTheReason) {
    const std::vector<std::string> huge(MAX_PARAGRAPHS + 1);
    try {
        compare(huge, {"x"});
        FAIL() << "no error";
    } catch (const CompareLimitError& e) {
        EXPECT_NE(std::string(e.what()).find("Das Ursprungsdokument hat zu viele Absätze (2000001; "
                                             "höchstens 2000000"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_NO_THROW(compare(std::vector<std::string>(1000, ""), std::vector<std::string>(999, "")));
}

TEST(Limits, WorkBeyondTheBudgetStopsTheComparison) {
    WorkBudget budget(1000);
    budget.charge(600, WorkKind::pairing);
    EXPECT_THROW(budget.charge(600, WorkKind::pairing), CompareLimitError);

    // Two unrelated blocks of similar paragraphs: pairing them costs more than the budget.
    std::vector<std::string> olds, news;
    for (int k = 0; k < 80; ++k) {
        olds.push_back("a b c d e f g h " + std::to_string(k));
        news.push_back("a b c d e f g x " + std::to_string(k + 100));
    }
    const std::vector<std::string_view> o(olds.begin(), olds.end()), n(news.begin(), news.end());
    WorkBudget small(1000);
    try {
        detail::two_stage_stream(o, n, o, n, CompareOptions{}, &small);
        FAIL() << "no error";
    } catch (const CompareLimitError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Der Vergleich ist zu umfangreich"), std::string::npos) << what;
        EXPECT_NE(what.find("Vergleichen Sie bitte kleinere Teile"), std::string::npos) << what;
    }
    WorkBudget ample;
    EXPECT_NO_THROW(detail::two_stage_stream(o, n, o, n, CompareOptions{}, &ample));
}

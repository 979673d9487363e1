/*
 * Checks the text normalisation behind the readers on two levels: clean_text on one string,
 * strip_pairs on a list of text and format pairs. The first test lists what changes, the second
 * what has to come back byte for byte, so a wider clean-up rule that passes one can fail the
 * other. The strip_pairs tests compare the two parallel lists it returns, where equal indexes
 * belong together.
 */
#include <gtest/gtest.h>

#include "lumenta/extract/readers.h"

namespace lumenta::extract {
namespace {

using detail::clean_text;
using detail::strip_pairs;

struct CleanCase {
    const char* input;
    const char* expected;
};

TEST(CleanText, NormalisesBlanksSeparatorsAndEnds) {
    // Blanks are unified before runs collapse: in the eighth case the space, no-break space, tab
    // and space between a and b become one space. A lone U+2029 turns into a space and is then
    // trimmed away. The ideographic space U+3000 goes because it stands at an end.
    const CleanCase cases[] = {
        {"", ""},
        {"  Preis:\t\t 10  EUR  ", "Preis: 10 EUR"},
        {"zwei\u00A0W\u00F6rter", "zwei W\u00F6rter"},
        {"Absatz\u2029zwei", "Absatz zwei"},
        {"Zeile\u2028zwei", "Zeile zwei"},
        {"\uFEFFAnfang", "Anfang"},
        {"ohne\uFEFFBOM", "ohneBOM"},
        {"a \u00A0\t b", "a b"},
        {"\r\n\u3000 text \n\r", "text"},
        {"\u2029", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean_text(std::string_view(c.input)), c.expected) << c.input;
    }
}

TEST(CleanText, KeepsEverythingThatIsContent) {
    // Line feeds inside, soft hyphens, typographic quotes and other control characters stay,
    // so that the cleaning never hides a difference.
    const std::string inner = "Ver\u00ADtrag \u201Ezitiert\u201C\nzweite\x01Zeile \u2013 Ende";
    EXPECT_EQ(clean_text(std::string_view(inner)), inner);
    // Only spaces and tabs are collapsed; other white space inside stays.
    EXPECT_EQ(clean_text(std::string_view("a\n\nb")), "a\n\nb");
    EXPECT_EQ(clean_text(std::string_view("a\u2003\u2003b")), "a\u2003\u2003b");
}

TEST(CleanText, AbsentTextIsEmpty) {
    EXPECT_EQ(clean_text(std::nullopt), "");
}

TEST(StripPairs, DropsEmptyPairsAtBothEndsOnly) {
    ParaFormat bold;
    bold.bold = true;
    ParaFormat heading;
    heading.heading = 1;
    // Emptiness is judged by the text alone, so the outer pairs with a heading or bold format go
    // too. Of indexes 0 to 6, 2 to 4 remain, including the empty pair between the two texts.
    std::vector<detail::TextFormatPair> pairs = {
        {"", heading},  {"", ParaFormat{}}, {"Titel", heading}, {"", ParaFormat{}},
        {"Text", bold}, {"", bold},         {"", ParaFormat{}},
    };
    const auto [texts, formats] = strip_pairs(std::move(pairs));
    EXPECT_EQ(texts, (std::vector<std::string>{"Titel", "", "Text"}));
    // Stops the test here on a wrong size, because the indexing below would read past the end.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(formats[0], heading);
    EXPECT_EQ(formats[1], ParaFormat{});
    EXPECT_EQ(formats[2], bold);
}

TEST(StripPairs, AllEmptyGivesTwoEmptyLists) {
    // No text stops the trimming here, so it has to end by itself when the list is used up.
    const auto [texts, formats] = strip_pairs({{"", ParaFormat{}}, {"", ParaFormat{}}});
    EXPECT_TRUE(texts.empty());
    EXPECT_TRUE(formats.empty());
    const auto [none, no_formats] = strip_pairs({});
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(no_formats.empty());
}

}  // namespace
}  // namespace lumenta::extract

#include <gtest/gtest.h>

#include "lumenta/text/unicode.h"
#include "lumenta/util/result_name.h"

using lumenta::util::result_base_name;

TEST(ResultName, StemsCutAndForbiddenCharactersRemoved) {
    EXPECT_EQ(result_base_name("alt.txt", "/x/y/neu.txt"), "orvel-Compare alt vs neu");
    EXPECT_EQ(result_base_name("Mietvertrag.2024.final.docx", "b.pdf"),
              "orvel-Compare Mietvertrag.2024.final vs b");
    const std::string eighty(80, 'x');
    EXPECT_EQ(result_base_name(eighty + ".docx", "b.docx"),
              "orvel-Compare " + std::string(60, 'x') + " vs b");
    // 60 characters, not bytes.
    std::string umlauts;
    for (int k = 0; k < 70; ++k)
        umlauts += "\u00E4";
    std::string sixty;
    for (int k = 0; k < 60; ++k)
        sixty += "\u00E4";
    EXPECT_EQ(result_base_name(umlauts + ".txt", "b.txt"), "orvel-Compare " + sixty + " vs b");
    EXPECT_EQ(result_base_name("Vertrag \"final\": v2?.docx", "a<b>|c*.txt"),
              "orvel-Compare Vertrag final v2 vs abc");
}

namespace {

std::string repeat(std::string_view piece, int n) {
    std::string out;
    for (int k = 0; k < n; ++k)
        out += piece;
    return out;
}

}  // namespace

// 60 umlauts are 120 bytes: two such names and the fixed text passed the 255-byte limit of a
// file name once " (N).docx" was added.
TEST(ResultName, LongNonAsciiNamesAreCutToFitTheByteLimitWithNumberAndExtension) {
    const std::string sixty = repeat("\u00E4", 60);
    const std::string base = result_base_name(sixty + ".txt", sixty + ".docx");
    EXPECT_LE(base.size(), lumenta::util::MAX_RESULT_BASE_BYTES);
    EXPECT_LE(base.size() + std::string(" (999999).docx").size(), 255u);
    // The longer name loses its last character in turn, only as many as needed.
    EXPECT_EQ(base, "orvel-Compare " + repeat("\u00E4", 55) + " vs " + repeat("\u00E4", 56));
    // Names that fit stay whole (55 umlauts each: 238 bytes).
    const std::string fifty_five = repeat("\u00E4", 55);
    EXPECT_EQ(result_base_name(fifty_five + ".txt", fifty_five + ".txt"),
              "orvel-Compare " + fifty_five + " vs " + fifty_five);
    // A four-byte character is never split.
    const std::string emoji = result_base_name(repeat("\U0001F600", 60) + ".txt", "b.txt");
    EXPECT_TRUE(lumenta::text::is_valid_utf8(emoji));
    EXPECT_LE(emoji.size(), lumenta::util::MAX_RESULT_BASE_BYTES);
    EXPECT_EQ(emoji.substr(emoji.size() - 5), " vs b");
}

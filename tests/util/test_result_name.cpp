#include <gtest/gtest.h>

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

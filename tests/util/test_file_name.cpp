/*
 * Checks how file names are shortened to a byte limit without breaking UTF-8 characters. The first
 * test covers the cut alone; the second covers full names, where number and extension must survive
 * and only the base is shortened.
 */
#include "lumenta/util/file_name.h"

#include <gtest/gtest.h>

using lumenta::util::cut_to_bytes;
using lumenta::util::numbered_file_name;

TEST(FileName, CutToBytesNeverSplitsACharacter) {
    struct Case {
        const char* text;
        std::size_t max;
        const char* expected;
    };
    // The limit is in bytes: "aäb" takes 1 + 2 + 1, so a limit of 2 leaves only "a" and 3 takes in
    // the "ä".
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\u00E4b", 2, "a"},  // the two bytes of ä do not fit after "a"
        {"a\u00E4b", 3, "a\u00E4"},
        {"\u20AC\u20AC", 5, "\u20AC"},  // three-byte characters
        {"x\U0001F600", 4, "x"},        // a four-byte character
        {"x\U0001F600", 5, "x\U0001F600"},
        {"\u00E4", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_to_bytes(c.text, c.max), c.expected) << c.text << " / " << c.max;
    }
}

TEST(FileName, NumberedNamesFitTheLimit) {
    EXPECT_EQ(numbered_file_name("x", 1, ".docx"), "x.docx");
    EXPECT_EQ(numbered_file_name("x", 2, ".docx"), "x (2).docx");
    EXPECT_EQ(numbered_file_name("x", 12, ".pdf"), "x (12).pdf");
    std::string long_base;
    // 200 two-byte characters make 400 bytes, long enough to need cutting.
    for (int k = 0; k < 200; ++k)
        long_base += "\u00F6";
    for (const unsigned long n : {1ul, 2ul, 1000ul}) {
        const std::string name = numbered_file_name(long_base, n, ".docx");
        EXPECT_LE(name.size(), lumenta::util::MAX_FILE_NAME_BYTES) << n;
        // Dropping whole two-byte characters wastes at most one byte, so a shorter name was cut
        // too far.
        EXPECT_GE(name.size(), lumenta::util::MAX_FILE_NAME_BYTES - 1) << n;
        // The first name carries no number; for 2 the suffix is " (2).docx".
        const std::string suffix = (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".docx";
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
        // An odd number of bytes would mean half a character.
        EXPECT_EQ((name.size() - suffix.size()) % 2, 0u) << "a character was split";
    }
}

/*
 * Checks the UTF-8 helpers against literal strings and against ICU's character database. Decoding
 * and the character classes come first, then a sweep over all code points, since the word
 * functions build on the same idea of white space. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "lumenta/text/unicode.h"

using namespace lumenta::text;

TEST(Unicode, DecodingHandlesInvalidBytesAsAsked) {
    // Two sequences are cut short: C3 lacks its second byte and E2 82 its third. Replacing gives
    // one U+FFFD for each bad byte, so E2 82 becomes two.
    const std::string bad = "a\xC3(\xE2\x82z\xF0\x9F\x98\x80";
    EXPECT_EQ(to_u32(bad, InvalidBytes::drop), U"a(z\U0001F600");
    EXPECT_EQ(to_u32(bad, InvalidBytes::replace), U"a\uFFFD(\uFFFD\uFFFDz\U0001F600");
    EXPECT_FALSE(is_valid_utf8(bad));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // an overlong form
    EXPECT_TRUE(is_valid_utf8("Stra\u00DFe \u4E2D"));
    EXPECT_EQ(to_utf8(U"\u00E4\U0001F600"), "\u00E4\U0001F600");
}

TEST(Unicode, CharacterClasses) {
    for (const char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\x1C', U'\x85', U'\u00A0',
                             U'\u2000', U'\u2028', U'\u2029', U'\u202F', U'\u3000'}) {
        EXPECT_TRUE(is_space(c)) << static_cast<int>(c);
    }
    for (const char32_t c : {U'a', U'\u200B', U'\uFEFF', U'_', U'.'}) {
        EXPECT_FALSE(is_space(c)) << static_cast<int>(c);
    }
    EXPECT_TRUE(is_alnum(U'\u00E4'));
    EXPECT_TRUE(is_alnum(U'\u0665'));  // Arabic-Indic digit five
    EXPECT_TRUE(is_alnum(U'\u00BD'));  // vulgar fraction one half has a numeric value
    EXPECT_FALSE(is_alnum(U'_'));
    EXPECT_TRUE(is_word_char(U'_'));
    EXPECT_TRUE(is_punct(U'\u00A7'));
    EXPECT_TRUE(is_punct(U'\u2013'));
    EXPECT_FALSE(is_punct(U'\u00A0'));
}

TEST(Unicode, WhiteSpaceIsTheCharacterDatabasesForEveryCodePoint) {
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        // Both properties are needed: U+00A0 is a space separator without a white-space direction,
        // while tab and U+001C are control characters known only by their direction.
        const auto bidi = u_charDirection(c);
        const bool database = u_charType(c) == U_SPACE_SEPARATOR || bidi == U_WHITE_SPACE_NEUTRAL ||
                              bidi == U_BLOCK_SEPARATOR || bidi == U_SEGMENT_SEPARATOR;
        // ASSERT ends the sweep at the first mismatch instead of reporting up to a million.
        ASSERT_EQ(is_space(static_cast<char32_t>(c)), database) << std::hex << c;
        // The word splits decode only characters that start with these bytes.
        if (database && c >= 0x80) {
            const auto lead = static_cast<unsigned char>(to_utf8(std::u32string(1, c)).front());
            EXPECT_TRUE(lead == 0xC2 || (lead >= 0xE1 && lead <= 0xE3)) << std::hex << c;
        }
    }
}

TEST(Unicode, LowerCasingAndWords) {
    EXPECT_EQ(to_lower("\u0130STANBUL \u00C4RGER"), "i\u0307stanbul \u00E4rger");
    EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδος");  // final sigma
    EXPECT_EQ(split_words("  a\u00A0b\tc  "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(collapse_spaces(" Preis:\t\t 10  EUR "), "Preis: 10 EUR");
    // Characters above ASCII that are no white space, and ill-formed bytes, stay inside words.
    EXPECT_EQ(split_words("\u00E4\u2013b\u3000c\u20AC"),
              (std::vector<std::string>{"\u00E4\u2013b", "c\u20AC"}));
    // The literal is split because "b" is a hex digit and would join the escape \x80. E2 80 80 is
    // U+2000, a space, so the stray F0 before it must not swallow it.
    EXPECT_EQ(split_words("a\xF0\xE2\x80\x80"
                          "b\xC3"),
              (std::vector<std::string>{"a\xF0", "b\xC3"}));
    // The dash E2 80 93 shares two bytes with the space U+202F (E2 80 AF), so only the third byte
    // tells them apart.
    EXPECT_EQ(count_words("x\xE2\x80\x93 y\u202Fz"), 3u);
    EXPECT_TRUE(is_collapsed("a\xC3 b \u201Ec\u201C"));
    // One space is not enough: it must be the ASCII one.
    EXPECT_FALSE(is_collapsed("a\u00A0b"));
    EXPECT_FALSE(is_collapsed("a \u2009b"));
    EXPECT_EQ(collapse_spaces("\u00E4  \u2003 \u00F6"), "\u00E4 \u00F6");
    EXPECT_EQ(count_words(""), 0u);
    EXPECT_EQ(trim("\u00A0 x y \n"), "x y");
    // Counts are characters, not bytes: two of them are four bytes here.
    EXPECT_EQ(head("\u00E4\u00F6\u00FC", 2), "\u00E4\u00F6");
    EXPECT_EQ(tail("\u00E4\u00F6\u00FC", 2), "\u00F6\u00FC");
    EXPECT_EQ(length("\u00E4\u00F6\u00FC"), 3u);
}

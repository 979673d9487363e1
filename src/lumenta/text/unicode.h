#pragma once

// UTF-8 and Unicode character classes as the engine and the readers use them.
// Classes follow the conventions of common regular-expression engines in Unicode mode:
//   white space  - the characters of Unicode category Zs, the bidi classes B, S and WS
//                  (tab, line feed, CR, U+001C..U+001F, U+0085, U+00A0, U+2028, U+2029 ...)
//   alnum        - letters (category L*) and characters with a numeric value
//   word char    - alnum or the underscore

#include <string>
#include <string_view>
#include <vector>

namespace lumenta::text {

enum class InvalidBytes {
    replace,  // each invalid sequence becomes U+FFFD
    drop,     // invalid bytes vanish
};

// Decodes UTF-8. Invalid sequences are handled as `mode` says.
std::u32string to_u32(std::string_view utf8, InvalidBytes mode = InvalidBytes::replace);
// True when every byte belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view bytes);
std::string to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);
// Decodes the code point at utf8[i] (i < size) and moves i past it. A byte that starts no
// well-formed sequence decodes as U+FFFD and is passed alone, as to_u32 does.
char32_t next_code_point(std::string_view utf8, std::size_t& i);
// The text with every invalid byte replaced by U+FFFD; valid text comes back unchanged.
std::string sanitize_utf8(std::string_view bytes);

namespace detail {
bool is_space_non_ascii(char32_t c);
}  // namespace detail

inline bool is_space(char32_t c) {
    if (c < 0x80) {
        return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    }
    return detail::is_space_non_ascii(c);
}
bool is_alnum(char32_t c);
bool is_word_char(char32_t c);
// True when the character is neither white space nor a word character.
inline bool is_punct(char32_t c) {
    return !is_space(c) && !is_word_char(c);
}

// Full Unicode lower-casing (special casings included, language-neutral).
std::u32string to_lower(std::u32string_view text);
std::string to_lower(std::string_view utf8);

// The text split at runs of white space, empty pieces dropped.
std::vector<std::string> split_words(std::string_view utf8);
// The same pieces as views into `utf8`.
std::vector<std::string_view> word_views(std::string_view utf8);
std::size_t count_words(std::string_view utf8);
// The words of the text joined with single spaces.
std::string collapse_spaces(std::string_view utf8);
// True when collapse_spaces(utf8) == utf8: no white space but single spaces between words.
bool is_collapsed(std::string_view utf8);
// The text without white space at either end (invalid bytes become U+FFFD).
std::string trim(std::string_view utf8);

// Code-point helpers for rules that count characters.
std::size_t length(std::string_view utf8);
// The first n code points (all when shorter).
std::string head(std::string_view utf8, std::size_t n);
// The last n code points (all when shorter).
std::string tail(std::string_view utf8, std::size_t n);

}  // namespace lumenta::text

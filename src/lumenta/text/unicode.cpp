#include "lumenta/text/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace lumenta::text {

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0 when it is not well formed.
std::size_t sequence_length(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

// True when every byte is ASCII.
bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// space_at for a character that starts with a byte above ASCII.
bool space_above_ascii(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    len = 1;
    if (b != 0xC2 && (b < 0xE1 || b > 0xE3)) {
        return false;
    }
    char32_t cp = 0;
    const std::size_t n = sequence_length(s, i, cp);
    if (n == 0) {
        return false;
    }
    len = n;
    return is_space(cp);
}

// Whether the character at s[i] is white space, and how many bytes on the next one starts: an
// ill-formed byte is one character (U+FFFD, no space). White space above ASCII starts with
// the byte C2, E1, E2 or E3 only (held by a test), so a character starting with any other byte
// is not decoded; its bytes are taken one by one, and none of them is white space.
inline bool space_at(std::string_view s, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        len = 1;
        return is_space(b);
    }
    return space_above_ascii(s, i, len);
}

template <typename F>
void for_each_word(std::string_view utf8, F&& f) {
    std::size_t i = 0;
    std::size_t start = std::string_view::npos;
    while (i < utf8.size()) {
        std::size_t len = 1;
        if (space_at(utf8, i, len)) {
            if (start != std::string_view::npos) {
                f(utf8.substr(start, i - start));
                start = std::string_view::npos;
            }
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos) {
        f(utf8.substr(start));
    }
}

}  // namespace

std::u32string to_u32(std::string_view utf8, InvalidBytes mode) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = sequence_length(utf8, i, cp);
        if (len == 0) {
            if (mode == InvalidBytes::replace) {
                out.push_back(0xFFFD);
            }
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII eight bytes at a time.
        std::uint64_t eight = 0;
        while (i + 8 <= bytes.size() &&
               (std::memcpy(&eight, bytes.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8;
        }
        if (i >= bytes.size()) {
            break;
        }
        char32_t cp = 0;
        const std::size_t len = sequence_length(bytes, i, cp);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

char32_t next_code_point(std::string_view utf8, std::size_t& i) {
    char32_t cp = static_cast<unsigned char>(utf8[i]);
    if (cp < 0x80) {
        ++i;
        return cp;
    }
    const std::size_t len = sequence_length(utf8, i, cp);
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::string sanitize_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t at = i;
        char32_t cp = 0;
        const std::size_t len = sequence_length(bytes, i, cp);
        if (len == 0) {
            append_utf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(bytes.substr(at, len));
            i += len;
        }
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        append_utf8(out, c);
    }
    return out;
}

// White space above ASCII: the space separators and the characters of bidirectional class
// white space, paragraph separator or segment separator, as listed by the character database
// (a test holds the list to ICU's data for every code point). A list, since the texts
// compared hold many characters above U+1680 (quotes, dashes, the euro sign) and this is asked
// of every one of them.
bool detail::is_space_non_ascii(char32_t c) {
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_alnum(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    const auto cp = static_cast<UChar32>(c);
    const auto mask = U_GET_GC_MASK(cp);
    if (mask & U_GC_L_MASK) {
        return true;
    }
    return u_getIntPropertyValue(cp, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_word_char(char32_t c) {
    return c == '_' || is_alnum(c);
}

std::u32string to_lower(std::u32string_view text) {
    bool ascii = true;
    for (const char32_t c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::u32string out(text);
        for (char32_t& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c += 'a' - 'A';
            }
        }
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    u.toLower(icu::Locale::getRoot());
    std::u32string out(static_cast<std::size_t>(u.countChar32()), U'\0');
    UErrorCode status = U_ZERO_ERROR;
    u.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
    return out;
}

std::string to_lower(std::string_view utf8) {
    return to_utf8(to_lower(to_u32(utf8)));
}

std::vector<std::string> split_words(std::string_view utf8) {
    std::vector<std::string> words;
    for_each_word(utf8, [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

std::vector<std::string_view> word_views(std::string_view utf8) {
    std::vector<std::string_view> words;
    for_each_word(utf8, [&](std::string_view w) { words.push_back(w); });
    return words;
}

std::size_t count_words(std::string_view utf8) {
    std::size_t n = 0;
    for_each_word(utf8, [&](std::string_view) { ++n; });
    return n;
}

std::string collapse_spaces(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    // ASCII text needs no decoding (speedup; same result as the general loop below).
    if (is_ascii(utf8)) {
        bool pending_space = false;
        for (const char ch : utf8) {
            if (is_space(static_cast<unsigned char>(ch))) {
                pending_space = !out.empty();
                continue;
            }
            if (pending_space) {
                out.push_back(' ');
                pending_space = false;
            }
            out.push_back(ch);
        }
        return out;
    }
    for_each_word(utf8, [&](std::string_view w) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.append(w);
    });
    return out;
}

bool is_collapsed(std::string_view utf8) {
    if (utf8.empty()) {
        return true;
    }
    std::size_t i = 0;
    bool after_space = true;  // at the start a space is as wrong as after another space
    while (i < utf8.size()) {
        const bool plain_space = utf8[i] == ' ';
        std::size_t len = 1;
        const bool space = space_at(utf8, i, len);
        i += len;
        if (space) {
            if (!plain_space || after_space) {
                return false;
            }
            after_space = true;
        } else {
            after_space = false;
        }
    }
    return utf8.empty() || !after_space;
}

namespace {

// The start of the code point that ends at `end` (> 0) in valid UTF-8.
std::size_t previous_start(std::string_view utf8, std::size_t end) {
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

}  // namespace

// Valid text (the usual case) is checked at speed and trimmed from both ends; otherwise one
// pass over the code points. No copy of the text but the result.
std::string trim(std::string_view utf8) {
    if (is_valid_utf8(utf8)) {
        std::size_t begin = 0;
        while (begin < utf8.size()) {
            char32_t cp = 0;
            const std::size_t len = sequence_length(utf8, begin, cp);
            if (!is_space(cp)) {
                break;
            }
            begin += len;
        }
        std::size_t end = utf8.size();
        while (end > begin) {
            const std::size_t at = previous_start(utf8, end);
            char32_t cp = 0;
            sequence_length(utf8, at, cp);
            if (!is_space(cp)) {
                break;
            }
            end = at;
        }
        return std::string(utf8.substr(begin, end - begin));
    }
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    bool valid = true;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        char32_t cp = 0;
        const std::size_t len = sequence_length(utf8, i, cp);
        if (len == 0) {
            valid = false;
            cp = 0xFFFD;
            i += 1;
        } else {
            i += len;
        }
        if (!is_space(cp)) {
            begin = std::min(begin, at);
            end = i;
        }
    }
    if (begin >= end) {
        return {};
    }
    const std::string_view kept = utf8.substr(begin, end - begin);
    return valid ? std::string(kept) : sanitize_utf8(kept);
}

std::size_t length(std::string_view utf8) {
    std::size_t n = 0;
    for (const char ch : utf8) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

namespace {

// Byte offset after the first n code points of the text (its size when it is shorter).
std::size_t offset_after(std::string_view utf8, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < utf8.size(); ++k) {
        next_code_point(utf8, i);
    }
    return i;
}

}  // namespace

// Both walk the UTF-8 bytes; only the part returned is copied (invalid bytes in it become
// U+FFFD, as a decoded round trip gives them). A text that is not longer comes back as it is.
std::string head(std::string_view utf8, std::size_t n) {
    const std::size_t end = offset_after(utf8, n);
    return end >= utf8.size() ? std::string(utf8) : sanitize_utf8(utf8.substr(0, end));
}

std::string tail(std::string_view utf8, std::size_t n) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < utf8.size(); ++total) {
        next_code_point(utf8, i);
    }
    if (n >= total) {
        return std::string(utf8);
    }
    return sanitize_utf8(utf8.substr(offset_after(utf8, total - n)));
}

}  // namespace lumenta::text

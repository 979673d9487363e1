/*
 * Reads the text of a CMap program and answers lookups on the result. A lexer cuts the bytes into
 * tokens, and parse_cmap collects operands until a keyword arrives, then stores them in a CMap
 * according to that keyword. Callers take the length of the next code from code_length, then pass
 * the code's value to cmap_unicode for text or cmap_cid for a CID. The Unicode lookup relies on
 * the range order that parse_cmap sets up at its end.
 */
#include "lumenta/extract/pdf_cmap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// Ranges up to this many codes are expanded into the single-code map.
constexpr std::uint64_t EXPAND_LIMIT = 256;
// Arrays nested deeper than this are damage: the lexer gives their brackets as keywords
// instead of descending (the lexer recurses once per level).
constexpr int MAX_ARRAY_DEPTH = 32;

// One lexical unit. Literal strings in parentheses also carry the kind hex, so codes and
// destinations work in either notation.
struct Token {
    enum Kind { hex, name, number, keyword, array } kind = keyword;
    std::string text;          // bytes of a hex string, name without slash, keyword
    long long value = 0;       // number
    std::vector<Token> items;  // array
};

// Walks the data once from front to back. It keeps a view, so the bytes must outlive the lexer,
// while tokens own copies of their text.
class Lexer {
  public:
    explicit Lexer(std::string_view data) : data_(data) {}

    std::optional<Token> next() { return next_at(0); }

  private:
    // Returns nothing only at the end of the data. Every other path moves pos_ forward, which is
    // what lets the loops over tokens end.
    std::optional<Token> next_at(int depth) {
        skip_space();
        if (pos_ >= data_.size())
            return std::nullopt;
        const char c = data_[pos_];
        if (c == '<') {
            // Tested before read_hex, which would otherwise take the second bracket as a skipped
            // character of a hex string.
            if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
                pos_ += 2;
                return Token{Token::keyword, "<<", 0, {}};
            }
            return read_hex();
        }
        // A single bracket yields the same token as a double one; parse_cmap passes over both
        // without touching the operands.
        if (c == '>') {
            pos_ += (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') ? 2 : 1;
            return Token{Token::keyword, ">>", 0, {}};
        }
        if (c == '[' && depth >= MAX_ARRAY_DEPTH) {
            ++pos_;
            return Token{Token::keyword, "[", 0, {}};
        }
        if (c == '[') {
            ++pos_;
            Token arr{Token::array, {}, 0, {}};
            // One array takes at most 100000 items; what follows is then read as tokens of the
            // enclosing level. An array cut off by the end of the data keeps the items read so
            // far.
            for (int guard = 0; guard < 100000; ++guard) {
                skip_space();
                if (pos_ >= data_.size())
                    break;
                if (data_[pos_] == ']') {
                    ++pos_;
                    break;
                }
                auto t = next_at(depth + 1);
                if (!t)
                    break;
                arr.items.push_back(std::move(*t));
            }
            return arr;
        }
        if (c == ']') {
            ++pos_;
            return Token{Token::keyword, "]", 0, {}};
        }
        if (c == '(')
            return read_literal();
        if (c == '/') {
            ++pos_;
            return Token{Token::name, read_regular(), 0, {}};
        }
        std::string word = read_regular();
        // Reached for a closing parenthesis or a curly brace. Without the step forward the same
        // byte would be read again on the next call.
        if (word.empty()) {
            ++pos_;  // a stray delimiter
            return Token{Token::keyword, std::string(1, c), 0, {}};
        }
        if (is_number(word)) {
            long long v = 0;
            // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over.
            const char* b = word.data() + (word[0] == '+' ? 1 : 0);
            const auto r = std::from_chars(b, word.data() + word.size(), v);
            if (r.ec != std::errc{})  // out of range of 64 bits: no usable number
                return Token{Token::keyword, std::move(word), 0, {}};
            return Token{Token::number, word, v, {}};
        }
        return Token{Token::keyword, std::move(word), 0, {}};
    }

    static bool is_delim(char c) {
        return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
               c == '}' || c == '/' || c == '%';
    }
    static bool is_ws(char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    }
    // Accepts whole numbers with an optional sign; "1.5" or a lone "-" stays a keyword. The word
    // must not be empty, as its first character is read unchecked.
    static bool is_number(const std::string& w) {
        std::size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
        if (i >= w.size())
            return false;
        for (; i < w.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(w[i])))
                return false;
        }
        return true;
    }
    // Skips comments along with white space: a percent sign hides the rest of its line.
    void skip_space() {
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (is_ws(c)) {
                ++pos_;
            } else if (c == '%') {
                while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r')
                    ++pos_;
            } else {
                break;
            }
        }
    }
    std::string read_regular() {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && !is_ws(data_[pos_]) && !is_delim(data_[pos_]))
            ++pos_;
        return std::string(data_.substr(start, pos_ - start));
    }
    Token read_hex() {
        ++pos_;
        std::string bytes;
        int pending = -1;
        while (pos_ < data_.size() && data_[pos_] != '>') {
            const char c = data_[pos_++];
            int h = -1;
            if (c >= '0' && c <= '9')
                h = c - '0';
            else if (c >= 'a' && c <= 'f')
                h = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                h = c - 'A' + 10;
            // Characters that are no hex digits, such as spaces and line breaks inside the string,
            // are passed over.
            if (h < 0)
                continue;
            if (pending < 0) {
                pending = h;
            } else {
                bytes += static_cast<char>(pending * 16 + h);
                pending = -1;
            }
        }
        // A missing last digit counts as 0: <4A F> gives the bytes 4A F0.
        if (pending >= 0)
            bytes += static_cast<char>(pending * 16);
        if (pos_ < data_.size())
            ++pos_;
        return Token{Token::hex, std::move(bytes), 0, {}};
    }
    Token read_literal() {
        ++pos_;
        std::string bytes;
        int depth = 1;
        while (pos_ < data_.size()) {
            const char c = data_[pos_++];
            if (c == '\\' && pos_ < data_.size()) {
                bytes += data_[pos_++];
                continue;
            }
            if (c == '(')
                ++depth;
            // Inner pairs of parentheses stay in the text and only the one closing the string is
            // dropped: (a(b)c) gives a(b)c.
            if (c == ')' && --depth == 0)
                break;
            bytes += c;
        }
        return Token{Token::hex, std::move(bytes), 0, {}};
    }

    std::string_view data_;
    std::size_t pos_ = 0;
};

// Reads up to four bytes, the highest first, so 01 02 gives 0x0102. Further bytes are ignored and
// an empty string gives 0. The width is not part of the result: <41> and <0041> both give 0x41.
std::uint32_t code_value(const std::string& bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return v;
}

// Pairs bytes into UTF-16 units, high byte first. A string of one byte becomes one unit, so <41>
// reads as U+0041; in longer strings an odd last byte is dropped.
std::u16string to_u16(const std::string& bytes) {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                     static_cast<unsigned char>(bytes[i + 1]));
    }
    if (bytes.size() == 1)
        out += static_cast<char16_t>(static_cast<unsigned char>(bytes[0]));
    return out;
}

std::string u16_to_utf8(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of i then passes the second half, which has been used.
                const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                text::append_utf8(out, cp);
                ++i;
            }
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            continue;
        text::append_utf8(out, u);
    }
    return out;
}

// Raises only the last unit, so 0066 0069 with offset 1 becomes 0066 006A. The sum wraps at 16
// bits without a carry into the unit before it; an empty base stays empty.
std::u16string offset_last(std::u16string base, std::uint32_t offset) {
    if (!base.empty())
        base.back() = static_cast<char16_t>(base.back() + offset);
    return base;
}

// Both ends must be strings of the same width, 1 to 4 bytes, because that width becomes the code
// length that code_length reports.
void add_codespace(CMap& cmap, const Token& lo, const Token& hi) {
    if (lo.kind != Token::hex || hi.kind != Token::hex || lo.text.empty() || lo.text.size() > 4 ||
        lo.text.size() != hi.text.size()) {
        return;
    }
    cmap.codespaces.push_back(
        {static_cast<int>(lo.text.size()), code_value(lo.text), code_value(hi.text)});
}

std::string destination_text(const Token& dst) {
    if (dst.kind == Token::hex)
        return utf16be_to_utf8(dst.text);
    if (dst.kind == Token::name) {
        return {};  // glyph-name destinations are rare; the font's encoding covers them
    }
    return {};
}

void add_bfrange(CMap& cmap, const Token& lo, const Token& hi, const Token& dst) {
    if (lo.kind != Token::hex || hi.kind != Token::hex)
        return;
    const std::uint32_t a = code_value(lo.text);
    const std::uint32_t b = code_value(hi.text);
    if (b < a)
        return;
    // Counted over the b - a + 1 codes with a 64-bit index, so that b = 0xFFFFFFFF ends.
    const std::uint64_t count = std::uint64_t{b} - a + 1;
    // One array element per code, starting at the low end: <10> <12> [<0041> <0042>] maps 0x10 and
    // 0x11 and leaves 0x12 without an entry. Surplus elements are ignored.
    if (dst.kind == Token::array) {
        for (std::uint64_t i = 0; i < dst.items.size() && i < count; ++i) {
            cmap.unicode[static_cast<std::uint32_t>(a + i)] =
                destination_text(dst.items[static_cast<std::size_t>(i)]);
        }
        return;
    }
    if (dst.kind != Token::hex)
        return;
    const std::u16string base = to_u16(dst.text);
    // A range of 256 codes is still expanded, one of 257 is kept whole. This bounds the memory
    // that a few bytes of input, such as a range over all 32-bit codes, can claim.
    if (count <= EXPAND_LIMIT) {
        for (std::uint64_t i = 0; i < count; ++i) {
            cmap.unicode[static_cast<std::uint32_t>(a + i)] =
                u16_to_utf8(offset_last(base, static_cast<std::uint32_t>(i)));
        }
    } else {
        cmap.unicode_ranges.push_back({a, b, base});
    }
}

void add_cidrange(CMap& cmap, const Token& lo, const Token& hi, const Token& cid) {
    if (lo.kind != Token::hex || hi.kind != Token::hex || cid.kind != Token::number)
        return;
    const std::uint32_t a = code_value(lo.text);
    const std::uint32_t b = code_value(hi.text);
    // The bounds on the CID keep the cast to 32 bits below from changing its value.
    if (b < a || cid.value < 0 || cid.value > 0xFFFFFFFF)
        return;
    cmap.cid_ranges.push_back({a, b, static_cast<std::uint32_t>(cid.value)});
}

}  // namespace

std::string utf16be_to_utf8(std::string_view bytes) {
    return u16_to_utf8(to_u16(std::string(bytes)));
}

CMap parse_cmap(std::string_view data) {
    CMap cmap;
    Lexer lexer(data);
    std::vector<Token> operands;
    // Kept apart from the operands, which are cleared after most keywords, so that usecmap finds
    // the latest name even then.
    std::optional<Token> last_name;
    for (std::size_t guard = 0; guard < 10'000'000; ++guard) {
        auto tok = lexer.next();
        if (!tok)
            break;
        if (tok->kind != Token::keyword) {
            // Must copy the token before the next statement moves it away.
            if (tok->kind == Token::name)
                last_name = *tok;
            operands.push_back(std::move(*tok));
            continue;
        }
        const std::string& op = tok->text;
        if (op == "endcodespacerange") {
            // Steps in pairs and leaves out a last operand without a partner.
            for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
                add_codespace(cmap, operands[i], operands[i + 1]);
            }
        } else if (op == "endbfchar") {
            for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
                if (operands[i].kind == Token::hex) {
                    // A code listed again replaces its earlier text. A destination that is not a
                    // string stores an empty text.
                    cmap.unicode[code_value(operands[i].text)] = destination_text(operands[i + 1]);
                }
            }
        } else if (op == "endbfrange") {
            for (std::size_t i = 0; i + 2 < operands.size(); i += 3) {
                add_bfrange(cmap, operands[i], operands[i + 1], operands[i + 2]);
            }
        } else if (op == "endcidchar") {
            for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
                if (operands[i].kind == Token::hex && operands[i + 1].kind == Token::number &&
                    operands[i + 1].value >= 0 && operands[i + 1].value <= 0xFFFFFFFF) {
                    cmap.cid_singles[code_value(operands[i].text)] =
                        static_cast<std::uint32_t>(operands[i + 1].value);
                }
            }
        } else if (op == "endcidrange") {
            for (std::size_t i = 0; i + 2 < operands.size(); i += 3) {
                add_cidrange(cmap, operands[i], operands[i + 1], operands[i + 2]);
            }
        } else if (op == "usecmap") {
            if (last_name)
                cmap.use_cmap = last_name->text;
        } else if (op == "<<" || op == ">>") {
            continue;  // dictionaries of the header keep their operands out of the way
        }
        // Also runs for keywords not handled above. In "2 beginbfchar <03> <0020> endbfchar" the
        // count 2 is thus gone before the pairs are collected and cannot shift them.
        operands.clear();
    }
    // cmap_unicode searches these ranges by bisection and needs them ordered by their low end. The
    // CID ranges stay in file order, as cmap_cid scans them from the front.
    std::sort(cmap.unicode_ranges.begin(), cmap.unicode_ranges.end(),
              [](const auto& x, const auto& y) { return x.low < y.low; });
    // The named map itself is not loaded. For names starting with "Identity" its two-byte
    // codespace is filled in here, unless the program declares its own.
    if (cmap.codespaces.empty() && cmap.use_cmap.rfind("Identity", 0) == 0) {
        cmap.codespaces.push_back({2, 0, 0xFFFF});
    }
    return cmap;
}

// Holds no mappings, so empty() is true for it, and cmap_cid returns each code unchanged.
CMap identity_cmap() {
    CMap cmap;
    cmap.codespaces.push_back({2, 0, 0xFFFF});
    cmap.use_cmap = "Identity-H";
    return cmap;
}

// Tries one byte first, then longer codes. With ranges 00 to 80 and 8140 to 9FFC, the bytes 81 40
// fail as 0x81 and fit as 0x8140, giving 2. The result is at least 1, even for empty data, so a
// caller stepping by it moves on.
int code_length(const CMap& cmap, std::string_view data, int fallback_bytes) {
    if (cmap.codespaces.empty())
        return std::max(1, std::min<int>(fallback_bytes, static_cast<int>(data.size())));
    std::uint32_t value = 0;
    for (int n = 1; n <= 4 && n <= static_cast<int>(data.size()); ++n) {
        value = (value << 8) | static_cast<unsigned char>(data[n - 1]);
        for (const auto& r : cmap.codespaces) {
            if (r.bytes == n && value >= r.low && value <= r.high)
                return n;
        }
    }
    // No range fits: take the shortest width that the ranges use.
    int shortest = 4;
    for (const auto& r : cmap.codespaces)
        shortest = std::min(shortest, r.bytes);
    return std::max(1, std::min<int>(shortest, static_cast<int>(data.size())));
}

std::string cmap_unicode(const CMap& cmap, std::uint32_t code) {
    if (const auto it = cmap.unicode.find(code); it != cmap.unicode.end())
        return it->second;
    if (!cmap.unicode_ranges.empty()) {
        auto it = std::upper_bound(cmap.unicode_ranges.begin(), cmap.unicode_ranges.end(), code,
                                   [](std::uint32_t c, const auto& r) { return c < r.low; });
        // The range before the found position is the last one starting at or below the code, and
        // the only one tested. With ranges 0x100 to 0x2FF and 0x500 to 0x7FF, code 0x300 leads to
        // the first, lies past its end and gives an empty text.
        if (it != cmap.unicode_ranges.begin()) {
            --it;
            if (code <= it->high)
                return u16_to_utf8(offset_last(it->base, code - it->low));
        }
    }
    return {};
}

// Single entries win over ranges, and among overlapping ranges the first in the file wins. With a
// range 0x20 to 0x7E starting at CID 1, code 0x41 gives 1 + 0x21 = 34.
std::uint32_t cmap_cid(const CMap& cmap, std::uint32_t code) {
    if (const auto it = cmap.cid_singles.find(code); it != cmap.cid_singles.end())
        return it->second;
    for (const auto& r : cmap.cid_ranges) {
        if (code >= r.low && code <= r.high)
            return r.cid + (code - r.low);
    }
    return code;
}

}  // namespace lumenta::extract::detail

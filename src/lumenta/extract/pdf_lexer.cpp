/*
 * Turns a content stream into tokens in one forward pass, driven by a single read position that
 * all methods share and that never moves back. Each call to next() skips white space and comments,
 * picks the token kind from the first character and hands strings to the literal or hex reader.
 * Dictionaries and arrays come out as separate open and close tokens, so pairing them is left to
 * the caller. Inline-image data isn't token text: the caller has to call skip_inline_image() right
 * after reading the ID word, before asking for another token.
 */
#include "lumenta/extract/pdf_lexer.h"

#include <charconv>
#include <cmath>

namespace lumenta::extract::detail {

namespace {

// Literal strings nest parentheses; deeper nesting than this is taken as damage.
constexpr int MAX_PAREN_DEPTH = 1000;

// NUL counts as white space here, as it does in PDF syntax, so it separates tokens and may stand
// around EI.
bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// These end a name, number or word without any space: "BT/F1" reads as the word BT and the name
// /F1.
bool is_delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// Returns -1 for anything that isn't a hex digit; callers use the sign as their test.
int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parse_number(std::string_view s, double& v) {
    // from_chars accepts a leading minus but no plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    // Some writers put a second minus or a trailing dot; from_chars takes the longest valid
    // prefix, which is what readers commonly do.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc{}) {
        // Second try with a zero before the point: "-.5" becomes "-0.5".
        if (s.front() == '.' || (s.size() > 1 && s[0] == '-' && s[1] == '.')) {
            std::string fixed(s);
            fixed.insert(fixed.front() == '-' ? 1 : 0, "0");
            const auto r2 = std::from_chars(fixed.data(), fixed.data() + fixed.size(), v);
            return r2.ec == std::errc{} && std::isfinite(v);
        }
        return false;
    }
    // from_chars also reads "inf" and "nan", so "-inf" gets this far and is turned down here.
    return std::isfinite(v);
}

}  // namespace

void ContentLexer::skip_space() {
    while (pos_ < data_.size()) {
        const char c = data_[pos_];
        if (is_space(c)) {
            ++pos_;
        } else if (c == '%') {
            while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r')
                ++pos_;
        } else {
            return;
        }
    }
}

// Expects the position on the opening parenthesis. The outer pair is dropped and balanced inner
// pairs are kept, so "(a(b)c)" gives "a(b)c". When the data ends first, the text read so far
// stands.
void ContentLexer::read_literal(std::string& out) {
    ++pos_;  // (
    int depth = 1;
    while (pos_ < data_.size()) {
        const char c = data_[pos_++];
        if (c == '\\') {
            if (pos_ >= data_.size())
                break;
            const char e = data_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                // A backslash before a line end joins the lines and adds nothing; CR LF counts as
                // one line end.
                case '\r':
                    if (pos_ < data_.size() && data_[pos_] == '\n')
                        ++pos_;
                    break;
                case '\n':
                    break;
                default:
                    if (e >= '0' && e <= '7') {
                        int v = e - '0';
                        // Up to two more octal digits: "\053" gives 5 * 8 + 3 = 43, a plus sign.
                        // Values above 255 keep their low eight bits.
                        for (int i = 0; i < 2 && pos_ < data_.size() && data_[pos_] >= '0' &&
                                        data_[pos_] <= '7';
                             ++i)
                            v = v * 8 + (data_[pos_++] - '0');
                        out += static_cast<char>(v & 0xFF);
                    } else {
                        // Any other escaped character stands for itself; an escaped parenthesis
                        // lands here and so leaves the depth alone.
                        out += e;
                    }
            }
            continue;
        }
        // At the depth limit an opening parenthesis is kept as text but no longer counted. The
        // next test lowers the depth as a side effect, so it must run once per closing
        // parenthesis.
        if (c == '(' && depth < MAX_PAREN_DEPTH) {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return;
        }
        out += c;
    }
}

void ContentLexer::read_hex(std::string& out) {
    ++pos_;  // <
    int pending = -1;
    while (pos_ < data_.size() && data_[pos_] != '>') {
        const int h = hex_digit(data_[pos_++]);
        // Anything but a hex digit is passed over, white space included.
        if (h < 0)
            continue;
        if (pending < 0) {
            pending = h;
        } else {
            out += static_cast<char>(pending * 16 + h);
            pending = -1;
        }
    }
    // An odd last digit is the high half of a byte: "<486>" gives 0x48 and 0x60.
    if (pending >= 0)
        out += static_cast<char>(pending * 16);
    if (pos_ < data_.size())
        ++pos_;  // >
}

void ContentLexer::next(ContentToken& t) {
    t.text.clear();
    skip_space();
    if (pos_ >= data_.size()) {
        t.kind = ContentToken::end;
        return;
    }
    const char c = data_[pos_];
    switch (c) {
        case '(':
            t.kind = ContentToken::string;
            read_literal(t.text);
            return;
        case '<':
            if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
                pos_ += 2;
                t.kind = ContentToken::dict_open;
                return;
            }
            t.kind = ContentToken::string;
            read_hex(t.text);
            return;
        case '>':
            if (pos_ + 1 < data_.size() && data_[pos_ + 1] == '>') {
                pos_ += 2;
                t.kind = ContentToken::dict_close;
                return;
            }
            // Stray characters are consumed one at a time, so that each call moves forward.
            ++pos_;
            t.kind = ContentToken::bad;
            return;
        case '[':
            ++pos_;
            t.kind = ContentToken::array_open;
            return;
        case ']':
            ++pos_;
            t.kind = ContentToken::array_close;
            return;
        case '/': {
            ++pos_;
            t.kind = ContentToken::name;
            t.text = "/";
            while (pos_ < data_.size() && !is_space(data_[pos_]) && !is_delimiter(data_[pos_])) {
                const char n = data_[pos_++];
                // "/A#20B" gives "/A B"; a # without two hex digits after it stays as it is.
                if (n == '#' && pos_ + 1 < data_.size() && hex_digit(data_[pos_]) >= 0 &&
                    hex_digit(data_[pos_ + 1]) >= 0) {
                    t.text +=
                        static_cast<char>(hex_digit(data_[pos_]) * 16 + hex_digit(data_[pos_ + 1]));
                    pos_ += 2;
                } else {
                    t.text += n;
                }
            }
            return;
        }
        case ')':
        case '{':
        case '}':
            ++pos_;
            t.kind = ContentToken::bad;
            return;
        default:
            break;
    }
    // The first character is neither white space nor a delimiter here, so the word has at least
    // one character.
    const std::size_t start = pos_;
    while (pos_ < data_.size() && !is_space(data_[pos_]) && !is_delimiter(data_[pos_]))
        ++pos_;
    const std::string_view word = data_.substr(start, pos_ - start);
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        // On failure from_chars leaves the value untouched, so t.value may still hold an earlier
        // number; check the kind first.
        t.kind = parse_number(word, t.value) ? ContentToken::number : ContentToken::bad;
        return;
    }
    t.kind = ContentToken::word;
    t.text.assign(word);
}

bool ContentLexer::skip_inline_image() {
    // The data starts after one white-space character and ends at "EI" that stands between
    // white space and white space (or the end, or a delimiter).
    if (pos_ < data_.size() && is_space(data_[pos_]))
        ++pos_;
    for (std::size_t p = pos_; p + 1 < data_.size(); ++p) {
        if (data_[p] != 'E' || data_[p + 1] != 'I')
            continue;
        // An EI right at the start of the data is accepted too, as an empty image.
        const bool before = p > pos_ ? is_space(data_[p - 1]) : p == pos_;
        const bool after =
            p + 2 >= data_.size() || is_space(data_[p + 2]) || is_delimiter(data_[p + 2]);
        if (!before || !after)
            continue;
        // Binary data can hold " EI " by chance: accept only when what follows looks like
        // content-stream text.
        bool plausible = true;
        // Looks at up to 32 bytes after EI; control characters other than white space, and bytes
        // from 0x7F up, rule the match out.
        for (std::size_t q = p + 2; q < data_.size() && q < p + 34; ++q) {
            const auto b = static_cast<unsigned char>(data_[q]);
            if (b >= 0x7F || (b < 0x20 && !is_space(static_cast<char>(b)))) {
                plausible = false;
                break;
            }
        }
        if (!plausible)
            continue;
        pos_ = p + 2;
        return true;
    }
    // With everything consumed, the following next() reports the end.
    pos_ = data_.size();
    return false;
}

}  // namespace lumenta::extract::detail

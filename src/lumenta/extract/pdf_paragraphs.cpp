#include "lumenta/extract/pdf_paragraphs.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// Two sizes count as one when they differ by at most this share.
constexpr double SAME_SIZE = 0.1;
// A baseline distance above usual × size × this (plus half a point) is a paragraph gap.
constexpr double GAP_FACTOR = 1.15;
// Left edges within max(1.5 pt, this × size) count as the same.
constexpr double SAME_EDGE = 0.3;
// Empty paragraphs read from one gap at most.
constexpr std::size_t MAX_BLANK_LINES = 10;
// An extra space between paragraphs within this share of one line pitch is a whole line.
constexpr double WHOLE_LINE = 0.1;
// Tops of the highest lines of two pages within this many points are one text-area top.
constexpr double SAME_PAGE_TOP = 2.0;

char32_t first_char(std::string_view s) {
    std::size_t n = s.empty() ? 0 : 1;
    while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    const std::u32string u = text::to_u32(s.substr(0, n));
    return u.empty() ? 0 : u.front();
}

// The last code point and where it starts.
std::pair<char32_t, std::size_t> last_char(std::string_view s) {
    if (s.empty())
        return {0, 0};
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
        --start;
    const std::u32string u = text::to_u32(s.substr(start));
    return {u.empty() ? 0 : u.back(), start};
}

bool is_lower(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool same_size(double a, double b) {
    return std::abs(a - b) <= SAME_SIZE * std::max(a, b);
}

double edge_tolerance(double size) {
    return std::max(1.5, SAME_EDGE * size);
}

bool ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// A footnote's mark: digits or a note symbol at the start, then a space.
bool starts_with_note_mark(std::string_view t) {
    for (const std::string_view sym : {"*", "\u2020", "\u2021"}) {
        if (t.starts_with(sym))
            return true;
    }
    std::size_t i = 0;
    while (i < t.size() && i < 4 && ascii_digit(t[i]))
        ++i;
    return i > 0 && i < t.size() && t[i] == ' ';
}

// The line runs to the right edge of its column, within its font size.
bool fills_column(const TextBlock& b) {
    return b.bbox.right >= b.column_right - (b.size > 0 ? b.size : 10.0);
}

// The number of a label "12." at the start of a text; 0 when there is none.
long leading_number(std::string_view t) {
    long n = 0;
    std::size_t i = 0;
    while (i < t.size() && i < 6 && ascii_digit(t[i]))
        n = n * 10 + (t[i++] - '0');
    return i > 0 && i + 1 < t.size() && t[i] == '.' && t[i + 1] == ' ' ? n : 0;
}

// `next` goes on the numbering that `paragraph` starts: "1. ..." followed by "2. ...".
bool next_number(std::string_view paragraph, std::string_view next) {
    const long a = leading_number(paragraph);
    return a > 0 && leading_number(next) == a + 1;
}

}  // namespace

bool starts_with_label(const BodyLine& line) {
    const std::string& t = line.text;
    if (t.rfind("\xC2\xA7", 0) == 0)  // §
        return true;
    for (const char* bullet : {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA", "\xEF\x82\xB7",
                               "\xE2\x80\x93 ", "- ", "* ", "\xC2\xB7"}) {
        if (t.rfind(bullet, 0) == 0)
            return true;
    }
    // "(2)", "(a)", "2)", "a)", "iv)": at most four letters or digits and a parenthesis.
    std::size_t i = t.starts_with('(') ? 1 : 0;
    const std::size_t start = i;
    while (i < t.size() && i - start < 4 && ascii_alnum(t[i]))
        ++i;
    if (i > start && i < t.size() && t[i] == ')' && (i + 1 == t.size() || t[i + 1] == ' '))
        return true;
    // "1." or "2.3" or "4.1.2." before a wide gap (a tab or an aligned list): a date such
    // as "1. Januar" at the start of a wrapped line has an ordinary space.
    i = 0;
    while (i < t.size() && (ascii_digit(t[i]) || (t[i] == '.' && i > 0)))
        ++i;
    if (i > 0 && i < t.size() && t[i] == ' ' && t.find('.') < i && line.block) {
        const TextBlock& b = *line.block;
        const double gap = b.second_word_x0 - b.first_word_x1;
        return b.second_word_x0 > 0 && gap > 0.5 * b.size;
    }
    return false;
}

// The key counted most often (the smallest of equals) and its count; (0, 0) when none is.
std::pair<long, std::size_t> most_common(const std::map<long, std::size_t>& counts) {
    std::pair<long, std::size_t> best{0, 0};
    for (const auto& [key, n] : counts) {
        if (n > best.second) {
            best = {key, n};
        }
    }
    return best;
}

double usual_line_pitch(const std::vector<BodyLine>& lines) {
    // Pitch / size in hundredths; [0] after lines that fill their column and go on at the
    // same left edge (surely inside a paragraph), [1] after any line.
    std::map<long, std::size_t> counts[2];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TextBlock& a = *lines[i - 1].block;
        const TextBlock& b = *lines[i].block;
        if (lines[i - 1].page != lines[i].page || a.region != b.region || !(a.size > 0) ||
            !same_size(a.size, b.size)) {
            continue;
        }
        const double ratio = (b.bbox.bottom - a.bbox.bottom) / a.size;
        if (!(ratio > 0.8 && ratio < 3.0))
            continue;
        const long key = std::lround(ratio * 50) * 2;
        if (fills_column(a) && std::abs(b.bbox.left - a.bbox.left) <= edge_tolerance(a.size))
            ++counts[0][key];
        ++counts[1][key];
    }
    for (const auto& c : counts) {
        if (const auto [best, best_count] = most_common(c); best_count > 0)
            return static_cast<double>(best) / 100.0;
    }
    return 1.2;
}

bool continues_paragraph(const BodyLine& prev, double own_pitch, const BodyLine& next,
                         const BodyLine* after, double line_pitch) {
    if (prev.text.empty() || next.text.empty() || prev.block->table_row || next.block->table_row)
        return false;
    // A footnote starts with its mark; body text and footnotes never run into each other.
    if (prev.block->footnote != next.block->footnote ||
        (next.block->footnote && starts_with_note_mark(next.text))) {
        return false;
    }
    const TextBlock& p = *prev.block;
    const TextBlock& n = *next.block;
    if (p.aside != n.aside)
        return false;
    const bool same_column = prev.page == next.page && p.region == n.region;
    const double size = p.size > 0 ? p.size : 10.0;
    const double tol = edge_tolerance(size);

    // Signs on the page that `next` starts a paragraph.
    const bool style_change = !same_size(p.size, n.size) || p.bold != n.bold;
    const bool label = starts_with_label(next);
    bool gap = false, indent = false, aligned = false;
    if (same_column) {
        const double pitch = n.bbox.bottom - p.bbox.bottom;
        // The paragraph's own line pitch once it has two lines; else the usual one, or a
        // wider one that the following line keeps (1.5-line or double spacing).
        double expected = own_pitch > 0 ? own_pitch : line_pitch * size;
        if (own_pitch == 0 && fills_column(p) && after && after->page == next.page &&
            after->block->region == n.region && same_size(after->block->size, n.size) &&
            std::abs((after->block->bbox.bottom - n.bbox.bottom) - pitch) <= 0.5 &&
            std::abs(after->block->bbox.left - n.bbox.left) <= tol) {
            expected = std::max(expected, pitch);
        }
        // The first word of `next` had no room at the end of `prev`.
        const double first_word = std::max(0.0, n.first_word_x1 - n.first_word_x0);
        const bool full =
            fills_column(p) || p.bbox.right + 0.25 * size + first_word > p.column_right;
        // A first line that is full and stands at the column's edge, followed by a line
        // further in, starts a paragraph with a hanging indent.
        const bool first_full = own_pitch == 0 && full &&
                                std::abs(p.bbox.left - p.column_left) <= tol &&
                                n.bbox.left > p.bbox.left && n.bbox.left - p.bbox.left <= 72;
        // A line that fills its column goes on in a line at the paragraph's edge however wide
        // the paragraph's line spacing (up to triple spacing of a tall font: 5 sizes); a
        // first line under which the next one hangs also when only the next word had no room.
        if ((fills_column(p) || first_full) && pitch <= 5 * size &&
            (first_full || std::abs(n.bbox.left - p.bbox.left) <= tol))
            expected = std::max(expected, pitch);
        gap = pitch > expected * GAP_FACTOR + 0.5 || pitch <= 0;
        const double left = n.bbox.left;
        if (own_pitch == 0) {
            const bool hanging =
                first_full || (p.second_word_x0 > 0 && std::abs(left - p.second_word_x0) <= tol);
            aligned = std::abs(left - p.bbox.left) <= tol || left < p.bbox.left - tol || hanging;
        } else {
            aligned = std::abs(left - p.bbox.left) <= tol;
        }
        indent = !aligned && left > p.bbox.left;
        // Centred lines about one centre continue like aligned ones.
        const double pc = (p.bbox.left + p.bbox.right) / 2;
        const double nc = (n.bbox.left + n.bbox.right) / 2;
        const double cc = (p.column_left + p.column_right) / 2;
        if (!aligned && std::abs(pc - cc) <= tol && std::abs(nc - cc) <= tol &&
            p.bbox.left > p.column_left + tol) {
            aligned = true;
            indent = false;
        }
    } else {
        aligned = std::abs(n.bbox.left - n.column_left) <= tol;
        indent = !aligned;
    }
    const bool starts = style_change || label || gap || indent;
    if (starts)
        return false;

    // Wrapped: the line fills its column, or the next line's first word did not fit.
    const double first_word = std::max(0.0, n.first_word_x1 - n.first_word_x0);
    const double right = p.column_right;
    const bool wrapped =
        p.bbox.right >= right - size || p.bbox.right + 0.25 * size + first_word > right;
    if (wrapped && aligned)
        return true;

    // The text rule: the previous line ends no sentence and the next starts in lower case.
    return !ends_sentence(prev.text) && is_lower(first_char(next.text));
}

double usual_paragraph_gap(const std::vector<BodyLine>& lines, double line_pitch) {
    std::map<long, std::size_t> counts;  // extra space in half points
    std::map<long, double> in_lines;     // that extra space in line pitches (the first met)
    bool unspaced_end = false;           // a paragraph ends with no extra space after it
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TextBlock& a = *lines[i - 1].block;
        const TextBlock& b = *lines[i].block;
        if (lines[i - 1].page != lines[i].page || a.region != b.region || !(a.size > 0) ||
            !same_size(a.size, b.size)) {
            continue;
        }
        const double extra = (b.bbox.bottom - a.bbox.bottom) - line_pitch * a.size;
        if (extra > 0.5 && extra < 4 * a.size) {
            const long key = std::lround(extra * 2);
            ++counts[key];
            in_lines.emplace(key, extra / (line_pitch * a.size));
        }
        // The next line's first word would have fitted, and the text shows no word broken
        // or running on: `a` ends its paragraph.
        const double first_word = std::max(0.0, b.first_word_x1 - b.first_word_x0);
        if (std::abs(extra) <= 0.5 && !a.table_row && !b.table_row &&
            a.bbox.right + 0.25 * a.size + first_word < a.column_right - a.size &&
            !is_hyphen_char(last_char(lines[i - 1].text).first) &&
            !is_lower(first_char(lines[i].text))) {
            unspaced_end = true;
        }
    }
    const auto [best, best_count] = most_common(counts);
    // The usual extra space is one whole line while some paragraphs end without any: the
    // paragraphs have no spacing, and the space is an empty paragraph.
    if (best_count > 0 && unspaced_end && std::abs(in_lines[best] - 1.0) <= WHOLE_LINE)
        return 0;
    return static_cast<double>(best) / 2.0;
}

std::size_t blank_lines_between(const BodyLine& prev, const BodyLine& next, double line_pitch,
                                double paragraph_gap) {
    const TextBlock& a = *prev.block;
    const TextBlock& b = *next.block;
    if (prev.page != next.page || a.region != b.region || !(a.size > 0) || a.table_row ||
        b.table_row || a.footnote || b.footnote) {
        return 0;
    }
    const double blank = line_pitch * a.size + paragraph_gap;  // one empty paragraph
    const double extra = (b.bbox.top - a.bbox.bottom) - (line_pitch - 1) * a.size - paragraph_gap;
    if (!(blank > 0) || !(extra > 0))
        return 0;
    const double n = std::floor(extra / blank + 0.35);
    return n >= 1 ? static_cast<std::size_t>(std::min(n, static_cast<double>(MAX_BLANK_LINES))) : 0;
}

std::optional<double> usual_page_top(const std::vector<BodyLine>& lines) {
    std::map<std::size_t, double> tops;  // page -> top of its highest body line
    for (const BodyLine& l : lines) {
        const TextBlock& b = *l.block;
        if (b.aside || b.footnote || !std::isfinite(b.bbox.top))
            continue;
        const auto [it, fresh] = tops.emplace(l.page, b.bbox.top);
        if (!fresh)
            it->second = std::min(it->second, b.bbox.top);
    }
    std::vector<double> sorted;
    for (const auto& [page, top] : tops)
        sorted.push_back(top);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] - sorted[i - 1] <= SAME_PAGE_TOP)
            return sorted[i - 1];
    }
    return std::nullopt;
}

std::size_t blank_lines_at_page_top(const BodyLine& first, double page_top, double line_pitch,
                                    double paragraph_gap) {
    const TextBlock& b = *first.block;
    if (!(b.size > 0) || b.aside || b.footnote)
        return 0;
    const double blank = line_pitch * b.size + paragraph_gap;
    const double extra = b.bbox.top - page_top;
    if (!(blank > 0) || !(extra > 0))
        return 0;
    const double n = std::floor(extra / blank + 0.35);
    return n >= 1 ? static_cast<std::size_t>(std::min(n, static_cast<double>(MAX_BLANK_LINES))) : 0;
}

std::vector<TextFormatPair> assemble_paragraphs(const std::vector<BodyLine>& lines) {
    const double pitch = usual_line_pitch(lines);
    const double paragraph_gap = usual_paragraph_gap(lines, pitch);
    const std::optional<double> page_top = usual_page_top(lines);
    // The top of each page's highest body line, for the blank lines at a page's top.
    std::map<std::size_t, double> highest;
    for (const BodyLine& l : lines) {
        if (l.block->aside || l.block->footnote)
            continue;
        const auto [it, fresh] = highest.emplace(l.page, l.block->bbox.top);
        if (!fresh)
            it->second = std::min(it->second, l.block->bbox.top);
    }
    std::vector<TextFormatPair> out;
    const BodyLine* prev = nullptr;
    double own_pitch = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BodyLine& line = lines[i];
        const BodyLine* after = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
        if (prev && !next_number(out.back().first, line.text) &&
            continues_paragraph(*prev, own_pitch, line, after, pitch)) {
            std::string& text = out.back().first;
            const auto [last, start] = last_char(text);
            const bool dash = start > 0 && text[start - 1] == ' ';
            if (last == 0xAD ||
                (is_hyphen_char(last) && !dash && is_lower(first_char(line.text)))) {
                text.resize(start);
                text += line.text;
            } else if (is_hyphen_char(last) && !dash) {
                text += line.text;  // E-Mail, Vertrags-Partner
            } else {
                text += ' ';
                text += line.text;
            }
            if (own_pitch == 0 && prev->page == line.page &&
                prev->block->region == line.block->region) {
                own_pitch = line.block->bbox.bottom - prev->block->bbox.bottom;
            }
            prev = &line;
            continue;
        }
        if (prev) {
            std::size_t blanks = blank_lines_between(*prev, line, pitch, paragraph_gap);
            // The first line of a new page that is its highest line: an empty paragraph
            // that a page break carried over stands above it.
            if (prev->page != line.page && page_top && highest.count(line.page) &&
                line.block->bbox.top <= highest[line.page] + SAME_PAGE_TOP) {
                blanks = blank_lines_at_page_top(line, *page_top, pitch, paragraph_gap);
            }
            for (; blanks > 0; --blanks)
                out.emplace_back(std::string(), ParaFormat{});
        }
        out.emplace_back(line.text, line.format);
        prev = &line;
        own_pitch = 0;
    }
    return out;
}

}  // namespace lumenta::extract::detail

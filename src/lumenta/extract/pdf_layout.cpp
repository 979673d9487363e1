#include "lumenta/extract/pdf_layout.h"

#include <unicode/uchar.h>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "lumenta/extract/pdf_columns.h"
#include "lumenta/extract/pdf_grid.h"
#include "lumenta/extract/pdf_rotation.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// The block of one line fragment holding `text`, on a page of `page_height` in `region`.
TextBlock block_of(const LineFragment& f, std::string text, double page_height,
                   std::size_t region) {
    TextBlock b;
    b.bbox = {f.x0, f.y0, f.x1, f.y1};
    b.text = std::move(text);
    b.page_height = page_height;
    b.size = f.size;
    b.bold = f.bold;
    b.first_word_x0 = f.first_word_x0;
    b.first_word_x1 = f.first_word_x1;
    b.second_word_x0 = f.second_word_x0;
    b.region = region;
    return b;
}

// The element at position count / 2 of the sorted values above 0; 0 when there are none.
double upper_median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return !(v > 0); });
    if (values.empty())
        return 0;
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Code points in UTF-8 text (a character's text is short; this avoids decoding).
std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

bool is_blank(std::string_view s) {
    bool ascii = true;
    for (const char c : s)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {  // ASCII fast path, same answer as the Unicode test below
        for (const char c : s) {
            if (!text::is_space(static_cast<unsigned char>(c)))
                return false;
        }
        return true;
    }
    for (const char32_t c : text::to_u32(s)) {
        if (!text::is_space(c))
            return false;
    }
    return true;
}

struct CharRef {
    const PdfChar* ch;
    double mid;
    bool bold;
};

// The gap to the previous character above which a space is put in, in points.
double space_gap(const PdfChar& c) {
    if (c.word_gap > 0)
        return c.word_gap;
    return 0.25 * (c.size != 0 ? c.size : 10.0);
}

// The same glyph drawn twice at (nearly) the same place, as some writers do for bold or
// shadowed text: the second copy is not read.
bool is_repeat(const PdfChar& prev, const PdfChar& c) {
    const double w = std::max(prev.x1 - prev.x0, 0.1);
    return c.text == prev.text && std::abs(c.x0 - prev.x0) < 0.3 * w &&
           std::abs(c.top - prev.top) < 0.3 * std::max(prev.height(), 0.1);
}

// A space glyph drawn over most of the glyph before it, as some writers put one behind a
// ligature (the "fi" glyph advances less than its own width and the space is moved back
// onto it): the letters before and after it touch, so it ends no word.
bool is_overdrawn_space(const PdfChar& prev, const PdfChar& space) {
    const double w = space.x1 - space.x0;
    return w > 0 && prev.x1 - space.x0 > 0.5 * w;
}

// Same font and (within 5 %) the same size: glyphs of one run of text.
bool same_run_style(const PdfChar& a, const PdfChar& b) {
    return a.fontname() == b.fontname() &&
           std::abs(a.size - b.size) <= 0.05 * std::max(a.size, b.size);
}

// A space glyph between two touching letters of one font and size, the space itself of
// another font or size (as a form's blank line of spaces lies under the value written into
// it): the space belongs to another layer of the page and ends no word. `next` is the
// next non-blank glyph of the line (null when there is none).
bool is_foreign_space(const PdfChar& prev, const PdfChar& space, const PdfChar* next) {
    return next && same_run_style(prev, *next) && !same_run_style(prev, space) &&
           next->x0 - prev.x1 <= space_gap(*next) && space.x0 <= next->x0 && space.x1 >= prev.x1;
}

// Digits and the usual note symbols: what a footnote mark is made of.
bool is_mark_text(std::string_view t) {
    if (t.empty())
        return false;
    if (t == "*" || t == "\u2020" || t == "\u2021")
        return true;
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The vertical middle of a row's characters in its own size, and that size, for the test of
// raised footnote marks.
struct RowBase {
    double size = 0;
    double mid = 0;
};

RowBase row_base(const std::vector<CharRef>& row) {
    std::vector<double> sizes;
    sizes.reserve(row.size());
    for (const CharRef& r : row)
        sizes.push_back(r.ch->size);
    RowBase base{upper_median(std::move(sizes)), 0};
    double sum = 0;
    std::size_t n = 0;
    for (const CharRef& r : row) {
        if (r.ch->size > 0.85 * base.size) {
            sum += r.mid;
            ++n;
        }
    }
    base.mid = n > 0 ? sum / static_cast<double>(n) : 0;
    return base;
}

// `c`, following `prev`, is a raised footnote mark set behind a word: smaller, with its
// middle well above the row's, of digits or a note symbol, after a letter in the row's size.
bool is_raised_mark(const PdfChar& prev, const CharRef& c, const RowBase& base) {
    return base.size > 0 && c.ch->size <= 0.85 * base.size && prev.size > 0.85 * base.size &&
           c.mid < base.mid - 0.15 * base.size && is_mark_text(c.ch->text) &&
           !is_mark_text(prev.text) && !is_blank(prev.text);
}

// Full stops in a row that make a leader (a table of contents' dots before the page
// number): the leader is a word of its own, so the number after it is one too.
constexpr std::size_t LEADER_DOTS = 4;

// `row` holds the characters of one visual line (or of one column's part of it).
// `split_marks`: raised footnote marks get a space before them instead of being glued onto
// the word they follow (the page has a footnote area).
LineFragment make_fragment(std::vector<CharRef>& row, double page_height,
                           bool split_marks = false) {
    std::stable_sort(row.begin(), row.end(),
                     [](const CharRef& a, const CharRef& b) { return a.ch->x0 < b.ch->x0; });
    const RowBase base = split_marks ? row_base(row) : RowBase{};
    LineFragment frag;
    frag.page_height = page_height;
    frag.text = row.front().ch->text;
    // Words seen so far (0 while only blanks came), and whether a word boundary is pending.
    int words = is_blank(frag.text) ? 0 : 1;
    bool boundary = false;
    if (words == 1) {
        frag.first_word_x0 = row.front().ch->x0;
        frag.first_word_x1 = row.front().ch->x1;
    }
    std::size_t kept = 1;
    // Full stops in a row up to the previous glyph: a leader of dots ends its word.
    std::size_t dots = row.front().ch->text == "." ? 1 : 0;
    for (std::size_t i = 1; i < row.size(); ++i) {
        const PdfChar& c = *row[i].ch;
        const PdfChar& prev = *row[kept - 1].ch;
        const bool blank = is_blank(c.text);
        if (is_repeat(prev, c) || (blank && is_overdrawn_space(prev, c)))
            continue;
        if (blank && !is_blank(prev.text)) {
            std::size_t k = i + 1;
            while (k < row.size() && is_blank(row[k].ch->text))
                ++k;
            if (is_foreign_space(prev, c, k < row.size() ? row[k].ch : nullptr))
                continue;
        }
        row[kept++] = row[i];
        const bool leader_end = dots >= LEADER_DOTS && c.text != "." && !blank;
        dots = c.text == "." ? dots + 1 : 0;
        const bool gap = c.x0 - prev.x1 > space_gap(c) || leader_end ||
                         (split_marks && is_raised_mark(prev, row[i], base));
        if (gap && !blank && !frag.text.ends_with(' '))
            frag.text += ' ';
        frag.text += c.text;
        if (blank) {
            boundary = true;
            continue;
        }
        if (words == 0 || boundary || gap) {
            ++words;
            if (words == 1)
                frag.first_word_x0 = c.x0;
            if (words == 2)
                frag.second_word_x0 = c.x0;
        }
        boundary = false;
        if (words == 1)
            frag.first_word_x1 = std::max(frag.first_word_x1, c.x1);
    }
    row.resize(kept);
    frag.x0 = row.front().ch->x0;
    frag.x1 = row.front().ch->x1;
    frag.y0 = row.front().ch->top;
    frag.y1 = row.front().ch->bottom;
    double mids = 0;
    std::size_t bold_len = 0, all_len = 0;
    std::vector<double> sizes;
    sizes.reserve(row.size());
    for (const CharRef& r : row) {
        frag.x0 = std::min(frag.x0, r.ch->x0);
        frag.x1 = std::max(frag.x1, r.ch->x1);
        frag.y0 = std::min(frag.y0, r.ch->top);
        frag.y1 = std::max(frag.y1, r.ch->bottom);
        mids += r.mid;
        sizes.push_back(r.ch->size);
        const std::size_t len = code_points(r.ch->text);
        all_len += len;
        if (r.bold)
            bold_len += len;
    }
    frag.ymid = mids / static_cast<double>(row.size());
    frag.size = upper_median(std::move(sizes));
    frag.bold = all_len > 0 && static_cast<double>(bold_len) > 0.6 * static_cast<double>(all_len);
    return frag;
}

// Characters with usable values, sorted by vertical middle, then x0.
std::vector<CharRef> char_refs(const std::vector<PdfChar>& chars) {
    std::vector<CharRef> refs;
    refs.reserve(chars.size());
    // Characters of one font share its name; the bold test runs once per font (speedup).
    const std::string* last_font = nullptr;
    bool last_bold = false;
    for (const PdfChar& c : chars) {
        if (c.text.empty())
            continue;
        if (!std::isfinite(c.x0) || !std::isfinite(c.x1) || !std::isfinite(c.top) ||
            !std::isfinite(c.bottom) || !std::isfinite(c.size)) {
            continue;
        }
        if (c.font.get() != last_font || !last_font) {
            last_font = c.font.get();
            last_bold = is_bold_font(c.fontname());
        }
        refs.push_back({&c, (c.top + c.bottom) / 2, last_bold});
    }
    std::stable_sort(refs.begin(), refs.end(), [](const CharRef& a, const CharRef& b) {
        if (a.mid != b.mid)
            return a.mid < b.mid;
        return a.ch->x0 < b.ch->x0;
    });
    return refs;
}

// Visual lines: each seed (the highest character not yet placed) takes every later
// character whose vertical extent overlaps its own by at least half the smaller of the two
// heights, so that a raised or lowered smaller character (10th, a footnote mark, H2O) stays
// on its line; characters without height fall back to middles within 2.5 pt. The refs are
// sorted by middle, so the scan stops where no later middle can overlap (speedup).
std::vector<std::vector<CharRef>> group_lines(const std::vector<CharRef>& refs) {
    double max_height = 0;
    for (const CharRef& r : refs)
        max_height = std::max(max_height, r.ch->height());
    std::vector<bool> used(refs.size(), false);
    std::vector<std::vector<CharRef>> lines;
    for (std::size_t i = 0; i < refs.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        std::vector<CharRef> line{refs[i]};
        const PdfChar& seed = *refs[i].ch;
        const double h = seed.height();
        const double reach = std::max(h, 0.0) / 2 + max_height / 2 + 2.5;
        for (std::size_t j = i + 1; j < refs.size(); ++j) {
            if (refs[j].mid - refs[i].mid > reach)
                break;
            if (used[j])
                continue;
            const PdfChar& c = *refs[j].ch;
            bool same = false;
            if (h > 0 && c.height() > 0) {
                const double overlap = std::min(seed.bottom, c.bottom) - std::max(seed.top, c.top);
                same = overlap >= 0.5 * std::min(h, c.height());
            } else {
                same = std::abs(refs[j].mid - refs[i].mid) <= 2.5;
            }
            if (same) {
                used[j] = true;
                line.push_back(refs[j]);
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A raised or lowered smaller piece (CO2, HCO3–, a footnote mark) whose seed missed the line
// it belongs to, because the seed was another odd glyph such as a bullet or a raised word
// beside it: a line whose font is clearly smaller than a nearby line's and whose height lies
// at least half within that line's band joins the line it overlaps most, when each of its
// pieces is short and within that line's reach, or stands in a gap of that line (a lowered
// word between two of its characters). Lines are in the order of their seeds, so the partner
// is among the few lines before or after it; the window keeps the pass linear.
void merge_raised_lines(std::vector<std::vector<CharRef>>& lines) {
    struct Extent {
        double top = 0, bottom = 0, x0 = 0, x1 = 0, size = 0;
    };
    constexpr std::size_t WINDOW = 4;
    constexpr double SMALLER = 0.85;      // a raised piece is set in at most this share of the size
    constexpr std::size_t MAX_PIECE = 4;  // visible characters of one raised piece ("10", "3–")
    std::vector<Extent> ext(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Extent& e = ext[i];
        const PdfChar& f = *lines[i].front().ch;
        e = {f.top, f.bottom, f.x0, f.x1, 0};
        std::vector<double> sizes;
        sizes.reserve(lines[i].size());
        for (const CharRef& r : lines[i]) {
            e.top = std::min(e.top, r.ch->top);
            e.bottom = std::max(e.bottom, r.ch->bottom);
            e.x0 = std::min(e.x0, r.ch->x0);
            e.x1 = std::max(e.x1, r.ch->x1);
            sizes.push_back(r.ch->size);
        }
        e.size = upper_median(std::move(sizes));
    }
    // Some character of `line` in the line's own (larger) size stands within `reach` of the
    // piece's horizontal extent: the piece is set on that line, not in a margin or a column
    // beside it.
    const auto touches = [](const std::vector<CharRef>& line, const Extent& piece, double reach) {
        return std::any_of(line.begin(), line.end(), [&](const CharRef& r) {
            return piece.size <= SMALLER * r.ch->size && r.ch->x0 <= piece.x1 + reach &&
                   r.ch->x1 >= piece.x0 - reach;
        });
    };
    // Some character of `line` ends within `reach` before the piece and one starts within
    // `reach` after it: the piece fills a gap of that line.
    const auto encloses = [](const std::vector<CharRef>& line, const Extent& piece, double reach) {
        const auto near = [&](const CharRef& r, bool before) {
            return piece.size <= SMALLER * r.ch->size &&
                   (before ? r.ch->x1 <= piece.x0 + 0.5 && r.ch->x1 >= piece.x0 - reach
                           : r.ch->x0 >= piece.x1 - 0.5 && r.ch->x0 <= piece.x1 + reach);
        };
        return std::any_of(line.begin(), line.end(),
                           [&](const CharRef& r) { return near(r, true); }) &&
               std::any_of(line.begin(), line.end(),
                           [&](const CharRef& r) { return near(r, false); });
    };
    // The horizontal runs of a line (split at gaps wider than its size), each marked long when
    // it has more than MAX_PIECE visible characters.
    std::vector<Extent> runs;
    std::vector<bool> long_run;
    const auto line_runs = [&](const std::vector<CharRef>& line, double size) {
        runs.clear();
        long_run.clear();
        std::vector<const PdfChar*> xs;
        xs.reserve(line.size());
        for (const CharRef& r : line) {
            if (!is_blank(r.ch->text))
                xs.push_back(r.ch);
        }
        std::sort(xs.begin(), xs.end(),
                  [](const PdfChar* a, const PdfChar* b) { return a->x0 < b->x0; });
        std::size_t in_run = 0;
        for (const PdfChar* c : xs) {
            if (runs.empty() || c->x0 - runs.back().x1 > size) {
                runs.push_back({c->top, c->bottom, c->x0, c->x1, size});
                long_run.push_back(false);
                in_run = 0;
            }
            runs.back().x1 = std::max(runs.back().x1, c->x1);
            if (++in_run > MAX_PIECE)
                long_run.back() = true;
        }
    };
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> target(lines.size(), NONE);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Extent& s = ext[i];
        const double h = s.bottom - s.top;
        if (!(s.size > 0) || !(h > 0))
            continue;
        const std::size_t from = i >= WINDOW ? i - WINDOW : 0;
        const std::size_t to = std::min(lines.size(), i + WINDOW + 1);
        bool larger_near = false;
        for (std::size_t j = from; j < to && !larger_near; ++j)
            larger_near = s.size <= SMALLER * ext[j].size;
        if (!larger_near)
            continue;  // the usual case: no line nearby is set larger (speedup)
        line_runs(lines[i], s.size);
        if (runs.empty())
            continue;
        double best = 0;
        for (std::size_t j = from; j < to; ++j) {
            const Extent& m = ext[j];
            if (j == i || !(s.size <= SMALLER * m.size))
                continue;
            const double overlap = std::min(s.bottom, m.bottom) - std::max(s.top, m.top);
            if (overlap < 0.5 * h || overlap <= best)
                continue;
            bool fits = true;
            for (std::size_t r = 0; r < runs.size() && fits; ++r) {
                fits = long_run[r] ? encloses(lines[j], runs[r], m.size)
                                   : touches(lines[j], runs[r], m.size);
            }
            if (!fits)
                continue;
            best = overlap;
            target[i] = j;
        }
    }
    bool any = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t t = target[i];
        if (t == NONE)
            continue;
        // Sizes fall along a chain of targets, so it ends.
        while (target[t] != NONE)
            t = target[t];
        lines[t].insert(lines[t].end(), lines[i].begin(), lines[i].end());
        lines[i].clear();
        any = true;
    }
    if (any)
        std::erase_if(lines, [](const std::vector<CharRef>& l) { return l.empty(); });
}

// Greedy grouping by vertical middle: each seed takes every later unused item within its
// tolerance. The items are sorted by middle, so the scan may stop at the first item beyond
// seed + tolerance (speedup): no later item can be closer.
template <typename Item, typename Mid, typename Tol, typename Emit>
void group_rows(const std::vector<Item>& items, Mid mid, Tol tolerance, Emit emit) {
    std::vector<bool> used(items.size(), false);
    std::vector<const Item*> row;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        row.assign(1, &items[i]);
        const double m = mid(items[i]);
        const double tol = tolerance(items[i]);
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const double mj = mid(items[j]);
            if (mj - m > tol)
                break;
            if (!used[j] && std::abs(mj - m) <= tol) {
                used[j] = true;
                row.push_back(&items[j]);
            }
        }
        emit(row);
    }
}

// Footnotes are set at most this share of the page's usual size.
constexpr double NOTE_SIZE = 0.9;

// The top of the footnote area of a page: a short horizontal rule in the lower half of the
// page (20 pt up to half the page's width) with only smaller characters below it (down to
// the footer zone, the bottom 8 %); none when the page has no such rule. `refs` are the page's
// characters.
std::optional<double> footnote_area_top(const PdfPage& page, const std::vector<CharRef>& refs) {
    if (refs.empty() || !(page.height > 0))
        return std::nullopt;
    std::optional<double> best;
    std::vector<double> sizes;
    for (const PdfLine& l : page.lines) {
        const double w = l.x1 - l.x0;
        if (!(l.bottom - l.top <= 1.0) || !(w >= 20) || !(w <= 0.5 * page.width) ||
            !(l.top > 0.5 * page.height) || (best && *best <= l.top)) {
            continue;
        }
        // The usual size is that of the text above the rule.
        sizes.clear();
        for (const CharRef& r : refs) {
            if (r.ch->bottom <= l.top)
                sizes.push_back(r.ch->size);
        }
        const double usual = upper_median(sizes);
        if (!(usual > 0))
            continue;
        // Everything below the rule down to the footer zone is smaller, and the first
        // characters below it, within two of their sizes, start at the rule's left end.
        const bool below_small = std::all_of(refs.begin(), refs.end(), [&](const CharRef& r) {
            return r.ch->top < l.bottom || r.ch->top > 0.92 * page.height ||
                   r.ch->size <= NOTE_SIZE * usual || is_blank(r.ch->text);
        });
        const bool notes =
            below_small && std::any_of(refs.begin(), refs.end(), [&](const CharRef& r) {
                return r.ch->top >= l.bottom && r.ch->top <= 0.92 * page.height &&
                       r.ch->top <= l.bottom + 2 * std::max(r.ch->size, 1.0) && r.ch->size > 0 &&
                       r.ch->size <= NOTE_SIZE * usual && std::abs(r.ch->x0 - l.x0) <= 3;
            });
        if (notes)
            best = l.top;
    }
    return best;
}

// Whether a line `next` continues the sentence of the line before it: that one ends no
// sentence and `next` starts with a lower-case letter (as rejoin_split_pairs joins them).
bool runs_on(std::string_view before, std::string_view next) {
    const std::u32string head = text::to_u32(next.substr(0, std::min<std::size_t>(next.size(), 4)));
    return !head.empty() && !ends_sentence(before) &&
           u_hasBinaryProperty(static_cast<UChar32>(head.front()), UCHAR_LOWERCASE);
}

// The cell of each of a table row's characters (edges ascending, first and last the
// table's sides; a character outside them gets the nearest cell): where its middle lies,
// except that a word is never cut, as a rule drawn through it is no border there: a glyph
// that follows the one before it on its line without a word gap stays in that one's cell.
std::vector<std::size_t> cells_of(const std::vector<CharRef>& chars,
                                  const std::vector<double>& edges) {
    std::vector<std::size_t> out(chars.size(), 0);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const double cx = (chars[k].ch->x0 + chars[k].ch->x1) / 2;
        const auto it = std::upper_bound(edges.begin(), edges.end(), cx);
        const auto c = static_cast<std::size_t>(std::max<std::ptrdiff_t>(it - edges.begin(), 1));
        out[k] = std::min(c - 1, edges.size() - 2);
    }
    // Lines: runs of characters (sorted by middle) within a tolerance of the run's first.
    std::vector<std::size_t> order(chars.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return chars[a].mid < chars[b].mid; });
    for (std::size_t i = 0; i < order.size();) {
        const CharRef& seed = chars[order[i]];
        const double tol = std::max(2.0, seed.ch->size / 2);
        std::size_t j = i;
        while (j < order.size() && chars[order[j]].mid - seed.mid <= tol)
            ++j;
        std::stable_sort(
            order.begin() + static_cast<std::ptrdiff_t>(i),
            order.begin() + static_cast<std::ptrdiff_t>(j),
            [&](std::size_t a, std::size_t b) { return chars[a].ch->x0 < chars[b].ch->x0; });
        for (std::size_t k = i + 1; k < j; ++k) {
            const PdfChar& prev = *chars[order[k - 1]].ch;
            const PdfChar& ch = *chars[order[k]].ch;
            if (ch.x0 - prev.x1 <= space_gap(ch) && !is_blank(ch.text) && !is_blank(prev.text))
                out[order[k]] = out[order[k - 1]];
        }
        i = j;
    }
    return out;
}

// Whether a word or glyph whose middle lies between top and bottom runs across x: a glyph
// over it, or two glyphs of one line on either side with no word gap between them.
bool text_runs_through(const std::vector<CharRef>& refs, double x, double top, double bottom) {
    std::vector<CharRef> near;
    for (const CharRef& r : refs) {
        if (r.mid < top || r.mid >= bottom || is_blank(r.ch->text))
            continue;
        if (r.ch->x0 < x && x < r.ch->x1)
            return true;
        const double reach = space_gap(*r.ch) + 1.0;
        if (r.ch->x1 > x - reach && r.ch->x0 < x + reach)
            near.push_back(r);
    }
    std::sort(near.begin(), near.end(),
              [](const CharRef& a, const CharRef& b) { return a.ch->x0 < b.ch->x0; });
    for (std::size_t i = 0; i < near.size(); ++i) {
        const PdfChar& a = *near[i].ch;
        if ((a.x0 + a.x1) / 2 >= x)
            break;
        for (std::size_t j = i + 1; j < near.size(); ++j) {
            const PdfChar& b = *near[j].ch;
            if ((b.x0 + b.x1) / 2 > x && std::abs(near[i].mid - near[j].mid) <= a.height() / 2 &&
                b.x0 - a.x1 <= space_gap(b))
                return true;
        }
    }
    return false;
}

// The rows of a ruled table as blocks: each row's cells left to right, joined by a tab, each
// cell's lines top to bottom joined by a space; a row without text gives none. `chars` are
// the characters inside the table, sorted by middle; `split_marks` as for make_fragment.
std::vector<TextBlock> table_rows(const RuledTable& table, const std::vector<CharRef>& chars,
                                  double page_height, std::size_t region, bool split_marks) {
    std::vector<TextBlock> out;
    const auto emit = [&](const LineFragment& f, std::string text) {
        TextBlock b = block_of(f, std::move(text), page_height, region);
        b.column_left = table.left();
        b.column_right = table.right();
        b.table_row = true;
        out.push_back(std::move(b));
    };
    // The row of each character: where its middle lies, or the row of the cell above where
    // no rule parts them (a cell merged down over several rows is read in its first row).
    std::vector<std::size_t> row_of(chars.size(), table.rows.size());
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const auto it = std::upper_bound(table.rows.begin(), table.rows.end(), chars[k].mid);
        if (it == table.rows.begin() || it == table.rows.end())
            continue;
        auto r = static_cast<std::size_t>(it - table.rows.begin()) - 1;
        const double cx = (chars[k].ch->x0 + chars[k].ch->x1) / 2;
        while (r > 0 && !table.row_rule_at(r, cx))
            --r;
        row_of[k] = r;
    }
    std::vector<CharRef> in_row, in_cell;
    for (std::size_t r = 0; r + 1 < table.rows.size(); ++r) {
        in_row.clear();
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (row_of[k] == r)
                in_row.push_back(chars[k]);
        }
        if (in_row.empty())
            continue;
        std::vector<double> edges = table.row_edges(r);
        if (edges.empty() || edges.front() > table.left())
            edges.insert(edges.begin(), table.left());
        if (edges.back() < table.right())
            edges.push_back(table.right());
        const std::vector<std::size_t> cell = cells_of(in_row, edges);
        // Each cell's visual lines, top to bottom.
        std::vector<std::vector<LineFragment>> cells(edges.size() - 1);
        std::size_t most = 0;
        for (std::size_t c = 0; c + 1 < edges.size(); ++c) {
            in_cell.clear();
            for (std::size_t k = 0; k < in_row.size(); ++k) {
                if (cell[k] == c)
                    in_cell.push_back(in_row[k]);
            }
            std::vector<std::vector<CharRef>> cell_lines = group_lines(in_cell);
            merge_raised_lines(cell_lines);
            for (auto& line : cell_lines) {
                LineFragment f = make_fragment(line, page_height, split_marks);
                if (!is_blank(f.text))
                    cells[c].push_back(std::move(f));
            }
            most = std::max(most, cells[c].size());
        }
        // Rows of a spreadsheet set several to a ruled band: at least two cells have text, the
        // first of them (the rows' labels) has at least 3 lines and no other cell more, and
        // every line of every cell stands on the height of one of the first cell's lines, in
        // order (a cell may leave some rows empty); each of the first cell's lines is a row.
        const auto first =
            std::find_if(cells.begin(), cells.end(),
                         [](const std::vector<LineFragment>& x) { return !x.empty(); });
        if (first == cells.end())
            continue;
        const std::vector<LineFragment>& lead = *first;
        const auto filled =
            std::count_if(cells.begin(), cells.end(),
                          [](const std::vector<LineFragment>& x) { return !x.empty(); });
        // For each cell, the row (line of `lead`) of each of its lines.
        std::vector<std::vector<std::size_t>> line_row(cells.size());
        // Wrapped sentences are no such rows: no line of a cell runs on into the next.
        bool stacked = lead.size() == most && most >= 3 && filled >= 2;
        for (std::size_t c = 0; c < cells.size() && stacked; ++c) {
            std::size_t next = 0;  // rows above it are taken by the cell's earlier lines
            for (std::size_t k = 0; k < cells[c].size() && stacked; ++k) {
                const LineFragment& f = cells[c][k];
                const auto on_row = [&](std::size_t j) {
                    return std::abs(f.ymid - lead[j].ymid) <= 0.5 * std::max(lead[j].size, 1.0);
                };
                while (next < most && !on_row(next) && lead[next].ymid < f.ymid)
                    ++next;
                stacked = next < most && on_row(next) &&
                          (k == 0 || !runs_on(cells[c][k - 1].text, f.text));
                line_row[c].push_back(next++);
            }
        }
        if (stacked) {
            std::vector<std::size_t> at(cells.size(), 0);  // next line of each cell
            for (std::size_t j = 0; j < most; ++j) {
                std::string text;
                LineFragment box;
                bool any = false;
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    if (c > 0)
                        text += '\t';
                    if (at[c] >= cells[c].size() || line_row[c][at[c]] != j)
                        continue;
                    const LineFragment& f = cells[c][at[c]++];
                    text += f.text;
                    if (!any) {
                        box = f;
                    } else {
                        box.x0 = std::min(box.x0, f.x0);
                        box.x1 = std::max(box.x1, f.x1);
                        box.y0 = std::min(box.y0, f.y0);
                        box.y1 = std::max(box.y1, f.y1);
                    }
                    any = true;
                }
                emit(box, std::move(text));
            }
            continue;
        }
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                text += '\t';
            for (std::size_t k = 0; k < cells[c].size(); ++k) {
                if (k > 0)
                    text += ' ';
                text += cells[c][k].text;
            }
        }
        emit(make_fragment(in_row, page_height), std::move(text));
    }
    return out;
}

}  // namespace

bool is_hyphen_char(char32_t c) {
    return c == 0x2D || c == 0xAD || c == 0x2010 || c == 0x2011;
}

bool ends_sentence(std::string_view s) {
    // Only the end of the text is decoded, so that long paragraphs stay cheap.
    char32_t last = 0;
    while (!s.empty()) {
        std::size_t start = s.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        const std::u32string c = text::to_u32(s.substr(start));
        s = s.substr(0, start);
        if (c.empty() || text::is_space(c.back()))
            continue;
        last = c.back();
        break;
    }
    switch (last) {
        case U'.':
        case U'!':
        case U'?':
        case U':':
        case U';':
        case U'\u201D':
        case U'"':
        case U'\'':
        case U')':
        case U']':
            return true;
        default:
            return false;
    }
}

bool is_bold_font(std::string_view fontname) {
    const std::string f = text::to_lower(fontname);
    for (const char* k : {"bold", "black", "heavy", "semibold", "-bd", ",bd"}) {
        if (f.find(k) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<LineFragment> pdf_chars_to_line_fragments(const std::vector<PdfChar>& chars,
                                                      double page_height) {
    std::vector<LineFragment> out;
    std::vector<std::vector<CharRef>> lines = group_lines(char_refs(chars));
    merge_raised_lines(lines);
    for (auto& line : lines) {
        LineFragment frag = make_fragment(line, page_height);
        if (!is_blank(frag.text))
            out.push_back(std::move(frag));
    }
    return out;
}

namespace {

// Whether one of `dividers` (sorted by x) stands between x0 and x1 over the height mid.
bool divided(const std::vector<PdfLine>& dividers, double x0, double x1, double mid) {
    auto it = std::lower_bound(dividers.begin(), dividers.end(), x0,
                               [](const PdfLine& r, double x) { return r.x0 < x; });
    for (; it != dividers.end() && it->x0 <= x1; ++it) {
        if (it->top <= mid && mid <= it->bottom)
            return true;
    }
    return false;
}

// The column search's view of lines whose characters are sorted by x0; a divider between
// two characters starts a new span.
std::vector<LineSpans> line_spans(const std::vector<std::vector<CharRef>>& lines,
                                  const std::vector<PdfLine>& dividers) {
    std::vector<LineSpans> spans(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        LineSpans& s = spans[i];
        std::vector<double> sizes;
        s.top = line.front().ch->top;
        s.bottom = line.front().ch->bottom;
        for (const CharRef& r : line) {
            sizes.push_back(r.ch->size);
            s.top = std::min(s.top, r.ch->top);
            s.bottom = std::max(s.bottom, r.ch->bottom);
        }
        s.size = upper_median(std::move(sizes));
        const double split = gutter_gap(s.size);
        for (const CharRef& r : line) {
            if (is_blank(r.ch->text))
                continue;
            if (s.spans.empty() || r.ch->x0 - s.spans.back().second >= split ||
                (!dividers.empty() && divided(dividers, s.spans.back().second, r.ch->x0, r.mid))) {
                s.spans.emplace_back(r.ch->x0, r.ch->x1);
            } else {
                s.spans.back().second = std::max(s.spans.back().second, r.ch->x1);
            }
        }
    }
    return spans;
}

// Lines of a block of text follow each other at most this many font sizes apart, top to top.
constexpr double MAX_LINE_PITCH = 2.0;
// Lines that a slanted group needs, one under the other, to be read as a block of text.
constexpr std::size_t MIN_BLOCK_LINES = 3;
// Degrees between the slants of a tilted picture's glyphs (rounding in its placement).
constexpr double SLANT_STEP = 1.0;

// Whether blocks read from slanted text, turned level, hold lines set one under the other
// as in a block of text: at least MIN_BLOCK_LINES in a row, each starting within
// MAX_LINE_PITCH sizes below the one before and overlapping it horizontally. Labels set
// along a slanted axis or scattered over a drawing are not.
bool holds_text_block(const std::vector<TextBlock>& blocks) {
    std::size_t run = 1;
    for (std::size_t k = 1; k < blocks.size(); ++k) {
        const TextBlock& a = blocks[k - 1];
        const TextBlock& b = blocks[k];
        const double pitch = b.bbox.top - a.bbox.top;
        const bool stacked = b.region == a.region && pitch > 0 &&
                             pitch <= MAX_LINE_PITCH * std::max(a.size, 0.1) &&
                             b.bbox.left < a.bbox.right && a.bbox.left < b.bbox.right;
        run = stacked ? run + 1 : 1;
        if (run >= MIN_BLOCK_LINES)
            return true;
    }
    return false;
}

// Slanted characters among `turned` (refs into `straight`, the page's characters with
// rotated runs laid down, index for index) that are set as a block of text, read as an
// upright page each: the characters of one slant (within SLANT_STEP) are turned level about
// the middle of their extent and read by pdf_page_blocks. Those refs leave `turned`; the
// others stay, to be read as runs. Linear in the characters apart from the page reading.
std::vector<TextBlock> read_slanted_blocks(const PdfPage& page,
                                           const std::vector<PdfChar>& straight,
                                           std::vector<CharRef>& turned) {
    // Indices into page.chars of the slanted characters, by slant; one group holds slants
    // that follow each other at most SLANT_STEP degrees apart.
    std::vector<std::size_t> slanted;
    for (const CharRef& r : turned) {
        const auto i = static_cast<std::size_t>(r.ch - straight.data());
        if (is_slanted(page.chars[i]))
            slanted.push_back(i);
    }
    std::stable_sort(slanted.begin(), slanted.end(), [&](std::size_t a, std::size_t b) {
        return page.chars[a].skew < page.chars[b].skew;
    });
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < slanted.size(); ++k) {
        if (k == 0 || page.chars[slanted[k]].skew - page.chars[slanted[k - 1]].skew > SLANT_STEP)
            groups.emplace_back();
        groups.back().push_back(slanted[k]);
    }
    std::vector<TextBlock> out;
    std::vector<std::size_t> taken;
    for (auto& indices : groups) {
        if (indices.size() < MIN_BLOCK_LINES)
            continue;
        std::sort(indices.begin(), indices.end());  // content-stream order
        PdfPage level;
        level.width = page.width;
        level.height = page.height;
        double x0 = INFINITY, x1 = -INFINITY, top = INFINITY, bottom = -INFINITY;
        for (const std::size_t i : indices) {
            const PdfChar& c = page.chars[i];
            level.chars.push_back(c);
            x0 = std::min(x0, c.x0);
            x1 = std::max(x1, c.x1);
            top = std::min(top, c.top);
            bottom = std::max(bottom, c.bottom);
        }
        level.chars = turn_level(std::move(level.chars), (x0 + x1) / 2, (top + bottom) / 2);
        std::vector<TextBlock> blocks = pdf_page_blocks(level);
        if (!holds_text_block(blocks))
            continue;
        std::size_t next_region = 0;
        for (const TextBlock& b : out)
            next_region = std::max(next_region, b.region + 1);
        for (TextBlock& b : blocks) {
            b.region += next_region;
            out.push_back(std::move(b));
        }
        taken.insert(taken.end(), indices.begin(), indices.end());
    }
    if (!taken.empty()) {
        std::sort(taken.begin(), taken.end());
        std::erase_if(turned, [&](const CharRef& r) {
            return std::binary_search(taken.begin(), taken.end(),
                                      static_cast<std::size_t>(r.ch - straight.data()));
        });
    }
    return out;
}

}  // namespace

std::vector<TextBlock> pdf_page_blocks(const PdfPage& page) {
    // Rotated runs laid down as lines of their own (the refs below point into `straight`).
    const bool rotated = has_rotated_text(page.chars);
    const std::vector<PdfChar> straight =
        rotated ? straighten_rotated_runs(page.chars) : std::vector<PdfChar>{};
    std::vector<CharRef> refs = char_refs(rotated ? straight : page.chars);
    // Characters inside a ruled table are read cell by cell, the rest line by line.
    const std::optional<double> notes_top = footnote_area_top(page, refs);
    std::vector<RuledTable> tables = find_ruled_tables(page.lines);
    // An undrawn side of a table runs through no text: where it would, the rules belong to
    // something else (an illustration's labels).
    std::erase_if(tables, [&](const RuledTable& t) {
        const auto across_top_or_bottom = [&](double y) {
            return std::any_of(refs.begin(), refs.end(), [&](const CharRef& r) {
                return r.ch->x1 > t.left() && r.ch->x0 < t.right() && r.ch->top < y &&
                       y < r.ch->bottom;
            });
        };
        return (t.open_left && text_runs_through(refs, t.left(), t.top(), t.bottom())) ||
               (t.open_right && text_runs_through(refs, t.right(), t.top(), t.bottom())) ||
               (t.open_top && across_top_or_bottom(t.top())) ||
               (t.open_bottom && across_top_or_bottom(t.bottom()));
    });
    std::vector<std::vector<CharRef>> table_chars(tables.size());
    if (!tables.empty()) {
        std::erase_if(refs, [&](const CharRef& r) {
            const double cx = (r.ch->x0 + r.ch->x1) / 2;
            for (std::size_t t = 0; t < tables.size(); ++t) {
                const RuledTable& tab = tables[t];
                if (cx >= tab.left() && cx < tab.right() && r.mid >= tab.top() &&
                    r.mid < tab.bottom()) {
                    table_chars[t].push_back(r);
                    return true;
                }
            }
            return false;
        });
    }
    // Read apart from the body, each as a column of its own: [0] notes in the left margin,
    // [1] in the right margin, [2] runs of rotated text (outside tables: a table cell reads
    // its rotated text in place).
    std::vector<CharRef> aside_refs[3];
    if (rotated) {
        std::erase_if(refs, [&](const CharRef& r) {
            if (!is_turned(*r.ch))
                return false;
            aside_refs[2].push_back(r);
            return true;
        });
    }
    std::vector<std::vector<CharRef>> lines = group_lines(refs);
    merge_raised_lines(lines);
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const CharRef& a, const CharRef& b) { return a.ch->x0 < b.ch->x0; });
    }
    const std::vector<PdfLine> dividers = column_dividers(page.lines, page.width);
    std::vector<LineSpans> spans = line_spans(lines, dividers);
    // Notes in the margins beside the text column leave their lines; the left margin is
    // read before the page's text, the right one after it.
    const std::vector<MarginCuts> cuts = find_margins(spans);
    if (std::any_of(cuts.begin(), cuts.end(), [](const MarginCuts& c) {
            return std::isfinite(c.left) || std::isfinite(c.right);
        })) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::erase_if(lines[i], [&](const CharRef& r) {
                const double centre = (r.ch->x0 + r.ch->x1) / 2;
                if (centre < cuts[i].left || centre > cuts[i].right) {
                    aside_refs[centre < cuts[i].left ? 0 : 1].push_back(r);
                    return true;
                }
                return false;
            });
        }
        std::erase_if(lines, [](const std::vector<CharRef>& l) { return l.empty(); });
        spans = line_spans(lines, dividers);
    }
    const std::vector<std::vector<double>> gutters = find_gutters(spans, page.lines, page.width);

    std::vector<TextBlock> out;
    std::size_t region = 0;
    const auto to_block = [&](std::vector<CharRef>& chars) {
        LineFragment f = make_fragment(chars, page.height, notes_top.has_value());
        if (is_blank(f.text))
            return;
        out.push_back(block_of(f, std::move(f.text), page.height, region));
    };
    // Left and right edge of the blocks from `from` on, set as their column's edges.
    const auto close_column = [&](std::size_t from) {
        if (from >= out.size())
            return;
        double left = out[from].bbox.left, right = out[from].bbox.right;
        for (std::size_t k = from; k < out.size(); ++k) {
            left = std::min(left, out[k].bbox.left);
            right = std::max(right, out[k].bbox.right);
        }
        for (std::size_t k = from; k < out.size(); ++k) {
            out[k].column_left = left;
            out[k].column_right = right;
        }
    };
    std::vector<CharRef> part;
    for (std::size_t i = 0; i < lines.size();) {
        // A band: consecutive lines with the same gutters (none: lines read whole).
        std::size_t j = i + 1;
        while (j < lines.size() && gutters[j] == gutters[i])
            ++j;
        const std::vector<double>& g = gutters[i];
        for (std::size_t col = 0; col <= g.size(); ++col) {
            const double lo = col == 0 ? -INFINITY : g[col - 1];
            const double hi = col == g.size() ? INFINITY : g[col];
            const std::size_t from = out.size();
            for (std::size_t k = i; k < j; ++k) {
                part.clear();
                for (const CharRef& r : lines[k]) {
                    const double centre = (r.ch->x0 + r.ch->x1) / 2;
                    if (centre >= lo && centre < hi)
                        part.push_back(r);
                }
                if (!part.empty())
                    to_block(part);
            }
            close_column(from);
            ++region;
        }
        i = j;
    }
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<TextBlock> rows =
            table_rows(tables[t], table_chars[t], page.height, region++, notes_top.has_value());
        // Each row goes before the first line that starts below its top.
        std::size_t at = 0;
        for (TextBlock& row : rows) {
            while (at < out.size() && out[at].bbox.top < row.bbox.top)
                ++at;
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
            ++at;
        }
    }
    // Slanted text set as a block of lines (a tilted picture of a page): each block is read
    // as an upright page of its own, with its lines and columns, after the body.
    std::vector<TextBlock> slanted_blocks;
    if (!aside_refs[2].empty())
        slanted_blocks = read_slanted_blocks(page, straight, aside_refs[2]);
    for (const int side : {0, 2, 1}) {
        if (side == 1 && !slanted_blocks.empty()) {
            std::size_t last = 0;
            for (TextBlock& b : slanted_blocks) {
                last = std::max(last, b.region);
                b.region += region;
                b.aside = true;
                out.push_back(std::move(b));
            }
            region += last + 1;
        }
        if (aside_refs[side].empty())
            continue;
        std::stable_sort(aside_refs[side].begin(), aside_refs[side].end(),
                         [](const CharRef& a, const CharRef& b) {
                             if (a.mid != b.mid)
                                 return a.mid < b.mid;
                             return a.ch->x0 < b.ch->x0;
                         });
        std::vector<std::vector<CharRef>> notes = group_lines(aside_refs[side]);
        const std::size_t body_end = out.size();
        for (auto& line : notes) {
            std::stable_sort(line.begin(), line.end(), [](const CharRef& a, const CharRef& b) {
                return a.ch->x0 < b.ch->x0;
            });
            to_block(line);
        }
        close_column(body_end);
        for (std::size_t k = body_end; k < out.size(); ++k)
            out[k].aside = true;
        ++region;
        if (side == 0) {  // the left margin goes first
            std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(body_end),
                        out.end());
        }
    }
    if (notes_top) {
        // The footnotes: smaller lines below the rule, read after the rest of the page.
        std::vector<double> sizes;
        for (const TextBlock& b : out)
            sizes.push_back(b.size);
        const double body = upper_median(std::move(sizes));
        for (TextBlock& b : out)
            b.footnote = !b.table_row && b.bbox.top >= *notes_top && b.size > 0 &&
                         b.size <= NOTE_SIZE * body;
        std::stable_partition(out.begin(), out.end(),
                              [](const TextBlock& b) { return !b.footnote; });
    }
    return out;
}

std::vector<TextBlock> pdf_fragments_to_blocks(const std::vector<LineFragment>& fragments,
                                               double page_height) {
    std::vector<TextBlock> out;
    group_rows(
        fragments, [](const LineFragment& f) { return f.ymid; },
        [](const LineFragment& f) { return f.size == 0 ? 3.0 : std::max(3.0, 0.6 * f.size); },
        [&](std::vector<const LineFragment*> row) {
            std::stable_sort(
                row.begin(), row.end(),
                [](const LineFragment* a, const LineFragment* b) { return a->x0 < b->x0; });
            TextBlock block;
            block.page_height = page_height;
            block.text = row.front()->text;
            block.bbox = {row.front()->x0, row.front()->y0, row.front()->x1, row.front()->y1};
            std::vector<double> sizes;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const LineFragment& f = *row[i];
                if (i > 0) {
                    const double gap = f.x0 - row[i - 1]->x1;
                    const double ref = f.size != 0 ? f.size : 10.0;
                    block.text += gap > 1.2 * ref ? '\t' : ' ';
                    block.text += f.text;
                }
                block.bbox.left = std::min(block.bbox.left, f.x0);
                block.bbox.top = std::min(block.bbox.top, f.y0);
                block.bbox.right = std::max(block.bbox.right, f.x1);
                block.bbox.bottom = std::max(block.bbox.bottom, f.y1);
                sizes.push_back(f.size);
                block.bold = block.bold || f.bold;
            }
            block.size = upper_median(std::move(sizes));
            out.push_back(std::move(block));
        });
    return out;
}

ParaFormat pdf_block_format(const TextBlock& block, double body_size) {
    ParaFormat fmt;
    fmt.bold = block.bold;
    const double s = block.size;
    if (s > 0) {
        // Word's range for a font size: 1 to 3276 half-points.
        fmt.size_halfpt = static_cast<int>(std::clamp(std::nearbyint(s * 2), 1.0, 3276.0));
        if (s >= 1.5 * body_size) {
            fmt.heading = 1;
        } else if (s >= 1.25 * body_size) {
            fmt.heading = 2;
        } else if (s >= 1.1 * body_size && block.bold) {
            fmt.heading = 3;
        }
    }
    return fmt;
}

std::string normalize_hf(std::string_view s) {
    std::u32string out;
    bool in_digits = false, in_space = false;
    for (const char32_t c : text::to_u32(s)) {
        if (u_isdigit(static_cast<UChar32>(c))) {
            if (!in_digits)
                out += U'#';
            in_digits = true;
            in_space = false;
        } else if (text::is_space(c)) {
            if (!in_space)
                out += U' ';
            in_space = true;
            in_digits = false;
        } else {
            out += c;
            in_digits = in_space = false;
        }
    }
    return text::to_lower(text::trim(text::to_utf8(out)));
}

std::vector<TextFormatPair> rejoin_split_pairs(const std::vector<TextFormatPair>& pairs) {
    std::vector<TextFormatPair> out;
    for (const auto& [txt, fmt] : pairs) {
        if (!out.empty()) {
            std::string& prev = out.back().first;
            // Only the first character of the new text is decoded (speedup).
            std::size_t first_len = txt.empty() ? 0 : 1;
            while (first_len < txt.size() && first_len < 4 &&
                   (static_cast<unsigned char>(txt[first_len]) & 0xC0) == 0x80)
                ++first_len;
            const std::u32string own = text::to_u32(std::string_view(txt).substr(0, first_len));
            if (!prev.empty() && !own.empty() && !ends_sentence(prev) &&
                u_hasBinaryProperty(static_cast<UChar32>(own.front()), UCHAR_LOWERCASE)) {
                std::size_t start = prev.size() - 1;
                while (start > 0 && (static_cast<unsigned char>(prev[start]) & 0xC0) == 0x80)
                    --start;
                const std::u32string tail = text::to_u32(std::string_view(prev).substr(start));
                if (!tail.empty() && is_hyphen_char(tail.back())) {
                    prev.resize(start);
                    prev += txt;
                } else {
                    prev += ' ';
                    prev += txt;
                }
                continue;
            }
        }
        out.emplace_back(txt, fmt);
    }
    return out;
}

}  // namespace lumenta::extract::detail

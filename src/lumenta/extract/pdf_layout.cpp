#include "lumenta/extract/pdf_layout.h"

#include <unicode/uchar.h>
#include <algorithm>
#include <cmath>

#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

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

LineFragment make_fragment(std::vector<CharRef>& row, double page_height) {
    std::stable_sort(row.begin(), row.end(),
                     [](const CharRef& a, const CharRef& b) { return a.ch->x0 < b.ch->x0; });
    LineFragment frag;
    frag.page_height = page_height;
    frag.text = row.front().ch->text;
    for (std::size_t i = 1; i < row.size(); ++i) {
        const PdfChar& c = *row[i].ch;
        const double gap = c.x0 - row[i - 1].ch->x1;
        const double ref = c.size != 0 ? c.size : 10.0;
        if (gap > 0.25 * ref && !is_blank(c.text) && !frag.text.ends_with(' '))
            frag.text += ' ';
        frag.text += c.text;
    }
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
    std::vector<LineFragment> out;
    std::vector<CharRef> row;
    group_rows(
        refs, [](const CharRef& r) { return r.mid; },
        [](const CharRef& r) { return r.ch->size == 0 ? 2.5 : std::max(2.0, r.ch->size / 2); },
        [&](const std::vector<const CharRef*>& members) {
            row.clear();
            for (const CharRef* m : members)
                row.push_back(*m);
            LineFragment frag = make_fragment(row, page_height);
            if (!is_blank(frag.text))
                out.push_back(std::move(frag));
        });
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

// Trimming replacements to their real difference at word boundaries.

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// Byte offset after the first n code points of a text (as text::next_code_point steps).
std::size_t byte_offset(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < text.size(); ++k) {
        text::next_code_point(text, i);
    }
    return i;
}

// Code points of the common beginning of a and b, shortened to a boundary of both; 0 when
// shorter than MIN_COMMON.
std::size_t common_prefix_chars(std::u32string_view ua, std::u32string_view ub) {
    std::size_t n = 0;
    while (n < ua.size() && n < ub.size() && ua[n] == ub[n]) {
        ++n;
    }
    while (n > 0 && !(is_boundary(ua, n) && is_boundary(ub, n))) {
        --n;
    }
    return n < MIN_COMMON ? 0 : n;
}

// The mirror image: code points of the common ending.
std::size_t common_suffix_chars(std::u32string_view ua, std::u32string_view ub) {
    std::size_t n = 0;
    while (n < ua.size() && n < ub.size() && ua[ua.size() - 1 - n] == ub[ub.size() - 1 - n]) {
        ++n;
    }
    while (n > 0 && !(is_boundary(ua, ua.size() - n) && is_boundary(ub, ub.size() - n))) {
        --n;
    }
    return n < MIN_COMMON ? 0 : n;
}

}  // namespace

bool is_boundary(std::u32string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size()) {
        return true;
    }
    return !(text::is_alnum(text[pos - 1]) && text::is_alnum(text[pos]));
}

std::string common_prefix_at_boundary(std::string_view a, std::string_view b) {
    const std::u32string ua = text::to_u32(a);
    const std::size_t n = common_prefix_chars(ua, text::to_u32(b));
    return text::to_utf8(std::u32string_view(ua).substr(0, n));
}

std::string common_suffix_at_boundary(std::string_view a, std::string_view b) {
    const std::u32string ua = text::to_u32(a);
    const std::size_t n = common_suffix_chars(ua, text::to_u32(b));
    return text::to_utf8(std::u32string_view(ua).substr(ua.size() - n));
}

// Prefix and suffix are measured in code points and cut as byte offsets of each text, so
// texts with invalid bytes (each one code point and one byte) split where they are decoded.
std::vector<Run> split_common(std::string_view old_text, std::string_view new_text) {
    const std::u32string uo = text::to_u32(old_text);
    const std::u32string un = text::to_u32(new_text);
    const std::size_t prefix_chars = common_prefix_chars(uo, un);
    const std::size_t suffix_chars = common_suffix_chars(
        std::u32string_view(uo).substr(prefix_chars), std::u32string_view(un).substr(prefix_chars));
    const std::size_t old_from = byte_offset(old_text, prefix_chars);
    const std::size_t new_from = byte_offset(new_text, prefix_chars);
    const std::size_t old_to = byte_offset(old_text, uo.size() - suffix_chars);
    const std::size_t new_to = byte_offset(new_text, un.size() - suffix_chars);
    const std::string_view prefix = old_text.substr(0, old_from);
    const std::string_view suffix = old_text.substr(old_to);
    const std::string_view old_rest = old_text.substr(old_from, old_to - old_from);
    const std::string_view new_rest = new_text.substr(new_from, new_to - new_from);
    if (old_rest.empty() && new_rest.empty() && (!prefix.empty() || !suffix.empty())) {
        return {{Op::equal, 0, std::string(prefix).append(suffix)}};
    }
    std::vector<Run> out;
    if (!prefix.empty()) {
        out.push_back({Op::equal, 0, std::string(prefix)});
    }
    if (!old_rest.empty()) {
        out.push_back({Op::del, 0, std::string(old_rest)});
    }
    if (!new_rest.empty()) {
        out.push_back({Op::insert, 0, std::string(new_rest)});
    }
    if (!suffix.empty()) {
        out.push_back({Op::equal, 0, std::string(suffix)});
    }
    return out;
}

void replace_segment(Paragraph& paragraph, std::size_t index, std::vector<Run> pieces) {
    auto& runs = paragraph.runs;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(index));
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(index),
                std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

void refine_replacements(std::vector<Paragraph>& paragraphs) {
    for (Paragraph& p : paragraphs) {
        const auto& runs = p.runs;
        const auto is_pair = [&](std::size_t k) {
            return runs[k].op == Op::del && k + 1 < runs.size() && runs[k + 1].op == Op::insert;
        };
        bool any = false;
        for (std::size_t k = 0; k < runs.size() && !any; ++k) {
            any = is_pair(k);
        }
        if (!any) {
            continue;  // nothing to refine: the paragraph keeps its runs without a copy
        }
        std::vector<Run> out;
        out.reserve(runs.size() + 2);
        std::size_t k = 0;
        while (k < runs.size()) {
            if (is_pair(k)) {
                for (auto& piece : split_common(runs[k].text, runs[k + 1].text)) {
                    out.push_back(std::move(piece));
                }
                k += 2;
            } else {
                out.push_back(std::move(p.runs[k]));
                ++k;
            }
        }
        p.runs = std::move(out);
    }
}

}  // namespace lumenta::engine::detail

// Trimming replacements to their real difference at word boundaries.

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

bool is_boundary(std::u32string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size()) {
        return true;
    }
    return !(text::is_alnum(text[pos - 1]) && text::is_alnum(text[pos]));
}

std::string common_prefix_at_boundary(std::string_view a, std::string_view b) {
    const std::u32string ua = text::to_u32(a);
    const std::u32string ub = text::to_u32(b);
    std::size_t n = 0;
    while (n < ua.size() && n < ub.size() && ua[n] == ub[n]) {
        ++n;
    }
    while (n > 0 && !(is_boundary(ua, n) && is_boundary(ub, n))) {
        --n;
    }
    if (n < static_cast<std::size_t>(MIN_COMMON)) {
        return {};
    }
    return text::to_utf8(std::u32string_view(ua).substr(0, n));
}

std::string common_suffix_at_boundary(std::string_view a, std::string_view b) {
    const std::u32string ua = text::to_u32(a);
    const std::u32string ub = text::to_u32(b);
    std::size_t n = 0;
    while (n < ua.size() && n < ub.size() && ua[ua.size() - 1 - n] == ub[ub.size() - 1 - n]) {
        ++n;
    }
    while (n > 0 && !(is_boundary(ua, ua.size() - n) && is_boundary(ub, ub.size() - n))) {
        --n;
    }
    if (n < static_cast<std::size_t>(MIN_COMMON)) {
        return {};
    }
    return text::to_utf8(std::u32string_view(ua).substr(ua.size() - n));
}

std::vector<Segment> split_common(std::string_view old_text, std::string_view new_text) {
    const std::string prefix = common_prefix_at_boundary(old_text, new_text);
    std::string old_rest(old_text.substr(prefix.size()));
    std::string new_rest(new_text.substr(prefix.size()));
    const std::string suffix = common_suffix_at_boundary(old_rest, new_rest);
    if (!suffix.empty()) {
        old_rest.resize(old_rest.size() - suffix.size());
        new_rest.resize(new_rest.size() - suffix.size());
    }
    if (old_rest.empty() && new_rest.empty() && (!prefix.empty() || !suffix.empty())) {
        return {{OP_EQUAL, prefix + suffix, 0}};
    }
    std::vector<Segment> out;
    if (!prefix.empty()) {
        out.push_back({OP_EQUAL, prefix, 0});
    }
    if (!old_rest.empty()) {
        out.push_back({OP_DELETE, old_rest, 0});
    }
    if (!new_rest.empty()) {
        out.push_back({OP_INSERT, new_rest, 0});
    }
    if (!suffix.empty()) {
        out.push_back({OP_EQUAL, suffix, 0});
    }
    return out;
}

void replace_segment(DiffParagraph& paragraph, std::size_t index, std::vector<Segment> pieces) {
    auto& segs = paragraph.segments;
    segs.erase(segs.begin() + static_cast<std::ptrdiff_t>(index));
    segs.insert(segs.begin() + static_cast<std::ptrdiff_t>(index),
                std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
}

void refine_replacements(std::vector<DiffParagraph>& paragraphs) {
    for (DiffParagraph& p : paragraphs) {
        std::vector<Segment> out;
        out.reserve(p.segments.size());
        const auto& segs = p.segments;
        std::size_t k = 0;
        while (k < segs.size()) {
            if (segs[k].op == OP_DELETE && k + 1 < segs.size() && segs[k + 1].op == OP_INSERT) {
                for (auto& piece : split_common(segs[k].text, segs[k + 1].text)) {
                    out.push_back(std::move(piece));
                }
                k += 2;
            } else {
                out.push_back(segs[k]);
                ++k;
            }
        }
        p.segments = std::move(out);
    }
}

}  // namespace lumenta::engine::detail

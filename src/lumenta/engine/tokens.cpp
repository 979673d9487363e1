#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// Decodes the code point at s[i] and advances i; invalid bytes count as one non-space char.
char32_t next_char(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t len = (b0 & 0xE0) == 0xC0   ? 2
                      : (b0 & 0xF0) == 0xE0 ? 3
                      : (b0 & 0xF8) == 0xF0 ? 4
                                            : 1;
    if (len == 1 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    const std::u32string one = text::to_u32(s.substr(i, len));
    if (one.size() != 1) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return one[0];
}

std::string remove_punct(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (const char32_t c : text::to_u32(token)) {
        if (!text::is_punct(c)) {
            text::append_utf8(out, c);
        }
    }
    return out;
}

}  // namespace

std::vector<std::string_view> tokenize(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    std::size_t i = 0;
    bool in_space = false;
    while (i < text.size()) {
        const std::size_t at = i;
        const bool space = text::is_space(next_char(text, i));
        if (at == 0) {
            in_space = space;
        } else if (space != in_space) {
            tokens.push_back(text.substr(start, at - start));
            start = at;
            in_space = space;
        }
    }
    if (start < text.size()) {
        tokens.push_back(text.substr(start));
    }
    return tokens;
}

bool is_space_token(std::string_view token) {
    if (token.empty()) {
        return false;
    }
    std::size_t i = 0;
    return text::is_space(next_char(token, i));
}

std::string norm_token(std::string_view token, const CompareOptions& options) {
    if (token == PARA_BREAK) {
        return std::string(token);
    }
    if (is_space_token(token)) {
        return options.ignore_multiple_spaces ? std::string(" ") : std::string(token);
    }
    std::string t = options.ignore_case ? text::to_lower(token) : std::string(token);
    if (options.ignore_punctuation) {
        std::string stripped = remove_punct(t);
        if (!stripped.empty()) {
            return stripped;
        }
    }
    return t;
}

std::string norm_para(std::string_view text, const CompareOptions& options) {
    return norm_collapsed(text::collapse_spaces(text), options);
}

std::vector<std::string> collapse_all(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& t : texts) {
        out.push_back(text::collapse_spaces(t));
    }
    return out;
}

std::string norm_collapsed(std::string collapsed, const CompareOptions& options) {
    std::string t = std::move(collapsed);
    if (options.ignore_case) {
        t = text::to_lower(t);
    }
    if (options.ignore_punctuation) {
        t = text::collapse_spaces(remove_punct(t));
    }
    return t;
}

int Interner::id(std::string_view text) {
    auto it = ids_.find(std::string(text));
    if (it != ids_.end()) {
        return it->second;
    }
    const int next = static_cast<int>(ids_.size());
    ids_.emplace(std::string(text), next);
    return next;
}

std::vector<int> Interner::ids(const std::vector<std::string>& texts) {
    std::vector<int> out;
    out.reserve(texts.size());
    for (const auto& t : texts) {
        out.push_back(id(t));
    }
    return out;
}

int multiset_intersection(const std::vector<int>& x, const std::vector<int>& y) {
    int n = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < x.size() && j < y.size()) {
        if (x[i] < y[j]) {
            ++i;
        } else if (y[j] < x[i]) {
            ++j;
        } else {
            ++n;
            ++i;
            ++j;
        }
    }
    return n;
}

double para_similarity(std::string_view a, std::string_view b) {
    const auto wa = text::split_words(a);
    const auto wb = text::split_words(b);
    if (wa.empty() && wb.empty()) {
        return 1.0;
    }
    if (wa.empty() || wb.empty()) {
        return 0.0;
    }
    Interner interner;
    const auto ia = interner.ids(wa);
    const auto ib = interner.ids(wb);
    SequenceMatcher matcher(ia, ib);
    const double m = matcher.matched();
    const double ratio = 2.0 * m / static_cast<double>(ia.size() + ib.size());
    const double containment = m / static_cast<double>(std::min(ia.size(), ib.size()));
    return std::max(ratio, containment);
}

}  // namespace lumenta::engine::detail

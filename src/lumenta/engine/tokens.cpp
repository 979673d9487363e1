/*
 * Cuts text into tokens, normalises tokens and whole paragraphs under CompareOptions, and turns
 * texts into integer ids that can be compared cheaply. Tokens from tokenize go through norm_token,
 * while paragraphs must have their spaces collapsed before norm_collapsed sees them, as norm_para
 * does. Interner keeps its numbering from call to call, whereas intern_both numbers just one pair
 * of sequences. para_similarity joins these steps: words, then shared ids, then a SequenceMatcher
 * over the ids.
 */
#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// Works on code points, so a multi-byte character is judged and dropped whole. A token made of
// punctuation alone comes back empty.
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

// Splits into alternating stretches of space and non-space, which joined together give the text
// again: "a  b" gives "a", "  ", "b". The tokens are views, so the buffer behind `text` must
// outlive them.
std::vector<std::string_view> tokenize(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    std::size_t i = 0;
    bool in_space = false;
    while (i < text.size()) {
        // next_code_point moves i on, so `at` keeps the place where this code point begins and a
        // cut may fall.
        const std::size_t at = i;
        const bool space = text::is_space(text::next_code_point(text, i));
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
    // The first code point decides, which is enough because tokenize never mixes space and
    // non-space in one token.
    std::size_t i = 0;
    return text::is_space(text::next_code_point(token, i));
}

std::string norm_token(std::string_view token, const CompareOptions& options) {
    // Tested first, so that no option can alter the paragraph marker.
    if (token == PARA_BREAK) {
        return std::string(token);
    }
    if (is_space_token(token)) {
        return options.ignore_multiple_spaces ? std::string(" ") : std::string(token);
    }
    std::string t = options.ignore_case ? text::to_lower(token) : std::string(token);
    if (options.ignore_punctuation) {
        std::string stripped = remove_punct(t);
        // A token of punctuation alone keeps its text, so "," and ";" still differ and no token
        // becomes empty; "end." becomes "end".
        if (!stripped.empty()) {
            return stripped;
        }
    }
    return t;
}

std::string norm_para(std::string_view text, const CompareOptions& options) {
    return norm_collapsed(text::collapse_spaces(text), options);
}

TextList collapse_all(std::span<const std::string_view> texts) {
    TextList out;
    for (const std::string_view t : texts) {
        if (text::is_collapsed(t)) {
            out.push_view(t);
        } else {
            out.push_owned(text::collapse_spaces(t));
        }
    }
    return out;
}

// Expects texts with collapsed spaces and returns one entry for each, in the same order.
TextList normalise_all(std::span<const std::string_view> collapsed, const CompareOptions& options) {
    TextList out;
    for (const std::string_view c : collapsed) {
        if (!options.ignore_case && !options.ignore_punctuation) {
            out.push_view(c);
            continue;
        }
        std::string n = norm_collapsed(std::string(c), options);
        if (n == c) {
            out.push_view(c);
        } else {
            out.push_owned(std::move(n));
        }
    }
    return out;
}

std::string norm_collapsed(std::string collapsed, const CompareOptions& options) {
    std::string t = std::move(collapsed);
    if (options.ignore_case) {
        t = text::to_lower(t);
    }
    if (options.ignore_punctuation) {
        // Dropping a mark that stands alone leaves two spaces, hence the second collapse: "a - b"
        // becomes "a  b", then "a b".
        t = text::collapse_spaces(remove_punct(t));
    }
    return t;
}

int Interner::id(std::string_view text) {
    if (const auto it = ids_.find(text); it != ids_.end()) {
        return it->second;
    }
    // Ids count up from 0 in order of first appearance, so the size before the insertion is the
    // next free id.
    const int next = static_cast<int>(ids_.size());
    ids_.emplace(std::string(text), next);
    return next;
}

std::vector<int> Interner::ids(std::span<const std::string_view> texts) {
    std::vector<int> out;
    out.reserve(texts.size());
    for (const std::string_view t : texts) {
        out.push_back(id(t));
    }
    return out;
}

// Both sequences share one numbering, so equal texts get equal ids: {x, y} and {y, z} give {0, 1}
// and {1, 2}. The map's keys are views, needed only during the call.
std::pair<std::vector<int>, std::vector<int>> intern_both(std::span<const std::string_view> a,
                                                          std::span<const std::string_view> b) {
    std::unordered_map<std::string_view, int> ids;
    ids.reserve(a.size() + b.size());
    auto intern = [&](std::span<const std::string_view> texts) {
        std::vector<int> out;
        out.reserve(texts.size());
        for (const std::string_view t : texts) {
            // For a known text emplace changes nothing and returns the existing entry, so its
            // first id stays.
            out.push_back(ids.emplace(t, static_cast<int>(ids.size())).first->second);
        }
        return out;
    };
    auto first = intern(a);
    auto second = intern(b);
    return {std::move(first), std::move(second)};
}

// Merges two sequences that must be sorted ascending. A repeated id counts as often as both sides
// have it: {1, 1, 2} and {1, 1, 1} give 2.
std::size_t multiset_intersection(std::span<const int> x, std::span<const int> y) {
    std::size_t n = 0;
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
    const auto wa = text::word_views(a);
    const auto wb = text::word_views(b);
    if (wa.empty() && wb.empty()) {
        return 1.0;
    }
    if (wa.empty() || wb.empty()) {
        return 0.0;
    }
    const auto [ia, ib] = intern_both(wa, wb);
    SequenceMatcher matcher(ia, ib);
    const auto m = static_cast<double>(matcher.matched());
    const double ratio = 2.0 * m / static_cast<double>(ia.size() + ib.size());
    // Containment lets a short paragraph that grew still score high: 3 words all matched within 9
    // give a ratio of 6/12 = 0.5 but a containment of 3/3 = 1.0. The early returns above keep both
    // divisors above zero.
    const double containment = m / static_cast<double>(std::min(ia.size(), ib.size()));
    return std::max(ratio, containment);
}

}  // namespace lumenta::engine::detail

/*
 * Turns text into comparable words and into short excerpts. The options act on each word after the
 * split, so the remaining words keep their order and repeats.
 */
#include "lumenta/verify/words.h"

#include "lumenta/text/unicode.h"

namespace lumenta::verify {

std::vector<std::string> option_words(std::string_view text,
                                      const engine::CompareOptions& options) {
    std::vector<std::string> words;
    for (std::string word : text::split_words(text)) {
        if (options.ignore_case) {
            word = text::to_lower(word);
        }
        // Since the split is done, punctuation inside a word joins its two sides into one word
        // instead of making two.
        if (options.ignore_punctuation) {
            std::u32string kept;
            for (const char32_t c : text::to_u32(word)) {
                if (!text::is_punct(c)) {
                    kept += c;
                }
            }
            if (kept.empty()) {
                continue;
            }
            word = text::to_utf8(kept);
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string excerpt(std::string_view text, std::size_t limit) {
    const std::string collapsed = text::collapse_spaces(text::trim(text));
    if (text::length(collapsed) <= limit) {
        return collapsed;
    }
    // The mark comes on top of the limit, and white space is collapsed before the length is
    // measured.
    return text::head(collapsed, limit) + " \u2026";
}

}  // namespace lumenta::verify

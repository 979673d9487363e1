/*
 * Answers questions about a finished result by comparing operation texts, and turns word counts
 * into a similarity and its display text.
 */
#include "lumenta/engine/model.h"

#include <algorithm>
#include <charconv>

namespace lumenta::engine {

bool DiffParagraph::has_changes() const {
    // An inserted or deleted paragraph mark is a change even when all segments are equal.
    if (break_op != OP_EQUAL) {
        return true;
    }
    return std::any_of(segments.begin(), segments.end(),
                       [](const Segment& s) { return s.op != OP_EQUAL; });
}

std::string DiffParagraph::plain_old() const {
    std::string out;
    for (const auto& s : segments) {
        if (s.op == OP_EQUAL || s.op == OP_DELETE || s.op == OP_MOVE_FROM) {
            out += s.text;
        }
    }
    return out;
}

std::string DiffParagraph::plain_new() const {
    std::string out;
    for (const auto& s : segments) {
        if (s.op == OP_EQUAL || s.op == OP_INSERT || s.op == OP_MOVE_TO) {
            out += s.text;
        }
    }
    return out;
}

double CompareResult::similarity() const {
    // The 1 avoids a division by zero: two documents without words give 100.
    const int base = std::max({words_total_old, words_total_new, 1});
    // The larger count, not the sum, so a replaced word counts once: 3 inserted and 1 deleted
    // against a base of 12 give 75.
    const int changed = std::max(words_inserted, words_deleted);
    const double value = 100.0 * (1.0 - static_cast<double>(changed) / base);
    return std::max(value, 0.0);
}

std::string format_similarity(double similarity) {
    char buffer[32];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, similarity, std::chars_format::fixed, 1);
    // Fails only when the digits do not fit the buffer, which values from 0 to 100 never cause.
    if (ec != std::errc()) {
        return "0.0";
    }
    return std::string(buffer, end);
}

}  // namespace lumenta::engine

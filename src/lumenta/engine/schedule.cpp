// The schedule of differences.

#include <unordered_map>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

// Gathers up to CONTEXT_WORDS words standing before runs[idx], walking backwards through the runs
// and through the words of each. Only equal and del runs count, so the context quotes the old
// wording. An idx of 0 gives an empty string.
std::string context(const std::vector<Run>& runs, std::size_t idx) {
    std::vector<std::string_view> words;  // nearest last
    for (std::size_t k = idx; k-- > 0 && words.size() < CONTEXT_WORDS;) {
        const Run& r = runs[k];
        if (r.op != Op::equal && r.op != Op::del) {
            continue;
        }
        const auto piece = text::word_views(r.text);
        for (std::size_t w = piece.size(); w-- > 0 && words.size() < CONTEXT_WORDS;) {
            words.push_back(piece[w]);
        }
    }
    std::string out;
    // The word nearest to the change was pushed first, so reading from the back restores text
    // order: "c", "b", "a" becomes "a b c".
    for (std::size_t w = words.size(); w-- > 0;) {
        out += words[w];
        if (w > 0) {
            out.push_back(' ');
        }
    }
    return out;
}

std::vector<ChangeRecord> build_change_list(const std::vector<Paragraph>& paragraphs) {
    // Filled in a pass of its own because a move_to may stand in an earlier paragraph than its
    // move_from. Paragraph numbers start at 1, which leaves 0 free for "no source".
    std::unordered_map<int, int> source_paragraph;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        for (const Run& r : paragraphs[p].runs) {
            if (r.op == Op::move_from) {
                source_paragraph[r.move_id] = static_cast<int>(p + 1);
            }
        }
    }
    std::vector<ChangeRecord> rows;
    int number = 0;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const int position = static_cast<int>(p + 1);
        const auto& runs = paragraphs[p].runs;
        std::size_t k = 0;
        while (k < runs.size()) {
            const Run& r = runs[k];
            if (r.op == Op::equal || r.op == Op::move_from) {
                ++k;
                continue;
            }
            // A move gives one row, at its destination; the move_from run was skipped above.
            if (r.op == Op::move_to) {
                const auto it = source_paragraph.find(r.move_id);
                const std::string moved = text::trim(r.text);
                rows.push_back({++number, "move", moved, moved, position, context(runs, k),
                                it == source_paragraph.end() ? 0 : it->second});
                ++k;
                continue;
            }
            const bool is_delete = r.op == Op::del;
            const Op other = is_delete ? Op::insert : Op::del;
            // A deletion directly beside an insertion, in either order, becomes one "repl" row
            // with the old text first. With an equal run between them they stay two rows.
            if (k + 1 < runs.size() && runs[k + 1].op == other) {
                const Run& d = is_delete ? r : runs[k + 1];
                const Run& i = is_delete ? runs[k + 1] : r;
                rows.push_back({++number, "repl", text::trim(d.text), text::trim(i.text), position,
                                context(runs, k), 0});
                k += 2;
                continue;
            }
            if (is_delete) {
                rows.push_back(
                    {++number, "del", text::trim(r.text), "", position, context(runs, k), 0});
            } else {
                rows.push_back(
                    {++number, "ins", "", text::trim(r.text), position, context(runs, k), 0});
            }
            ++k;
        }
        const Paragraph& para = paragraphs[p];
        // The row for a changed paragraph break follows the rows of the paragraph's runs. Its
        // context is the end of the new text, or of the old text when no new text is left.
        if (para.break_op != Op::equal) {
            std::string plain = para.plain_new();
            if (plain.empty()) {
                plain = para.plain_old();
            }
            const std::string ctx = text::trim(text::tail(plain, MARK_CONTEXT_CHARS));
            rows.push_back({++number, para.break_op == Op::insert ? "pbreak_ins" : "pbreak_del", "",
                            "", position, ctx, 0});
        }
    }
    return rows;
}

}  // namespace lumenta::engine::detail

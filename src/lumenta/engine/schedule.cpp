// The schedule of differences.

#include <map>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

std::string context(const std::vector<Segment>& segments, std::size_t idx) {
    std::vector<std::string> words;  // nearest last
    for (std::size_t k = idx; k-- > 0 && words.size() < static_cast<std::size_t>(CONTEXT_WORDS);) {
        const Segment& s = segments[k];
        if (s.op != OP_EQUAL && s.op != OP_DELETE) {
            continue;
        }
        const auto piece = text::split_words(s.text);
        for (std::size_t w = piece.size();
             w-- > 0 && words.size() < static_cast<std::size_t>(CONTEXT_WORDS);) {
            words.push_back(piece[w]);
        }
    }
    std::string out;
    for (std::size_t w = words.size(); w-- > 0;) {
        out += words[w];
        if (w > 0) {
            out.push_back(' ');
        }
    }
    return out;
}

std::vector<ChangeRecord> build_change_list(const std::vector<DiffParagraph>& paragraphs) {
    std::map<int, int> source_paragraph;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        for (const Segment& s : paragraphs[p].segments) {
            if (s.op == OP_MOVE_FROM) {
                source_paragraph[s.move_id] = static_cast<int>(p + 1);
            }
        }
    }
    std::vector<ChangeRecord> rows;
    int number = 0;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const int position = static_cast<int>(p + 1);
        const auto& segs = paragraphs[p].segments;
        std::size_t k = 0;
        while (k < segs.size()) {
            const Segment& s = segs[k];
            if (s.op == OP_EQUAL || s.op == OP_MOVE_FROM) {
                ++k;
                continue;
            }
            if (s.op == OP_MOVE_TO) {
                const auto it = source_paragraph.find(s.move_id);
                const std::string moved = text::trim(s.text);
                rows.push_back({++number, "move", moved, moved, position, context(segs, k),
                                it == source_paragraph.end() ? 0 : it->second});
                ++k;
                continue;
            }
            const bool is_delete = s.op == OP_DELETE;
            const std::string other = is_delete ? OP_INSERT : OP_DELETE;
            if (k + 1 < segs.size() && segs[k + 1].op == other) {
                const Segment& d = is_delete ? s : segs[k + 1];
                const Segment& i = is_delete ? segs[k + 1] : s;
                rows.push_back({++number, "repl", text::trim(d.text), text::trim(i.text), position,
                                context(segs, k), 0});
                k += 2;
                continue;
            }
            if (is_delete) {
                rows.push_back(
                    {++number, "del", text::trim(s.text), "", position, context(segs, k), 0});
            } else {
                rows.push_back(
                    {++number, "ins", "", text::trim(s.text), position, context(segs, k), 0});
            }
            ++k;
        }
        const DiffParagraph& para = paragraphs[p];
        if (para.break_op != OP_EQUAL) {
            std::string plain = para.plain_new();
            if (plain.empty()) {
                plain = para.plain_old();
            }
            const std::string ctx = text::trim(text::tail(plain, 60));
            rows.push_back({++number, para.break_op == OP_INSERT ? "pbreak_ins" : "pbreak_del", "",
                            "", position, ctx, 0});
        }
    }
    return rows;
}

}  // namespace lumenta::engine::detail

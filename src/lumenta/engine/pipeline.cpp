// Paragraph alignment, word comparison and assembly into result paragraphs.

#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// A whole paragraph goes into the stream as one item (speedup): its tokens would all carry
// the same operation, so the first coalesce would join them into exactly this text, and the
// white-space rule never applies inside a run of one operation.
void append_whole(TokenStream& stream, std::string_view text, const std::string& op) {
    if (!text.empty()) {
        stream.push_back({op, std::string(text)});
    }
}

}  // namespace

void emit_equal_paragraph(TokenStream& stream, std::string_view text) {
    append_whole(stream, text, OP_EQUAL);
    stream.push_back({OP_EQUAL, PARA_BREAK});
}

void emit_side_paragraph(TokenStream& stream, std::string_view text, const std::string& op) {
    append_whole(stream, text, op);
    stream.push_back({op, PARA_BREAK});
}

void emit_word_diff(TokenStream& stream, std::string_view old_text, std::string_view new_text,
                    const CompareOptions& options) {
    const auto old_tokens = tokenize(old_text);
    const auto new_tokens = tokenize(new_text);
    Interner interner;
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(old_tokens.size());
    b.reserve(new_tokens.size());
    for (const auto t : old_tokens) {
        a.push_back(interner.id(norm_token(t, options)));
    }
    for (const auto t : new_tokens) {
        b.push_back(interner.id(norm_token(t, options)));
    }
    auto put = [&](const std::vector<std::string_view>& tokens, int from, int to, const char* op) {
        for (int k = from; k < to; ++k) {
            stream.push_back({op, std::string(tokens[static_cast<std::size_t>(k)])});
        }
    };
    SequenceMatcher matcher(a, b);
    for (const Opcode& op : matcher.opcodes()) {
        switch (op.tag) {
            case OpTag::equal:
                put(new_tokens, op.j1, op.j2, OP_EQUAL);
                break;
            case OpTag::del:
                put(old_tokens, op.i1, op.i2, OP_DELETE);
                break;
            case OpTag::ins:
                put(new_tokens, op.j1, op.j2, OP_INSERT);
                break;
            case OpTag::replace:
                put(old_tokens, op.i1, op.i2, OP_DELETE);
                put(new_tokens, op.j1, op.j2, OP_INSERT);
                break;
        }
    }
    stream.push_back({OP_EQUAL, PARA_BREAK});
}

void emit_replace_block(TokenStream& stream, const std::vector<std::string>& old_block,
                        const std::vector<std::string>& new_block, const CompareOptions& options) {
    std::vector<std::string> old_norm;
    std::vector<std::string> new_norm;
    for (const auto& p : old_block) {
        old_norm.push_back(norm_para(p, options));
    }
    for (const auto& p : new_block) {
        new_norm.push_back(norm_para(p, options));
    }
    std::vector<int> partner_of_new(new_block.size(), -1);
    for (const auto& [o, n] : pair_replace_block(old_norm, new_norm)) {
        partner_of_new[static_cast<std::size_t>(n)] = o;
    }
    std::vector<bool> paired_old(old_block.size(), false);
    for (const int o : partner_of_new) {
        if (o >= 0) {
            paired_old[static_cast<std::size_t>(o)] = true;
        }
    }
    std::vector<bool> emitted(old_block.size(), false);
    for (std::size_t n = 0; n < new_block.size(); ++n) {
        const int o = partner_of_new[n];
        if (o < 0) {
            emit_side_paragraph(stream, new_block[n], OP_INSERT);
            continue;
        }
        for (int k = 0; k < o; ++k) {
            const auto ku = static_cast<std::size_t>(k);
            if (!paired_old[ku] && !emitted[ku]) {
                emit_side_paragraph(stream, old_block[ku], OP_DELETE);
                emitted[ku] = true;
            }
        }
        emit_word_diff(stream, old_block[static_cast<std::size_t>(o)], new_block[n], options);
        emitted[static_cast<std::size_t>(o)] = true;
    }
    for (std::size_t k = 0; k < old_block.size(); ++k) {
        if (!emitted[k]) {
            emit_side_paragraph(stream, old_block[k], OP_DELETE);
        }
    }
}

TokenStream two_stage_stream(const std::vector<std::string>& old_paragraphs,
                             const std::vector<std::string>& new_paragraphs,
                             const CompareOptions& options,
                             const std::vector<std::string>& old_collapsed,
                             const std::vector<std::string>& new_collapsed) {
    Interner interner;
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(old_paragraphs.size());
    b.reserve(new_paragraphs.size());
    for (const auto& c : old_collapsed) {
        a.push_back(interner.id(norm_collapsed(c, options)));
    }
    for (const auto& c : new_collapsed) {
        b.push_back(interner.id(norm_collapsed(c, options)));
    }
    TokenStream stream;
    SequenceMatcher matcher(a, b);
    for (const Opcode& op : matcher.opcodes()) {
        switch (op.tag) {
            case OpTag::equal:
                for (int j = op.j1; j < op.j2; ++j) {
                    emit_equal_paragraph(stream, new_paragraphs[static_cast<std::size_t>(j)]);
                }
                break;
            case OpTag::del:
                for (int i = op.i1; i < op.i2; ++i) {
                    emit_side_paragraph(stream, old_paragraphs[static_cast<std::size_t>(i)],
                                        OP_DELETE);
                }
                break;
            case OpTag::ins:
                for (int j = op.j1; j < op.j2; ++j) {
                    emit_side_paragraph(stream, new_paragraphs[static_cast<std::size_t>(j)],
                                        OP_INSERT);
                }
                break;
            case OpTag::replace: {
                const std::vector<std::string> old_block(old_paragraphs.begin() + op.i1,
                                                         old_paragraphs.begin() + op.i2);
                const std::vector<std::string> new_block(new_paragraphs.begin() + op.j1,
                                                         new_paragraphs.begin() + op.j2);
                emit_replace_block(stream, old_block, new_block, options);
                break;
            }
        }
    }
    return stream;
}

std::vector<DiffParagraph> stream_to_paragraphs(const TokenStream& stream) {
    std::vector<DiffParagraph> paragraphs;
    DiffParagraph current;
    for (const StreamItem& item : stream) {
        if (item.token == PARA_BREAK) {
            current.break_op = item.op;
            paragraphs.push_back(std::move(current));
            current = DiffParagraph{};
        } else {
            current.segments.push_back({item.op, item.token, 0});
        }
    }
    return paragraphs;
}

namespace {

bool is_blank(std::string_view text) {
    const std::u32string u = text::to_u32(text);
    return !u.empty() && std::all_of(u.begin(), u.end(), text::is_space);
}

}  // namespace

void coalesce(std::vector<DiffParagraph>& paragraphs) {
    for (DiffParagraph& p : paragraphs) {
        auto& segs = p.segments;
        // An unchanged blank between two like changes joins them.
        for (std::size_t k = 1; k + 1 < segs.size(); ++k) {
            Segment& s = segs[k];
            if (s.op == OP_EQUAL && segs[k - 1].op == segs[k + 1].op &&
                segs[k - 1].op != OP_EQUAL && is_blank(s.text)) {
                s.op = segs[k - 1].op;
            }
        }
        std::vector<Segment> merged;
        merged.reserve(segs.size());
        for (Segment& s : segs) {
            if (!merged.empty() && merged.back().op == s.op && merged.back().move_id == s.move_id) {
                merged.back().text += s.text;
            } else {
                merged.push_back(std::move(s));
            }
        }
        segs = std::move(merged);
    }
}

}  // namespace lumenta::engine::detail

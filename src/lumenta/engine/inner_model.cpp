// The engine's operations and paragraphs, and their hand-over to the model.

#include "lumenta/engine/detail.h"

namespace lumenta::engine::detail {

const char* op_text(Op op) {
    switch (op) {
        case Op::equal:
            return OP_EQUAL;
        case Op::insert:
            return OP_INSERT;
        case Op::del:
            return OP_DELETE;
        case Op::move_from:
            return OP_MOVE_FROM;
        case Op::move_to:
            return OP_MOVE_TO;
    }
    // Reached only by a value outside the enumerators.
    return OP_EQUAL;
}

// Compares with op_text(), so both directions share one mapping. Op::equal is not tried, because
// "equal" and unknown texts end in the same fallback.
Op op_from_text(std::string_view text) {
    for (const Op op : {Op::insert, Op::del, Op::move_from, Op::move_to}) {
        if (text == op_text(op)) {
            return op;
        }
    }
    return Op::equal;
}

std::string Paragraph::plain_old() const {
    std::string out;
    for (const Run& r : runs) {
        if (r.op == Op::equal || r.op == Op::del || r.op == Op::move_from) {
            out += r.text;
        }
    }
    return out;
}

std::string Paragraph::plain_new() const {
    std::string out;
    for (const Run& r : runs) {
        if (r.op == Op::equal || r.op == Op::insert || r.op == Op::move_to) {
            out += r.text;
        }
    }
    return out;
}

// Takes the paragraphs one at a time and empties each before the next, so runs and segments of the
// whole document need not exist side by side. The caller's vector ends up empty.
std::vector<DiffParagraph> to_model(std::vector<Paragraph>&& paragraphs) {
    std::vector<DiffParagraph> out;
    out.reserve(paragraphs.size());
    for (Paragraph& p : paragraphs) {
        DiffParagraph d;
        d.segments.reserve(p.runs.size());
        for (Run& r : p.runs) {
            d.segments.push_back({op_text(r.op), std::move(r.text), r.move_id});
        }
        d.break_op = op_text(p.break_op);
        if (p.fmt != nullptr) {
            // Copies the format, so the result no longer depends on the format list the pointer
            // leads into.
            d.fmt = *p.fmt;
        }
        out.push_back(std::move(d));
        p.runs = {};  // frees the runs as the model's paragraphs grow
    }
    paragraphs.clear();
    return out;
}

}  // namespace lumenta::engine::detail

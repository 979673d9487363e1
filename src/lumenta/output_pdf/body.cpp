/*
 * Turns the compared paragraphs into styled paragraphs for the PDF story. paragraph_runs makes one
 * piece per segment, adds a marker for an inserted or deleted paragraph break, trims the unmarked
 * outer white space and only then applies the paragraph's own bold and italic. append_body makes a
 * paragraph of each list of runs, or a small gap when nothing is left.
 */
#include <string>

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"
#include "lumenta/text/unicode.h"

namespace lumenta::output_pdf::detail {

namespace {

constexpr double EMPTY_PARAGRAPH_GAP = 6.0;

struct Piece {
    Run run;
    bool plain = false;  // unmarked text, whose outer white space is trimmed
};

// Chooses colour and line for one kind of segment. Bold and italic stay at their defaults here,
// since they come from the paragraph.
std::optional<RunStyle> style_of(const std::string& op) {
    RunStyle s;
    if (op == engine::OP_EQUAL) {
        return s;
    }
    if (op == engine::OP_DELETE) {
        s.color = COL_DEL;
        s.strike = true;
    } else if (op == engine::OP_INSERT) {
        s.color = COL_INS;
        s.underline = true;
    } else if (op == engine::OP_MOVE_FROM) {
        s.color = COL_MOVE_BODY;
        s.strike = true;
    } else if (op == engine::OP_MOVE_TO) {
        s.color = COL_MOVE_BODY;
        s.underline = true;
    } else {
        // paragraph_runs leaves out a segment whose operation is none of the five above.
        return std::nullopt;
    }
    return s;
}

// Removes white space at the front (front = true) or back of the joined plain pieces, up to
// the first marked piece.
void trim_plain(std::vector<Piece>& pieces, bool front) {
    // Each pass either stops at the edge piece or removes it because it was all white space, and
    // then looks at the next. At the front, the plain pieces " " and "  a" end as the single piece
    // "a".
    while (!pieces.empty()) {
        Piece& edge = front ? pieces.front() : pieces.back();
        if (!edge.plain) {
            return;
        }
        // Works on code points, so that is_space sees whole characters and the cut cannot split
        // one.
        std::u32string cps = text::to_u32(edge.run.text);
        std::size_t begin = 0;
        std::size_t end = cps.size();
        if (front) {
            while (begin < end && text::is_space(cps[begin])) {
                ++begin;
            }
        } else {
            while (end > begin && text::is_space(cps[end - 1])) {
                --end;
            }
        }
        if (begin < end) {
            edge.run.text = text::to_utf8(std::u32string_view(cps).substr(begin, end - begin));
            return;
        }
        if (front) {
            pieces.erase(pieces.begin());
        } else {
            pieces.pop_back();
        }
    }
}

}  // namespace

std::vector<Run> paragraph_runs(const engine::DiffParagraph& paragraph, std::string_view lang) {
    std::vector<Piece> pieces;
    for (const auto& segment : paragraph.segments) {
        if (segment.text.empty()) {
            continue;
        }
        if (auto style = style_of(segment.op)) {
            pieces.push_back({Run{segment.text, *style}, segment.op == engine::OP_EQUAL});
        }
    }
    if (paragraph.break_op == engine::OP_INSERT || paragraph.break_op == engine::OP_DELETE) {
        const bool inserted = paragraph.break_op == engine::OP_INSERT;
        RunStyle marker;
        marker.color = inserted ? COL_INS : COL_DEL;
        marker.underline = inserted;
        // The space is plain and the marker is not. After text, trimming from the back stops at
        // the marker and the space stays; in a paragraph without text, trimming from the front
        // removes the space and the marker stands alone.
        pieces.push_back({Run{" ", {}}, true});
        pieces.push_back(
            {Run{i18n::tr(inserted ? "pbreak_ins_marker" : "pbreak_del_marker", lang), marker},
             false});
    }
    trim_plain(pieces, true);
    trim_plain(pieces, false);

    const bool italic = paragraph.fmt && paragraph.fmt->italic;
    const bool bold = paragraph.fmt && paragraph.fmt->effective_bold();
    std::vector<Run> runs;
    runs.reserve(pieces.size());
    for (auto& piece : pieces) {
        // Added to the piece's style with "or", so the paragraph can switch bold or italic on but
        // not off.
        piece.run.style.italic = piece.run.style.italic || italic;
        piece.run.style.bold = piece.run.style.bold || bold;
        runs.push_back(std::move(piece.run));
    }
    return runs;
}

void append_body(Story& story, const engine::CompareResult& result, std::string_view lang) {
    for (const auto& paragraph : result.paragraphs) {
        std::vector<Run> runs = paragraph_runs(paragraph, lang);
        // Reached by a paragraph that is empty or holds only unmarked white space. Marked white
        // space is kept as a run and gives a paragraph.
        if (runs.empty()) {
            story.push_back(Gap{EMPTY_PARAGRAPH_GAP});
            continue;
        }
        story.push_back(Paragraph{para_style(paragraph.fmt), std::move(runs)});
    }
    // Added even when there are no paragraphs, so whatever follows the body starts on a new page.
    story.push_back(PageBreak{});
}

}  // namespace lumenta::output_pdf::detail

// Entry point for the comparison engine: two paragraph lists built from the input bytes, and
// the rules every finished result keeps (as tests/engine/test_invariants.cpp checks them).

#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "entries.h"
#include "lumenta/engine/compare.h"
#include "lumenta/text/unicode.h"

namespace lumenta::fuzz {

namespace {

// Words with repeats, case and punctuation variants, digits and non-ASCII letters: small
// enough that random inputs share many words, as real document pairs do.
constexpr std::array<std::string_view, 24> WORDS = {
    "der",      "Der",     "Vertrag",   "vertrag", "gilt", "ab", "1.1.2025", "EUR",
    "2.500,00", "§",       "3",         "(a)",     "und",  "–",  "Frist,",   "Frist",
    "Straße",   "STRASSE", "Kündigung", "ß",       "...",  "\"", "é",        "x"};

// Both markers are tested before a byte is read as a word, so word bytes run from 0 to 0xFD. The
// last of them, 253, gives word 13 and gap 253 / 24 % 4 = 2, a tab.
constexpr unsigned char NEXT_PARAGRAPH = 0xFE;
constexpr unsigned char NEXT_DOCUMENT = 0xFF;
constexpr std::size_t MAX_PARAGRAPHS = 400;  // per side, to keep one run short

// The formats run parallel to the texts: entry i of a format list belongs to paragraph i of the
// same side. The new side stays empty when the input holds no 0xFF.
struct Sides {
    std::vector<std::string> old_doc, new_doc;
    std::vector<engine::ParaFormat> old_formats, new_formats;
};

// Byte 0: options; then words (value % 24, value / 24 picks the gap before it: one space,
// two spaces, a tab, none), 0xFE ends a paragraph, 0xFF starts the new document.
Sides build_sides(std::string_view data) {
    Sides sides;
    std::vector<std::string>* doc = &sides.old_doc;
    std::vector<engine::ParaFormat>* formats = &sides.old_formats;
    // Captures the two pointers by reference, so after the switch to the new document it fills
    // that side. Text and format are pushed together, which keeps the lists equally long. Seed 27,
    // for example, gives a heading (27 % 4 = 3), bold (bit 8) and size 28 (bit 16).
    const auto start_paragraph = [&](unsigned char seed) {
        engine::ParaFormat f;
        f.heading = seed % 4 == 3 ? 1 : 0;
        f.bold = (seed & 8) != 0;
        f.size_halfpt = (seed & 16) != 0 ? 28 : 0;
        doc->emplace_back();
        formats->push_back(f);
    };
    // The old side needs a paragraph before the first word arrives, because words are appended to
    // doc->back().
    start_paragraph(0);
    for (std::size_t k = 1; k < data.size(); ++k) {
        const auto b = static_cast<unsigned char>(data[k]);
        // Only the first 0xFF switches sides; later ones fall through to the next branch and end a
        // paragraph. The seed is 0xFF itself, so the new document's first paragraph is a bold
        // heading of size 28.
        if (b == NEXT_DOCUMENT && doc == &sides.old_doc) {
            doc = &sides.new_doc;
            formats = &sides.new_formats;
            start_paragraph(b);
        } else if (b == NEXT_PARAGRAPH || b == NEXT_DOCUMENT) {
            // At the cap the marker is dropped, and the words after it run on in the last
            // paragraph.
            if (doc->size() >= MAX_PARAGRAPHS) {
                continue;
            }
            // The next byte is only peeked at for the seed and is read again in the next turn:
            // 0xFE 0x03 starts a heading whose first word is WORDS[3]. A marker at the very end
            // takes seed 0.
            start_paragraph(k + 1 < data.size() ? static_cast<unsigned char>(data[k + 1]) : 0);
        } else {
            static constexpr std::array<std::string_view, 4> GAPS = {" ", "  ", "\t", ""};
            std::string& p = doc->back();
            // The first word of a paragraph drops its gap. With the empty gap two words fuse: byte
            // 72 (72 / 24 = 3, 72 % 24 = 0) after "x" gives "xder".
            if (!p.empty()) {
                p += GAPS[(b / WORDS.size()) % GAPS.size()];
            }
            p += WORDS[b % WORDS.size()];
        }
    }
    return sides;
}

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw ContractBroken("compare: " + what);
    }
}

// Walks the result once, checking each segment and gathering counts, texts and move ends, then
// holds these against the input. The new side is compared by position; the old side is a multiset,
// so its order is free but each text must occur as often as in the input.
void check_result(const Sides& sides, const engine::CompareOptions& options,
                  const engine::CompareResult& r) {
    std::size_t not_delete = 0, not_insert = 0;
    std::map<int, std::pair<int, int>> move_ends;
    std::vector<std::string> new_side;
    std::multiset<std::string> old_side;
    for (const auto& p : r.paragraphs) {
        // A paragraph that is neither deleted nor inserted counts for both sides: three kept, one
        // inserted and one deleted give four on each.
        if (p.break_op != engine::OP_DELETE) {
            ++not_delete;
            new_side.push_back(text::collapse_spaces(p.plain_new()));
        }
        if (p.break_op != engine::OP_INSERT) {
            ++not_insert;
            old_side.insert(text::collapse_spaces(p.plain_old()));
        }
        for (std::size_t k = 0; k < p.segments.size(); ++k) {
            const engine::Segment& s = p.segments[k];
            check(!s.text.empty(), "an empty segment");
            // Neighbours may share an op only if their move ids differ, as with two moves that
            // arrive side by side.
            check(k == 0 || s.op != p.segments[k - 1].op || s.move_id != p.segments[k - 1].move_id,
                  "two neighbouring segments of one kind");
            if (p.break_op == engine::OP_INSERT) {
                check(s.op == engine::OP_INSERT || s.op == engine::OP_MOVE_TO,
                      "old text in an inserted paragraph");
            }
            if (p.break_op == engine::OP_DELETE) {
                check(s.op == engine::OP_DELETE || s.op == engine::OP_MOVE_FROM,
                      "new text in a deleted paragraph");
            }
            const bool move = s.op == engine::OP_MOVE_FROM || s.op == engine::OP_MOVE_TO;
            // Id 0 stands for "no move", so a move must have another id and other segments must
            // have 0.
            check((s.move_id != 0) == move,
                  "a move id on a segment that is no move, or none on a move");
            if (s.op == engine::OP_MOVE_FROM) {
                ++move_ends[s.move_id].first;
            } else if (s.op == engine::OP_MOVE_TO) {
                ++move_ends[s.move_id].second;
            }
        }
    }
    // These counts come before the text comparison because the loop below indexes new_side by the
    // positions of new_doc.
    check(not_delete == sides.new_doc.size(), "the new document's paragraph count changed");
    check(not_insert == sides.old_doc.size(), "the old document's paragraph count changed");
    for (const auto& [id, ends] : move_ends) {
        // Each id needs exactly one source and one target. A source alone leaves (1, 0), since a
        // new pair starts at zeros.
        check(ends == std::make_pair(1, 1), "move " + std::to_string(id) + " without two ends");
    }
    for (std::size_t k = 0; k < sides.new_doc.size(); ++k) {
        const std::string want = text::collapse_spaces(sides.new_doc[k]);
        check(new_side[k] == want, "new paragraph " + std::to_string(k) + " reads back as \"" +
                                       new_side[k] + "\", not \"" + want + "\"");
    }
    // When case or punctuation is ignored, only the number of old paragraphs is checked, not their
    // text. Ignoring formatting does not lift this check.
    if (!options.ignore_case && !options.ignore_punctuation) {
        std::multiset<std::string> want;
        for (const auto& p : sides.old_doc) {
            want.insert(text::collapse_spaces(p));
        }
        check(old_side == want, "the old document does not read back");
    }
    int numbered = 0;
    for (const auto& c : r.changes) {
        check(c.number == ++numbered, "changes are not numbered 1, 2, 3 ...");
        // Paragraph indexes count from 1. The lower bound is tested first, so the cast never sees
        // a negative number.
        check(c.paragraph_index >= 1 &&
                  static_cast<std::size_t>(c.paragraph_index) <= r.paragraphs.size(),
              "a change outside the result's paragraphs");
    }
    const double similarity = r.similarity();
    // Written as two positive comparisons, so NaN fails as well.
    check(similarity >= 0 && similarity <= 100, "similarity outside 0..100");
}

}  // namespace

// Byte 0 is read here for the options and skipped by build_sides. Flags 0x09, for example, ignore
// case (bit 1) and pass the formats (bit 8). An input of one byte compares a single empty
// paragraph with an empty document.
void run_engine(std::string_view data) {
    if (data.empty()) {
        return;
    }
    const auto flags = static_cast<unsigned char>(data[0]);
    const Sides sides = build_sides(data);
    engine::CompareOptions options;
    options.ignore_case = (flags & 1) != 0;
    options.ignore_punctuation = (flags & 2) != 0;
    options.ignore_formatting = (flags & 4) != 0;
    const bool with_formats = (flags & 8) != 0;
    const engine::CompareResult r = engine::compare(sides.old_doc, sides.new_doc, options,
                                                    with_formats ? &sides.old_formats : nullptr,
                                                    with_formats ? &sides.new_formats : nullptr);
    check_result(sides, options, r);
}

}  // namespace lumenta::fuzz

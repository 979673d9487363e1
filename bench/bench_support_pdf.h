/*
 * Generates a comparison result of chosen size from random words, so that PDF output can be
 * measured without running a comparison. One loop fills the paragraphs with equal, deleted,
 * inserted and moved segments, a second fills the change schedule, and the totals come last. Both
 * loops draw from one seeded generator, so the same arguments give the same result, while a change
 * to an earlier draw alters the text after it.
 */
#pragma once

// A large redline result built directly, without the engine: contract-like paragraphs with a
// change every few paragraphs, headings, moves and a long schedule of differences.

#include <random>
#include <string>
#include <vector>

#include "lumenta/engine/model.h"

namespace bench {

// The schedule rows are made up on their own and do not describe the segments in the paragraphs,
// so the two sizes can be varied independently.
inline lumenta::engine::CompareResult large_redline(int paragraphs, int words_per_paragraph,
                                                    int schedule_rows, unsigned seed = 11) {
    using namespace lumenta::engine;
    static const std::vector<std::string> vocabulary = {"der",
                                                        "Vertrag",
                                                        "Mieter",
                                                        "Vermieter",
                                                        "gemäß",
                                                        "Absatz",
                                                        "Frist",
                                                        "Kündigung",
                                                        "schriftlich",
                                                        "Zustimmung",
                                                        "Gewährleistung",
                                                        "Haftung",
                                                        "Räume",
                                                        "Nutzung",
                                                        "und",
                                                        "oder",
                                                        "nicht",
                                                        "jeweils",
                                                        "vereinbarten",
                                                        "Entgelt",
                                                        "monatlich",
                                                        "Übergabe",
                                                        "Vertragsparteien",
                                                        "Änderungen",
                                                        "bedürfen",
                                                        "Schriftform",
                                                        "Gerichtsstand",
                                                        "Wien"};
    std::mt19937 rng(seed);
    // Each word is followed by a space, the last one too, so that neighbouring segments do not run
    // together when joined. A count of 0 gives an empty string.
    const auto words = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += vocabulary[rng() % vocabulary.size()];
            s += ' ';
        }
        return s;
    };
    CompareResult r;
    int move_id = 0;
    for (int p = 0; p < paragraphs; ++p) {
        DiffParagraph para;
        ParaFormat fmt;
        fmt.size_halfpt = 24;
        fmt.align = "both";
        // Has to be tested before the multiples of 5, since 40 is one of them: paragraph 40
        // becomes the heading § 2 and carries no change. The fresh format drops the size and
        // alignment set above.
        if (p % 40 == 0) {
            fmt = ParaFormat{};
            fmt.heading = 2;
            para.segments.push_back({"equal", "§ " + std::to_string(p / 40 + 1) + " " + words(4)});
        } else if (p % 5 == 0) {
            // The rest after the changes is the total minus this half, so odd lengths lose
            // nothing: 51 splits into 25 and 26.
            const int half = words_per_paragraph / 2;
            para.segments.push_back({"equal", words(half)});
            para.segments.push_back({"delete", words(3)});
            para.segments.push_back({"insert", words(4)});
            // Both ends of a move share one id, counted from 1: paragraph 15 gets 1, paragraph 30
            // gets 2. Paragraph 120 is a heading and gets none.
            if (p % 15 == 0) {
                ++move_id;
                para.segments.push_back({"move_from", words(5), move_id});
                para.segments.push_back({"equal", words(3)});
                para.segments.push_back({"move_to", words(5), move_id});
            }
            para.segments.push_back({"equal", words(words_per_paragraph - half)});
        } else {
            para.segments.push_back({"equal", words(words_per_paragraph)});
        }
        para.fmt = fmt;
        r.paragraphs.push_back(std::move(para));
    }
    // Every fourth row is a move, the others are replacements. Old texts have 3 to 42 words and
    // new ones 3 to 62, so row heights vary. Row 8 is a move at paragraph 8 from paragraph 11; for
    // other rows the source stays 0.
    for (int i = 1; i <= schedule_rows; ++i) {
        ChangeRecord c;
        c.number = i;
        c.kind = i % 4 == 0 ? "move" : "repl";
        c.old_text = words(3 + static_cast<int>(rng() % 40));
        c.new_text = words(3 + static_cast<int>(rng() % 60));
        c.paragraph_index = i;
        c.move_from_par = c.kind == "move" ? i + 3 : 0;
        r.changes.push_back(std::move(c));
    }
    // Derived from the arguments, not counted from the segments: 500 rows give 2,000 inserted and
    // 1,500 deleted words, and 2,000 paragraphs of 50 words give totals of 100,000.
    r.words_inserted = schedule_rows * 4;
    r.words_deleted = schedule_rows * 3;
    r.words_total_old = paragraphs * words_per_paragraph;
    r.words_total_new = paragraphs * words_per_paragraph;
    return r;
}

}  // namespace bench

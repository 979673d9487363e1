// The rules every finished result keeps, on many random document pairs.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "lumenta/engine/compare.h"
#include "lumenta/text/unicode.h"

using namespace lumenta::engine;

namespace {

// Twenty words, so that paragraphs share many of them, with capitals, trailing punctuation, dotted
// numbers and multi-byte characters. No entry holds white space: edit() splits paragraphs and must
// get these words back whole.
const std::vector<std::string> WORDS = {"der",   "Vertrag",    "gilt",   "ab",     "1.1.2025",
                                        "EUR",   "2.500,00",   "Mieter", "zahlt",  "die",
                                        "Miete", "monatlich.", "§",      "3",      "(a)",
                                        "und",   "Kündigung",  "–",      "Frist,", "Straße"};

// Draws 0 to max_words words, so empty paragraphs occur. About one gap in ten is a double space,
// which is why the checks compare collapsed text.
std::string random_paragraph(std::mt19937& rng, int max_words) {
    const int n = static_cast<int>(rng() % (max_words + 1));
    std::string p;
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            p += (rng() % 10 == 0) ? "  " : " ";
        p += WORDS[rng() % WORDS.size()];
    }
    return p;
}

// Derives the new document with one draw per old paragraph: of ten values 0 drops it, 1 puts a new
// paragraph before it, 2 replaces one word, and 3 to 9 copy it unchanged.
std::vector<std::string> edit(const std::vector<std::string>& doc, std::mt19937& rng) {
    std::vector<std::string> out;
    for (const auto& p : doc) {
        const auto r = rng() % 10;
        if (r == 0)
            continue;  // deleted paragraph
        if (r == 1)
            out.push_back(random_paragraph(rng, 8));  // inserted paragraph
        if (r == 2) {                                 // edited words
            auto words = lumenta::text::split_words(p);
            // An empty paragraph has no word to pick, and the modulus would be zero; it goes
            // through as it is. The replacement may happen to be the same word.
            if (!words.empty())
                words[rng() % words.size()] = WORDS[rng() % WORDS.size()];
            std::string q;
            for (const auto& w : words)
                q += (q.empty() ? "" : " ") + w;
            out.push_back(q);
            continue;
        }
        out.push_back(p);
    }
    // Every paragraph may have been dropped, so `out` is tested before its size serves as a
    // modulus.
    if (!doc.empty() && rng() % 3 == 0 && !out.empty()) {  // a moved paragraph
        const auto from = rng() % out.size();
        const auto moved = out[from];
        out.erase(out.begin() + static_cast<long>(from));
        // The + 1 allows the end as a target and keeps the modulus above zero: with a single
        // paragraph, the erase leaves none and the draw is modulo 1.
        out.insert(out.begin() + static_cast<long>(rng() % (out.size() + 1)), moved);
    }
    return out;
}

// The rules a result of comparing `old_doc` with `new_doc` keeps.
void expect_invariants(const std::vector<std::string>& old_doc,
                       const std::vector<std::string>& new_doc, const CompareOptions& options) {
    const CompareResult r = compare(old_doc, new_doc, options);
    std::size_t not_delete = 0, not_insert = 0;
    // Per move id, the number of move_from and of move_to segments.
    std::map<int, std::pair<int, int>> move_ends;
    std::vector<std::string> new_side, old_side;
    for (const auto& p : r.paragraphs) {
        if (p.break_op != "delete") {
            ++not_delete;
            new_side.push_back(lumenta::text::collapse_spaces(p.plain_new()));
        }
        if (p.break_op != "insert") {
            ++not_insert;
            old_side.push_back(lumenta::text::collapse_spaces(p.plain_old()));
        }
        for (std::size_t k = 0; k < p.segments.size(); ++k) {
            const Segment& s = p.segments[k];
            ASSERT_FALSE(s.text.empty());
            if (k > 0) {
                // Neighbours alike in both operation and move id should have been one segment; two
                // different moves may touch.
                ASSERT_FALSE(s.op == p.segments[k - 1].op &&
                             s.move_id == p.segments[k - 1].move_id);
            }
            if (p.break_op == "insert") {
                ASSERT_TRUE(s.op == "insert" || s.op == "move_to");
            }
            if (p.break_op == "delete") {
                ASSERT_TRUE(s.op == "delete" || s.op == "move_from");
            }
            if (s.op == "move_from")
                ++move_ends[s.move_id].first;
            if (s.op == "move_to")
                ++move_ends[s.move_id].second;
            // Id 0 stands for no move, so ids appear on the two move operations and nowhere else.
            ASSERT_EQ(s.move_id != 0, s.op == "move_from" || s.op == "move_to");
        }
    }
    // Must come before the loop that indexes new_side by new_doc's positions; a failed ASSERT
    // leaves this function, so that loop never runs past the end.
    ASSERT_EQ(not_delete, new_doc.size());
    ASSERT_EQ(not_insert, old_doc.size());
    for (const auto& [id, ends] : move_ends) {
        ASSERT_EQ(ends, std::make_pair(1, 1)) << "move " << id;
    }
    // The new document reads back word for word (white space may be reassigned).
    for (std::size_t k = 0; k < new_doc.size(); ++k) {
        ASSERT_EQ(new_side[k], lumenta::text::collapse_spaces(new_doc[k]));
    }
    // Under either ignoring option the old side is checked by its paragraph count alone.
    if (!options.ignore_case && !options.ignore_punctuation) {
        // Old paragraphs may follow their new partners' order inside a block; compare as sets.
        std::multiset<std::string> got(old_side.begin(), old_side.end());
        // A multiset, so that losing one of several equal paragraphs, such as empty ones, still
        // shows.
        std::multiset<std::string> want;
        for (const auto& p : old_doc)
            want.insert(lumenta::text::collapse_spaces(p));
        ASSERT_EQ(got, want);
    }
    int numbered = 0;
    // Changes are numbered 1, 2, 3 in list order, without gaps.
    for (const auto& c : r.changes)
        ASSERT_EQ(c.number, ++numbered);
}

}  // namespace

TEST(Invariants, HoldOnRandomPairs) {
    // One generator serves all runs: a failing run repeats exactly, but only when the runs before
    // it are drawn too.
    std::mt19937 rng(4711);
    for (int run = 0; run < 1500; ++run) {
        std::vector<std::string> old_doc;
        const int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k)
            old_doc.push_back(random_paragraph(rng, 10));
        const auto new_doc = edit(old_doc, rng);
        CompareOptions options;
        // The periods 5 and 7 share no factor, so both options also meet, first in run 16 and then
        // every 35 runs.
        options.ignore_case = run % 5 == 1;
        options.ignore_punctuation = run % 7 == 2;
        SCOPED_TRACE("run " + std::to_string(run));
        expect_invariants(old_doc, new_doc, options);
    }
}

// Long documents edited all through: hundreds of changed stretches between kept paragraphs,
// and some long ones (the engine compares many of them at once).
TEST(Invariants, HoldOnLongDocumentsEditedAllThrough) {
    std::mt19937 rng(815);
    for (int run = 0; run < 12; ++run) {
        std::vector<std::string> old_doc;
        const int n = 300 + static_cast<int>(rng() % 400);
        for (int k = 0; k < n; ++k)
            old_doc.push_back(random_paragraph(rng, 14));
        auto new_doc = edit(old_doc, rng);
        if (run % 3 == 0) {  // a long stretch of new paragraphs in the middle
            // The iterator stays valid because new_doc is not touched until the insert.
            const auto at = new_doc.begin() + static_cast<long>(new_doc.size() / 2);
            std::vector<std::string> stretch;
            for (int k = 0; k < 80; ++k)
                stretch.push_back(random_paragraph(rng, 14));
            new_doc.insert(at, stretch.begin(), stretch.end());
        }
        CompareOptions options;
        options.ignore_case = run % 4 == 1;
        SCOPED_TRACE("run " + std::to_string(run));
        expect_invariants(old_doc, new_doc, options);
    }
}

// The matcher against the reference implementation of the Ratcliff/Obershelp method
// (Python's difflib without junk and without the automatic junk heuristic).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>

#include "lumenta/engine/sequence_matcher.h"
#include "support/require_tool.h"

using lumenta::engine::MatchBlock;
using lumenta::engine::SequenceMatcher;
using lumenta::engine::tag_name;

namespace {

// Tries two fixed paths in order and returns the first that exists. PATH is not searched, so an
// interpreter installed elsewhere counts as absent and the result is an empty string, which the
// caller tests before building a command from it.
std::string python() {
    for (const char* p : {"/usr/bin/python3", "/usr/local/bin/python3"}) {
        if (std::filesystem::exists(p)) {
            return p;
        }
    }
    return {};
}

struct Case {
    std::vector<int> a, b;
};

// The seed is fixed and numbers are taken straight from mt19937 with a modulo, so each run of the
// test sees the same 3402 cases: 3000 mixed, 400 made of runs and 2 long ones. Adding or removing
// one draw shifts every case after it, and with it the case numbers in failure messages.
std::vector<Case> random_cases() {
    std::mt19937 rng(20261220);
    std::vector<Case> cases;
    for (int n = 0; n < 3000; ++n) {
        // Small alphabets make ties and repeats common; some long sequences too.
        const int alphabet = 1 + static_cast<int>(rng() % (n % 3 == 0 ? 3 : 12));
        // Lengths run from 0 to max_len inclusive, so empty sequences on either side are covered
        // too.
        const int max_len = n % 50 == 0 ? 400 : 30;
        Case c;
        const int la = static_cast<int>(rng() % (max_len + 1));
        const int lb = static_cast<int>(rng() % (max_len + 1));
        for (int k = 0; k < la; ++k)
            c.a.push_back(static_cast<int>(rng() % alphabet));
        if (n % 4 == 0) {
            // b as an edited copy of a
            for (int k = 0; k < la; ++k) {
                // Dropping an element and inserting a random one are drawn independently. An
                // element can therefore be kept, deleted, followed by an insertion or, when both
                // happen, replaced.
                if (rng() % 8 != 0)
                    c.b.push_back(c.a[k]);
                if (rng() % 10 == 0)
                    c.b.push_back(static_cast<int>(rng() % alphabet));
            }
        } else {
            for (int k = 0; k < lb; ++k)
                c.b.push_back(static_cast<int>(rng() % alphabet));
        }
        cases.push_back(std::move(c));
    }
    // Long runs of equal elements (the matcher takes them a run at a time): runs of random
    // lengths, runs against single elements, runs cut by the windows of the recursion.
    for (int n = 0; n < 400; ++n) {
        Case c;
        const int alphabet = 1 + static_cast<int>(rng() % 4);
        const int max_run = n % 10 == 0 ? 300 : 12;
        for (auto* side : {&c.a, &c.b}) {
            // Between 0 and 11 runs, so a side may stay empty. Neighbouring runs can draw the same
            // id and merge into one longer than max_run.
            const int runs = static_cast<int>(rng() % 12);
            for (int r = 0; r < runs; ++r) {
                const int id = static_cast<int>(rng() % alphabet);
                const int length = 1 + static_cast<int>(rng() % max_run);
                side->insert(side->end(), static_cast<std::size_t>(length), id);
            }
        }
        cases.push_back(std::move(c));
    }
    // Each side is a single run. Comparing element by element would visit 1500 * 1500 = 2,250,000
    // equal pairs here; the second case leaves 300 elements of b without a partner.
    cases.push_back({std::vector<int>(1500, 7), std::vector<int>(1500, 7)});
    cases.push_back({std::vector<int>(1000, 1), std::vector<int>(1300, 1)});
    return cases;
}

}  // namespace

TEST(SequenceMatcher, AgreesWithReferenceOnRandomSequences) {
    const std::string py = python();
    PARALOOM_REQUIRE_INSTALLED(!py.empty(), "python3 (for the reference matcher)");
    const auto cases = random_cases();
    const auto dir = std::filesystem::temp_directory_path() / "paraloom_matcher_test";
    std::filesystem::create_directories(dir);
    const auto input = dir / "cases.jsonl";
    const auto output = dir / "reference.jsonl";
    {
        // The inner scope closes the stream, which flushes the cases to disk before the reference
        // script reads them.
        std::ofstream out(input);
        for (const auto& c : cases) {
            out << nlohmann::json{{"a", c.a}, {"b", c.b}}.dump() << '\n';
        }
    }
    const std::string script =
        std::string(PARALOOM_SOURCE_DIR) + "/tests/engine/difflib_reference.py";
    const std::string cmd =
        py + " '" + script + "' < '" + input.string() + "' > '" + output.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::ifstream in(output);
    std::string line;
    std::size_t k = 0;
    // Line k of the output belongs to case k, so the script must answer in input order with one
    // line per case.
    for (; std::getline(in, line) && k < cases.size(); ++k) {
        const auto ref = nlohmann::json::parse(line);
        SequenceMatcher m(cases[k].a, cases[k].b);
        nlohmann::json blocks = nlohmann::json::array();
        for (const MatchBlock& b : m.matching_blocks()) {
            blocks.push_back({b.a, b.b, b.size});
        }
        nlohmann::json ops = nlohmann::json::array();
        for (const auto& o : m.opcodes()) {
            ops.push_back({std::string(tag_name(o.tag)), o.i1, o.i2, o.j1, o.j2});
        }
        ASSERT_EQ(blocks, ref["blocks"]) << "case " << k;
        ASSERT_EQ(ops, ref["opcodes"]) << "case " << k;
    }
    // Missing reference lines end the loop without a failure; only this count shows that every
    // case was compared.
    EXPECT_EQ(k, cases.size());
    std::filesystem::remove_all(dir);
}

TEST(SequenceMatcher, LongestBlockFirstWithEarliestTieBreak) {
    // Two equally long blocks: the one starting earliest in a wins, then earliest in b.
    const std::vector<int> a{1, 2, 9, 1, 2};
    const std::vector<int> b{1, 2};
    SequenceMatcher m(a, b);
    // The pair 1 2 starts at 0 and at 3 in a, and 0 wins. The window ends are exclusive.
    EXPECT_EQ(m.find_longest_match(0, 5, 0, 2), (MatchBlock{0, 0, 2}));
    const std::vector<int> c{7, 3, 3};
    const std::vector<int> d{3, 3, 8, 3, 3};
    SequenceMatcher m2(c, d);
    // The run 3 3 starts at 1 in c but at 0 and 3 in d, so the tie is decided in the second
    // sequence.
    EXPECT_EQ(m2.find_longest_match(0, 3, 0, 5), (MatchBlock{1, 0, 2}));
}

// The ratio is twice the matched elements over the total length: 2 * 3 / 6 = 1 for x with itself
// and 0 / 5 = 0 for x with y. Two empty sequences would give 0 / 0 and count as equal.
TEST(SequenceMatcher, RatioOfEmptyAndDisjointSequences) {
    const std::vector<int> none;
    const std::vector<int> x{1, 2, 3};
    const std::vector<int> y{4, 5};
    EXPECT_DOUBLE_EQ(SequenceMatcher(none, none).ratio(), 1.0);
    EXPECT_DOUBLE_EQ(SequenceMatcher(x, y).ratio(), 0.0);
    EXPECT_DOUBLE_EQ(SequenceMatcher(x, x).ratio(), 1.0);
}

#pragma once

// A Ratcliff/Obershelp sequence matcher over integer ids, without junk elements.
//
// The longest contiguous matching block is taken first (among equally long blocks the one
// that starts earliest in `a`, then earliest in `b`), then the same is done on the parts to
// its left and right. Neighbouring blocks are joined; opcodes follow from the blocks.
// Callers intern their elements (tokens, words, paragraph texts) to ids first.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "lumenta/engine/work_budget.h"

namespace lumenta::engine {

struct MatchBlock {
    std::size_t a = 0;  // start in a
    std::size_t b = 0;  // start in b
    std::size_t size = 0;
    friend bool operator==(const MatchBlock&, const MatchBlock&) = default;
};

enum class OpTag { equal, replace, del, ins };

struct Opcode {
    OpTag tag = OpTag::equal;
    std::size_t i1 = 0, i2 = 0;  // range in a
    std::size_t j1 = 0, j2 = 0;  // range in b
    friend bool operator==(const Opcode&, const Opcode&) = default;
};

std::string_view tag_name(OpTag tag);

class SequenceMatcher {
  public:
    // The matcher keeps views of both sequences; they must outlive it. A budget, when
    // given, is charged with the search work under `kind` and may throw CompareLimitError;
    // it must outlive the matcher as well.
    SequenceMatcher(std::span<const int> a, std::span<const int> b, WorkBudget* budget = nullptr,
                    WorkKind kind = WorkKind::alignment);

    // The matching blocks in order, ending with the sentinel {len(a), len(b), 0}.
    const std::vector<MatchBlock>& matching_blocks();
    std::vector<Opcode> opcodes();
    // 2 * matched / (len(a) + len(b)); 1.0 when both are empty.
    double ratio();
    // Total size of the matching blocks.
    std::size_t matched();

    // The longest block of a[alo, ahi) and b[blo, bhi) that agree, earliest in a, then in b;
    // {alo, blo, 0} when nothing agrees.
    MatchBlock find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo,
                                  std::size_t bhi);

  private:
    std::span<const int> a_;
    std::span<const int> b_;
    WorkBudget* budget_ = nullptr;
    WorkKind kind_;
    // Maximal runs of equal elements: start positions in order, then the length as sentinel.
    std::vector<std::size_t> a_runs_;
    std::vector<std::size_t> b_runs_;
    // The runs of b as (id, run number), sorted: the runs of one id form a range in order.
    std::vector<std::pair<int, std::size_t>> b_index_;
    // Corner lengths of the longest-match search, indexed by run number of b.
    std::vector<std::size_t> prev_corner_, cur_corner_;
    std::vector<std::size_t> prev_touched_, cur_touched_;
    std::vector<MatchBlock> blocks_;
    bool have_blocks_ = false;
};

}  // namespace lumenta::engine

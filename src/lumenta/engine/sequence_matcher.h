#pragma once

// A Ratcliff/Obershelp sequence matcher over integer ids, without junk elements.
//
// The longest contiguous matching block is taken first (among equally long blocks the one
// that starts earliest in `a`, then earliest in `b`), then the same is done on the parts to
// its left and right. Neighbouring blocks are joined; opcodes follow from the blocks.
// Callers intern their elements (tokens, words, paragraph texts) to ids first.

#include <span>
#include <string_view>
#include <vector>

namespace lumenta::engine {

struct MatchBlock {
    int a = 0;  // start in a
    int b = 0;  // start in b
    int size = 0;
    friend bool operator==(const MatchBlock&, const MatchBlock&) = default;
};

enum class OpTag { equal, replace, del, ins };

struct Opcode {
    OpTag tag = OpTag::equal;
    int i1 = 0, i2 = 0;  // range in a
    int j1 = 0, j2 = 0;  // range in b
    friend bool operator==(const Opcode&, const Opcode&) = default;
};

std::string_view tag_name(OpTag tag);

class SequenceMatcher {
  public:
    // The matcher keeps views of both sequences; they must outlive it.
    SequenceMatcher(std::span<const int> a, std::span<const int> b);

    // The matching blocks in order, ending with the sentinel {len(a), len(b), 0}.
    const std::vector<MatchBlock>& matching_blocks();
    std::vector<Opcode> opcodes();
    // 2 * matched / (len(a) + len(b)); 1.0 when both are empty.
    double ratio();
    // Total size of the matching blocks.
    int matched();

    MatchBlock find_longest_match(int alo, int ahi, int blo, int bhi);

  private:
    std::span<const int> a_;
    std::span<const int> b_;
    // Positions of b sorted by (id, position): the positions of one id form a run.
    std::vector<std::pair<int, int>> b_index_;
    // Row buffers of the longest-match search, indexed by position in b plus one.
    std::vector<int> prev_len_, cur_len_;
    std::vector<int> prev_touched_, cur_touched_;
    std::vector<MatchBlock> blocks_;
    bool have_blocks_ = false;
};

}  // namespace lumenta::engine

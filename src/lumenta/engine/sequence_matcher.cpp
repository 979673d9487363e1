#include "lumenta/engine/sequence_matcher.h"

#include <algorithm>
#include <tuple>

namespace lumenta::engine {

std::string_view tag_name(OpTag tag) {
    switch (tag) {
        case OpTag::equal:
            return "equal";
        case OpTag::replace:
            return "replace";
        case OpTag::del:
            return "delete";
        case OpTag::ins:
            return "insert";
    }
    return "equal";
}

SequenceMatcher::SequenceMatcher(std::span<const int> a, std::span<const int> b) : a_(a), b_(b) {
    b_index_.reserve(b.size());
    for (int j = 0; j < static_cast<int>(b.size()); ++j) {
        b_index_.emplace_back(b[static_cast<std::size_t>(j)], j);
    }
    std::sort(b_index_.begin(), b_index_.end());
    prev_len_.assign(b.size() + 1, 0);
    cur_len_.assign(b.size() + 1, 0);
}

MatchBlock SequenceMatcher::find_longest_match(int alo, int ahi, int blo, int bhi) {
    // Dynamic programme over a's positions: cur_len_[j + 1] is the length of the match that
    // ends at a[i], b[j]. Only positions where b holds a[i] are visited.
    MatchBlock best{alo, blo, 0};
    for (int i = alo; i < ahi; ++i) {
        const int id = a_[static_cast<std::size_t>(i)];
        auto it = std::lower_bound(b_index_.begin(), b_index_.end(), std::make_pair(id, blo));
        for (; it != b_index_.end() && it->first == id; ++it) {
            const int j = it->second;
            if (j >= bhi) {
                break;
            }
            const int k = prev_len_[static_cast<std::size_t>(j)] + 1;
            cur_len_[static_cast<std::size_t>(j) + 1] = k;
            cur_touched_.push_back(j + 1);
            if (k > best.size) {
                best = {i - k + 1, j - k + 1, k};
            }
        }
        for (const int t : prev_touched_) {
            prev_len_[static_cast<std::size_t>(t)] = 0;
        }
        prev_touched_.clear();
        std::swap(prev_len_, cur_len_);
        std::swap(prev_touched_, cur_touched_);
    }
    for (const int t : prev_touched_) {
        prev_len_[static_cast<std::size_t>(t)] = 0;
    }
    prev_touched_.clear();
    // Without junk elements the block found is maximal: no extension step is needed.
    return best;
}

const std::vector<MatchBlock>& SequenceMatcher::matching_blocks() {
    if (have_blocks_) {
        return blocks_;
    }
    const int la = static_cast<int>(a_.size());
    const int lb = static_cast<int>(b_.size());
    std::vector<MatchBlock> found;
    std::vector<std::tuple<int, int, int, int>> queue{{0, la, 0, lb}};
    while (!queue.empty()) {
        const auto [alo, ahi, blo, bhi] = queue.back();
        queue.pop_back();
        const MatchBlock m = find_longest_match(alo, ahi, blo, bhi);
        if (m.size > 0) {
            found.push_back(m);
            if (alo < m.a && blo < m.b) {
                queue.emplace_back(alo, m.a, blo, m.b);
            }
            if (m.a + m.size < ahi && m.b + m.size < bhi) {
                queue.emplace_back(m.a + m.size, ahi, m.b + m.size, bhi);
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const MatchBlock& x, const MatchBlock& y) {
        return std::tie(x.a, x.b, x.size) < std::tie(y.a, y.b, y.size);
    });
    MatchBlock run{0, 0, 0};
    for (const MatchBlock& m : found) {
        if (run.a + run.size == m.a && run.b + run.size == m.b) {
            run.size += m.size;
        } else {
            if (run.size > 0) {
                blocks_.push_back(run);
            }
            run = m;
        }
    }
    if (run.size > 0) {
        blocks_.push_back(run);
    }
    blocks_.push_back({la, lb, 0});
    have_blocks_ = true;
    return blocks_;
}

std::vector<Opcode> SequenceMatcher::opcodes() {
    std::vector<Opcode> out;
    int i = 0;
    int j = 0;
    for (const MatchBlock& m : matching_blocks()) {
        if (i < m.a && j < m.b) {
            out.push_back({OpTag::replace, i, m.a, j, m.b});
        } else if (i < m.a) {
            out.push_back({OpTag::del, i, m.a, j, m.b});
        } else if (j < m.b) {
            out.push_back({OpTag::ins, i, m.a, j, m.b});
        }
        i = m.a + m.size;
        j = m.b + m.size;
        if (m.size > 0) {
            out.push_back({OpTag::equal, m.a, i, m.b, j});
        }
    }
    return out;
}

int SequenceMatcher::matched() {
    int total = 0;
    for (const MatchBlock& m : matching_blocks()) {
        total += m.size;
    }
    return total;
}

double SequenceMatcher::ratio() {
    const auto total = a_.size() + b_.size();
    if (total == 0) {
        return 1.0;
    }
    return 2.0 * matched() / static_cast<double>(total);
}

}  // namespace lumenta::engine

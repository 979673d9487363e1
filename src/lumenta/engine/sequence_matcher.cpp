#include "lumenta/engine/sequence_matcher.h"

#include <algorithm>
#include <tuple>

#include "lumenta/engine/work_budget.h"

namespace lumenta::engine {

namespace {

// Work units a search gathers before it charges them to the budget (only how soon a search
// beyond the limit stops depends on it).
constexpr std::uint64_t CHARGE_STEP = 1'000'000;
// Work units one visited block of the search costs (1 or more): measured, a block costs about
// twice the time of a posting visit of the pairing.
constexpr std::uint64_t BLOCK_UNITS = 2;

// Start positions of the maximal runs of equal elements, then s.size() as sentinel.
std::vector<std::size_t> run_starts(std::span<const int> s) {
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < s.size(); ++k) {
        if (k == 0 || s[k] != s[k - 1]) {
            starts.push_back(k);
        }
    }
    starts.push_back(s.size());
    return starts;
}

// The run of `starts` that holds position `pos` (which must be below the sentinel).
std::size_t run_of(const std::vector<std::size_t>& starts, std::size_t pos) {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) -
                                    starts.begin()) -
           1;
}

}  // namespace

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

SequenceMatcher::SequenceMatcher(std::span<const int> a, std::span<const int> b, WorkBudget* budget,
                                 WorkKind kind)
    : a_(a), b_(b), budget_(budget), kind_(kind), a_runs_(run_starts(a)), b_runs_(run_starts(b)) {
    const std::size_t b_run_count = b_runs_.size() - 1;
    b_index_.reserve(b_run_count);
    for (std::size_t r = 0; r < b_run_count; ++r) {
        b_index_.emplace_back(b[b_runs_[r]], r);
    }
    std::sort(b_index_.begin(), b_index_.end());
    prev_corner_.assign(b_run_count, 0);
    cur_corner_.assign(b_run_count, 0);
}

// The classic search visits every cell (i, j) with a[i] == b[j], row by row, and keeps the
// first cell in row-major order where the longest match ends. Here the cells are taken a run
// of equal elements at a time (speedup for long runs: a block of ra x rb equal cells costs
// one step instead of ra * rb). Within the block of an a-run [p, p + ra) and a b-run
// [s, s + rb) of the same id, the match ending at (p + t, s + u) has length min(t, u) + 1,
// plus E on the diagonal t == u, E being the match ending at (p - 1, s - 1). The block's
// longest match, m + E with m = min(ra, rb), ends at (p + m - 1, s + m - 1), its first cell
// in row-major order with that length; and the only cell through which a match continues
// into the next block is the corner (p + ra - 1, s + rb - 1), whose length is m + E when
// ra == rb and m otherwise. Without runs every block is one cell and this is the classic
// search; with runs it finds the same block.
MatchBlock SequenceMatcher::find_longest_match(std::size_t alo, std::size_t ahi, std::size_t blo,
                                               std::size_t bhi) {
    MatchBlock best{alo, blo, 0};
    if (alo >= ahi || blo >= bhi) {
        return best;
    }
    std::size_t best_end_a = 0;
    std::size_t best_end_b = 0;
    const std::size_t b_first_run = run_of(b_runs_, blo);
    const std::size_t b_last_run = run_of(b_runs_, bhi - 1);
    std::uint64_t work = 0;
    for (std::size_t r = run_of(a_runs_, alo); a_runs_[r] < ahi; ++r) {
        const std::size_t p = std::max(a_runs_[r], alo);
        const std::size_t ra = std::min(a_runs_[r + 1], ahi) - p;
        const int id = a_[p];
        auto it =
            std::lower_bound(b_index_.begin(), b_index_.end(), std::make_pair(id, b_first_run));
        for (; it != b_index_.end() && it->first == id && it->second <= b_last_run; ++it) {
            const std::size_t q = it->second;
            const std::size_t s = std::max(b_runs_[q], blo);
            const std::size_t rb = std::min(b_runs_[q + 1], bhi) - s;
            const std::size_t before = (p > alo && s > blo) ? prev_corner_[q - 1] : 0;
            const std::size_t m = std::min(ra, rb);
            const std::size_t length = m + before;
            cur_corner_[q] = ra == rb ? length : m;
            cur_touched_.push_back(q);
            const std::size_t end_a = p + m - 1;
            const std::size_t end_b = s + m - 1;
            if (length > best.size || (length == best.size &&
                                       std::tie(end_a, end_b) < std::tie(best_end_a, best_end_b))) {
                best = {end_a + 1 - length, end_b + 1 - length, length};
                best_end_a = end_a;
                best_end_b = end_b;
            }
        }
        work += (cur_touched_.size() + 1) * BLOCK_UNITS;
        if (budget_ != nullptr && work >= CHARGE_STEP) {  // a long search is stopped in time
            budget_->charge(work, kind_);
            work = 0;
        }
        for (const std::size_t t : prev_touched_) {
            prev_corner_[t] = 0;
        }
        prev_touched_.clear();
        std::swap(prev_corner_, cur_corner_);
        std::swap(prev_touched_, cur_touched_);
    }
    for (const std::size_t t : prev_touched_) {
        prev_corner_[t] = 0;
    }
    prev_touched_.clear();
    if (budget_ != nullptr) {
        budget_->charge(work, kind_);
    }
    // Without junk elements the block found is maximal: no extension step is needed.
    return best;
}

const std::vector<MatchBlock>& SequenceMatcher::matching_blocks() {
    if (have_blocks_) {
        return blocks_;
    }
    const std::size_t la = a_.size();
    const std::size_t lb = b_.size();
    std::vector<MatchBlock> found;
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>> queue{
        {0, la, 0, lb}};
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
    std::size_t i = 0;
    std::size_t j = 0;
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

std::size_t SequenceMatcher::matched() {
    std::size_t total = 0;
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
    return 2.0 * static_cast<double>(matched()) / static_cast<double>(total);
}

}  // namespace lumenta::engine

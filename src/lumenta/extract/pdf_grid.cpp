#include "lumenta/extract/pdf_grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumenta::extract::detail {

namespace {

constexpr std::size_t MAX_RULES = 1000;
constexpr double THIN = 1.0;      // a rule is at most this thick, points
constexpr double TOUCH = 2.0;     // rules this close count as touching, points
constexpr double SAME_POS = 1.5;  // rule positions this close are one, points
constexpr double MIN_LENGTH = 5.0;

struct Rule {
    bool horizontal = false;
    double pos = 0;           // y of a horizontal rule, x of a vertical one
    double from = 0, to = 0;  // its extent along its length
};

bool touch(const Rule& a, const Rule& b) {
    if (a.horizontal == b.horizontal) {
        return std::abs(a.pos - b.pos) <= TOUCH && a.from <= b.to + TOUCH && b.from <= a.to + TOUCH;
    }
    const Rule& h = a.horizontal ? a : b;
    const Rule& v = a.horizontal ? b : a;
    return v.pos >= h.from - TOUCH && v.pos <= h.to + TOUCH && h.pos >= v.from - TOUCH &&
           h.pos <= v.to + TOUCH;
}

std::size_t find(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Sorted positions with neighbours within SAME_POS taken as one (their mean).
std::vector<double> distinct(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= v.size(); ++i) {
        if (i == v.size() || v[i] - v[i - 1] > SAME_POS) {
            out.push_back(std::accumulate(v.begin() + static_cast<std::ptrdiff_t>(start),
                                          v.begin() + static_cast<std::ptrdiff_t>(i), 0.0) /
                          static_cast<double>(i - start));
            start = i;
        }
    }
    return out;
}

// Merged length of the stretches, within TOUCH of one another.
double covered(std::vector<std::pair<double, double>> spans) {
    std::sort(spans.begin(), spans.end());
    double total = 0, from = 0, to = 0;
    bool open = false;
    for (const auto& [a, b] : spans) {
        if (open && a <= to + TOUCH) {
            to = std::max(to, b);
            continue;
        }
        if (open)
            total += to - from;
        from = a;
        to = b;
        open = true;
    }
    return open ? total + to - from : total;
}

// A table, not a drawing of boxes and connectors: every horizontal rule position runs across
// the whole width, and the outer vertical rules down the whole height (FULL of each).
bool full_grid(const RuledTable& t, const std::vector<std::size_t>& group,
               const std::vector<Rule>& rules) {
    constexpr double FULL = 0.9;
    const double width = t.columns.back() - t.columns.front();
    const double height = t.rows.back() - t.rows.front();
    const auto coverage = [&](bool horizontal, double pos) {
        std::vector<std::pair<double, double>> spans;
        for (const std::size_t i : group) {
            if (rules[i].horizontal == horizontal && std::abs(rules[i].pos - pos) <= SAME_POS)
                spans.emplace_back(rules[i].from, rules[i].to);
        }
        return covered(std::move(spans));
    };
    for (const double y : t.rows) {
        if (coverage(true, y) < FULL * width)
            return false;
    }
    return coverage(false, t.columns.front()) >= FULL * height &&
           coverage(false, t.columns.back()) >= FULL * height;
}

}  // namespace

std::vector<double> RuledTable::row_edges(std::size_t r) const {
    std::vector<double> out;
    const double mid = (rows[r] + rows[r + 1]) / 2;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (const auto& [from, to] : column_spans[c]) {
            if (from - TOUCH <= mid && mid <= to + TOUCH) {
                out.push_back(columns[c]);
                break;
            }
        }
    }
    return out;
}

std::vector<RuledTable> find_ruled_tables(const std::vector<PdfLine>& lines) {
    std::vector<Rule> rules;
    for (const PdfLine& l : lines) {
        if (!std::isfinite(l.x0) || !std::isfinite(l.x1) || !std::isfinite(l.top) ||
            !std::isfinite(l.bottom)) {
            continue;
        }
        const double w = l.x1 - l.x0, h = l.bottom - l.top;
        if (h <= THIN && w >= MIN_LENGTH) {
            rules.push_back({true, (l.top + l.bottom) / 2, l.x0, l.x1});
        } else if (w <= THIN && h >= MIN_LENGTH) {
            rules.push_back({false, (l.x0 + l.x1) / 2, l.top, l.bottom});
        }
    }
    if (rules.size() > MAX_RULES)
        return {};
    std::vector<std::size_t> parent(rules.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        for (std::size_t j = i + 1; j < rules.size(); ++j) {
            if (touch(rules[i], rules[j]))
                parent[find(parent, i)] = find(parent, j);
        }
    }
    std::vector<std::vector<std::size_t>> groups(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i)
        groups[find(parent, i)].push_back(i);
    std::vector<RuledTable> out;
    for (const auto& g : groups) {
        std::vector<double> ys, xs;
        for (const std::size_t i : g)
            (rules[i].horizontal ? ys : xs).push_back(rules[i].pos);
        RuledTable t;
        t.rows = distinct(std::move(ys));
        t.columns = distinct(std::move(xs));
        if (t.rows.size() < 2 || t.columns.size() < 2 ||
            (t.rows.size() - 1) * (t.columns.size() - 1) < 2) {
            continue;
        }
        if (!full_grid(t, g, rules))
            continue;
        t.column_spans.resize(t.columns.size());
        for (const std::size_t i : g) {
            const Rule& r = rules[i];
            if (r.horizontal)
                continue;
            for (std::size_t c = 0; c < t.columns.size(); ++c) {
                if (std::abs(r.pos - t.columns[c]) <= SAME_POS) {
                    t.column_spans[c].emplace_back(r.from, r.to);
                    break;
                }
            }
        }
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(),
              [](const RuledTable& a, const RuledTable& b) { return a.top() < b.top(); });
    return out;
}

}  // namespace lumenta::extract::detail

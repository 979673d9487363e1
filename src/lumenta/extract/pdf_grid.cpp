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
// Rules that run on this far beyond the outer rules across them leave that side open.
constexpr double OPEN_SIDE = 5.0;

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

// The stretches joined where they touch (within TOUCH), in order.
std::vector<std::pair<double, double>> joined(std::vector<std::pair<double, double>> spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> out;
    for (const auto& [a, b] : spans) {
        if (!out.empty() && a <= out.back().second + TOUCH)
            out.back().second = std::max(out.back().second, b);
        else
            out.emplace_back(a, b);
    }
    return out;
}

double covered(const std::vector<std::pair<double, double>>& joined_spans) {
    double total = 0;
    for (const auto& [a, b] : joined_spans)
        total += b - a;
    return total;
}

// The stretches of the group's rules at one position.
std::vector<std::pair<double, double>> spans_at(const std::vector<std::size_t>& group,
                                                const std::vector<Rule>& rules, bool horizontal,
                                                double pos) {
    std::vector<std::pair<double, double>> spans;
    for (const std::size_t i : group) {
        if (rules[i].horizontal == horizontal && std::abs(rules[i].pos - pos) <= SAME_POS)
            spans.emplace_back(rules[i].from, rules[i].to);
    }
    return joined(std::move(spans));
}

// A table, not a drawing of boxes and connectors: the outer rules run across the whole
// table (FULL of it), and every inner horizontal rule does too or runs from column rule to
// column rule (cells merged down across it). t.row_spans and t.column_spans are set.
bool full_grid(const RuledTable& t) {
    constexpr double FULL = 0.9;
    const double width = t.columns.back() - t.columns.front();
    const double height = t.rows.back() - t.rows.front();
    const auto on_column = [&](double x) {
        return std::any_of(t.columns.begin(), t.columns.end(),
                           [x](double c) { return std::abs(c - x) <= TOUCH + SAME_POS; });
    };
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const auto& spans = t.row_spans[r];
        if (covered(spans) >= FULL * width)
            continue;
        const bool outer = r == 0 || r + 1 == t.rows.size();
        if (outer || spans.empty())
            return false;
        for (const auto& [a, b] : spans) {
            if (!on_column(a) || !on_column(b))
                return false;
        }
    }
    return covered(t.column_spans.front()) >= FULL * height &&
           covered(t.column_spans.back()) >= FULL * height;
}

}  // namespace

bool RuledTable::row_rule_at(std::size_t r, double x) const {
    for (const auto& [from, to] : row_spans[r]) {
        if (from - TOUCH <= x && x <= to + TOUCH)
            return true;
    }
    return false;
}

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
        // Extent of the horizontal rules along x, of the vertical ones along y.
        double h_from = INFINITY, h_to = -INFINITY, v_from = INFINITY, v_to = -INFINITY;
        for (const std::size_t i : g) {
            const Rule& r = rules[i];
            (r.horizontal ? ys : xs).push_back(r.pos);
            double& from = r.horizontal ? h_from : v_from;
            double& to = r.horizontal ? h_to : v_to;
            from = std::min(from, r.from);
            to = std::max(to, r.to);
        }
        RuledTable t;
        t.rows = distinct(std::move(ys));
        t.columns = distinct(std::move(xs));
        if (t.rows.empty() || t.columns.empty())
            continue;
        // Open sides: undrawn edges where the rules across them end, covering the table.
        t.open_left = h_from < t.columns.front() - OPEN_SIDE;
        t.open_right = h_to > t.columns.back() + OPEN_SIDE;
        t.open_top = v_from < t.rows.front() - OPEN_SIDE;
        t.open_bottom = v_to > t.rows.back() + OPEN_SIDE;
        if (t.open_left)
            t.columns.insert(t.columns.begin(), h_from);
        if (t.open_right)
            t.columns.push_back(h_to);
        if (t.open_top)
            t.rows.insert(t.rows.begin(), v_from);
        if (t.open_bottom)
            t.rows.push_back(v_to);
        if (t.rows.size() < 2 || t.columns.size() < 2 ||
            (t.rows.size() - 1) * (t.columns.size() - 1) < 2) {
            continue;
        }
        t.column_spans.assign(t.columns.size(), {});
        t.row_spans.assign(t.rows.size(), {});
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            const bool open =
                (c == 0 && t.open_left) || (c + 1 == t.columns.size() && t.open_right);
            t.column_spans[c] = open ? std::vector<std::pair<double, double>>{{t.top(), t.bottom()}}
                                     : spans_at(g, rules, false, t.columns[c]);
        }
        for (std::size_t r = 0; r < t.rows.size(); ++r) {
            const bool open = (r == 0 && t.open_top) || (r + 1 == t.rows.size() && t.open_bottom);
            t.row_spans[r] = open ? std::vector<std::pair<double, double>>{{t.left(), t.right()}}
                                  : spans_at(g, rules, true, t.rows[r]);
        }
        if (!full_grid(t))
            continue;
        out.push_back(std::move(t));
    }
    std::sort(out.begin(), out.end(),
              [](const RuledTable& a, const RuledTable& b) { return a.top() < b.top(); });
    return out;
}

}  // namespace lumenta::extract::detail

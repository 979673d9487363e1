#include "lumenta/extract/pdf_columns.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace lumenta::extract::detail {

namespace {

// Lines with text on both sides of a gutter needed to accept it.
constexpr std::size_t MIN_LINES_BOTH_SIDES = 3;
// Each column takes at least this share of the width of the band of lines; with a divider
// between them (four columns ruled apart), the smaller share.
constexpr double MIN_COLUMN_SHARE = 0.25;
constexpr double MIN_RULED_SHARE = 0.15;
// Share of the left-hand line parts that must end near the gutter, and how near (as a share
// of the left column's width).
constexpr double MIN_FILLED_SHARE = 0.5;
constexpr double FILLED_REACH = 0.25;
// Share of the right-hand line parts that must start at one left edge, within ALIGN_REACH
// points.
constexpr double MIN_ALIGNED_SHARE = 0.6;
constexpr double ALIGN_REACH = 3.0;
// Bins are one point wide; pages wider than this many points are looked at in coarser bins.
constexpr std::size_t MAX_BINS = 4000;
// The narrowest column of text between two gutters, in points.
constexpr double MIN_TEXT_COLUMN = 72.0;
// Half the strip around a gutter's centre that no text of a line in its band may touch.
constexpr double GUTTER_CORE = 1.5;

bool crosses(const LineSpans& line, double x0, double x1) {
    for (const auto& [a, b] : line.spans) {
        if (a < x1 && b > x0)
            return true;
    }
    return false;
}

// Text on both sides of x, with a gap of gutter size around it.
bool both_sides(const LineSpans& line, double x) {
    bool left = false, right = false;
    for (const auto& [a, b] : line.spans) {
        left = left || b <= x;
        right = right || a >= x;
    }
    return left && right;
}

// A horizontal rule across x between the lines `above` and `below` that lies over or under
// text of one of them; a stroke that parts no text belongs to a drawing. Strokes at one
// height that touch count as one rule (a table's rules drawn cell by cell).
bool rule_between(const std::vector<PdfLine>& rules, const LineSpans& above, const LineSpans& below,
                  double x) {
    constexpr double TOUCH = 2.0;  // points between strokes that make one rule
    for (const PdfLine& r : rules) {
        if (!(r.bottom - r.top < 1.0 && r.top >= above.bottom && r.top <= below.top && r.x0 <= x &&
              r.x1 >= x))
            continue;
        double lo = r.x0, hi = r.x1;
        for (bool grown = true; grown;) {
            grown = false;
            for (const PdfLine& o : rules) {
                if (o.bottom - o.top < 1.0 && std::abs(o.top - r.top) < 1.0 && o.x1 >= lo - TOUCH &&
                    o.x0 <= hi + TOUCH && (o.x0 < lo || o.x1 > hi)) {
                    lo = std::min(lo, o.x0);
                    hi = std::max(hi, o.x1);
                    grown = true;
                }
            }
        }
        if (crosses(above, lo, hi) || crosses(below, lo, hi))
            return true;
    }
    return false;
}

// The largest number of the positions that lie within ALIGN_REACH of each other.
std::size_t most_aligned(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    std::size_t best = 0;
    for (std::size_t lo = 0, hi = 0; hi < xs.size(); ++hi) {
        while (xs[hi] - xs[lo] > ALIGN_REACH)
            ++lo;
        best = std::max(best, hi - lo + 1);
    }
    return best;
}

struct Band {
    std::size_t first = 0, last = 0;  // lines, inclusive
};

// Whether the lines [band.first, band.last] read as two columns split at x.
// `divider`: a column divider stands at x; then a side may be narrower (MIN_RULED_SHARE),
// and each side must have lines of its own.
bool accept_band(const std::vector<LineSpans>& lines, const Band& band, double x, bool divider) {
    std::size_t both = 0, filled = 0;
    double left_edge = x, right_edge = x;
    for (std::size_t i = band.first; i <= band.last; ++i) {
        for (const auto& [a, b] : lines[i].spans) {
            left_edge = std::min(left_edge, a);
            right_edge = std::max(right_edge, b);
        }
    }
    const double left_width = x - left_edge;
    const double right_width = right_edge - x;
    const double width = right_edge - left_edge;
    const double share = divider ? MIN_RULED_SHARE : MIN_COLUMN_SHARE;
    if (width <= 0 || left_width < share * width || right_width < share * width) {
        return false;
    }
    std::vector<double> right_starts, left_ends;
    std::size_t left_only = 0, right_only = 0;
    // Lines with text on both sides whose left (right) part is itself split into cells.
    std::size_t left_cells = 0, right_cells = 0;
    for (std::size_t i = band.first; i <= band.last; ++i) {
        if (lines[i].spans.empty())
            continue;
        if (!both_sides(lines[i], x)) {
            ++(lines[i].spans.front().first >= x ? right_only : left_only);
            continue;
        }
        ++both;
        double left_end = left_edge;
        double right_start = right_edge;
        // Pieces at least as wide as the line's size: cells, not a stray bullet or dash.
        std::size_t left_pieces = 0, right_pieces = 0;
        for (const auto& [a, b] : lines[i].spans) {
            const bool cell = b - a >= lines[i].size;
            if (b <= x) {
                left_end = std::max(left_end, b);
                left_pieces += cell;
            }
            if (a >= x) {
                right_start = std::min(right_start, a);
                right_pieces += cell;
            }
        }
        left_cells += left_pieces >= 2;
        right_cells += right_pieces >= 2;
        if (x - left_end <= FILLED_REACH * left_width + gutter_gap(lines[i].size))
            ++filled;
        right_starts.push_back(right_start);
        left_ends.push_back(left_end);
    }
    // Sides that each have lines of their own are two flows of text, whose lines meet on
    // one height only now and then (captions beside a note); short lines there are no sign
    // of a form's labels, which share their lines with the values.
    const bool own_lines = left_only >= MIN_LINES_BOTH_SIDES && right_only >= MIN_LINES_BOTH_SIDES;
    // A divider parts two such flows only (a table ruled down its columns has full rows).
    if (divider && !own_lines)
        return false;
    if (both < MIN_LINES_BOTH_SIDES ||
        (!own_lines &&
         static_cast<double>(filled) < MIN_FILLED_SHARE * static_cast<double>(both))) {
        return false;
    }
    // One side stands only beside lines of the other, which also has lines of its own, and
    // there its part of the shared lines is split into cells: the side is the last column of
    // a table whose other cells, and the text that follows them, stand on the other side. The
    // table's rows are read whole.
    const auto table_column = [&](std::size_t only, std::size_t other_only,
                                  std::size_t other_cells) {
        return only == 0 && other_only > 0 &&
               static_cast<double>(other_cells) >= MIN_FILLED_SHARE * static_cast<double>(both);
    };
    if (table_column(right_only, left_only, left_cells) ||
        table_column(left_only, right_only, right_cells)) {
        return false;
    }
    // The lines of a column start at its left edge (indented first lines and headings
    // aside), or those left of the gutter end at one edge (justified text, numbers set
    // flush right); values of a form set after labels of different lengths do neither.
    const double need = MIN_ALIGNED_SHARE * static_cast<double>(both);
    return static_cast<double>(most_aligned(std::move(right_starts))) >= need ||
           static_cast<double>(most_aligned(std::move(left_ends))) >= need;
}

}  // namespace

std::vector<PdfLine> column_dividers(const std::vector<PdfLine>& rules, double page_width) {
    constexpr double MIN_LENGTH = 36.0;  // points
    constexpr std::size_t MAX_DIVIDERS = 64;
    std::vector<PdfLine> out;
    for (const PdfLine& r : rules) {
        if (r.x1 - r.x0 < 1.0 && r.bottom - r.top >= MIN_LENGTH && r.x0 > 0 && r.x1 < page_width) {
            if (out.size() == MAX_DIVIDERS)
                return {};
            out.push_back(r);
        }
    }
    std::sort(out.begin(), out.end(),
              [](const PdfLine& a, const PdfLine& b) { return a.x0 < b.x0; });
    return out;
}

double gutter_gap(double size) {
    return std::max(7.0, 0.8 * size);
}

std::vector<std::vector<double>> find_gutters(const std::vector<LineSpans>& lines,
                                              const std::vector<PdfLine>& rules,
                                              double page_width) {
    std::vector<std::vector<double>> out(lines.size());
    if (lines.size() < MIN_LINES_BOTH_SIDES || !(page_width > 0) || !std::isfinite(page_width))
        return out;
    const double bin = std::max(1.0, page_width / static_cast<double>(MAX_BINS));
    const auto bins = static_cast<std::size_t>(std::ceil(page_width / bin));
    const auto to_bin = [&](double x) {
        return static_cast<std::size_t>(std::clamp(x / bin, 0.0, static_cast<double>(bins)));
    };
    // Per bin: lines in which it lies in a gap between text with text on both sides.
    std::vector<std::size_t> interior(bins + 1, 0);
    for (const LineSpans& line : lines) {
        for (std::size_t k = 1; k < line.spans.size(); ++k) {
            const std::size_t a = to_bin(line.spans[k - 1].second);
            const std::size_t b = to_bin(line.spans[k].first);
            for (std::size_t i = a; i < b; ++i)
                ++interior[i];
        }
    }
    // Candidate gutters: the centres of runs of bins that many lines leave free. A run that
    // holds two gutters (lines with text in one column only leave the strip between them
    // free too) parts where no more than half as many lines as at its freest bin leave it
    // free, when the parts lie a column of text apart, and each part gives its own
    // candidate.
    // A candidate at x; at a divider, lines whose middle lies beyond its extent (top to
    // bottom) are no part of its bands.
    struct Candidate {
        double x;
        bool divider;
        double top = -INFINITY, bottom = INFINITY;
    };
    std::vector<Candidate> candidates;
    struct Run {
        std::size_t from, to, floor;  // bins [from, to), each left free by >= floor lines
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < bins;) {
        if (interior[i] < MIN_LINES_BOTH_SIDES) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < bins && interior[j] >= MIN_LINES_BOTH_SIDES)
            ++j;
        runs.push_back({i, j, MIN_LINES_BOTH_SIDES});
        i = j;
    }
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        std::size_t most = 0;
        for (std::size_t k = run.from; k < run.to; ++k)
            most = std::max(most, interior[k]);
        const std::size_t level = std::max(run.floor, most / 2 + 1);
        if (level > run.floor) {
            std::vector<Run> parts;
            for (std::size_t k = run.from; k < run.to;) {
                if (interior[k] < level) {
                    ++k;
                    continue;
                }
                std::size_t e = k;
                while (e < run.to && interior[e] >= level)
                    ++e;
                // Parts closer than a column of text lie between a table's columns: one part.
                if (!parts.empty() &&
                    static_cast<double>(k - parts.back().to) * bin < MIN_TEXT_COLUMN) {
                    parts.back().to = e;
                } else {
                    parts.push_back({k, e, level});
                }
                k = e;
            }
            if (parts.size() > 1) {
                runs.insert(runs.end(), parts.begin(), parts.end());
                continue;
            }
        }
        // The run's centre, or, when the gaps of a few lines widen it on into a column, the
        // centre of its widest stretch that the most lines leave free.
        if (static_cast<double>(run.to - run.from) * bin >= 2 * GUTTER_CORE) {
            std::size_t from = run.from, to = run.to, width = 0;
            for (std::size_t k = run.from; k < run.to;) {
                if (interior[k] != most) {
                    ++k;
                    continue;
                }
                std::size_t e = k;
                while (e < run.to && interior[e] == most)
                    ++e;
                if (e - k > width && static_cast<double>(e - k) * bin >= 2 * GUTTER_CORE) {
                    width = e - k;
                    from = k;
                    to = e;
                }
                k = e;
            }
            candidates.push_back({(static_cast<double>(from + to) / 2) * bin, false});
        }
    }
    // A long vertical rule is a candidate where it stands (a divider between columns set
    // closer than a gutter's width).
    for (const PdfLine& r : column_dividers(rules, page_width))
        candidates.push_back({(r.x0 + r.x1) / 2, true, r.top, r.bottom});
    for (const Candidate& cand : candidates) {
        const double x = cand.x;
        const auto blocked = [&](const LineSpans& line) {
            const double mid = (line.top + line.bottom) / 2;
            return mid < cand.top || mid > cand.bottom ||
                   crosses(line, x - GUTTER_CORE, x + GUTTER_CORE);
        };
        // Bands: runs of consecutive lines that leave the gutter's core free.
        std::size_t i = 0;
        while (i < lines.size()) {
            if (blocked(lines[i])) {
                ++i;
                continue;
            }
            Band band{i, i};
            while (band.last + 1 < lines.size() && !blocked(lines[band.last + 1]) &&
                   !rule_between(rules, lines[band.last], lines[band.last + 1], x)) {
                ++band.last;
            }
            if (accept_band(lines, band, x, cand.divider)) {
                for (std::size_t k = band.first; k <= band.last; ++k)
                    out[k].push_back(x);
            }
            i = band.last + 1;
        }
    }
    for (auto& g : out) {
        std::sort(g.begin(), g.end());
        // Two candidates inside one gutter count once.
        g.erase(std::unique(g.begin(), g.end(),
                            [](double a, double b) { return b - a < 4 * GUTTER_CORE; }),
                g.end());
    }
    return out;
}

std::vector<MarginCuts> find_margins(const std::vector<LineSpans>& lines) {
    std::vector<MarginCuts> out(lines.size());
    // Lines a text column needs, and the share of the page's lines starting at its edge.
    constexpr std::size_t MIN_COLUMN_LINES = 5;
    constexpr double MIN_COLUMN_LINE_SHARE = 1.0 / 3;
    constexpr double EDGE_BIN = 3.0;          // points: left edges this close count as one
    constexpr double MIN_WIDTH_SHARE = 0.6;   // of the width of the page's text
    constexpr double MAX_MARGIN_SHARE = 0.4;  // of the column's width, per margin
    constexpr double MIN_OUTSIDE = 6.0;       // points between a note and the column
    constexpr double FAR_GAP = 36.0;          // points: a note this far from the line's text
    constexpr std::size_t MIN_FAR_NOTES = 2;
    if (lines.size() < MIN_COLUMN_LINES)
        return out;
    std::map<long, std::size_t> starts;
    double text_left = INFINITY, text_right = -INFINITY;
    for (const LineSpans& l : lines) {
        if (l.spans.empty())
            continue;
        // Where the line's pieces start (a note before the text leaves the text's start
        // its own piece).
        for (const auto& [a, b] : l.spans) {
            if (std::isfinite(a) && std::abs(a) < 1e9)
                ++starts[std::lround(a / EDGE_BIN)];
        }
        text_left = std::min(text_left, l.spans.front().first);
        text_right = std::max(text_right, l.spans.back().second);
    }
    long edge_bin = 0;
    std::size_t edge_count = 0;
    for (const auto& [bin, n] : starts) {
        if (n > edge_count) {
            edge_bin = bin;
            edge_count = n;
        }
    }
    if (edge_count < MIN_COLUMN_LINES ||
        static_cast<double>(edge_count) < MIN_COLUMN_LINE_SHARE * static_cast<double>(lines.size()))
        return out;
    // The column: from the left edge of the lines starting in the edge's bin to the right
    // end of the widest text piece starting there.
    double left = INFINITY, right = -INFINITY;
    for (const LineSpans& l : lines) {
        for (const auto& [a, b] : l.spans) {
            if (std::abs(a - static_cast<double>(edge_bin) * EDGE_BIN) <= EDGE_BIN) {
                left = std::min(left, a);
                right = std::max(right, b);
            }
        }
    }
    const double width = right - left;
    if (!(width > 0) || width < MIN_WIDTH_SHARE * (text_right - text_left))
        return out;
    struct Side {
        double lo = INFINITY, hi = -INFINITY;  // extent of its notes
        std::size_t far = 0;                   // notes alone or far from the line's text
    } left_side, right_side;
    for (const LineSpans& l : lines) {
        const auto& s = l.spans;
        for (std::size_t k = 0; k < s.size(); ++k) {
            if (s[k].second <= left - MIN_OUTSIDE) {
                left_side.lo = std::min(left_side.lo, s[k].first);
                left_side.hi = std::max(left_side.hi, s[k].second);
                if (k + 1 == s.size() || s[k + 1].first - s[k].second >= FAR_GAP)
                    ++left_side.far;
            } else if (s[k].first >= right + MIN_OUTSIDE) {
                right_side.lo = std::min(right_side.lo, s[k].first);
                right_side.hi = std::max(right_side.hi, s[k].second);
                if (k == 0 || s[k].first - s[k - 1].second >= FAR_GAP)
                    ++right_side.far;
            }
        }
    }
    // No other text of the page enters a margin's strip.
    const auto entered = [&](const Side& side) {
        for (const LineSpans& l : lines) {
            for (const auto& [a, b] : l.spans) {
                const bool note = b <= left - MIN_OUTSIDE || a >= right + MIN_OUTSIDE;
                if (!note && a < side.hi && b > side.lo)
                    return true;
            }
        }
        return false;
    };
    const auto accepted = [&](const Side& side) {
        return side.far >= MIN_FAR_NOTES && side.hi - side.lo <= MAX_MARGIN_SHARE * width &&
               !entered(side);
    };
    const bool use_left = accepted(left_side), use_right = accepted(right_side);
    if (!use_left && !use_right)
        return out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const auto& [a, b] : lines[i].spans) {
            if (use_left && b <= left - MIN_OUTSIDE)
                out[i].left = std::max(out[i].left, b + MIN_OUTSIDE / 2);
            if (use_right && a >= right + MIN_OUTSIDE)
                out[i].right = std::min(out[i].right, a - MIN_OUTSIDE / 2);
        }
    }
    return out;
}

}  // namespace lumenta::extract::detail

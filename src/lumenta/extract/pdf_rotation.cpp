#include "lumenta/extract/pdf_rotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumenta::extract::detail {

namespace {

// The interval a character takes along its reading direction and the middle of its
// extent across it, in points, so that reading order is increasing position.
struct Along {
    double t0 = 0, t1 = 0;  // start and end along the reading direction
    double across = 0;      // middle across it
};

// Slant of a baseline beyond which text is read apart, in degrees.
constexpr double MAX_SQUARE_SKEW = 5.0;

// Upper bound of the slant of an upright glyph, in degrees (beyond it the text is taken as
// turned by a quarter).
constexpr double MAX_SLANT = 40.0;

// The advance w and height h of a slanted glyph, from its box: the box holds them turned by
// the slant, width = w cos + h sin, height = w sin + h cos.
struct GlyphExtent {
    double w = 0, h = 0;
};

GlyphExtent unturned_extent(const PdfChar& c) {
    const double skew = std::abs(c.skew) * std::numbers::pi / 180.0;
    const double cs = std::cos(skew), sn = std::sin(skew);
    const double det = cs * cs - sn * sn;  // above 0 below 45 degrees
    const double bw = c.x1 - c.x0, bh = c.bottom - c.top;
    return {std::max((bw * cs - bh * sn) / det, 0.0), std::max((bh * cs - bw * sn) / det, 0.0)};
}

Along along(const PdfChar& c) {
    if (is_slanted(c)) {
        // The advance's horizontal share w cos is what follows the glyph before it along the
        // baseline.
        const double cs = std::cos(std::abs(c.skew) * std::numbers::pi / 180.0);
        const double half = unturned_extent(c).w * cs / 2, cx = (c.x0 + c.x1) / 2;
        return {cx - half, cx + half, (c.top + c.bottom) / 2};
    }
    switch (c.rotation) {
        case 90:  // reads downwards
            return {c.top, c.bottom, (c.x0 + c.x1) / 2};
        case 180:  // reads leftwards
            return {-c.x1, -c.x0, (c.top + c.bottom) / 2};
        case 270:  // reads upwards
            return {-c.bottom, -c.top, (c.x0 + c.x1) / 2};
        default:
            return {c.x0, c.x1, (c.top + c.bottom) / 2};
    }
}

double nominal_size(const PdfChar& c) {
    return c.size > 0 ? c.size : 10.0;
}

// `c` goes on the run whose last character is `prev`: same rotation, on its baseline, and
// after it in the reading direction (a little overlap allowed, a word gap of up to three
// font sizes).
bool continues_run(const PdfChar& prev, const PdfChar& c) {
    if (c.rotation != prev.rotation || is_turned(c) != is_turned(prev))
        return false;
    const Along p = along(prev), n = along(c);
    const double size = nominal_size(prev);
    return std::abs(n.across - p.across) <= 0.5 * size &&
           n.t0 >= p.t1 - 0.5 * (p.t1 - p.t0) - 0.5 && n.t0 <= p.t1 + 3 * size;
}

// Lays chars[first, last) (one run) down as an upright line in place.
void lay_down(std::vector<PdfChar>& chars, std::size_t first, std::size_t last) {
    double x0 = INFINITY, x1 = -INFINITY, top = INFINITY, bottom = -INFINITY;
    double t0 = INFINITY, t1 = -INFINITY;
    for (std::size_t i = first; i < last; ++i) {
        const PdfChar& c = chars[i];
        x0 = std::min(x0, c.x0);
        x1 = std::max(x1, c.x1);
        top = std::min(top, c.top);
        bottom = std::max(bottom, c.bottom);
        const Along a = along(c);
        t0 = std::min(t0, a.t0);
        t1 = std::max(t1, a.t1);
    }
    const bool vertical = chars[first].rotation == 90 || chars[first].rotation == 270;
    // The line keeps the run's horizontal extent; a vertical run's thickness becomes the
    // line's height, centred on the run's middle.
    const double scale = t1 > t0 ? (x1 - x0) / (t1 - t0) : 1.0;
    const double mid = (top + bottom) / 2, half = (x1 - x0) / 2;
    // A slanted upright run becomes a level line of its first glyph's size.
    const double level_half = 0.5 * nominal_size(chars[first]);
    for (std::size_t i = first; i < last; ++i) {
        PdfChar& c = chars[i];
        const Along a = along(c);
        const double gap = c.word_gap > 0 ? c.word_gap : 0.25 * nominal_size(c);
        c.x0 = x0 + (a.t0 - t0) * scale;
        c.x1 = x0 + (a.t1 - t0) * scale;
        if (vertical) {
            c.top = mid - half;
            c.bottom = mid + half;
        } else if (c.rotation == 0) {
            c.top = mid - level_half;
            c.bottom = mid + level_half;
        }
        c.word_gap = std::max(gap * scale, 1e-6);
    }
}

}  // namespace

bool is_slanted(const PdfChar& c) {
    return c.rotation == 0 && std::abs(c.skew) > MAX_SQUARE_SKEW && std::abs(c.skew) < MAX_SLANT;
}

std::vector<PdfChar> turn_level(std::vector<PdfChar> chars, double cx, double cy) {
    for (PdfChar& c : chars) {
        if (!is_slanted(c))
            continue;
        // Skew is clockwise on the page, whose y grows downwards: the baseline runs along
        // (cos, sin); turning by minus the skew lays it along (1, 0).
        const double a = c.skew * std::numbers::pi / 180.0, cs = std::cos(a), sn = std::sin(a);
        const double dx = (c.x0 + c.x1) / 2 - cx, dy = (c.top + c.bottom) / 2 - cy;
        const double mx = cx + cs * dx + sn * dy, my = cy - sn * dx + cs * dy;
        const GlyphExtent e = unturned_extent(c);
        c.x0 = mx - e.w / 2;
        c.x1 = mx + e.w / 2;
        c.top = my - e.h / 2;
        c.bottom = my + e.h / 2;
        c.skew = 0;
    }
    return chars;
}

bool is_turned(const PdfChar& c) {
    return c.rotation != 0 || std::abs(c.skew) > MAX_SQUARE_SKEW;
}

bool has_rotated_text(const std::vector<PdfChar>& chars) {
    return std::any_of(chars.begin(), chars.end(), is_turned);
}

std::vector<PdfChar> straighten_rotated_runs(const std::vector<PdfChar>& chars) {
    std::vector<PdfChar> out = chars;
    for (std::size_t i = 0; i < out.size();) {
        if (!is_turned(out[i]) || !std::isfinite(out[i].x0) || !std::isfinite(out[i].x1) ||
            !std::isfinite(out[i].top) || !std::isfinite(out[i].bottom)) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < out.size() && std::isfinite(out[j].x0) && std::isfinite(out[j].x1) &&
               std::isfinite(out[j].top) && std::isfinite(out[j].bottom) &&
               continues_run(out[j - 1], out[j]))
            ++j;
        lay_down(out, i, j);
        i = j;
    }
    return out;
}

}  // namespace lumenta::extract::detail

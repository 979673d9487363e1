#pragma once

// Affine matrices as PDF writes them: [a b c d e f] maps (x, y) to
// (a x + c y + e, b x + d y + f); multiply(m1, m2) applies m1 first, then m2.

#include <algorithm>
#include <cmath>

namespace lumenta::extract::detail {

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

inline Matrix multiply(const Matrix& m1, const Matrix& m2) {
    return {m1.a * m2.a + m1.b * m2.c,        m1.a * m2.b + m1.b * m2.d,
            m1.c * m2.a + m1.d * m2.c,        m1.c * m2.b + m1.d * m2.d,
            m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
}

struct Point {
    double x = 0, y = 0;
};

inline Point apply(const Matrix& m, double x, double y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    void add(Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    static Box of(Point p) { return {p.x, p.y, p.x, p.y}; }
};

// The box of the rectangle (x0, y0)-(x1, y1) after the matrix.
inline Box transform_box(const Matrix& m, double x0, double y0, double x1, double y1) {
    Box b = Box::of(apply(m, x0, y0));
    b.add(apply(m, x1, y0));
    b.add(apply(m, x0, y1));
    b.add(apply(m, x1, y1));
    return b;
}

}  // namespace lumenta::extract::detail

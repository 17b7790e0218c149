#pragma once

// Which pixels the engine counts apart (interior.h says why): those in the main cardioid
// and the disc of period 2, short of their edges. The step z <- z^2 - c subtracts the
// point, so both are mirrored: the cardioid of the points -c around x = 0.125, and the disc
// around (1, 0). Each meets a row in one run of columns, found by halving. A pixel taken
// for the wrong side costs time, never a count.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace varirid::engine {

// The columns [begin, end) of one row that lie in the cardioid or the disc, at most one
// run each, in column order; count says how many.
struct InteriorRuns {
    int32_t begin[2];
    int32_t end[2];
    int count = 0;
};

namespace interior_detail {

// The attracting loop of a point inside either part draws nearby orbits in by the factor
// |m| per turn, its multiplier; near the edge, where |m| nears 1, orbits settle slowly, and
// a pixel there may run long before a trap holds it, or never be held. Those stay with the
// other pixels, whose lanes their neighbours keep busy: only |m| <= kMultiplier counts.
inline constexpr double kMultiplier = 0.9;

// Of the point p = -x - iy: m = 1 - sqrt(1 - 4p), the principal root, for the fixed point.
inline bool inCardioid(double x, double y) {
    const double re = 1.0 + 4.0 * x;
    const double im = 4.0 * y;
    const double size = std::sqrt(re * re + im * im);
    const double rootRe = std::sqrt(0.5 * (size + re));
    const double rootIm = std::copysign(std::sqrt(0.5 * (size - re)), im);
    const double mRe = 1.0 - rootRe;
    return mRe * mRe + rootIm * rootIm <= kMultiplier * kMultiplier;
}

// Of p = -x - iy: m = 4 (1 + p) for the loop of two.
inline bool inDisc(double x, double y) {
    const double dx = x - 1.0;
    return dx * dx + y * y <= (kMultiplier * kMultiplier) / 16.0;
}

// The run of columns around the one nearest `centre` for which inside(x, y) holds, assuming
// it holds on one interval of x; xs runs in one direction. Returns false if there is none.
template <class Inside>
bool runAround(const double* xs, int32_t width, double y, double centre, Inside inside, int32_t& begin,
               int32_t& end) {
    const bool rising = xs[0] <= xs[width - 1];
    // The first column at or past the centre in the direction of the row.
    int32_t lo = 0;
    int32_t hi = width;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (rising ? xs[mid] < centre : xs[mid] > centre) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    int32_t at = std::min(lo, width - 1);
    if (!inside(xs[at], y) && at > 0 && inside(xs[at - 1], y)) --at;
    if (!inside(xs[at], y)) return false;
    // Halving towards each end: the last column inside on either side.
    lo = 0;
    hi = at;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (inside(xs[mid], y)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    begin = lo;
    lo = at;
    hi = width - 1;
    while (lo < hi) {
        const int32_t mid = hi - (hi - lo) / 2;
        if (inside(xs[mid], y)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    end = lo + 1;
    return true;
}

}  // namespace interior_detail

inline InteriorRuns interiorRuns(const double* xs, int32_t width, double y) {
    InteriorRuns runs;
    if (width <= 0) return runs;
    int32_t begin[2];
    int32_t end[2];
    int found = 0;
    if (interior_detail::runAround(xs, width, y, 0.125, interior_detail::inCardioid, begin[found], end[found])) {
        ++found;
    }
    if (interior_detail::runAround(xs, width, y, 1.0, interior_detail::inDisc, begin[found], end[found])) ++found;
    if (found == 2) {
        if (begin[1] < begin[0]) {
            std::swap(begin[0], begin[1]);
            std::swap(end[0], end[1]);
        }
        // The two parts touch at one point; runs that meet become one.
        if (begin[1] <= end[0]) {
            end[0] = std::max(end[0], end[1]);
            found = 1;
        }
    }
    for (int i = 0; i < found; ++i) {
        runs.begin[i] = begin[i];
        runs.end[i] = end[i];
    }
    runs.count = found;
    return runs;
}

}  // namespace varirid::engine

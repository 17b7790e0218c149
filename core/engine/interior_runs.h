#pragma once

// Which pixels the engine counts apart (interior.h says why): those in the main cardioid
// and the disc of period 2. The step z <- z^2 - c subtracts the point, so both are
// mirrored: the cardioid of the points -c around x = 0.125, and the disc of radius 1/4
// around (1, 0). Each meets a row in one run of columns, found by halving. A pixel taken
// for the wrong side costs time, never a count.

#include <algorithm>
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

inline bool inCardioid(double x, double y) {
    // Of the point p = -x + i(-y): with q = p - 1/4, inside where |q|^2 (|q|^2 + Re q) <=
    // Im(q)^2 / 4.
    const double re = -x - 0.25;
    const double im2 = y * y;
    const double r = re * re + im2;
    return r * (r + re) <= 0.25 * im2;
}

inline bool inDisc(double x, double y) {
    const double dx = x - 1.0;
    return dx * dx + y * y <= 1.0 / 16.0;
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

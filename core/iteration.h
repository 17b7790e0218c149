#pragma once

// The two escape-time iterations. Every operation is one rounded double operation in the
// order written; the build forbids contraction into fused multiply-adds.
//
// An overflow inside an iteration is reported as kOverflowed instead of a count. It is
// found without a test in the loop: an infinity never turns finite again in these steps
// (it stays infinite or becomes NaN), so a non-finite value at the exit shows that some
// step overflowed on the way.

#include <cmath>
#include <cstdint>

namespace varirid {

struct IterationParams {
    int32_t Tiefe;
    double Param1;
    double Param2;
};

inline constexpr int32_t kOverflowed = -1;

inline constexpr double kJuliaRe = 0.360284;
inline constexpr double kJuliaIm = 0.100376;

// z <- z^2 - c, starting at c itself. Returns the index of the first iterate whose
// x*x + y*y exceeds Param2, or 0 when none of the Tiefe + 1 tests does.
inline int32_t MandelbrotIteration(const IterationParams& p, double x, double y) {
    if (p.Tiefe < 0) return 0;
    double zx = x;
    double zy = y;
    for (int32_t i = 0;; ++i) {
        const double sx = zx * zx;
        const double sy = zy * zy;
        const double sum = sx + sy;
        if (sum > p.Param2) return std::isfinite(sum) ? i : kOverflowed;
        zy = ((zy * zx) * p.Param1) - y;
        zx = (sx - sy) - x;
        if (i == p.Tiefe) break;
    }
    // The iterate after the last test is never tested, but computing it may overflow.
    return std::isfinite(zx) && std::isfinite(zy) ? 0 : kOverflowed;
}

// z <- z^2 + (0.360284 + 0.100376i), starting at the point; the test follows each step.
// Returns the index of the first step that escapes, or Tiefe + 1 when none does
// (1 for Tiefe <= 0). At Tiefe = 2147483647 a point that never escapes gets 2147483647
// after 2^31 steps, since Tiefe + 1 does not fit the count.
inline int32_t JuliaIteration(const IterationParams& p, double x, double y) {
    double zx = x;
    double zy = y;
    for (int32_t i = 0;; ++i) {
        const double nx = ((zx * zx) - (zy * zy)) + kJuliaRe;
        const double ny = ((zx * zy) * p.Param1) + kJuliaIm;
        zx = nx;
        zy = ny;
        const double sum = zx * zx + zy * zy;
        if (sum > p.Param2) return std::isfinite(sum) ? i : kOverflowed;
        if (i >= p.Tiefe) {
            if (std::isnan(sum)) return kOverflowed;
            return i == INT32_MAX ? INT32_MAX : i + 1;
        }
    }
}

}  // namespace varirid

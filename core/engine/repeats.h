#pragma once

// The two iterations of iteration.h, with the same results, ending early where the rest of
// the orbit is already known; the lanes fall back on these for a pixel they cannot decide.
// The engine's lanes end pixels by the same two rules (repeat_watch.h, overflow_watch.h).
//
// A repeat: once (zx, zy) equals a pair it had earlier, with every test in between passed,
// the orbit runs round that loop for good, so it never escapes and never overflows, and the
// count is the one for a point that passes every test. Only finite pairs count: infinities
// compare equal and prove nothing. Equality under == takes -0.0 for +0.0, which is sound:
// each step adds, subtracts and multiplies finite doubles, and each result is the exact
// value rounded, which is the same for either zero; only the sign of a zero result can
// differ. So pairs equal under == stay equal under == at every later step, with equal sums
// of squares, and no test or count tells them apart.
//
// An overflow: in the Mandelbrot-type step a non-finite zx or zy makes the next zx
// non-finite, so the count is kOverflowed whatever follows. In the Julia step a NaN in the
// sum of squares means a NaN in the pair, which stays; an infinite sum without a NaN is
// left to run, since at the last test it still gives Tiefe + 1. Either way within three
// more steps.
//
// The pair is saved after steps 1, 2, 4, 8, ... and every later pair is compared with it
// (Brent's scheme), so a loop of length L entered at step S is found within about
// 2 * max(S, L) + L steps.

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/iteration.h"
#include "core/engine/step.h"

namespace varirid::engine {

// The saved pair of Brent's scheme: saved after steps 1, 2, 4, 8, ...
class SavedPair {
public:
    bool matches(double zx, double zy) const { return zx == x_ && zy == y_; }
    void noteStep(int64_t step, double zx, double zy) {
        if (step != nextSave_) return;
        x_ = zx;
        y_ = zy;
        nextSave_ *= 2;
    }

private:
    double x_ = std::numeric_limits<double>::quiet_NaN();
    double y_ = std::numeric_limits<double>::quiet_NaN();
    int64_t nextSave_ = 1;
};

inline int32_t mandelbrotWithRepeats(const IterationParams& p, double x, double y) {
    if (p.Tiefe < 0) return 0;
    double zx = x;
    double zy = y;
    SavedPair saved;
    for (int32_t i = 0;; ++i) {
        const double sum = mandelbrotStep<ScalarTraits>(zx, zy, x, y, p.Param1);
        if (sum > p.Param2) return std::isfinite(sum) ? i : kOverflowed;
        if (i == p.Tiefe) break;
        if (!std::isfinite(zx) || !std::isfinite(zy)) return kOverflowed;
        // The pair of step i + 1, after tests 0 to i have passed.
        if (saved.matches(zx, zy)) return 0;
        saved.noteStep(int64_t{i} + 1, zx, zy);
    }
    return std::isfinite(zx) && std::isfinite(zy) ? 0 : kOverflowed;
}

inline int32_t juliaWithRepeats(const IterationParams& p, double x, double y) {
    double zx = x;
    double zy = y;
    double sx = zx * zx;
    double sy = zy * zy;
    SavedPair saved;
    for (int32_t i = 0;; ++i) {
        const double sum = juliaStep<ScalarTraits>(zx, zy, sx, sy, p.Param1, kJuliaRe, kJuliaIm);
        if (sum > p.Param2) return std::isfinite(sum) ? i : kOverflowed;
        if (i >= p.Tiefe) {
            if (std::isnan(sum)) return kOverflowed;
            return i == INT32_MAX ? INT32_MAX : i + 1;
        }
        if (std::isnan(sum)) return kOverflowed;
        // Here i < Tiefe, so Tiefe + 1 fits unless Tiefe is the largest depth.
        if (saved.matches(zx, zy) && std::isfinite(zx) && std::isfinite(zy)) {
            return p.Tiefe == INT32_MAX ? INT32_MAX : p.Tiefe + 1;
        }
        saved.noteStep(int64_t{i} + 1, zx, zy);
    }
}

}  // namespace varirid::engine

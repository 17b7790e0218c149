#pragma once

// Pixels inside the set's two largest parts, the main cardioid and the disc of period 2,
// never escape; at the depths people look at they are most of a picture's steps. For the
// Mandelbrot-type step with Param1 = 2 the engine counts them apart (pixel_feed.h), and ends
// each of them once a trap proves that its orbit, as the lanes compute it, stays for good
// where no test can find an escape. Where the proof does not come, the pixel runs like any
// other, so the counts are those of the literal loop either way; which pixels are counted
// apart only decides how fast; interior_runs.h says which they are.
//
// The trap. Let f(z) = z^2 - c in exact arithmetic, and F the step as the lanes compute it,
// each operation rounded. From a lane's pair z0 two more steps give z1 = F(z0) and
// z2 = F(z1). Take the discs D0 around z0 with radius t and D1 around z1 with radius r1.
// Since f(z + w) = f(z) + 2zw + w^2, for z in D0
//     |f(z) - z1| <= |f(z0) - F(z0)| + |2 z0| t + t^2,
// and for z in D1
//     |f(z) - z0| <= |z2 - z0| + |f(z1) - F(z1)| + |2 z1| r1 + r1^2.
// While |z| <= 2 and |f(z)| <= 2, F is within d = 1.3e-15 of f: in the new x the squares
// are off by at most u z_x^2 and u z_y^2 (u = 2^-53), their difference by u (z_x^2 + z_y^2)
// more, the final subtraction by u |x'|, at most 10u in all; in y the product is off by
// u |z_x z_y| <= 2u, doubled exactly, and the subtraction adds 2u; sqrt(10^2 + 6^2) u < d.
// This holds whatever the point c, since the last rounding is relative to the result.
// So with
//     r1 >= t^2 + |2 z0| t + 2d   and   t >= |z2 - z0| + 2d + |2 z1| r1 + r1^2,
// and both discs inside |z| <= 2, F maps D0 into D1 and D1 into D0; the lane's pair, which
// is z0, stays in D0 and D1 at every later step, with x*x + y*y as computed at most
// R^2 (1 + 3u) where R bounds |z| on the discs. If that is at most Param2, no later test
// finds an escape and nothing overflows: the pixel's count is the one for a point that
// passes every test. A fixed point is the case z1 = z0 and needs nothing of its own.
//
// The figures below are computed in doubles, each a bound in the right direction: every
// upper bound is raised by the factor kUp = 1 + 2^-40, which covers the few roundings of
// its own computation (each at most 2^-53 relative), and 2d is taken as kSlack = 2^-47,
// which leaves more than 5e-15 over for the errors of underflow (below 2^-1000). The radius
// t may be any positive number: a poor one only makes the proof fail. The one taken here,
// t = (1 - |2 z0||2 z1|) / (2 (|2 z1| + |2 z0|^2 + 1)), is near the best for small
// distances |z2 - z0|, and at most 1/2. NaN and infinities fail every comparison, so they
// prove nothing.

#include <cstdint>

#include "core/engine/step.h"

namespace varirid::engine {

struct InteriorTrap {
    static constexpr double kUp = 1.0 + 0x1p-40;
    static constexpr double kSlack = 0x1p-47;
    // Largest R^2 (1 + 2^-40) allowed: the discs stay inside |z| <= 2.
    static constexpr double kMostRadius = 4.0;
};

// The lanes of (zx, zy) whose orbit the trap above holds, as bits, lane 0 lowest. `a` and
// `b` are the point, p1 is Param1 (which must be 2), and `most` is
// min(Param2, 4) / (1 + 2^-40), all in every lane. S is an engine traits type (lanes.h)
// with sqrtAbove(a), at least sqrt(a) for a >= 0 and NaN for NaN, and roughDiv(a, b), near
// a / b (it only picks the radius t); ScalarTrapTraits below runs it on single doubles.
template <class S>
[[gnu::always_inline]] inline uint32_t trappedLanes(typename S::D zx, typename S::D zy, typename S::D a,
                                                    typename S::D b, typename S::D p1, typename S::D most) {
    using D = typename S::D;
    const D up = S::set1(InteriorTrap::kUp);
    const D slack = S::set1(InteriorTrap::kSlack);
    // Two steps, the lanes' own.
    D x1 = zx;
    D y1 = zy;
    const D sum0 = mandelbrotStep<S>(x1, y1, a, b, p1);
    D x2 = x1;
    D y2 = y1;
    const D sum1 = mandelbrotStep<S>(x2, y2, a, b, p1);
    // |z0|, |z1| and |z2 - z0| from above.
    const D abs0 = S::sqrtAbove(sum0);
    const D abs1 = S::sqrtAbove(sum1);
    const D dx = S::sub(x2, zx);
    const D dy = S::sub(y2, zy);
    const D gap = S::sqrtAbove(S::add(S::mul(dx, dx), S::mul(dy, dy)));
    const D m0 = S::add(abs0, abs0);
    const D m1 = S::add(abs1, abs1);
    const D one = S::set1(1.0);
    const D halfDenominator = S::add(S::add(m1, S::mul(m0, m0)), one);
    const D t = S::roughDiv(S::sub(one, S::mul(m0, m1)), S::add(halfDenominator, halfDenominator));
    const D r1 = S::mul(S::add(S::add(S::mul(t, t), S::mul(m0, t)), slack), up);
    const D needed = S::mul(S::add(S::add(S::add(gap, slack), S::mul(m1, r1)), S::mul(r1, r1)), up);
    const D reach0 = S::add(abs0, t);
    const D reach1 = S::add(abs1, r1);
    // A radius must be positive: with t < 0 the bounds above turn negative, proving nothing.
    return S::greater(t, S::set1(0.0)) & S::greater(t, needed) & S::greater(most, S::mul(reach0, reach0)) &
           S::greater(most, S::mul(reach1, reach1));
}

// Single doubles as a one-lane vector, for the proof's own tests.
struct ScalarTrapTraits : ScalarTraits {
    static D sqrtAbove(D a) { return __builtin_sqrt(a) * InteriorTrap::kUp; }
    static D roughDiv(D a, D b) { return a / b; }
};

}  // namespace varirid::engine

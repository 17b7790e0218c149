#pragma once

// The engine's one copy of each step, over a traits type S (lanes.h lists what a traits
// type offers; ScalarTraits below runs the steps on single doubles). The lanes, the
// interior trap and the scalar forms that end on repeats all step through these, so they
// all make the operations of iteration.h in its order, each one rounded on its own; the
// engine's tests hold every path to iteration.h.
//
// A file that switches a wider instruction set on includes this after the switch, so that
// the vector forms are compiled with it; the scalar forms are used only where nothing is
// switched on.

#include <cstdint>

namespace varirid::engine {

// z <- z^2 - c with c = (cx, cy) and Param1 p1. Returns zx*zx + zy*zy of the z it starts
// from, the value that z's escape test compares.
template <class S>
[[gnu::always_inline]] inline typename S::D mandelbrotStep(typename S::D& zx, typename S::D& zy, typename S::D cx,
                                                           typename S::D cy, typename S::D p1) {
    using D = typename S::D;
    const D sx = S::mul(zx, zx);
    const D sy = S::mul(zy, zy);
    const D sum = S::add(sx, sy);
    zy = S::sub(S::mul(S::mul(zy, zx), p1), cy);
    zx = S::sub(S::sub(sx, sy), cx);
    return sum;
}

// z <- z^2 + (re + i im) with Param1 p1, where sx and sy hold zx*zx and zy*zy and are
// brought up to date. Returns zx*zx + zy*zy of the new z, the value its escape test
// compares.
template <class S>
[[gnu::always_inline]] inline typename S::D juliaStep(typename S::D& zx, typename S::D& zy, typename S::D& sx,
                                                      typename S::D& sy, typename S::D p1, typename S::D re,
                                                      typename S::D im) {
    using D = typename S::D;
    const D nx = S::add(S::sub(sx, sy), re);
    const D ny = S::add(S::mul(S::mul(zx, zy), p1), im);
    zx = nx;
    zy = ny;
    sx = S::mul(nx, nx);
    sy = S::mul(ny, ny);
    return S::add(sx, sy);
}

// Single doubles as a one-lane vector.
struct ScalarTraits {
    using D = double;
    static D set1(double v) { return v; }
    static D add(D a, D b) { return a + b; }
    static D sub(D a, D b) { return a - b; }
    static D mul(D a, D b) { return a * b; }
    static uint32_t greater(D a, D b) { return a > b ? 1u : 0u; }
};

}  // namespace varirid::engine

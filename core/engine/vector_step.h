#pragma once

// The step on whole vectors: the values a set of lanes keeps in registers while blocks
// run, the block of kBlockSteps steps that fills each vector's escape word
// (escape_bits.h), and the same values kept in memory between runs of blocks.
//
// Every lane makes exactly the scalar iteration's operations in the same order (step.h).
// The steps a lane makes after its escape or its last test change nothing that is read.

#include <cstdint>

#include "core/engine/escape_bits.h"
#include "core/engine/interior.h"
#include "core/iteration.h"
#include "core/engine/step.h"
#include "core/engine/switches.h"

namespace varirid::engine {

template <class S, LaneSwitches K>
struct VectorStep {
    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;

    // The lanes' values while blocks run. For the Mandelbrot-type step a and b hold the
    // point c, for the Julia step the squares of z; top is the largest sum of squares the
    // lane has seen, kept where an overflow is possible.
    struct Registers {
        D zx[V], zy[V], a[V], b[V], top[V];
    };
    struct Constants {
        D p1, p2, juliaRe, juliaIm;
        D trapMost;  // for trappedLanes (interior.h)
    };

    static Constants constants(const IterationParams& params) {
        const double p2 = params.Param2;
        return {S::set1(params.Param1), S::set1(p2), S::set1(kJuliaRe), S::set1(kJuliaIm),
                S::set1((p2 >= InteriorTrap::kMostRadius ? InteriorTrap::kMostRadius : p2) / InteriorTrap::kUp)};
    }

    // Vector v starts on the pixels of a row from x on (top is not kept where this is used).
    [[gnu::always_inline]] static void start(Registers& r, int v, const double* x, double y) {
        r.zx[v] = S::loadu(x);
        r.zy[v] = S::set1(y);
        r.a[v] = K.julia ? S::mul(r.zx[v], r.zx[v]) : r.zx[v];
        r.b[v] = K.julia ? S::mul(r.zy[v], r.zy[v]) : r.zy[v];
    }

    // The kBlockSteps steps of one block on every vector: esc[v] gets bit k * N + j where
    // lane j's test at step k finds an escape.
    [[gnu::always_inline]] static void runBlock(Registers& r, const Constants& c, uint64_t (&esc)[V]) {
        for (int v = 0; v < V; ++v) esc[v] = 0;
#pragma GCC unroll 1
        for (int k = 0; k < kBlockSteps; ++k) {
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                // The Julia step tests the z it makes, the other the z it starts from.
                D sum;
                if constexpr (K.julia) {
                    sum = juliaStep<S>(r.zx[v], r.zy[v], r.a[v], r.b[v], c.p1, c.juliaRe, c.juliaIm);
                } else {
                    sum = mandelbrotStep<S>(r.zx[v], r.zy[v], r.a[v], r.b[v], c.p1);
                }
                esc[v] |= static_cast<uint64_t>(S::greater(sum, c.p2)) << (k * N);
                if constexpr (K.overflowPossible) r.top[v] = S::max(sum, r.top[v]);
            }
        }
    }
};

// The same values as VectorStep::Registers, lane by lane, between runs of blocks.
template <class S, LaneSwitches K>
struct LaneValues {
    using Step = VectorStep<S, K>;
    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;

    alignas(64) double zx[V][N];
    alignas(64) double zy[V][N];
    alignas(64) double a[V][N];
    alignas(64) double b[V][N];
    alignas(64) double top[V][N];

    [[gnu::always_inline]] void load(typename Step::Registers& r) const {
        for (int v = 0; v < V; ++v) {
            r.zx[v] = S::load(zx[v]);
            r.zy[v] = S::load(zy[v]);
            r.a[v] = S::load(a[v]);
            r.b[v] = S::load(b[v]);
            if constexpr (K.overflowPossible) r.top[v] = S::load(top[v]);
        }
    }

    [[gnu::always_inline]] void store(const typename Step::Registers& r) {
        for (int v = 0; v < V; ++v) {
            S::store(zx[v], r.zx[v]);
            S::store(zy[v], r.zy[v]);
            S::store(a[v], r.a[v]);
            S::store(b[v], r.b[v]);
            if constexpr (K.overflowPossible) S::store(top[v], r.top[v]);
        }
    }

    // Vector v starts on the pixels of a row from x on.
    void startVector(int v, const double* x, double y) {
        const D vx = S::loadu(x);
        const D vy = S::set1(y);
        S::store(zx[v], vx);
        S::store(zy[v], vy);
        S::store(a[v], K.julia ? S::mul(vx, vx) : vx);
        S::store(b[v], K.julia ? S::mul(vy, vy) : vy);
        if constexpr (K.overflowPossible) S::store(top[v], S::set1(0.0));
    }

    void startLane(int v, int lane, double x, double y) {
        zx[v][lane] = x;
        zy[v][lane] = y;
        a[v][lane] = K.julia ? x * x : x;
        b[v][lane] = K.julia ? y * y : y;
        top[v][lane] = 0.0;
    }

    // A lane without a pixel iterates from 0, which stays small under both steps.
    void idleLane(int v, int lane) {
        zx[v][lane] = 0.0;
        zy[v][lane] = 0.0;
        a[v][lane] = 0.0;
        b[v][lane] = 0.0;
        top[v][lane] = 0.0;
    }
};

}  // namespace varirid::engine

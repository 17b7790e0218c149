#pragma once

// When the lanes of the interior runs look for the trap of interior.h, and the look itself.
//
// Where a view of the Mandelbrot-type step with Param1 = 2 has pixels in the main cardioid
// or the disc of period 2 (interior_runs.h) and no overflow is possible, those pixels have
// lanes of their own (run_lanes.h), whose loops look every few blocks for a trap that
// proves a lane never escapes and end it there.
//
// The looks come every other block while some vector is young, since most lanes that a
// trap holds are held within a few dozen blocks; then every 16th, and in the checking loop
// (repeat_watch.h) every 64th, where an orbit that settles slowly may still be held. A look
// costs more than a block of steps.

#include <cstdint>

#include "core/engine/interior.h"
#include "core/engine/switches.h"
#include "core/engine/vector_step.h"

namespace varirid::engine {

template <class S, LaneSwitches K>
struct TrapSchedule {
    static_assert(!K.julia && !K.overflowPossible && K.repeats, "traps are for the Mandelbrot-type step alone");
    using Step = VectorStep<S, K>;
    static constexpr int V = S::kVectors;
    static constexpr int64_t kYoungBlocks = 64;

    // Whether the lanes look in block `block`. firstBlock(v) is the first block of vector
    // v, whose lanes share it outside the checking loop; watching[v] its lanes counting.
    template <class FirstBlock>
    [[gnu::always_inline]] static bool due(int64_t block, bool checking, FirstBlock firstBlock,
                                           const uint32_t* watching) {
        if (checking) return (block & 63) == 0;
        if ((block & 1) != 0) return false;
        if ((block & 15) == 0) return true;
        bool young = false;
        for (int v = 0; v < V; ++v) young |= watching[v] != 0 && block - firstBlock(v) < kYoungBlocks;
        return young;
    }

    // The lanes of each vector that the trap holds among those counting. A function of
    // its own: inlined, its many values would push the lanes' values out of the registers.
    [[gnu::noinline]] static void held(const typename Step::Registers& r, const typename Step::Constants& c,
                                       const uint32_t* watching, uint32_t* lanes) {
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            lanes[v] = trappedLanes<S>(r.zx[v], r.zy[v], r.a[v], r.b[v], c.p1, c.trapMost) & watching[v];
        }
    }
};

}  // namespace varirid::engine

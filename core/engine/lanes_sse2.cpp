/*
 * Counts a pass's pixels with two doubles to a vector: runLanes does the work, with the SSE2
 * operations given here as its template argument.
 */
#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"

#include <emmintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "core/engine/run_lanes.h"

namespace varirid::engine {

namespace {

struct Sse2 {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static constexpr int kVectors = 8;
    static D load(const double* p) { return _mm_load_pd(p); }
    static D loadu(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, D v) { _mm_store_pd(p, v); }
    static D set1(double v) { return _mm_set1_pd(v); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    // For the interior trap (interior.h).
    static D sqrtAbove(D a) { return mul(_mm_sqrt_pd(a), set1(InteriorTrap::kUp)); }
    // A full division here but an approximation in the AVX-512 set, so shared code can count on no
    // more than a rough quotient.
    static D roughDiv(D a, D b) { return _mm_div_pd(a, b); }
    static D max(D a, D b) { return _mm_max_pd(a, b); }
    static uint32_t greater(D a, D b) { return static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpgt_pd(a, b))); }
    // NaN equals nothing, itself included: OverflowWatch::notFinite finds its lanes by this, and
    // RepeatWatch uses it for lanes with nothing saved.
    static uint32_t equal(D a, D b) { return static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpeq_pd(a, b))); }
};

}  // namespace

void countLanesSse2(PassWork& work) { runLanes<Sse2>(work); }

}  // namespace varirid::engine

#pragma GCC pop_options

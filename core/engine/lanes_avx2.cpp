#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"

#include <immintrin.h>

// AVX2 without FMA: a fused multiply-add would round differently from the scalar steps.
#pragma GCC push_options
#pragma GCC target("avx2")

#include "core/engine/run_lanes.h"

namespace varirid::engine {

namespace {

struct Avx2 {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static constexpr int kVectors = 8;
    // p must be 32-byte aligned, or the load faults.
    static D load(const double* p) { return _mm256_load_pd(p); }
    static D loadu(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D v) { _mm256_store_pd(p, v); }
    static D set1(double v) { return _mm256_set1_pd(v); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    // For the interior trap (interior.h).
    static D sqrtAbove(D a) { return mul(_mm256_sqrt_pd(a), set1(InteriorTrap::kUp)); }
    static D roughDiv(D a, D b) { return _mm256_div_pd(a, b); }
    // If either operand is NaN the result is b, so swapping the arguments can change it.
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    // Bit j stands for lane j; a NaN on either side leaves it clear.
    static uint32_t greater(D a, D b) {
        return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)));
    }
    static uint32_t equal(D a, D b) {
        return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ)));
    }
};

}  // namespace

void countLanesAvx2(PassWork& work) { runLanes<Avx2>(work); }

}  // namespace varirid::engine

#pragma GCC pop_options

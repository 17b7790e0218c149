#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"

// The 32-bit build stops at AVX2: its emulator under test has no AVX-512.
#if defined(__x86_64__)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f")

#include "core/engine/run_lanes.h"

namespace varirid::engine {

namespace {

struct Avx512 {
    using D = __m512d;
    static constexpr int kLanes = 8;
    static constexpr int kVectors = 8;
    static D load(const double* p) { return _mm512_load_pd(p); }
    static D loadu(const double* p) { return _mm512_loadu_pd(p); }
    static void store(double* p, D v) { _mm512_store_pd(p, v); }
    static D set1(double v) { return _mm512_set1_pd(v); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    // For the interior trap (interior.h). b * rsqrt14(b) is within 2^-14 of sqrt(b), so
    // raised by 2^-12 it lies above, and above sqrt(a); the tiny addend keeps a = 0 from
    // giving inf * 0. Infinity and NaN give NaN.
    static D sqrtAbove(D a) {
        const D b = _mm512_add_pd(a, _mm512_set1_pd(0x1p-200));
        return _mm512_mul_pd(_mm512_mul_pd(b, _mm512_mask_rsqrt14_pd(b, 0xFF, b)), _mm512_set1_pd(1.0 + 0x1p-12));
    }
    static D roughDiv(D a, D b) { return _mm512_mul_pd(a, _mm512_mask_rcp14_pd(b, 0xFF, b)); }
    // The masked forms: GCC 12 warns about the undefined source of the plain ones.
    static D max(D a, D b) { return _mm512_mask_max_pd(b, 0xFF, a, b); }
    static uint32_t greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static uint32_t equal(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    // start + 4 b2 + 2 b1 + b0 into at[j] for each lane j in `lanes`, where b0, b1 and b2
    // hold one bit for each lane. The counts take the low half of a 16-lane vector.
    static void storeCounts(int32_t* at, uint32_t lanes, int32_t start, uint32_t b0, uint32_t b1, uint32_t b2) {
        __m512i counts = _mm512_set1_epi32(start);
        counts = _mm512_mask_add_epi32(counts, static_cast<__mmask16>(b0), counts, _mm512_set1_epi32(1));
        counts = _mm512_mask_add_epi32(counts, static_cast<__mmask16>(b1), counts, _mm512_set1_epi32(2));
        counts = _mm512_mask_add_epi32(counts, static_cast<__mmask16>(b2), counts, _mm512_set1_epi32(4));
        _mm512_mask_storeu_epi32(at, static_cast<__mmask16>(lanes), counts);
    }
};

}  // namespace

void countLanesAvx512(PassWork& work) { runLanes<Avx512>(work); }

}  // namespace varirid::engine

#pragma GCC pop_options

#endif

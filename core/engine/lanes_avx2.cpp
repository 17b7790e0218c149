#include "pass_work.h"

#include <immintrin.h>

// AVX2 without FMA: a fused multiply-add would round differently from the scalar steps.
#pragma GCC push_options
#pragma GCC target("avx2")

#include "lanes.h"

namespace varirid::engine {

namespace {

struct Avx2 {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static constexpr int kVectors = 8;
    static D load(const double* p) { return _mm256_load_pd(p); }
    static D loadu(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, D v) { _mm256_store_pd(p, v); }
    static D set1(double v) { return _mm256_set1_pd(v); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D max(D a, D b) { return _mm256_max_pd(a, b); }
    static uint32_t greater(D a, D b) {
        return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)));
    }
    static uint32_t equal(D a, D b) {
        return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ)));
    }
    // start + 4 b2 + 2 b1 + b0 into at[j] for each lane j in `lanes`, where b0, b1 and b2
    // hold one bit for each lane.
    static void storeCounts(int32_t* at, uint32_t lanes, int32_t start, uint32_t b0, uint32_t b1, uint32_t b2) {
        const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
        const auto laneMask = [&](uint32_t bits) {
            return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(bits)), laneBits), laneBits);
        };
        __m128i counts = _mm_set1_epi32(start);
        counts = _mm_sub_epi32(counts, laneMask(b0));  // a mask lane is -1
        counts = _mm_add_epi32(counts, _mm_and_si128(laneMask(b1), _mm_set1_epi32(2)));
        counts = _mm_add_epi32(counts, _mm_and_si128(laneMask(b2), _mm_set1_epi32(4)));
        _mm_maskstore_epi32(at, laneMask(lanes), counts);
    }
};

}  // namespace

void countLanesAvx2(PassWork& work) { runLanes<Avx2>(work); }

}  // namespace varirid::engine

#pragma GCC pop_options

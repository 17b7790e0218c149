/*
 * Counts escapes pixel by pixel in row order with a plain loop, while countPixels goes straight to
 * the vector path.
 */
#include "core/count_engine.h"

#include "core/engine/engine.h"

namespace varirid {

namespace {

template <bool Julia>
int64_t countRows(const CountJob& job, int32_t* counts) {
    int64_t p = 0;
    for (int32_t row = 0; row < job.height; ++row) {
        const double y = job.ys[row];
        for (int32_t col = 0; col < job.width; ++col, ++p) {
            // Tested before iterating, so a pixel at the limit can neither overflow nor be
            // written.
            if (p == job.limit) return p;
            const int32_t count = Julia ? JuliaIteration(job.params, job.xs[col], y)
                                        : MandelbrotIteration(job.params, job.xs[col], y);
            if (count == kOverflowed) return p;
            counts[p] = count;
        }
    }
    // Reached when the rows run out: a 4 by 2 picture returns 8 for limit 8 or 10.
    return p < job.limit ? p : job.limit;
}

}  // namespace

int64_t countPixelsScalar(const CountJob& job, int32_t* counts) {
    return job.julia ? countRows<true>(job, counts) : countRows<false>(job, counts);
}

int64_t countPixels(const CountJob& job, int32_t* counts) { return countPixelsVector(job, counts); }

}  // namespace varirid

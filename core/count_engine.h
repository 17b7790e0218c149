#pragma once

#include <cstdint>

#include "iteration.h"

namespace varirid {

// One picture's worth of escape counts: the plane x of every column and the plane y of
// every row, already computed as the render pass's running sums.
struct CountJob {
    IterationParams params;
    bool julia;
    const double* xs;   // width values
    const double* ys;   // height values
    int32_t width;
    int32_t height;
    int64_t limit;      // only pixels [0, limit) in row order are wanted
};

// Writes counts[p] for the pixels p in row order up to the first one whose iteration
// overflows, and returns that pixel's index, or job.limit when none does.
int64_t countPixelsScalar(const CountJob& job, int32_t* counts);

// The same results as countPixelsScalar, by the fastest means this machine has.
int64_t countPixels(const CountJob& job, int32_t* counts);

}  // namespace varirid

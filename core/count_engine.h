#pragma once

#include <atomic>
#include <cstdint>

#include "core/iteration.h"

namespace varirid {

class PassControl;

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
    PassControl* control = nullptr;  // countPixels only: progress and a stop request
};

// Writes counts[p] for the pixels p in row order up to the first one whose iteration
// overflows, and returns that pixel's index, or job.limit when none does. Ignores
// job.control: it is the plain loop that every other path is compared with.
int64_t countPixelsScalar(const CountJob& job, int32_t* counts);

// The same results as countPixelsScalar, by the fastest means this machine has. With a
// control it can also end early on a stop request: it then returns the first pixel in row
// order that has no count, every pixel before it having its count, just as when a pixel
// overflows, and control->stopped() says which of the two it was. After a stop every later
// wanted pixel holds its count or kUncounted: the pixels run in any order, and those
// counted past the first one left out are kept.
int64_t countPixels(const CountJob& job, int32_t* counts);

// What a stopped pass leaves in a pixel it did not count; never a count.
inline constexpr int32_t kUncounted = INT32_MIN;

// Lets the caller of a long pass follow it and end it. The pass calls poll() on the thread
// that called countPixels, never on another, about every kPollMilliseconds while it runs
// (also while that thread waits for the others to finish). A stop request may come from
// poll() or from any other thread; the threads of the pass see it within a fraction of a
// millisecond of work. One control serves one pass: a request made before the pass starts
// stops it before it counts anything.
class PassControl {
public:
    static constexpr int kPollMilliseconds = 25;

    virtual ~PassControl() = default;

    // pixelsDone: how many pixels have their counts so far, in any order; for a percentage.
    // It must not throw: the other threads of the pass are still at work when it runs. Nor
    // may it start another pass: passes run one at a time, so that one would wait forever.
    virtual void poll(int64_t pixelsDone) noexcept { (void)pixelsDone; }

    void requestStop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool stopRequested() const noexcept { return stop_.load(std::memory_order_relaxed); }

    // After countPixels: true when the pass ended early because of the stop request, false
    // when it ran to its end or ended at a pixel that overflowed (that error comes first
    // when both meet at the same pixel).
    bool stopped() const noexcept { return stopped_; }

private:
    friend int64_t countPixelsVector(const CountJob& job, int32_t* counts);

    std::atomic<bool> stop_{false};
    bool stopped_ = false;
};

}  // namespace varirid

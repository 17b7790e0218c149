#pragma once

// What the threads of one counting pass share, and how each takes its pixels. Included by
// every instruction-set file before it switches its instruction set on, so that nothing
// here is compiled with wider instructions than the build's own.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "count_engine.h"
#include "iteration.h"
#include "repeats.h"

namespace varirid::engine {

struct PassWork;
using LaneFunction = void (*)(PassWork&);

struct PassWork {
    const CountJob* job = nullptr;
    int32_t* counts = nullptr;
    int64_t end = 0;           // pixels [0, end) are wanted
    int64_t chunkPixels = 0;   // threads take whole rows, this many pixels at a time
    int64_t lastTest = 0;      // index of the last escape test a pixel makes
    int32_t noEscape = 0;      // the count of a pixel that passes every test
    bool overflowPossible = true;
    bool repeats = true;       // end pixels whose orbit repeats (repeats.h)
    LaneFunction lanes = nullptr;
    PassControl* control = nullptr;
    std::thread::id caller;    // the only thread that calls control->poll
    std::chrono::steady_clock::time_point nextPoll;  // the caller's alone
    // On cache lines of their own, away from the fields that every thread reads often.
    alignas(64) std::atomic<int64_t> nextChunk{0};
    alignas(64) std::atomic<int64_t> firstOverflow{0};  // end while no pixel has overflowed
    alignas(64) std::atomic<int64_t> firstUncounted{0};  // end while no stop left pixels out
    std::atomic<int64_t> pixelsDone{0};                  // as the threads hand it on

    static void lower(std::atomic<int64_t>& value, int64_t pixel) {
        int64_t seen = value.load(std::memory_order_relaxed);
        while (pixel < seen && !value.compare_exchange_weak(seen, pixel, std::memory_order_relaxed)) {
        }
    }
    void reportOverflow(int64_t pixel) { lower(firstOverflow, pixel); }
    // A thread that stops early names the first pixel it took and has not counted.
    void reportUncounted(int64_t pixel) { lower(firstUncounted, pixel); }

    bool stopRequested() const { return control != nullptr && control->stopRequested(); }

    // On the calling thread: poll when the time has come.
    void pollIfDue() {
        const auto now = std::chrono::steady_clock::now();
        if (now < nextPoll) return;
        nextPoll = now + std::chrono::milliseconds(PassControl::kPollMilliseconds);
        control->poll(pixelsDone.load(std::memory_order_relaxed));
    }

    // The scalar iteration for one pixel, for lanes whose vector result cannot be trusted.
    int32_t recount(int64_t pixel) const {
        const double x = job->xs[pixel % job->width];
        const double y = job->ys[pixel / job->width];
        if (repeats) {
            return job->julia ? juliaWithRepeats(job->params, x, y) : mandelbrotWithRepeats(job->params, x, y);
        }
        return job->julia ? JuliaIteration(job->params, x, y) : MandelbrotIteration(job->params, x, y);
    }
};

// Hands one thread its pixels in row order, a chunk of rows at a time, taking the next
// free chunk from the shared counter when its own runs out.
class PixelFeed {
public:
    explicit PixelFeed(PassWork& work) : work_(work) {}

    // Up to `most` pixels that follow each other in one row: the first one's index, the
    // row's x values from that pixel on and the row's y. Returns how many; 0 when no pixel
    // is left.
    int run(int most, int64_t& pixel, const double*& x, double& y) {
        if (pixel_ == stop_ && !takeChunk()) return 0;
        int64_t n = stop_ - pixel_;
        if (n > work_.job->width - col_) n = work_.job->width - col_;
        if (n > most) n = most;
        pixel = pixel_;
        x = work_.job->xs + col_;
        y = work_.job->ys[row_];
        pixel_ += n;
        col_ += static_cast<int32_t>(n);
        if (col_ == work_.job->width) {
            col_ = 0;
            ++row_;
        }
        return static_cast<int>(n);
    }

    // The first pixel of the chunk at hand not yet handed out, or `none`.
    int64_t nextPixel(int64_t none) const { return pixel_ < stop_ ? pixel_ : none; }

    // The next `n` pixels if they lie in one row of the chunk at hand; takes nothing
    // otherwise.
    bool takeRow(int n, int64_t& pixel, const double*& x, double& y) {
        if (stop_ - pixel_ < n || work_.job->width - col_ < n) return false;
        pixel = pixel_;
        x = work_.job->xs + col_;
        y = work_.job->ys[row_];
        pixel_ += n;
        col_ += n;
        if (col_ == work_.job->width) {
            col_ = 0;
            ++row_;
        }
        return true;
    }

private:
    bool takeChunk() {
        if (exhausted_ || work_.stopRequested()) {
            exhausted_ = true;
            return false;
        }
        const int64_t begin = work_.nextChunk.fetch_add(1, std::memory_order_relaxed) * work_.chunkPixels;
        // Chunks are taken in order, so once one lies past the end or past a known
        // overflow, so does every later one.
        if (begin >= work_.end || begin >= work_.firstOverflow.load(std::memory_order_relaxed)) {
            exhausted_ = true;
            return false;
        }
        pixel_ = begin;
        stop_ = begin + work_.chunkPixels < work_.end ? begin + work_.chunkPixels : work_.end;
        row_ = static_cast<int32_t>(begin / work_.job->width);
        col_ = static_cast<int32_t>(begin % work_.job->width);
        return true;
    }

    PassWork& work_;
    int64_t pixel_ = 0;
    int64_t stop_ = 0;
    int32_t row_ = 0;
    int32_t col_ = 0;
    bool exhausted_ = false;
};

void countLanesSse2(PassWork& work);
void countLanesAvx2(PassWork& work);
void countLanesAvx512(PassWork& work);

}  // namespace varirid::engine

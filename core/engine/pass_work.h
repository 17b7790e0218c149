#pragma once

// What the threads of one counting pass share. Included by every instruction-set file
// before it switches its instruction set on, so that nothing here is compiled with wider
// instructions than the build's own; so are the standard headers that the lanes use.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "core/count_engine.h"
#include "core/iteration.h"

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
    bool repeats = true;       // end pixels whose orbit repeats (repeats.h, repeat_watch.h)
    bool interiorApart = false;  // count the interior runs apart (interior_runs.h)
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
    // Out of line, with the build's own instructions (dispatch.cpp).
    int32_t recount(int64_t pixel) const;
};

void countLanesSse2(PassWork& work);
void countLanesAvx2(PassWork& work);
void countLanesAvx512(PassWork& work);

}  // namespace varirid::engine

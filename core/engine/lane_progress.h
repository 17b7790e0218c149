#pragma once

// What a set of lanes (lanes.h) owes the pass beside the counts it writes: its share of the
// progress, handed on at each look at the stop request; the answer to that look, which is
// to stop for a stop request or for an overflow before every pixel it still holds, since
// nothing past an overflow counts; and, when it ends early, the first pixel it took and
// did not count (pass_work.h), with kUncounted in each such pixel, so that the pass can
// keep the pixels counted after them.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "core/count_engine.h"
#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"

namespace varirid::engine {

// The pixels that V vectors of N lanes hold: lane j of vector v counts pixel[v][j] while
// bit j of watching[v] is set, and the feed holds those taken and not yet handed out.
template <int V, int N>
struct HeldPixels {
    const PixelFeed& feed;
    const int64_t (&pixel)[V][N];
    const uint32_t (&watching)[V];
};

template <int V, int N>
class LaneProgress {
public:
    using Held = HeldPixels<V, N>;

    explicit LaneProgress(PassWork& work)
        : work_(work), polls_(work.control != nullptr && std::this_thread::get_id() == work.caller) {}

    // Pixels whose counts the lanes have written.
    void count(int64_t pixels) { counted_ += pixels; }

    // At each look at the stop request: hands on the progress, polls on the calling thread
    // and tells whether to stop.
    bool checkIn(const Held& held) {
        // Once a pixel has overflowed, the pixels past it count for nothing.
        const int64_t overflow = work_.firstOverflow.load(std::memory_order_relaxed);
        if (overflow < work_.end && overflow < firstPending(held)) return true;
        if (work_.control == nullptr) return false;
        publish();
        if (polls_) work_.pollIfDue();
        return work_.control->stopRequested();
    }

    // Hands on the progress, for lanes that may end their turn before they next check in.
    void handOn() {
        if (work_.control != nullptr) publish();
    }

    // At the end: hands on the progress, and where pixels were left uncounted names the
    // first and marks every one of them, so that those counted after them can be kept.
    void finish(const Held& held) {
        handOn();
        const int64_t pending = firstPending(held);
        if (pending < work_.end) markUncounted(held, pending);
    }

private:
    void publish() {
        work_.pixelsDone.fetch_add(counted_ - published_, std::memory_order_relaxed);
        published_ = counted_;
    }

    // The first pixel taken and not counted, or the end of the work.
    int64_t firstPending(const Held& held) const {
        int64_t first = held.feed.nextPixel(work_.end);
        for (int v = 0; v < V; ++v) {
            for (int j = 0; j < N; ++j) {
                if ((held.watching[v] & (1u << j)) && held.pixel[v][j] < first) first = held.pixel[v][j];
            }
        }
        return first;
    }

    // After a stop: names the first pixel left uncounted and marks each one. A function of
    // its own, and cold, so that it stays out of the code around the block loops.
    [[gnu::noinline, gnu::cold]] void markUncounted(const Held& held, int64_t pending) {
        work_.reportUncounted(pending);
        for (int v = 0; v < V; ++v) {
            for (uint32_t left = held.watching[v]; left != 0; left &= left - 1) {
                work_.counts[held.pixel[v][__builtin_ctz(left)]] = kUncounted;
            }
        }
        held.feed.forEachWaiting([this](int64_t begin, int64_t end) {
            std::fill(work_.counts + begin, work_.counts + end, kUncounted);
        });
    }

    PassWork& work_;
    const bool polls_;          // this is the calling thread and there is a control to poll
    int64_t counted_ = 0;       // pixels written
    int64_t published_ = 0;     // of which handed on to the pass
};

}  // namespace varirid::engine

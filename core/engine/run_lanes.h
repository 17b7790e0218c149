#pragma once

// The running of the lanes (lanes.h) for one thread of a pass: which set of lanes counts
// its pixels, and, where the interior runs are counted apart (trap_schedule.h), how the two
// sets of lanes take turns.

#include <vector>

#include "core/engine/lanes.h"
#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"
#include "core/engine/switches.h"

namespace varirid::engine {

// The lanes of the interior runs: the Mandelbrot-type step, no overflow, repeats and traps.
inline constexpr LaneSwitches kInteriorSwitches{.repeats = true, .trap = true};
template <class S>
using InteriorLanes = Lanes<S, kInteriorSwitches>;

// Runs the interior lanes while pixels wait for them and then for their share of time,
// or to the end; returns whether they stopped. A function of its own, so that the loop of
// the other lanes keeps its registers.
template <class S>
[[gnu::noinline]] bool catchUp(InteriorLanes<S>& inside, bool toTheEnd) {
    inside.topUp();
    while (inside.busy()) {
        const bool checkedIn = inside.step();
        // Between the other lanes' turns: until nothing waits and it has had its time.
        if (!toTheEnd && checkedIn && inside.feed().pixelsWaiting() == 0) break;
    }
    // A turn often ends with its pixels counted before the lanes check in again: the share
    // done would leave them out until the end of the pass.
    inside.handOnProgress();
    return inside.stopping();
}

// The Mandelbrot-type step where no overflow is possible, with repeats: where the interior
// runs (interior_runs.h) are counted apart, they have lanes of their own, so that the
// checks that end them cost the other pixels nothing. The two sets of lanes take turns on
// this thread: each ends its step at every look at the stop request, so that pixels that
// run long in either make progress side by side, and the interior lanes also take their
// turn whenever a few vectors' worth have been put aside, so that they never lag far
// behind the rest: a pass that stops keeps the pixels it counted, and a lagging run would
// leave holes among them and cut short the pixels counted before its first uncounted one.
template <class S>
[[gnu::noinline]] void runWithInterior(PassWork& work) {
    constexpr int64_t kTurnPixels = 4 * S::kVectors * S::kLanes;  // put aside before their turn
    std::vector<PixelSpan> apart;
    InteriorLanes<S> inside(work, PixelFeed(work, apart));
    inside.endStepsAtCheckIns();
    inside.start();
    Lanes<S, LaneSwitches{.repeats = true}> rest(work, PixelFeed(work, &apart));
    rest.endStepsAtCheckIns();
    rest.start();
    int64_t turnAt = kTurnPixels;
    while (rest.busy()) {
        const bool checkedIn = rest.step();
        if (!checkedIn && rest.feed().pixelsPutAside() < turnAt) continue;
        turnAt = rest.feed().pixelsPutAside() + kTurnPixels;
        if (catchUp<S>(inside, false)) break;
    }
    rest.finish();
    // To the end; after a stop request only until the interior lanes next look at it, which
    // counts what little waits for them, most of it at once, and leaves few holes among
    // the pixels counted.
    if (!inside.stopping()) catchUp<S>(inside, true);
    inside.finish();
}

template <class S, bool Julia, bool OverflowPossible>
void runLanesWith(PassWork& work) {
    constexpr LaneSwitches plain{.julia = Julia, .overflowPossible = OverflowPossible};
    if (!work.repeats) {
        Lanes<S, plain>(work, PixelFeed(work)).run();
        return;
    }
    if constexpr (!Julia && !OverflowPossible) {
        if (work.interiorApart) {
            runWithInterior<S>(work);
            return;
        }
    }
    constexpr LaneSwitches withRepeats{.julia = Julia, .overflowPossible = OverflowPossible, .repeats = true};
    Lanes<S, withRepeats>(work, PixelFeed(work)).run();
}

// Counts the pixels this thread takes from the pass.
template <class S>
void runLanes(PassWork& work) {
    if (work.overflowPossible) {
        work.job->julia ? runLanesWith<S, true, true>(work) : runLanesWith<S, false, true>(work);
    } else {
        work.job->julia ? runLanesWith<S, true, false>(work) : runLanesWith<S, false, false>(work);
    }
}

}  // namespace varirid::engine

#pragma once

// What a set of lanes is built for: each switch picks code at compile time, so every
// combination the engine uses is a loop of its own.

namespace varirid::engine {

struct LaneSwitches {
    bool julia = false;             // the Julia step rather than the Mandelbrot-type one
    bool overflowPossible = false;  // watch each lane for overflow (overflow_watch.h)
    bool repeats = false;           // end lanes whose orbit repeats (repeat_watch.h)
    bool trap = false;              // end lanes that the interior trap holds (trap_schedule.h)
};

}  // namespace varirid::engine

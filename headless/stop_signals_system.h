#pragma once

// What the file of each system that takes the stop signals (stop_signals_*.cpp) shares
// with stop_signals.cpp.

namespace varirid {

// The first stop signal is kept and stops the pass; false when there was one before.
bool takeStop(int signal);

}  // namespace varirid

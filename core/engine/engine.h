#pragma once

// The vector path behind countPixels: the widest instruction set this processor offers,
// on every core. The settings below hold for the passes that start after the call. The
// level and the repeats exist for tests and benchmarks; the thread count is also set by
// the headless renderer's command line.

#include <cstdint>

#include "core/count_engine.h"

namespace varirid {

enum class EngineLevel { Sse2, Avx2, Avx512 };

// The widest level this processor and this build can run.
EngineLevel widestEngineLevel();

// Uses `wanted`, or the widest level that runs here if that is narrower; returns the
// level now in use.
EngineLevel setEngineLevel(EngineLevel wanted);
EngineLevel engineLevel();

// How many threads a pass uses, the calling one included; 0 or less means one per
// hardware thread.
void setEngineThreads(int threads);
int engineThreads();

// Whether pixels whose orbit repeats end early (core/engine/repeats.h); on by default.
// Off runs every pixel that never escapes to the depth, for comparison; the engine's tests
// hold both to the plain loop.
void setEngineRepeats(bool on);
bool engineRepeats();

// countPixelsScalar's results by the vector path.
int64_t countPixelsVector(const CountJob& job, int32_t* counts);

}  // namespace varirid

// The render pass against the plain way of drawing: the scalar reference loop for the
// counts, then one colour write per pixel.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/buffer_platform.h"
#include "core/colour.h"
#include "core/render.h"
#include "bench/core/views.h"

namespace varirid::bench {
namespace {

// Compares two ways of getting from a view to finished pixels, on the same three views. PlainLoop
// calls countPixelsScalar and colours the counts itself, while RenderPass leaves both to Zeichnen
// on a BufferPlatform. Each passes its state to reportSteps, which relies on range(0) being the
// same index that viewFor took.
BenchView viewFor(int index) {
    switch (index) {
        case 0: return fittedBase(362, 240, 259);
        case 1: return fittedBase(1920, 1080, 259);
        default: return deepBoundary(1920, 1080, 5000);
    }
}

void reportSteps(benchmark::State& state, const BenchView& b) {
    // One slot for each case of viewFor, so a new view needs another slot. Both benchmarks share
    // the cache and so divide the same step count by their own times.
    static std::vector<int64_t> cache(3, -1);
    auto& steps = cache[static_cast<std::size_t>(state.range(0))];
    if (steps < 0) steps = stepsOfPicture(b);
    state.SetLabel(b.name);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels"] = static_cast<double>(b.width) * b.height;
}

void PlainLoop(benchmark::State& state) {
    const BenchView b = viewFor(static_cast<int>(state.range(0)));
    const std::size_t length = static_cast<std::size_t>(b.width) * b.height;
    std::vector<Pixel> pixels(length);
    std::vector<int32_t> counts(length);
    for (auto _ : state) {
        // Built inside the timed loop so that stepping the coordinates counts towards the plain
        // way too.
        const BenchCoordinates at(b);
        countPixelsScalar(at.job(b), counts.data());
        for (std::size_t i = 0; i < length; ++i) {
            pixels[i] = shownPixel(colourValue(counts[i], b.view.Skalefaktor), defaultSystemColours());
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    reportSteps(state, b);
}

void RenderPass(benchmark::State& state) {
    BenchView b = viewFor(static_cast<int>(state.range(0)));
    // Made once before the loop, like PlainLoop's buffers, so setting it up is not timed.
    BufferPlatform platform(b.width, b.height);
    for (auto _ : state) {
        Zeichnen(b.view, PassSwitches{}, platform);
        benchmark::DoNotOptimize(platform.pixels().data());
    }
    reportSteps(state, b);
}

BENCHMARK(PlainLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varirid::bench

BENCHMARK_MAIN();

// The render pass against a plain loop written straight from its description: one
// iteration call and one pixel write per pixel, running sums for the plane coordinates.

#include <benchmark/benchmark.h>

#include <vector>

#include "buffer_platform.h"
#include "colour.h"
#include "render.h"
#include "views.h"

namespace varirid::bench {
namespace {

BenchView viewFor(int index) {
    switch (index) {
        case 0: return fittedBase(362, 240, 259);
        case 1: return fittedBase(1920, 1080, 259);
        default: return deepBoundary(1920, 1080, 5000);
    }
}

void reportSteps(benchmark::State& state, const BenchView& b) {
    static std::vector<int64_t> cache(3, -1);
    auto& steps = cache[static_cast<std::size_t>(state.range(0))];
    if (steps < 0) steps = stepsOfPicture(b);
    state.SetLabel(b.name);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels"] = static_cast<double>(b.width) * b.height;
}

void PlainLoop(benchmark::State& state) {
    const BenchView b = viewFor(static_cast<int>(state.range(0)));
    std::vector<Pixel> pixels(static_cast<std::size_t>(b.width) * b.height);
    const IterationParams p{b.view.Tiefe, b.view.Param1, b.view.Param2};
    for (auto _ : state) {
        const double dx = (b.view.Rechts - b.view.Links) / b.width;
        const double dy = (b.view.Oben - b.view.Unten) / b.height;
        double y = b.view.Unten;
        for (int32_t i = 0; i < b.height; ++i) {
            double x = b.view.Links;
            for (int32_t j = 0; j < b.width; ++j) {
                pixels[static_cast<std::size_t>(i) * b.width + j] =
                    shownPixel(colourValue(MandelbrotIteration(p, x, y), b.view.Skalefaktor), defaultSystemColours());
                x = x + dx;
            }
            y = y + dy;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    reportSteps(state, b);
}

void RenderPass(benchmark::State& state) {
    BenchView b = viewFor(static_cast<int>(state.range(0)));
    BufferPlatform platform(b.width, b.height);
    for (auto _ : state) {
        Zeichnen(b.view, platform, b.view.Links, b.view.Rechts, b.view.Oben, b.view.Unten);
        benchmark::DoNotOptimize(platform.pixels().data());
    }
    reportSteps(state, b);
}

BENCHMARK(PlainLoop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varirid::bench

BENCHMARK_MAIN();

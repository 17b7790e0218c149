// Counting one picture: the plain scalar loop on one thread against the vector path on one
// and on two threads, at the widest level and with AVX2 forced.

#include <benchmark/benchmark.h>

#include <vector>

#include "count_engine.h"
#include "engine/engine.h"
#include "render.h"
#include "views.h"

namespace varirid::bench {
namespace {

BenchView viewFor(int64_t index) {
    return index == 0 ? fittedBase(1920, 1080, 259) : deepBoundary(1920, 1080, 5000);
}

struct Prepared {
    explicit Prepared(const BenchView& view) : b(view) {
        const ViewRecord& v = b.view;
        runningSums(v.Links, (v.Rechts - v.Links) / b.width, b.width, xs);
        runningSums(v.Unten, (v.Oben - v.Unten) / b.height, b.height, ys);
        counts.resize(static_cast<std::size_t>(b.width) * b.height);
    }
    CountJob job() const {
        const int64_t pixels = static_cast<int64_t>(b.width) * b.height;
        return {{b.view.Tiefe, b.view.Param1, b.view.Param2}, false, xs.data(), ys.data(), b.width, b.height, pixels};
    }
    BenchView b;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<int32_t> counts;
};

void report(benchmark::State& state, const Prepared& p, const char* how) {
    static int64_t steps[2] = {-1, -1};
    int64_t& s = steps[state.range(0)];
    if (s < 0) s = stepsOfPicture(p.b);
    state.SetLabel(std::string(p.b.name) + ", " + how);
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(s), benchmark::Counter::kIsIterationInvariantRate);
}

void Scalar(benchmark::State& state) {
    Prepared p(viewFor(state.range(0)));
    const CountJob job = p.job();
    for (auto _ : state) benchmark::DoNotOptimize(countPixelsScalar(job, p.counts.data()));
    report(state, p, "scalar, 1 thread");
}

void Vector(benchmark::State& state) {
    Prepared p(viewFor(state.range(0)));
    const CountJob job = p.job();
    const EngineLevel level = setEngineLevel(static_cast<EngineLevel>(state.range(1)));
    const auto threads = static_cast<int>(state.range(2));
    setEngineThreads(threads);
    for (auto _ : state) benchmark::DoNotOptimize(countPixels(job, p.counts.data()));
    setEngineLevel(widestEngineLevel());
    setEngineThreads(0);
    const char* names[] = {"SSE2", "AVX2", "AVX-512"};
    report(state, p, (std::string(names[static_cast<int>(level)]) + ", " + std::to_string(threads) +
                      (threads == 1 ? " thread" : " threads")).c_str());
}

void vectorArgs(benchmark::internal::Benchmark* b) {
    for (const int64_t view : {0, 1}) {
        for (const EngineLevel level : {EngineLevel::Avx512, EngineLevel::Avx2}) {
            for (const int64_t threads : {1, 2}) b->Args({view, static_cast<int64_t>(level), threads});
        }
    }
}

BENCHMARK(Scalar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(Vector)->Apply(vectorArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7);

}  // namespace
}  // namespace varirid::bench

BENCHMARK_MAIN();

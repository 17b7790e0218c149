// Counting one picture: the plain scalar loop on one thread against the vector path on one
// and on two threads, at the widest level and with AVX2 forced; the vector path with and
// without ending on repeats, and with a control whose poll does nothing; deep pictures
// with and without repeats.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/count_engine.h"
#include "core/engine/engine.h"
#include "core/render.h"
#include "bench/core/views.h"

namespace varirid::bench {
namespace {

// Times single-picture counts and registers every combination as a benchmark argument list. An
// index from the View enum becomes a BenchView through viewFor; Prepared turns that into
// coordinates and a count buffer before the timed loop, so only the counting call itself is
// measured. Scalar runs the reference loop, while Vector first sets the engine's level, threads
// and repeats and puts them back afterwards. Both then hand over to report for the label and the
// step rate.
constexpr int32_t kMillion = 1000000;

// The order matters: report treats values up to kDeep as the shallow views and uses them as
// indexes into a two-element array, so kBase and kDeep must stay 0 and 1.
enum View : int64_t { kBase, kDeep, kBaseMillion, kBoundaryMillion, kStartLargest, kViews };

BenchView viewFor(int64_t index) {
    switch (index) {
        case kBase: return fittedBase(1920, 1080, 259);
        case kDeep: return deepBoundary(1920, 1080, 5000);
        case kBaseMillion: return fittedBase(1920, 1080, kMillion);
        case kBoundaryMillion: return boundaryView(1920, 1080, kMillion);
        default: return fittedBase(362, 240, INT32_MAX);
    }
}

struct Prepared {
    explicit Prepared(const BenchView& view) : b(view) {
        const ViewRecord& v = b.view;
        planeCoordinates(v.bounds(), b.width, b.height, xs, ys);
        counts.resize(static_cast<std::size_t>(b.width) * b.height);
    }
    // The job points into xs and ys instead of holding them, so this Prepared must outlive it and
    // the vectors must not be resized meanwhile.
    CountJob job() const {
        const int64_t pixels = static_cast<int64_t>(b.width) * b.height;
        return {{b.view.Tiefe, b.view.Param1, b.view.Param2}, false, xs.data(), ys.data(), b.width, b.height, pixels};
    }
    BenchView b;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<int32_t> counts;
};

// Steps of the literal loop, for the two views shallow enough to count them.
void report(benchmark::State& state, const Prepared& p, const std::string& how) {
    state.SetLabel(std::string(p.b.name) + " " + std::to_string(p.b.view.Tiefe) + ", " + how);
    const int64_t view = state.range(0);
    // Beyond kDeep the step count is skipped, since stepsOfPicture runs the scalar loop over the
    // whole picture. The return also keeps the index below inside the array.
    if (view > kDeep) return;
    // Kept across repetitions and shared by Scalar and Vector, so each view is counted once; -1
    // marks one not counted yet.
    static int64_t steps[2] = {-1, -1};
    int64_t& s = steps[view];
    if (s < 0) s = stepsOfPicture(p.b);
    // The rate multiplies the steps of one picture by the iterations and divides by the time: 10
    // iterations in 2 s give 5 * s. With repeats on it still counts the literal loop's steps.
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(s), benchmark::Counter::kIsIterationInvariantRate);
}

void Scalar(benchmark::State& state) {
    Prepared p(viewFor(state.range(0)));
    const CountJob job = p.job();
    for (auto _ : state) benchmark::DoNotOptimize(countPixelsScalar(job, p.counts.data()));
    report(state, p, "scalar, 1 thread");
}

class IdleControl : public PassControl {
public:
    void poll(int64_t pixelsDone) noexcept override { benchmark::DoNotOptimize(pixelsDone); }
};

// Arguments: view, level, threads, repeats (0 or 1), control (0 or 1).
void Vector(benchmark::State& state) {
    Prepared p(viewFor(state.range(0)));
    CountJob job = p.job();
    IdleControl control;
    if (state.range(4) != 0) job.control = &control;
    // The label is built from the level returned here, not from the one asked for.
    const EngineLevel level = setEngineLevel(static_cast<EngineLevel>(state.range(1)));
    const auto threads = static_cast<int>(state.range(2));
    setEngineThreads(threads);
    setEngineRepeats(state.range(3) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(countPixels(job, p.counts.data()));
    // These settings outlast the function, so they are reset for whichever benchmark runs next.
    setEngineLevel(widestEngineLevel());
    setEngineThreads(0);
    setEngineRepeats(true);
    // Indexed by the numeric value of EngineLevel, so the order must match that enum.
    const char* names[] = {"SSE2", "AVX2", "AVX-512"};
    report(state, p, std::string(names[static_cast<int>(level)]) + ", " + std::to_string(threads) +
                         (threads == 1 ? " thread" : " threads") + (state.range(3) ? ", repeats" : ", no repeats") +
                         (state.range(4) ? ", control" : ""));
}

// Gives 2 views * 2 levels * 2 thread counts * 3 variants = 24 argument lists. The control is
// tried only with repeats on, to be compared with the list just before it.
void vectorArgs(benchmark::internal::Benchmark* b) {
    for (const int64_t view : {kBase, kDeep}) {
        for (const EngineLevel level : {EngineLevel::Avx512, EngineLevel::Avx2}) {
            for (const int64_t threads : {1, 2}) {
                const auto l = static_cast<int64_t>(level);
                b->Args({view, l, threads, 0, 0});
                b->Args({view, l, threads, 1, 0});
                b->Args({view, l, threads, 1, 1});
            }
        }
    }
}

// Deep pictures at the widest level on both cores; without repeats they run long.
void deepWithRepeats(benchmark::internal::Benchmark* b) {
    for (const int64_t view : {kBaseMillion, kBoundaryMillion, kStartLargest}) {
        b->Args({view, static_cast<int64_t>(EngineLevel::Avx512), 2, 1, 0});
    }
}

void deepWithoutRepeats(benchmark::internal::Benchmark* b) {
    // kStartLargest is left out: at depth INT32_MAX a point that never escapes would need about
    // two billion steps without repeats.
    for (const int64_t view : {kBaseMillion, kBoundaryMillion}) {
        b->Args({view, static_cast<int64_t>(EngineLevel::Avx512), 2, 0, 0});
    }
}

BENCHMARK(Scalar)->Arg(kBase)->Arg(kDeep)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
// Process CPU time includes the helper threads, which the main thread's CPU time would miss.
BENCHMARK(Vector)->Apply(vectorArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(7);
BENCHMARK(Vector)->Name("Deep")->Apply(deepWithRepeats)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1)->Repetitions(3);
BENCHMARK(Vector)->Name("DeepWithoutRepeats")->Apply(deepWithoutRepeats)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

}  // namespace
}  // namespace varirid::bench

BENCHMARK_MAIN();

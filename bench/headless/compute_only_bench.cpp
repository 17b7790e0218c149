// varirid-render --compute-only as a whole process: start, counting and exit, each run a
// process of its own. A picture of one pixel is the cost of the process alone; full HD
// adds the counting of the start-up view (engine_bench counts the same picture in-process);
// the last is the classic membership problem on 16000x16000 pixels (50 tests a point,
// squared escape bound 4).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/headless/run_child.h"

namespace {

const std::vector<std::string> kCalls[] = {
    {"--size", "1x1"},
    {"--size", "1920x1080"},
    {"--size", "16000x16000", "--bounds", "1.5,-0.5,-1,1", "--depth", "49", "--param2", "4"},
};

// range(0): the call (kCalls).
void ComputeOnly(benchmark::State& state) {
    const std::vector<std::string>& call = kCalls[state.range(0)];
    std::vector<std::string> arguments{VARIRID_RENDER_PROGRAM, "--compute-only", "--quiet"};
    arguments.insert(arguments.end(), call.begin(), call.end());
    for (auto _ : state) {
        if (varirid::bench::runChild(arguments) < 0) state.SkipWithError("varirid-render failed");
    }
    state.SetLabel(call[1]);
}

BENCHMARK(ComputeOnly)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ComputeOnly)->Arg(2)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

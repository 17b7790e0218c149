// varirid-render on posters: the whole process's peak resident memory and wall time for
// each output, side by side. Each run is one render of a picture of side x side pixels
// (the fitted base area) into a file that is removed afterwards. By default the sides are
// small enough for a quick look; VARIRID_POSTER_SIDE=20000 gives the poster figures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/headless/run_child.h"

namespace {

using varirid::bench::runChild;

const char* const kOutputs[] = {"-o .png", "-o .jpg", "-o .bmp", "-o .gif", "--counts .counts"};

int32_t side(int64_t times) {
    const char* text = std::getenv("VARIRID_POSTER_SIDE");
    const int32_t base = text ? std::atoi(text) : 4000;
    return static_cast<int32_t>(base * times);
}

// range(0): the output (kOutputs), range(1): the side as a multiple of the base side.
void Poster(benchmark::State& state) {
    const std::string output = kOutputs[state.range(0)];
    const std::string option = output.substr(0, output.find(' '));
    const std::string extension = output.substr(output.find(' ') + 1);
    const int32_t n = side(state.range(1));
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varirid-poster-" + std::to_string(getpid()) + extension)).string();
    long peak = 0;
    for (auto _ : state) {
        peak = runChild({VARIRID_RENDER_PROGRAM, "--quiet", "--size", std::to_string(n) + "x" + std::to_string(n),
                         option, path});
        if (peak < 0) state.SkipWithError("varirid-render failed");
    }
    std::error_code ignored;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path, ignored)) / 1e6;
    std::filesystem::remove(path, ignored);
    state.counters["peak_RSS_MB"] = static_cast<double>(peak) / 1024.0;
    state.SetLabel(std::to_string(n) + "x" + std::to_string(n) + " " + extension);
}

BENCHMARK(Poster)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1}})
    ->Args({0, 2})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

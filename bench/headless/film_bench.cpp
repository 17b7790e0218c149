// varirid-render's zoom films as whole processes: a 1920x1080 film into the seahorse valley
// at depth 1000, each frame 1.05 times narrower than the one before. Every iteration makes
// the film twice, side by side: counting alone (--compute-only) and into the output; the
// counters give the time a frame of each and the share of the output's time spent outside
// counting, 1 - counting / output. VARIRID_FILM_FRAMES sets the frames (default 30; 300 for
// the full film), VARIRID_FILM_THREADS the threads that count and compress (--threads;
// by default one for each core).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/headless/run_child.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kOutputs[] = {"f%03d.png", "f%03d.bmp", "zoom.mkv", "zoom.mp4"};

int frames() {
    const char* text = std::getenv("VARIRID_FILM_FRAMES");
    return text ? std::atoi(text) : 30;
}

// --threads, when VARIRID_FILM_THREADS asks for it.
std::vector<std::string> threadOptions() {
    const char* text = std::getenv("VARIRID_FILM_THREADS");
    if (!text) return {};
    return {"--threads", text};
}

double secondsOf(const std::vector<std::string>& arguments, benchmark::State& state) {
    const auto start = Clock::now();
    if (varirid::bench::runChild(arguments) < 0) state.SkipWithError("varirid-render failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// range(0): the output (kOutputs).
void Film(benchmark::State& state) {
    const int n = frames();
    std::vector<std::string> film = {VARIRID_RENDER_PROGRAM, "--quiet", "--size", "1920x1080",
                                     "--frames", std::to_string(n),
                                     "--zoom-to", "0.743643887037151,0.131825904205330",
                                     "--zoom-factor", "1.05", "--depth", "1000"};
    for (const std::string& option : threadOptions()) film.push_back(option);
    const auto folder = std::filesystem::temp_directory_path() / ("varirid-film-" + std::to_string(getpid()));
    auto counting = film;
    counting.push_back("--compute-only");
    auto output = film;
    output.push_back("-o");
    output.push_back((folder / kOutputs[state.range(0)]).string());
    double countingSeconds = 0;
    double outputSeconds = 0;
    for (auto _ : state) {
        countingSeconds += secondsOf(counting, state);
        outputSeconds += secondsOf(output, state);
        std::filesystem::remove_all(folder);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["counting_ms_a_frame"] = 1000 * countingSeconds / runs / n;
    state.counters["output_ms_a_frame"] = 1000 * outputSeconds / runs / n;
    state.counters["outside_counting"] = 1 - countingSeconds / outputSeconds;
    const char* threads = std::getenv("VARIRID_FILM_THREADS");
    state.SetLabel(std::to_string(n) + " frames " + kOutputs[state.range(0)] +
                   (threads ? std::string(", ") + threads + " threads" : std::string()));
}

BENCHMARK(Film)->DenseRange(0, 3)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

// The image writers on a rendered 1920 x 1080 picture. The PNG writer is set against
// zlib's own deflate (level 7) of the same filtered rows, the GIF writer against the PNG
// writer; BMP and JPEG are there for comparison. PngKernels sets the plain and the vector
// filter and checksum side by side, PngFrames the writer on a few thread counts, file after
// file as a film writes its frames. At 8000 x 8000 the PNG writer on one and
// on two threads is set against one-thread zlib: the ratio of their times is the gain of
// the blocks deflated in parallel, the ratio of their sizes what the blocks cost; a third
// benchmark runs zlib and the two-thread writer in turn and gives the ratio of their times.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/buffer_platform.h"
#include "image/image_format.h"
#include "image/png_kernels.h"
#include "image/png_writer.h"
#include "core/render.h"
#include "core/view.h"

namespace varirid::bench {
namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kPosterSide = 8000;

// 0: the fitted base area as the program starts (260 colours); 1: a deep view on the
// boundary (1174 colours), where the GIF writer folds many more colours and diffuses more.
const std::vector<Pixel>& picture(int64_t which) {
    static std::vector<Pixel> pictures[2];
    auto& pixels = pictures[which];
    if (pixels.empty()) {
        ViewRecord view;
        setCreationValues(view);
        if (which == 1) {
            view.Tiefe = 3000;
            view.Links = view.Rechts = 0.743643887037151;
            view.Unten = -0.131825904205330 + 0.00009;
            view.Oben = -0.131825904205330 - 0.00009;
        }
        BreiteAnpassen(view, kWidth, kHeight);
        BufferPlatform platform(kWidth, kHeight);
        Zeichnen(view, PassSwitches{}, platform);
        pixels = platform.pixels();
    }
    return pixels;
}

PictureView viewOf(const std::vector<Pixel>& pixels) { return {pixels.data(), kWidth, kHeight, kWidth}; }

std::string outputPath(const char* extension) {
    return (std::filesystem::temp_directory_path() /
            ("varirid-export-bench-" + std::to_string(::getpid()) + extension))
        .string();
}

void reportFile(benchmark::State& state, const std::string& path) {
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.SetLabel(state.range(0) == 0 ? "base" : "deep");
    std::filesystem::remove(path);
}

// The whole file as the program writes it (PNG on all cores).
void Writer(benchmark::State& state, ImageFormat format, const char* extension) {
    const PictureView view = viewOf(picture(state.range(0)));
    const std::string path = outputPath(extension);
    for (auto _ : state) writePicture(format, view, path);
    reportFile(state, path);
}

void PngWriter(benchmark::State& state) { Writer(state, ImageFormat::Png, ".png"); }
void GifWriter(benchmark::State& state) { Writer(state, ImageFormat::Gif, ".gif"); }
void BmpWriter(benchmark::State& state) { Writer(state, ImageFormat::Bmp, ".bmp"); }
void JpegWriter(benchmark::State& state) { Writer(state, ImageFormat::Jpeg, ".jpg"); }

// A film's frames: the picture written again and again as PNG on range(1) threads, a
// writer for each file, as a film opens one for each frame; the writers' helper threads
// are started once.
void PngFrames(benchmark::State& state) {
    const PictureView view = viewOf(picture(state.range(0)));
    const std::string path = outputPath(".png");
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) writeWhole(*openPngWriter(kWidth, kHeight, path, threads), view);
    reportFile(state, path);
    state.SetLabel(std::string(state.range(0) == 0 ? "base" : "deep") + ", " + std::to_string(threads) + " threads");
}

// The rows as the PNG writer filters them, one after the other.
void filterRows(const PictureView& view, std::vector<unsigned char>& rows) {
    const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(view.width);
    rows.resize(rowSize * static_cast<std::size_t>(view.height));
    for (int32_t y = 0; y < view.height; ++y) {
        subFilterRow(view.row(y), view.width, &rows[static_cast<std::size_t>(y) * rowSize]);
    }
}

// One zlib stream at level 7 of `rows` into `out` (compressBound bytes); its size.
std::size_t deflateOnce(benchmark::State& state, const std::vector<unsigned char>& rows,
                        std::vector<unsigned char>& out) {
    z_stream z{};
    deflateInit(&z, 7);
    z.next_in = const_cast<unsigned char*>(rows.data());
    z.avail_in = static_cast<uInt>(rows.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate did not finish");
    const std::size_t produced = z.total_out;
    deflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
    return produced;
}

// zlib alone: one deflate at level 7 over the rows filtered beforehand, into memory. With
// `filtering` the rows are filtered in the timed loop as well, as a PNG writer on one thread
// with one zlib stream would.
void deflateWhole(benchmark::State& state, const PictureView& view, bool filtering = false) {
    std::vector<unsigned char> rows;
    filterRows(view, rows);
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(rows.size())));
    std::size_t produced = 0;
    for (auto _ : state) {
        if (filtering) filterRows(view, rows);
        produced = deflateOnce(state, rows, out);
    }
    state.counters["bytes"] = static_cast<double>(produced);
}

void ZlibDeflate(benchmark::State& state) {
    deflateWhole(state, viewOf(picture(state.range(0))));
    state.SetLabel(state.range(0) == 0 ? "base" : "deep");
}

// The filter and the checksum of every row at one kernel level (range(1): 0 scalar, 1
// SSSE3, or the widest that runs here), without deflate.
void PngKernels(benchmark::State& state) {
    const PictureView view = viewOf(picture(state.range(0)));
    const PngKernelLevel level = setPngKernelLevel(static_cast<PngKernelLevel>(state.range(1)));
    std::vector<unsigned char> rows;
    for (auto _ : state) {
        filterRows(view, rows);
        benchmark::DoNotOptimize(adler32Of(1, rows.data(), rows.size()));
    }
    setPngKernelLevel(widestPngKernelLevel());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rows.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "base" : "deep") +
                   (level == PngKernelLevel::Scalar ? ", scalar" : ", SSSE3"));
}

// The fitted base area at a poster's scale.
const std::vector<Pixel>& poster() {
    static std::vector<Pixel> pixels;
    if (pixels.empty()) {
        ViewRecord view;
        setCreationValues(view);
        BreiteAnpassen(view, kPosterSide, kPosterSide);
        BufferPlatform platform(kPosterSide, kPosterSide);
        Zeichnen(view, PassSwitches{}, platform);
        pixels = platform.pixels();
    }
    return pixels;
}

void PosterZlibOneThread(benchmark::State& state) {
    deflateWhole(state, {poster().data(), kPosterSide, kPosterSide, kPosterSide}, state.range(0) != 0);
    state.SetLabel(state.range(0) != 0 ? "filtering too" : "filtered beforehand");
}

// The whole PNG file on range(0) threads.
void PosterPngWriter(benchmark::State& state) {
    const PictureView view{poster().data(), kPosterSide, kPosterSide, kPosterSide};
    const std::string path = outputPath(".png");
    for (auto _ : state) writeWhole(*openPngWriter(kPosterSide, kPosterSide, path, static_cast<int>(state.range(0))), view);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

// Side by side, turn about in each iteration: one-thread zlib over the rows filtered
// beforehand, then the writer's whole file on range(0) threads. The timed figure is the
// writer's; "speedup" is zlib's time over the writer's, summed over the iterations, so
// that both see the machine in the same state.
void PosterPngAgainstZlib(benchmark::State& state) {
    const PictureView view{poster().data(), kPosterSide, kPosterSide, kPosterSide};
    std::vector<unsigned char> rows;
    filterRows(view, rows);
    std::vector<unsigned char> out(compressBound(static_cast<uLong>(rows.size())));
    const std::string path = outputPath(".png");
    using Clock = std::chrono::steady_clock;
    double zlibSeconds = 0;
    double writerSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        deflateOnce(state, rows, out);
        const Clock::time_point between = Clock::now();
        writeWhole(*openPngWriter(kPosterSide, kPosterSide, path, static_cast<int>(state.range(0))), view);
        const Clock::time_point end = Clock::now();
        const double writer = std::chrono::duration<double>(end - between).count();
        zlibSeconds += std::chrono::duration<double>(between - start).count();
        writerSeconds += writer;
        state.SetIterationTime(writer);
    }
    state.counters["speedup"] = zlibSeconds / writerSeconds;
    std::filesystem::remove(path);
}

BENCHMARK(ZlibDeflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PngKernels)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(PngWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PngFrames)->ArgsProduct({{0, 1}, {1, 2, 4, 8, 15}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GifWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BmpWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(JpegWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PosterZlibOneThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(PosterPngWriter)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PosterPngAgainstZlib)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
}  // namespace varirid::bench

BENCHMARK_MAIN();

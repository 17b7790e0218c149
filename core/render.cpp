#include "core/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <vector>

#include "core/checked_math.h"
#include "core/count_engine.h"
#include "core/status_text.h"

namespace varirid {

// Each sum builds on the rounded one before it, so it can differ in the last bits from start + k *
// step. Start 0, step 0.5 and count 2 give 0, 0.5 and 1.
int32_t runningSums(double start, double step, int32_t count, std::vector<double>& sums) {
    // A 32-bit build cannot address the sums of the widest pictures; that is a lack of memory.
    if (static_cast<uint64_t>(count) + 1 > sums.max_size()) throw std::bad_alloc();
    sums.resize(static_cast<std::size_t>(count) + 1);
    double value = start;
    sums[0] = value;
    for (int32_t k = 1; k <= count; ++k) {
        value = value + step;
        sums[static_cast<std::size_t>(k)] = value;
    }
    // Once a sum is infinite or NaN, no further addition makes it finite again, so testing the
    // last one is enough; the search below runs only after an overflow.
    if (std::isfinite(value)) return 0;
    for (int32_t k = 1; k <= count; ++k) {
        if (!std::isfinite(sums[static_cast<std::size_t>(k)])) return k;
    }
    return 0;
}

void planeCoordinates(const Bounds& bounds, int32_t width, int32_t height, std::vector<double>& xs,
                      std::vector<double>& ys) {
    runningSums(bounds.Links, (bounds.Rechts - bounds.Links) / width, width, xs);
    runningSums(bounds.Unten, (bounds.Oben - bounds.Unten) / height, height, ys);
}

namespace {

constexpr int32_t kAutoColourDividend = 0x1000000;

// The pass creates this before the surface lock, so on leaving, by exception too, the surface is
// unlocked first and the cursor restored last.
class CursorGuard {
public:
    explicit CursorGuard(RenderPlatform& platform) : platform_(platform) { platform_.setBusyCursor(true); }
    ~CursorGuard() { platform_.setBusyCursor(false); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    RenderPlatform& platform_;
};

class SurfaceLock {
public:
    explicit SurfaceLock(RenderPlatform& platform) : platform_(platform), surface_(platform.lock()) {}
    ~SurfaceLock() {
        if (locked_) platform_.unlock();
    }
    void release() {
        // Cleared before the call, so that an unlock that throws is not repeated by the
        // destructor.
        locked_ = false;
        platform_.unlock();
    }
    const PixelSurface& surface() const { return surface_; }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;

private:
    RenderPlatform& platform_;
    PixelSurface surface_;
    bool locked_ = true;
};

struct Scratch {
    std::vector<double> xs;
    std::vector<double> ys;
};

// Where a pass keeps one band's counts and, on a platform without picture memory, its
// pixels. Kept from pass to pass by the callers that run many.
struct BandBuffers {
    std::vector<int32_t>& counts;
    std::vector<Pixel>& pixels;
};

// The numbers of a one-band pass, for the PassNumbers overload.
class NumbersSink : public BandSink {
public:
    explicit NumbersSink(PassNumbers& numbers) : numbers_(numbers) {}
    // The counts already lie in numbers_.counts, which the pass uses as its buffer. Assigning done
    // rather than adding to it relies on there being a single band.
    void takeBand(const PassBand& band) override {
        numbers_.done = band.computed;
        numbers_.factor = band.factor;
    }

private:
    PassNumbers& numbers_;
};

class NoSink : public BandSink {
public:
    void takeBand(const PassBand&) override {}
};

void pass(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, int32_t bandHeight,
          BandBuffers buffers, BandSink& sink);

}  // namespace

void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform) {
    // The count buffer is kept from pass to pass rather than allocated anew each time.
    static thread_local std::vector<int32_t> counts;
    static thread_local std::vector<Pixel> pixels;
    NoSink sink;
    pass(view, switches, platform, 0, {counts, pixels}, sink);
}

void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, int32_t bandHeight,
              BandSink& sink) {
    std::vector<int32_t> counts;
    std::vector<Pixel> pixels;
    pass(view, switches, platform, bandHeight, {counts, pixels}, sink);
}

void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, PassNumbers& numbers) {
    static thread_local std::vector<Pixel> pixels;
    numbers.done = 0;
    NumbersSink sink(numbers);
    pass(view, switches, platform, 0, {numbers.counts, pixels}, sink);
}

namespace {

void pass(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, int32_t bandHeight,
          BandBuffers buffers, BandSink& sink) {
    const Bounds bounds = view.bounds();
    CursorGuard cursor(platform);
    platform.setStatusText(messages::kBusy);
    platform.repaintPending();

    const int32_t height = platform.pictureHeight();
    const int32_t width = platform.pictureWidth();
    const double dx = checked::div(checked::sub(bounds.Rechts, bounds.Links), static_cast<double>(width));
    const double dy = checked::div(checked::sub(bounds.Oben, bounds.Unten), static_cast<double>(height));

    const int32_t factor = switches.autoColour
                               ? checked::intDiv(kAutoColourDividend, view.Tiefe)
                               : view.Skalefaktor;
    const bool julia = switches.julia;

    SurfaceLock lock(platform);
    // The time of day may be set back or forward while the pass runs; a monotonic clock's
    // difference is the pass's own length. Dauer takes it only once the pass is through.
    const MonotonicClock::time_point start = platform.monotonicNow();

    static thread_local Scratch scratch;
    const int64_t pixelCount = static_cast<int64_t>(width) * height;

    // The pass adds dx after every pixel and dy after every row, the last ones included;
    // the first of those additions to overflow ends the pass right after its pixel. An
    // overflow of the columns' sums comes in row 0, before any of the rows'.
    const int32_t xOverflow = runningSums(bounds.Links, dx, width, scratch.xs);
    int64_t limit = xOverflow != 0 ? xOverflow : pixelCount;
    // Even the steps after the last column and the last row belong to the pass.
    bool stepOverflows = xOverflow != 0;

    const int32_t bandRows = bandHeight > 0 && bandHeight < height ? bandHeight : height;
    // The rows' sums are made a band at a time, each band's from where the last one's
    // ended: the same additions in the same order as one run over the whole height, so the
    // same doubles, in memory that does not grow with the height.
    double bandY = bounds.Unten;
    buffers.counts.resize(pixelBufferLength(width, bandRows));
    const PixelSurface& surface = lock.surface();
    const bool drawing = !view.Onlycalc;
    const bool ownPixels = drawing && surface.pixels == nullptr;
    if (ownPixels) buffers.pixels.resize(pixelBufferLength(width, bandRows));
    const SystemColours& system = platform.systemColours();
    // The window's hold on a long pass: progress, painting and a stop request.
    PassControl* const control = platform.passControl();

    int64_t done = 0;
    for (int32_t firstRow = 0; firstRow < height && done < limit; firstRow += bandRows) {
        const int32_t rows = std::min(bandRows, height - firstRow);
        const int64_t start = static_cast<int64_t>(firstRow) * width;
        // The band's rows and the step after its last one, which is the next band's first
        // row or the step after the picture's last.
        if (const int32_t yOverflow = runningSums(bandY, dy, rows, scratch.ys); yOverflow != 0) {
            limit = std::min(limit, static_cast<int64_t>(firstRow + yOverflow) * width);
            stepOverflows = true;
        }
        bandY = scratch.ys[static_cast<std::size_t>(rows)];
        const int64_t bandLimit = std::min<int64_t>(limit - start, static_cast<int64_t>(rows) * width);
        const CountJob job{{view.Tiefe, view.Param1, view.Param2}, julia, scratch.xs.data(),
                           scratch.ys.data(), width, rows, bandLimit, control};
        const int64_t computed = countPixels(job, buffers.counts.data());
        done = start + computed;

        Pixel* pixels = nullptr;
        std::ptrdiff_t stride = 0;
        if (drawing) {
            pixels = ownPixels ? buffers.pixels.data() : surface.pixels + firstRow * surface.stride;
            stride = ownPixels ? width : surface.stride;
            // A stop keeps every pixel counted, wherever it lies; the others show what was
            // there before.
            const int64_t drawn = control != nullptr && control->stopped() ? bandLimit : computed;
            for (int32_t row = 0; row < rows; ++row) {
                const int64_t first = static_cast<int64_t>(row) * width;
                if (first >= drawn) break;
                const auto n = static_cast<int32_t>(std::min<int64_t>(width, drawn - first));
                const int32_t* count = buffers.counts.data() + first;
                Pixel* out = pixels + row * stride;
                for (int32_t col = 0; col < n; ++col) {
                    if (count[col] != kUncounted) out[col] = shownPixel(colourValue(count[col], factor), system);
                }
            }
        }
        sink.takeBand({firstRow, rows, width, computed, factor, buffers.counts.data(), pixels, stride});
        if (computed != bandLimit) break;
    }
    if (control != nullptr && control->stopped()) {
        platform.setStatusText(messages::kStopped);
        throw PassStopped();
    }
    if (done != limit || stepOverflows) checked::raise(messages::kFloatOverflow);

    view.Dauer = std::chrono::duration<double>(platform.monotonicNow() - start).count();
    lock.release();
    platform.setStatusText(resultText(bounds, view.Dauer, platform.decimalSeparator()));
}

}  // namespace

}  // namespace varirid

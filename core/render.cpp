#include "render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "checked_math.h"
#include "count_engine.h"
#include "status_text.h"

namespace varirid {

int32_t runningSums(double start, double step, int32_t count, std::vector<double>& sums) {
    sums.resize(static_cast<std::size_t>(count) + 1);
    double value = start;
    sums[0] = value;
    for (int32_t k = 1; k <= count; ++k) {
        value = value + step;
        sums[static_cast<std::size_t>(k)] = value;
    }
    if (std::isfinite(value)) return 0;
    for (int32_t k = 1; k <= count; ++k) {
        if (!std::isfinite(sums[static_cast<std::size_t>(k)])) return k;
    }
    return 0;
}

namespace {

constexpr int32_t kAutoColourDividend = 0x1000000;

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

void pass(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
          double Rechts, double Oben, double Unten, PassNumbers& numbers);

}  // namespace

void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
              double Rechts, double Oben, double Unten) {
    // The count buffer is kept from pass to pass rather than allocated anew each time.
    static thread_local PassNumbers numbers;
    pass(view, switches, platform, Links, Rechts, Oben, Unten, numbers);
}

void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
              double Rechts, double Oben, double Unten, PassNumbers& numbers) {
    pass(view, switches, platform, Links, Rechts, Oben, Unten, numbers);
}

namespace {

void pass(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
          double Rechts, double Oben, double Unten, PassNumbers& numbers) {
    CursorGuard cursor(platform);
    platform.setStatusText(messages::kBusy);
    platform.repaintPending();

    const int32_t height = platform.pictureHeight();
    const int32_t width = platform.pictureWidth();
    const double dx = checked::div(checked::sub(Rechts, Links), static_cast<double>(width));
    const double dy = checked::div(checked::sub(Oben, Unten), static_cast<double>(height));

    const int32_t factor = switches.autoColour
                               ? checked::intDiv(kAutoColourDividend, view.Tiefe)
                               : view.Skalefaktor;
    const bool julia = switches.julia;
    numbers.factor = factor;
    numbers.done = 0;

    SurfaceLock lock(platform);
    view.Dauer = platform.now();

    static thread_local Scratch scratch;
    const int64_t pixelCount = static_cast<int64_t>(width) * height;

    // The pass adds dx after every pixel and dy after every row, the last ones included;
    // the first of those additions to overflow ends the pass right after its pixel.
    const int32_t xOverflow = runningSums(Links, dx, width, scratch.xs);
    const int32_t yOverflow = runningSums(Unten, dy, height, scratch.ys);
    int64_t limit = pixelCount;
    if (xOverflow != 0) {
        limit = xOverflow;  // row 0 is the first to take that step
    } else if (yOverflow != 0) {
        limit = static_cast<int64_t>(yOverflow) * width;
    }
    // Even the steps after the last column and the last row belong to the pass.
    const bool stepOverflows = xOverflow != 0 || yOverflow != 0;
    numbers.counts.resize(pixelBufferLength(width, height));

    PassControl* const control = platform.passControl();
    const CountJob job{{view.Tiefe, view.Param1, view.Param2}, julia, scratch.xs.data(),
                       scratch.ys.data(), width, height, limit, control};
    const int64_t done = countPixels(job, numbers.counts.data());
    numbers.done = done;

    if (!view.Onlycalc) {
        const PixelSurface& surface = lock.surface();
        const SystemColours& system = platform.systemColours();
        for (int32_t row = 0; row < height; ++row) {
            const int64_t first = static_cast<int64_t>(row) * width;
            if (first >= done) break;
            const auto n = static_cast<int32_t>(std::min<int64_t>(width, done - first));
            const int32_t* count = numbers.counts.data() + first;
            Pixel* out = surface.pixels + row * surface.stride;
            for (int32_t col = 0; col < n; ++col) out[col] = shownPixel(colourValue(count[col], factor), system);
        }
    }
    if (control != nullptr && control->stopped()) {
        platform.setStatusText(messages::kStopped);
        throw PassStopped();
    }
    if (done != limit || stepOverflows) checked::raise(messages::kFloatOverflow);

    view.Dauer = (platform.now() - view.Dauer) * 86400.0;
    lock.release();
    platform.setStatusText(resultText(Links, Rechts, Unten, Oben, view.Dauer, platform.decimalSeparator()));
}

}  // namespace

}  // namespace varirid

// A full pass in the window at 1920 x 1080 beside the headless pass of the same view: the
// window writes straight into its picture's memory, so the two should cost about the same.
// Then the window's side of a long pass: the same deep pass on the window's platform with
// and without the pass control that paints, shows the share done and takes Escape, the
// longest gap between two paints while the window is made to repaint all the time, and how
// long a pass takes to end once a stop is asked for.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "core/buffer_platform.h"
#include "ui/mandelbrot_form.h"
#include "ui/picture_area.h"
#include "ui/qt_render_platform.h"
#include "core/messages.h"
#include "core/render.h"
#include "tests/ui/silent_dialogs.h"
#include "bench/core/views.h"
#include "ui/window_pass.h"

namespace {

using namespace varirid;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void Window(benchmark::State& state) {
    SilentDialogs dialogs;
    TMandelbrot form(&dialogs);
    form.pictureArea()->setPictureSize(QSize(kWidth, kHeight));
    for (auto _ : state) form.Grundmenge1Click();
    state.counters["pixels"] = double(form.picture().width()) * form.picture().height();
}

void Headless(benchmark::State& state) {
    ViewRecord view;
    setCreationValues(view);
    BreiteAnpassen(view, kWidth, kHeight);
    BufferPlatform platform(kWidth, kHeight);
    for (auto _ : state) Zeichnen(view, PassSwitches{}, platform);
    state.counters["pixels"] = double(kWidth) * kHeight;
}

BENCHMARK(Headless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Headless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->UseRealTime();

// A shown window with the picture area and the status line, as the form lays them out.
struct ShownWindow {
    QWidget window;
    PictureArea* area;
    QLabel* status;
    QtRenderPlatform platform;

    ShownWindow()
        : area(new PictureArea(&window)), status(new QLabel(&window)), platform(&window, area, status) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area, 1);
        layout->addWidget(status);
        window.resize(kWidth, kHeight + 14);
        window.show();
        QCoreApplication::processEvents();
        area->setPictureSize(QSize(kWidth, kHeight));
    }
};

// Asks for a paint again as soon as one is done and notes the longest time between two.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
    double longestGapMs = 0;
    int paints = 0;

    void start() {
        last_ = Clock::now();
        watched_->update();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const auto now = Clock::now();
            longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - last_).count());
            last_ = now;
            ++paints;
            watched_->update();
        }
        return false;
    }

private:
    QWidget* watched_;
    Clock::time_point last_;
};

// Deep enough that a pass outlasts many polls and a stop 200 ms into it: with repeats
// found, the boundary view at depth 5000 ends within a few polls.
constexpr int32_t kLongDepth = 50000;

bench::BenchView deepView(benchmark::State& state) {
    return state.range(0) == 0 ? bench::fittedBase(kWidth, kHeight, 259)
                               : bench::deepBoundary(kWidth, kHeight, kLongDepth);
}

void draw(bench::BenchView& b, RenderPlatform& platform) {
    Zeichnen(b.view, PassSwitches{}, platform);
}

// The pass on the window's platform without a control: no polls, no painting.
void PassWithoutControl(benchmark::State& state) {
    ShownWindow shown;
    bench::BenchView b = deepView(state);
    for (auto _ : state) draw(b, shown.platform);
    state.SetLabel(b.name);
}

// The same with the window's control: polls that paint what is pending, the share done.
void PassWithControl(benchmark::State& state) {
    ShownWindow shown;
    bench::BenchView b = deepView(state);
    for (auto _ : state) {
        WindowPass pass(shown.platform, int64_t{kWidth} * kHeight);
        shown.platform.setPassControl(&pass);
        draw(b, shown.platform);
        shown.platform.setPassControl(nullptr);
    }
    state.SetLabel(b.name);
}

// The same while the picture is repainted whenever it can be: the longest gap between two
// paints during the pass.
void PassRepaintingAllTheTime(benchmark::State& state) {
    ShownWindow shown;
    bench::BenchView b = deepView(state);
    double longest = 0;
    int paints = 0;
    for (auto _ : state) {
        PaintClock clock(shown.area);
        WindowPass pass(shown.platform, int64_t{kWidth} * kHeight);
        shown.platform.setPassControl(&pass);
        clock.start();
        draw(b, shown.platform);
        shown.platform.setPassControl(nullptr);
        longest = std::max(longest, clock.longestGapMs);
        paints += clock.paints;
    }
    state.SetLabel(b.name);
    state.counters["longest_paint_gap_ms"] = longest;
    state.counters["paints_per_pass"] = double(paints) / double(state.iterations());
}

// From a stop request, made at a poll 200 ms into the deep pass, to the pass's end.
class StopAfter : public WindowPass {
public:
    StopAfter(RenderPlatform& platform, int64_t pixels) : WindowPass(platform, pixels), begun_(Clock::now()) {}
    Clock::time_point askedAt{};

    void poll(int64_t pixelsDone) noexcept override {
        WindowPass::poll(pixelsDone);
        if (!stopRequested() && Clock::now() - begun_ >= std::chrono::milliseconds(200)) {
            askedAt = Clock::now();
            requestStop();
        }
    }

private:
    Clock::time_point begun_;
};

void StopToEnd(benchmark::State& state) {
    ShownWindow shown;
    bench::BenchView b = bench::deepBoundary(kWidth, kHeight, kLongDepth);
    double longest = 0;
    double total = 0;
    for (auto _ : state) {
        StopAfter pass(shown.platform, int64_t{kWidth} * kHeight);
        shown.platform.setPassControl(&pass);
        try {
            draw(b, shown.platform);
        } catch (const PassStopped&) {
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pass.askedAt).count();
        shown.platform.setPassControl(nullptr);
        longest = std::max(longest, ms);
        total += ms;
    }
    state.counters["stop_to_end_ms_mean"] = total / double(state.iterations());
    state.counters["stop_to_end_ms_max"] = longest;
}

// Side by side, each twice, so that a drift of the shared machine shows.
BENCHMARK(PassWithoutControl)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(PassWithControl)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
BENCHMARK(PassWithoutControl)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(PassWithControl)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(PassWithoutControl)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(PassWithControl)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(PassRepaintingAllTheTime)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)->Repetitions(3);
BENCHMARK(StopToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One poll of the window's control on its own, on an idle machine the figure that decides
// the overhead: the engine polls about 20 times a second, and the share changes at most 10
// times a second.
void OnePoll(benchmark::State& state) {
    ShownWindow shown;
    WindowPass pass(shown.platform, int64_t{kWidth} * kHeight);
    for (auto _ : state) pass.poll(0);
}

void OnePollWithNewShare(benchmark::State& state) {
    ShownWindow shown;
    int share = 0;
    for (auto _ : state) {
        shown.platform.setStatusText(messages::busyShare(share++ % 100));
        QCoreApplication::processEvents();
    }
}

BENCHMARK(OnePoll)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3);
BENCHMARK(OnePollWithNewShare)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

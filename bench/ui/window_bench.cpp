// A full pass in the window at 1920 x 1080 beside the headless pass of the same view: the
// window writes straight into its picture's memory, so the two should cost about the same.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "buffer_platform.h"
#include "mandelbrot_form.h"
#include "picture_area.h"
#include "render.h"

namespace {

using namespace varirid;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

class SilentDialogs : public Dialogs {
public:
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return {}; }
    void message(const QString&) override {}
    void error(const QString&) override {}
    std::optional<QString> saveFileName() override { return {}; }
};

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
    for (auto _ : state) Zeichnen(view, PassSwitches{}, platform, view.Links, view.Rechts, view.Oben, view.Unten);
    state.counters["pixels"] = double(kWidth) * kHeight;
}

BENCHMARK(Headless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Headless)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Window)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

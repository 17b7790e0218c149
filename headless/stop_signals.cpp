#include "headless/stop_signals.h"

#include <atomic>

#include "core/count_engine.h"
#include "core/render.h"
#include "headless/stop_signals_system.h"

namespace varirid {

namespace {

std::atomic<int> firstSignal{0};

}  // namespace

bool takeStop(int signal) {
    int none = 0;
    if (!firstSignal.compare_exchange_strong(none, signal)) return false;
    stopControl().requestStop();
    return true;
}

PassControl& stopControl() {
    // Never destroyed: the thread that takes the signals may still use it as the process ends.
    static PassControl* const control = new PassControl();
    return *control;
}

int stopSignal() { return firstSignal.load(); }

void stopIfAsked() {
    if (stopControl().stopRequested()) throw PassStopped();
}

}  // namespace varirid

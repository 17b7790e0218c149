#include "headless/stop_signals.h"

#include <csignal>

#include "files/safe_file.h"
#include "headless/child_process.h"
#include "headless/stop_signals_system.h"

namespace varirid {

namespace {

// Ctrl-C stops the render; Windows runs the handler on a thread of its own, so it may do
// what a thread does. A second one ends the program at once, with the temporary files
// removed.
extern "C" void onStopSignal(int signal) {
    if (!takeStop(signal)) {
        endChildrenAtExit();
        removeTemporaryFilesAtExit();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    std::signal(signal, onStopSignal);  // the system took the handler back before calling it
}

}  // namespace

void catchStopSignals() {
    stopControl();  // made here, not first in the handler
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, onStopSignal);
}

}  // namespace varirid

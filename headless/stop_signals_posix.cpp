#include "headless/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "files/safe_file.h"
#include "headless/child_process.h"
#include "headless/stop_signals_system.h"

namespace varirid {

namespace {

// Ends the process by `signal` as its default action would, once the children it runs have
// ended and the temporary files are gone. Runs on the signal thread, where the signal is
// blocked until now.
[[noreturn]] void endBySignal(int signal) {
    endChildrenAtExit();
    removeTemporaryFilesAtExit();
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    _exit(128 + signal);  // not reached for a signal whose default is to end the process
}

}  // namespace

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal) are taken by a thread of their own, which
// stops the pass: no other thread ever sees them, so none of their waits is interrupted. A
// second one ends the program at once; so do the other signals whose default is to end it.
// Either way the temporary files go first. A signal that the program was started to
// ignore, or that something before main() took, is left as it is. A write into a closed
// pipe, or beyond the file size limit, fails with its error instead of ending the program.
void catchStopSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    stopControl();
    sigset_t signals;
    sigset_t stops;
    sigemptyset(&signals);
    sigemptyset(&stops);
    const auto take = [&](int signal, bool stops_) {
        struct sigaction old{};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        sigaddset(&signals, signal);
        if (stops_) sigaddset(&stops, signal);
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) take(signal, true);
    for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU}) take(signal, false);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, stops] {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) continue;
            if (sigismember(&stops, signal) == 1 && takeStop(signal)) continue;
            endBySignal(signal);
        }
    }).detach();
}

}  // namespace varirid

#pragma once

#include <chrono>
#include <cstdio>

namespace varirid {

// One line on a terminal for a long render: share done, time elapsed, time left. It
// appears only once the work has run for a second and is redrawn at most ten times a
// second; on anything but a terminal, or when switched off, it prints nothing.
class ProgressBar {
public:
    ProgressBar(std::FILE* out, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` of `total` units of work are finished.
    void show(double done, double total);
    // Takes the line away again, if it was drawn.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* out_;
    bool enabled_;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDrawn_;
};

}  // namespace varirid

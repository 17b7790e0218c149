#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace varirid {

// One line on a terminal for a long render: share done, time elapsed, time left. It
// appears only once the work has run for a second and is redrawn at most ten times a
// second, fitted to the terminal's width at each redraw; on anything but a terminal, or
// when switched off, it prints nothing.
class ProgressBar {
public:
    ProgressBar(std::FILE* out, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // `done` of `total` units of work are finished; `label` goes first on the line.
    void show(double done, double total, const std::string& label = {});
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

// The seconds still to go when `share` (0 to 1) is done after `elapsed` seconds, at the
// pace so far; negative (not known yet) while nothing is done.
double timeLeft(double share, double elapsed);

// The text of the line for `share` (0 to 1) done after `elapsed` seconds, with `left`
// seconds to go (negative: not known yet), in fewer than `columns` characters, so that the
// cursor never reaches the last column and the terminal never wraps the line: the bar
// narrows, then goes, then the elapsed time, down to the plain percentage; where even that
// does not fit, the text is empty. `columns` 0 (not known) counts as 80. A `label` goes
// first, as long as there is room for it beside the percentage.
std::string progressLine(double share, double elapsed, double left, int columns, const std::string& label = {});

}  // namespace varirid

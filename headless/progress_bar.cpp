/*
 * Turns the share of work done into one status line and redraws it in place on a terminal. show()
 * limits how often it draws, estimates the time left with timeLeft(), has progressLine() fit the
 * text to the current width and writes it over the old line. drawn_ records whether a line is
 * standing, so that clear(), which the destructor also calls, erases only what was drawn.
 */
#include "headless/progress_bar.h"

#include <algorithm>

#include "headless/terminal.h"

namespace varirid {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
constexpr int kNarrowestBar = 10;
constexpr int kUnknownColumns = 80;

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and 3661 gives 1:01:01.
std::string clockText(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

double timeLeft(double share, double elapsed) { return share > 0 ? elapsed * (1 - share) / share : -1; }

std::string progressLine(double share, double elapsed, double left, int columns, const std::string& label) {
    const std::size_t room = static_cast<std::size_t>(std::max(0, (columns > 0 ? columns : kUnknownColumns) - 1));
    if (!label.empty()) {
        const std::string before = label + "  ";
        if (before.size() < room) {
            // The added 1 cancels the column the inner call takes off again, so the rest gets
            // exactly the room the label leaves.
            const std::string rest = progressLine(share, elapsed, left, static_cast<int>(room - before.size()) + 1);
            if (rest.find('%') != std::string::npos) return before + rest;
        }
        return progressLine(share, elapsed, left, columns);
    }
    char percent[16];
    // Truncated, not rounded: 0.999 still shows 99 %, and 100 % waits for a share of 1.
    std::snprintf(percent, sizeof percent, "%3d %%", static_cast<int>(std::clamp(share, 0.0, 1.0) * 100));
    const std::string leftText = (left >= 0 ? clockText(left) : "?") + " left";
    const std::string times = std::string(percent) + "  " + clockText(elapsed) + " elapsed, " + leftText;
    // "[" bar "] " before the times, the bar as wide as there is room for, up to its full width.
    const std::size_t around = times.size() + 3;
    // With times of 30 characters, 44 columns give a bar of 10; from 64 columns on it has its full
    // 30.
    if (room >= around + kNarrowestBar) {
        const int width = static_cast<int>(std::min<std::size_t>(kBarWidth, room - around));
        const int filled = static_cast<int>(std::clamp(share, 0.0, 1.0) * width);
        std::string line(1, '[');
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(width - filled), '.');
        line += "] ";
        line += times;
        return line;
    }
    for (const std::string& text : {times, std::string(percent) + "  " + leftText, std::string(percent)}) {
        if (text.size() <= room) return text;
    }
    return {};
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled)
    : out_(out), enabled_(enabled && isTerminal(out)), start_(Clock::now()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show(double done, double total, const std::string& label) {
    if (!enabled_ || total <= 0) return;
    const auto now = Clock::now();
    // Once clear() has reset drawn_, the next call draws without waiting for the interval.
    if (now - start_ < kQuietStart || (drawn_ && now - lastDrawn_ < kRedrawInterval)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double share = std::clamp(done / total, 0.0, 1.0);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double left = timeLeft(share, elapsed);
    // Erasing to the line's end removes what a longer line before it would leave behind.
    std::fprintf(out_, "\r%s\033[K", progressLine(share, elapsed, left, terminalColumns(out_), label).c_str());
    std::fflush(out_);
}

void ProgressBar::clear() {
    if (!drawn_) return;
    drawn_ = false;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
}

}  // namespace varirid

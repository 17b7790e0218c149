#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace varirid {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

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

ProgressBar::ProgressBar(std::FILE* out, bool enabled)
    : out_(out), enabled_(enabled && ::isatty(::fileno(out)) == 1), start_(Clock::now()) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::show(double done, double total) {
    if (!enabled_ || total <= 0) return;
    const auto now = Clock::now();
    if (now - start_ < kQuietStart || (drawn_ && now - lastDrawn_ < kRedrawInterval)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double share = std::clamp(done / total, 0.0, 1.0);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const int filled = static_cast<int>(share * kBarWidth);
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    const std::string rest = share > 0 ? clockText(elapsed * (1 - share) / share) : "?";
    std::fprintf(out_, "\r[%s] %3d %%  %s elapsed, %s left\033[K", bar.c_str(), static_cast<int>(share * 100),
                 clockText(elapsed).c_str(), rest.c_str());
    std::fflush(out_);
}

void ProgressBar::clear() {
    if (!drawn_) return;
    drawn_ = false;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
}

}  // namespace varirid

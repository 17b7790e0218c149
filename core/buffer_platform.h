#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/local_time.h"
#include "core/platform.h"

namespace varirid {

// A render platform on a plain pixel buffer, for the headless renderer and the tests.
// The picture starts white; the decimal separator and the two clocks are plain members.
// Without a picture (keepsPicture false) the surface has no memory, and a banded pass
// hands its pixels on band by band: a poster's memory then does not grow with its height.
class BufferPlatform : public RenderPlatform {
public:
    BufferPlatform(int32_t width, int32_t height, bool keepsPicture = true);

    void setBusyCursor(bool busy) override;
    void setStatusText(const std::string& utf8) override;
    void repaintPending() override {}
    int32_t pictureHeight() override { return height_; }
    int32_t pictureWidth() override { return width_; }
    PixelSurface lock() override;
    void unlock() override;
    const SystemColours& systemColours() override { return defaultSystemColours(); }
    double now() override { return wallClock ? wallClock() : localNowInDays(); }
    MonotonicClock::time_point monotonicNow() override {
        return monotonicClock ? monotonicClock() : MonotonicClock::now();
    }
    std::string decimalSeparator() override { return separator; }

    const std::vector<Pixel>& pixels() const { return pixels_; }
    const std::string& statusText() const { return status_; }
    bool busy() const { return busy_; }
    bool locked() const { return locked_; }

    std::string separator = ".";
    std::function<double()> wallClock;                          // empty: the real time of day
    std::function<MonotonicClock::time_point()> monotonicClock;  // empty: the real one

private:
    int32_t width_;
    int32_t height_;
    std::vector<Pixel> pixels_;
    std::string status_;
    bool busy_ = false;
    bool locked_ = false;
};

}  // namespace varirid

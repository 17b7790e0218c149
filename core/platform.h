#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "core/colour.h"

namespace varirid {

class PassControl;

// The clock the render pass times itself by: it only goes forward, whatever is done to
// the time of day.
using MonotonicClock = std::chrono::steady_clock;

// The picture's memory while the render pass holds its lock.
struct PixelSurface {
    Pixel* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t stride = 0;  // in pixels
};

// The number of pixels of a width x height picture as a buffer length of 4-byte values;
// std::bad_alloc when this build could not address such a buffer (a 32-bit build wraps
// long before the memory runs out).
inline std::size_t pixelBufferLength(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (pixels > std::numeric_limits<std::size_t>::max() / 4) throw std::bad_alloc();
    return static_cast<std::size_t>(pixels);
}

// What the render pass needs of the window around it. The window implements it on Qt;
// the headless renderer and the tests on a plain buffer. What decides the picture itself
// (the view record, the two menu switches) is the pass's input, not the platform's.
class RenderPlatform {
public:
    virtual ~RenderPlatform() = default;

    virtual void setBusyCursor(bool busy) = 0;
    virtual void setStatusText(const std::string& utf8) = 0;
    // Carries out painting that is pending for the window before it returns.
    virtual void repaintPending() = 0;
    virtual int32_t pictureHeight() = 0;
    virtual int32_t pictureWidth() = 0;
    // The pass has the surface to itself until unlock().
    virtual PixelSurface lock() = 0;
    virtual void unlock() = 0;
    virtual const SystemColours& systemColours() = 0;
    // The local date and time in days, to the millisecond: the time of day, which the user
    // or the network may set back or forward at any moment. Nothing is timed by it.
    virtual double now() = 0;
    // A reading of the monotonic clock; the pass's duration is the difference of two.
    virtual MonotonicClock::time_point monotonicNow() { return MonotonicClock::now(); }
    // The user's decimal separator, UTF-8.
    virtual std::string decimalSeparator() = 0;
    // Follows the pass's counting and may stop it (count_engine.h); asked once per pass,
    // as the counting starts. None by default: the pass runs to its end.
    virtual PassControl* passControl() { return nullptr; }
};

}  // namespace varirid

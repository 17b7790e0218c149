#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "colour.h"

namespace varirid {

// The picture's memory while the render pass holds its lock.
struct PixelSurface {
    Pixel* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t stride = 0;  // in pixels
};

// What the render pass needs of the program around it. The window implements it on Qt;
// the headless renderer and the tests on a plain buffer.
class RenderPlatform {
public:
    virtual ~RenderPlatform() = default;

    virtual void setBusyCursor(bool busy) = 0;
    virtual void setStatusText(const std::string& utf8) = 0;
    // Carries out painting that is pending for the window before it returns.
    virtual void repaintPending() = 0;
    virtual int32_t pictureHeight() = 0;
    virtual int32_t pictureWidth() = 0;
    virtual bool autoColourChecked() = 0;
    virtual bool juliaChecked() = 0;
    // The pass has the surface to itself until unlock().
    virtual PixelSurface lock() = 0;
    virtual void unlock() = 0;
    virtual const SystemColours& systemColours() = 0;
    // The local date and time in days, to the millisecond.
    virtual double now() = 0;
    // The user's decimal separator, UTF-8.
    virtual std::string decimalSeparator() = 0;
};

}  // namespace varirid

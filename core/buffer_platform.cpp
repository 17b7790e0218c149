/*
 * Keeps the picture in a plain vector; the busy, status and lock calls only record what the
 * accessors later report.
 */
#include "core/buffer_platform.h"

namespace varirid {

BufferPlatform::BufferPlatform(int32_t width, int32_t height, bool keepsPicture)
    : width_(width), height_(height),
      pixels_(keepsPicture ? pixelBufferLength(width, height) : 0, 0xFFFFFFFFu) {}

void BufferPlatform::setBusyCursor(bool busy) { busy_ = busy; }

void BufferPlatform::setStatusText(const std::string& utf8) { status_ = utf8; }

PixelSurface BufferPlatform::lock() {
    locked_ = true;
    // data() of an empty vector need not be null, so a missing picture is turned into nullptr
    // here.
    return {pixels_.empty() ? nullptr : pixels_.data(), width_, height_, width_};
}

void BufferPlatform::unlock() { locked_ = false; }

}  // namespace varirid

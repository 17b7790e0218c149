#include "buffer_platform.h"

#include <chrono>
#include <ctime>

namespace varirid {

double localNowInDays() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long long localMs = ms + static_cast<long long>(local.tm_gmtoff) * 1000;
    constexpr double kUnixEpochInDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
    return kUnixEpochInDays + static_cast<double>(localMs) / 86400000.0;
}

BufferPlatform::BufferPlatform(int32_t width, int32_t height, bool keepsPicture)
    : width_(width), height_(height),
      pixels_(keepsPicture ? pixelBufferLength(width, height) : 0, 0xFFFFFFFFu) {}

void BufferPlatform::setBusyCursor(bool busy) { busy_ = busy; }

void BufferPlatform::setStatusText(const std::string& utf8) { status_ = utf8; }

PixelSurface BufferPlatform::lock() {
    locked_ = true;
    return {pixels_.empty() ? nullptr : pixels_.data(), width_, height_, width_};
}

void BufferPlatform::unlock() { locked_ = false; }

}  // namespace varirid

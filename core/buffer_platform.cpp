#include "core/buffer_platform.h"

#include <chrono>
#include <ctime>

namespace varirid {

double localNowInDays() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // The local date and time read as if they were UTC gives the local count without a
    // time-zone offset field, which not every C library has.
    const sys_days day = year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday;
    const long long localSeconds = static_cast<long long>(day.time_since_epoch().count()) * 86400 +
                                   local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const long long localMs = localSeconds * 1000 + (ms - static_cast<long long>(seconds) * 1000);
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

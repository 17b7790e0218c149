#pragma once

#include <memory>
#include <string>

#include "image/picture_writer.h"

namespace varirid {

// A Windows BMP file: the 14-byte file header, a 40-byte BITMAPINFOHEADER, then the
// pixels uncompressed (BI_RGB) at 32 bits per pixel (blue, green, red, a reserved zero
// byte), the bottom row first. Its sizes are 32-bit fields, so the file holds at most
// 4 GiB less the headers.
std::unique_ptr<PictureWriter> openBmpWriter(int32_t width, int32_t height, const std::string& path);

// True when a BMP file can hold a picture of that size.
bool bmpHolds(int32_t width, int32_t height);

}  // namespace varirid

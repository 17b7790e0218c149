#pragma once

#include <string>

#include "picture.h"

namespace varirid {

// A Windows BMP file: the 14-byte file header, a 40-byte BITMAPINFOHEADER, then the
// pixels uncompressed (BI_RGB) at 32 bits per pixel (blue, green, red, a reserved zero
// byte), the bottom row first.
void writeBmp(const PictureView& picture, const std::string& path);

}  // namespace varirid

#pragma once

#include <cstdint>
#include <string>

#include "picture.h"

namespace varirid {

// A PNG file of exactly the chunks IHDR, IDAT and IEND: 8-bit truecolour (colour type 2),
// no interlace, every row with filter type 1 (Sub), the rows deflated as one zlib stream
// at level 7 and split into IDAT chunks of 65535 bytes, the last holding the rest.
void writePng(const PictureView& picture, const std::string& path);

// One row as PNG stores it with the Sub filter: the filter type byte 1, then red, green
// and blue of each pixel, each less the same byte of the pixel to its left (mod 256).
// `out` takes 1 + 3 * width bytes.
void subFilterRow(const Pixel* row, int32_t width, unsigned char* out);

}  // namespace varirid

#pragma once

#include <memory>
#include <string>

#include "image/picture_writer.h"

namespace varirid {

// A baseline JPEG file made by libjpeg from the picture as 24-bit RGB: quality 90, the
// floating-point DCT, libjpeg's defaults otherwise (JFIF 1.01 without a density unit at
// 1 x 1, YCbCr with 2 x 2 chroma subsampling, the standard Huffman tables, sequential, no
// restart markers).
// libjpeg takes at most 65500 pixels a side.
std::unique_ptr<PictureWriter> openJpegWriter(int32_t width, int32_t height, const std::string& path);

bool jpegHolds(int32_t width, int32_t height);

}  // namespace varirid

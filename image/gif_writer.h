#pragma once

#include <memory>
#include <string>

#include "image/picture_writer.h"

namespace varirid {

// A GIF87a file of one image and no extension block: a logical screen of the picture's
// size without a global colour table, one image at (0, 0), not interlaced, with a local
// colour table, LZW-coded by giflib. The picture is reduced to at most 256 colours by
// octreePalette() and mapped onto them by Floyd-Steinberg error diffusion; the table is
// padded with black to the next power of two, at least 2 entries.
// Two passes: the palette comes from every pixel before the first index is written.
// The format keeps sizes in 16 bits: at most 65535 pixels a side.
std::unique_ptr<PictureWriter> openGifWriter(int32_t width, int32_t height, const std::string& path);

bool gifHolds(int32_t width, int32_t height);

}  // namespace varirid

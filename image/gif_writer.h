#pragma once

#include <string>

#include "picture.h"

namespace varirid {

// A GIF87a file of one image and no extension block: a logical screen of the picture's
// size without a global colour table, one image at (0, 0), not interlaced, with a local
// colour table, LZW-coded by giflib. The picture is reduced to at most 256 colours by
// octreePalette() and mapped onto them by Floyd-Steinberg error diffusion; the table is
// padded with black to the next power of two, at least 2 entries.
void writeGif(const PictureView& picture, const std::string& path);

}  // namespace varirid

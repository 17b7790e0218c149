#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/picture_writer.h"

namespace varirid {

// A PNG file of exactly the chunks IHDR, IDAT and IEND: 8-bit truecolour (colour type 2),
// no interlace, every row with filter type 1 (Sub), the rows deflated as one zlib stream
// at level 7 and split into IDAT chunks of 65535 bytes, the last holding the rest.
//
// The filtered rows are deflated by ParallelDeflate on `threads` threads at once (0: one
// for each core), so the stream is the same for any number of threads and any band height.
// The threads besides the caller's are borrowed from DeflateThreads::shared(), so that the
// frames of a film, a file each, start none of their own.
std::unique_ptr<PictureWriter> openPngWriter(int32_t width, int32_t height, const std::string& path,
                                             int threads = 0);

}  // namespace varirid

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "picture_writer.h"

namespace varirid {

// A PNG file of exactly the chunks IHDR, IDAT and IEND: 8-bit truecolour (colour type 2),
// no interlace, every row with filter type 1 (Sub), the rows deflated as one zlib stream
// at level 7 and split into IDAT chunks of 65535 bytes, the last holding the rest.
//
// The filtered rows are cut into blocks of a fixed number of bytes, deflated on
// `threads` threads at once (0: one for each core), each block primed with the 32 KiB
// before it and ended on a byte boundary, so the stream is the same for any number of
// threads and any band height.
std::unique_ptr<PictureWriter> openPngWriter(int32_t width, int32_t height, const std::string& path,
                                             int threads = 0);

void writePng(const PictureView& picture, const std::string& path, int threads = 0);

// One row as PNG stores it with the Sub filter: the filter type byte 1, then red, green
// and blue of each pixel, each less the same byte of the pixel to its left (mod 256).
// `out` takes 1 + 3 * width bytes.
void subFilterRow(const Pixel* row, int32_t width, unsigned char* out);

// Adler-32 of `size` more bytes, as zlib's adler32() gives it (1 for no bytes), with
// vector instructions where the processor has them.
uint32_t adler32Of(uint32_t adler, const unsigned char* data, std::size_t size);

// The parts of a zlib stream deflated in blocks, for the writer and its tests.
namespace png_blocks {
// Bytes of filtered rows in each block but the last.
inline constexpr std::size_t kBlockSize = 1 << 20;
// What deflate may refer back to across a block's start.
inline constexpr std::size_t kDictionarySize = 32 * 1024;
}  // namespace png_blocks

}  // namespace varirid

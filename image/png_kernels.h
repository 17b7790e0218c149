#pragma once

// The PNG writer's work on every byte: the Sub filter of a row and the Adler-32 checksum of
// the filtered rows, in plain C++ and, where the processor has SSSE3, with vector
// instructions. Both give the same bytes. The level below holds for the calls that start
// after it is set; it exists for tests and benchmarks, the program never changes it.

#include <cstddef>
#include <cstdint>

#include "core/colour.h"

namespace varirid {

enum class PngKernelLevel { Scalar, Ssse3 };

// The widest level this processor and this build can run.
PngKernelLevel widestPngKernelLevel();

// Uses `wanted`, or the widest level that runs here if that is narrower; returns the
// level now in use.
PngKernelLevel setPngKernelLevel(PngKernelLevel wanted);
PngKernelLevel pngKernelLevel();

// One row as PNG stores it with the Sub filter: the filter type byte 1, then red, green
// and blue of each pixel, each less the same byte of the pixel to its left (mod 256).
// `out` takes 1 + 3 * width bytes.
void subFilterRow(const Pixel* row, int32_t width, unsigned char* out);

// Adler-32 of `size` more bytes, as zlib's adler32() gives it (1 for no bytes).
uint32_t adler32Of(uint32_t adler, const unsigned char* data, std::size_t size);

}  // namespace varirid

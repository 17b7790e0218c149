#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "image/picture_writer.h"

namespace varirid {

enum class ImageFormat { Bmp, Jpeg, Png, Gif };

// A file name's extension as typed: the part from the last "." on, when no "/" follows it;
// empty otherwise (a dot in a folder name only).
std::string_view extensionOf(std::string_view fileName);
// The extension in lower case, as the types are told apart.
std::string lowerExtensionOf(std::string_view fileName);

// The format that a file name asks for by its extension, lower-cased in A to Z only. ".bmp", ".jpg" or ".jpeg", ".png",
// ".gif"; any other extension, or none, asks for no format.
std::optional<ImageFormat> imageFormatOf(std::string_view fileName);

// The sizes a format holds: a GIF keeps its sides in 16 bits; libjpeg takes at most 65500
// pixels a side; a BMP file keeps its size, headers included, in 32 bits. The messages that
// name these limits are built from them.
inline constexpr int32_t kGifMaxSide = 65535;
inline constexpr int32_t kJpegMaxSide = 65500;
inline constexpr uint64_t kBmpMaxFileBytes = UINT32_MAX;

// False when the format's header cannot hold a picture of that size (the limits above).
// PNG holds every size.
bool formatHolds(ImageFormat format, int32_t width, int32_t height);

// The streaming writer of that format (see PictureWriter), the one code path of the
// window's save and of varirid-render. `threads`: those of the PNG writer (0: all cores).
std::unique_ptr<PictureWriter> openPictureWriter(ImageFormat format, int32_t width, int32_t height,
                                                 const std::string& path, int threads = 0);

// Writes the picture as a file of that format; see the writers. Errors are varirid::Error,
// and nothing is left at `path` unless the whole file was written.
void writePicture(ImageFormat format, const PictureView& picture, const std::string& path);

}  // namespace varirid

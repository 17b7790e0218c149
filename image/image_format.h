#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "picture.h"

namespace varirid {

enum class ImageFormat { Bmp, Jpeg, Png, Gif };

// The format that a file name asks for by its extension: the part from the last "." on,
// when no "/" follows it, lower-cased in A to Z only. ".bmp", ".jpg" or ".jpeg", ".png",
// ".gif"; any other extension, or none, asks for no format.
std::optional<ImageFormat> imageFormatOf(std::string_view fileName);

// Writes the picture as a file of that format; see the writers. Errors are varirid::Error,
// and nothing is left at `path` unless the whole file was written.
void writePicture(ImageFormat format, const PictureView& picture, const std::string& path);

}  // namespace varirid

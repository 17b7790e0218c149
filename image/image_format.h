#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "picture.h"

namespace varirid {

enum class ImageFormat { Bmp, Jpeg, Png, Gif };

// A file name's extension as typed: the part from the last "." on, when no "/" follows it;
// empty otherwise (a dot in a folder name only).
std::string_view extensionOf(std::string_view fileName);

// The format that a file name asks for by its extension, lower-cased in A to Z only. ".bmp", ".jpg" or ".jpeg", ".png",
// ".gif"; any other extension, or none, asks for no format.
std::optional<ImageFormat> imageFormatOf(std::string_view fileName);

// Writes the picture as a file of that format; see the writers. Errors are varirid::Error,
// and nothing is left at `path` unless the whole file was written.
void writePicture(ImageFormat format, const PictureView& picture, const std::string& path);

}  // namespace varirid

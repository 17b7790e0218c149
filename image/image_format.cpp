/*
 * Picks an image format from a file name and passes the work on to that format's own code. The
 * lower-cased extension selects an ImageFormat, which then keys two switches: one asks whether a
 * size fits, the other opens a streaming writer. writePicture() joins opening and writing for a
 * picture already held whole.
 */
#include "image/image_format.h"

#include "image/bmp_writer.h"
#include "files/file_path.h"
#include "image/gif_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"

namespace varirid {

std::string_view extensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    // The dot must lie in the last path component: "a.b/c" gives nothing, while ".png" is all
    // extension and "x." gives ".". The result points into the caller's characters and must not
    // outlive them.
    if (dot == std::string_view::npos || fileName.find_first_of(kFolderSeparators, dot) != std::string_view::npos) {
        return {};
    }
    return fileName.substr(dot);
}

std::string lowerExtensionOf(std::string_view fileName) {
    std::string extension(extensionOf(fileName));
    for (char& c : extension) {
        // Independent of the locale: ".PNG" becomes ".png", and bytes outside A to Z stay as they
        // are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::optional<ImageFormat> imageFormatOf(std::string_view fileName) {
    const std::string extension = lowerExtensionOf(fileName);
    if (extension == ".bmp") return ImageFormat::Bmp;
    if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::Jpeg;
    if (extension == ".png") return ImageFormat::Png;
    if (extension == ".gif") return ImageFormat::Gif;
    return std::nullopt;
}

bool formatHolds(ImageFormat format, int32_t width, int32_t height) {
    switch (format) {
        case ImageFormat::Bmp: return bmpHolds(width, height);
        case ImageFormat::Jpeg: return jpegHolds(width, height);
        case ImageFormat::Png: return true;
        case ImageFormat::Gif: return gifHolds(width, height);
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return false;
}

std::unique_ptr<PictureWriter> openPictureWriter(ImageFormat format, int32_t width, int32_t height,
                                                 const std::string& path, int threads) {
    switch (format) {
        case ImageFormat::Bmp: return openBmpWriter(width, height, path);
        case ImageFormat::Jpeg: return openJpegWriter(width, height, path);
        case ImageFormat::Png: return openPngWriter(width, height, path, threads);
        case ImageFormat::Gif: return openGifWriter(width, height, path);
    }
    return nullptr;
}

void writePicture(ImageFormat format, const PictureView& picture, const std::string& path) {
    requirePixels(picture);
    const auto writer = openPictureWriter(format, picture.width, picture.height, path);
    writeWhole(*writer, picture);
}

}  // namespace varirid

#include "image_format.h"

#include "bmp_writer.h"
#include "gif_writer.h"
#include "jpeg_writer.h"
#include "png_writer.h"

namespace varirid {

std::string_view extensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos) return {};
    return fileName.substr(dot);
}

std::optional<ImageFormat> imageFormatOf(std::string_view fileName) {
    std::string extension(extensionOf(fileName));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (extension == ".bmp") return ImageFormat::Bmp;
    if (extension == ".jpg" || extension == ".jpeg") return ImageFormat::Jpeg;
    if (extension == ".png") return ImageFormat::Png;
    if (extension == ".gif") return ImageFormat::Gif;
    return std::nullopt;
}

void writePicture(ImageFormat format, const PictureView& picture, const std::string& path) {
    switch (format) {
        case ImageFormat::Bmp: return writeBmp(picture, path);
        case ImageFormat::Jpeg: return writeJpeg(picture, path);
        case ImageFormat::Png: return writePng(picture, path);
        case ImageFormat::Gif: return writeGif(picture, path);
    }
}

}  // namespace varirid

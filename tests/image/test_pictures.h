/*
 * Supplies image tests with pictures, scratch files and byte decoding. gradient and noise fill a
 * TestPicture through at(), and view() presents its pixels with their stride. TempFolder hands out
 * paths that readBytes and writeBytes accept, and the endian helpers decode numbers from the bytes
 * read.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/colour.h"
#include "files/file_path.h"
#include "image/picture.h"

namespace varirid::testing {

// A picture whose rows are longer than its width, the extra pixels filled with a colour
// that shows up at once if a writer reads past a row.
class TestPicture {
public:
    // stride_ must stay declared before pixels_, whose size is computed from it: 362 x 240 with
    // padding 3 gives 365 * 240 = 87600 pixels.
    TestPicture(int32_t width, int32_t height, int32_t padding = 3)
        : width_(width), height_(height), stride_(width + padding),
          pixels_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0xFFFF00FFu) {}

    // Unchecked: an x from width() up to the stride lands in the padding, not in an error.
    Pixel& at(int32_t x, int32_t y) { return pixels_[static_cast<std::size_t>(y) * stride_ + x]; }
    Pixel at(int32_t x, int32_t y) const { return pixels_[static_cast<std::size_t>(y) * stride_ + x]; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Built on the address of pixels_, so the picture has to outlive any use of that pointer.
    PictureView view() const { return {pixels_.data(), width_, height_, stride_}; }

private:
    int32_t width_;
    int32_t height_;
    int32_t stride_;
    std::vector<Pixel> pixels_;
};

// Opaque, with each channel in 0 to 255; a larger value would spill into its neighbour, as g = 256
// sets the lowest bit of red.
inline Pixel rgb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// Red across, green down, blue constant: many colours, no edges.
inline TestPicture gradient(int32_t width, int32_t height) {
    TestPicture picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The max keeps a picture one pixel wide or high from dividing by zero. At width 362,
            // red is 0 at x = 0, 127 at 180 and 255 at 361.
            picture.at(x, y) = rgb(static_cast<unsigned>(x * 255 / std::max(width - 1, 1)),
                                   static_cast<unsigned>(y * 255 / std::max(height - 1, 1)), 96);
        }
    }
    return picture;
}

// The standard fixes the output of mt19937, so a seed gives the same picture on every platform.
inline TestPicture noise(int32_t width, int32_t height, unsigned seed) {
    TestPicture picture(width, height);
    std::mt19937 random(seed);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) picture.at(x, y) = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return picture;
}

// A folder of its own for one test, removed with everything in it afterwards.
class TempFolder {
public:
    // Process id and counter keep folders apart between and within processes; clearing first drops
    // leftovers of an earlier process with the same id.
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("varirid-export-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return utf8FromPath(path_ / pathFromUtf8(name)); }
    const std::filesystem::path& path() const { return path_; }
    // Direct entries only, in the unspecified order of directory_iterator, so sort before
    // comparing.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) result.push_back(utf8FromPath(entry.path().filename()));
        return result;
    }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as empty.
inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    std::ofstream(pathFromUtf8(path), std::ios::binary) << bytes;
}

inline uint32_t bigEndian32(const unsigned char* p) {
    // Widened before shifting, as a byte promoted to int could overflow at << 24. 00 00 01 6A
    // gives 362.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t littleEndian16(const unsigned char* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
inline uint32_t littleEndian32(const unsigned char* p) { return littleEndian16(p) | (littleEndian16(p + 2) << 16); }

}  // namespace varirid::testing

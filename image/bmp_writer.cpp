#include "bmp_writer.h"

#include <cstdint>
#include <vector>

#include "safe_file.h"

namespace varirid {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

void put16(unsigned char*& out, uint32_t value) {
    *out++ = static_cast<unsigned char>(value);
    *out++ = static_cast<unsigned char>(value >> 8);
}

void putLittle32(unsigned char*& out, uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

}  // namespace

void writeBmp(const PictureView& picture, const std::string& path) {
    requirePixels(picture);
    const uint64_t imageSize = uint64_t{4} * static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
    const uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
    if (fileSize > UINT32_MAX) throw Error(messages::kTooLargeForBmp);

    unsigned char header[kFileHeaderSize + kInfoHeaderSize];
    unsigned char* out = header;
    *out++ = 'B';
    *out++ = 'M';
    putLittle32(out, static_cast<uint32_t>(fileSize));
    putLittle32(out, 0);  // reserved
    putLittle32(out, kFileHeaderSize + kInfoHeaderSize);
    putLittle32(out, kInfoHeaderSize);
    putLittle32(out, static_cast<uint32_t>(picture.width));
    putLittle32(out, static_cast<uint32_t>(picture.height));  // positive: bottom-up
    put16(out, 1);                                      // planes
    put16(out, 32);                                     // bits per pixel
    putLittle32(out, 0);                                      // BI_RGB
    putLittle32(out, static_cast<uint32_t>(imageSize));
    putLittle32(out, 0);  // horizontal resolution: not known
    putLittle32(out, 0);  // vertical resolution: not known
    putLittle32(out, 0);  // colours used: no table
    putLittle32(out, 0);  // important colours: all

    SafeFile file(path);
    file.write(header, sizeof header);
    // 32-bit rows are multiples of four bytes already, so they need no padding.
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.width) * 4);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        const Pixel* pixels = picture.row(y);
        unsigned char* p = row.data();
        for (int32_t x = 0; x < picture.width; ++x) {
            const Pixel pixel = pixels[x];
            *p++ = static_cast<unsigned char>(blueOf(pixel));
            *p++ = static_cast<unsigned char>(greenOf(pixel));
            *p++ = static_cast<unsigned char>(redOf(pixel));
            *p++ = 0;
        }
        file.write(row.data(), row.size());
    }
    file.commit();
}

}  // namespace varirid

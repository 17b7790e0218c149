#include "image/bmp_writer.h"

#include <cstdint>
#include <vector>

#include "files/safe_file.h"
#include "image/image_format.h"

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

uint64_t fileSizeOf(int32_t width, int32_t height) {
    return kFileHeaderSize + kInfoHeaderSize + uint64_t{4} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

// The file lists the rows bottom-up while they come top-down, so each band is written to
// its own place; the file's length is known from the start.
class BmpWriter : public PictureWriter {
public:
    BmpWriter(int32_t width, int32_t height, const std::string& path)
        : width_(width), height_(height), file_(openChecked(width, height, path)) {
        const uint64_t imageSize = fileSizeOf(width, height) - kFileHeaderSize - kInfoHeaderSize;
        unsigned char header[kFileHeaderSize + kInfoHeaderSize];
        unsigned char* out = header;
        *out++ = 'B';
        *out++ = 'M';
        putLittle32(out, static_cast<uint32_t>(fileSizeOf(width, height)));
        putLittle32(out, 0);  // reserved
        putLittle32(out, kFileHeaderSize + kInfoHeaderSize);
        putLittle32(out, kInfoHeaderSize);
        putLittle32(out, static_cast<uint32_t>(width));
        putLittle32(out, static_cast<uint32_t>(height));  // positive: bottom-up
        put16(out, 1);                                     // planes
        put16(out, 32);                                    // bits per pixel
        putLittle32(out, 0);                               // BI_RGB
        putLittle32(out, static_cast<uint32_t>(imageSize));
        putLittle32(out, 0);  // horizontal resolution: not known
        putLittle32(out, 0);  // vertical resolution: not known
        putLittle32(out, 0);  // colours used: no table
        putLittle32(out, 0);  // important colours: all
        file_.write(header, sizeof header);
    }

    void addRows(const PictureView& rows) override {
        // 32-bit rows are multiples of four bytes already, so they need no padding.
        const std::size_t rowSize = static_cast<std::size_t>(width_) * 4;
        bytes_.resize(rowSize * static_cast<std::size_t>(rows.height));
        // The band's rows in file order: its bottom row first.
        unsigned char* p = bytes_.data();
        for (int32_t y = rows.height - 1; y >= 0; --y) {
            const Pixel* pixels = rows.row(y);
            for (int32_t x = 0; x < width_; ++x) {
                const Pixel pixel = pixels[x];
                *p++ = static_cast<unsigned char>(blueOf(pixel));
                *p++ = static_cast<unsigned char>(greenOf(pixel));
                *p++ = static_cast<unsigned char>(redOf(pixel));
                *p++ = 0;
            }
        }
        const int32_t bottomRow = rowsDone_ + rows.height - 1;
        const uint64_t offset = kFileHeaderSize + kInfoHeaderSize +
                                static_cast<uint64_t>(height_ - 1 - bottomRow) * rowSize;
        file_.writeAt(offset, bytes_.data(), bytes_.size());
        rowsDone_ += rows.height;
    }

    void commit() override { file_.commit(); }

private:
    static const std::string& openChecked(int32_t width, int32_t height, const std::string& path) {
        requireSize(width, height);
        if (!bmpHolds(width, height)) throw Error(messages::kTooLargeForBmp);
        return path;
    }

    int32_t width_;
    int32_t height_;
    SafeFile file_;
    int32_t rowsDone_ = 0;
    std::vector<unsigned char> bytes_;
};

}  // namespace

bool bmpHolds(int32_t width, int32_t height) { return fileSizeOf(width, height) <= kBmpMaxFileBytes; }

std::unique_ptr<PictureWriter> openBmpWriter(int32_t width, int32_t height, const std::string& path) {
    return std::make_unique<BmpWriter>(width, height, path);
}

}  // namespace varirid

#include "png_writer.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "safe_file.h"

namespace varirid {

namespace {

constexpr int kCompressionLevel = 7;
constexpr std::size_t kIdatSize = 65535;

void putBig32(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

void writeChunk(SafeFile& file, const char* type, const unsigned char* data, std::size_t size) {
    unsigned char head[8];
    putBig32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    file.write(head, sizeof head);
    if (size > 0) {
        crc = crc32(crc, data, static_cast<uInt>(size));
        file.write(data, size);
    }
    unsigned char tail[4];
    putBig32(tail, static_cast<uint32_t>(crc));
    file.write(tail, sizeof tail);
}

// Owns the deflate stream so that every way out of the writer ends it.
class Deflater {
public:
    Deflater() {
        if (deflateInit(&stream, kCompressionLevel) != Z_OK) throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    z_stream stream{};
};

}  // namespace

void subFilterRow(const Pixel* row, int32_t width, unsigned char* out) {
    *out++ = 1;
    // A difference modulo 256 depends on the low bytes alone, so the shifted pixels can be
    // subtracted whole.
    Pixel left = 0;
    for (int32_t x = 0; x < width; ++x) {
        const Pixel p = row[x];
        out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
        out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
        out[2] = static_cast<unsigned char>(p - left);
        out += 3;
        left = p;
    }
}

void writePng(const PictureView& picture, const std::string& path) {
    requirePixels(picture);
    SafeFile file(path);

    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    file.write(kSignature, sizeof kSignature);
    unsigned char ihdr[13];
    putBig32(ihdr, static_cast<uint32_t>(picture.width));
    putBig32(ihdr + 4, static_cast<uint32_t>(picture.height));
    ihdr[8] = 8;   // bits per sample
    ihdr[9] = 2;   // truecolour
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering with the five basic filters
    ihdr[12] = 0;  // no interlace
    writeChunk(file, "IHDR", ihdr, sizeof ihdr);

    // The rows go through deflate one at a time; a chunk is written whenever its
    // 65535 bytes are full, so only one row and one chunk are held at a time.
    Deflater deflater;
    z_stream& z = deflater.stream;
    std::vector<unsigned char> row(1 + 3 * static_cast<std::size_t>(picture.width));
    std::vector<unsigned char> idat(kIdatSize);
    z.next_out = idat.data();
    z.avail_out = kIdatSize;
    auto emitFullChunk = [&] {
        writeChunk(file, "IDAT", idat.data(), kIdatSize);
        z.next_out = idat.data();
        z.avail_out = kIdatSize;
    };
    for (int32_t y = 0; y < picture.height; ++y) {
        subFilterRow(picture.row(y), picture.width, row.data());
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        while (z.avail_in > 0) {
            if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) throw std::logic_error("deflate");
            if (z.avail_out == 0) emitFullChunk();
        }
    }
    for (;;) {
        const int result = deflate(&z, Z_FINISH);
        if (result == Z_STREAM_ERROR) throw std::logic_error("deflate");
        if (z.avail_out == 0) emitFullChunk();
        if (result == Z_STREAM_END) break;
    }
    if (z.avail_out < kIdatSize) writeChunk(file, "IDAT", idat.data(), kIdatSize - z.avail_out);
    writeChunk(file, "IEND", nullptr, 0);
    file.commit();
}

}  // namespace varirid

/*
 * Turns bands of pixel rows into a PNG file without holding the whole picture. Opening a writer
 * puts the signature and IHDR into the file; each row is then filtered into a deflate block, and
 * the compressed bytes come back through emit(), which gathers them into IDAT chunks. commit()
 * writes the partial chunk and IEND and puts the file in place. The rows must add up to the height
 * given at opening, which fixes the length of the deflate stream.
 */
#include "image/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "image/parallel_deflate.h"
#include "image/png_kernels.h"
#include "files/safe_file.h"

namespace varirid {

namespace {

constexpr std::size_t kIdatSize = 65535;

// PNG integers have the most significant byte first: 13, the size of IHDR's data, becomes 0, 0, 0,
// 13.
void putBig32(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
}

// The length counts the data alone, while the CRC runs over type and data. With size 0 `data` is
// not touched, so it may be null, as for IEND.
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

class PngWriter : public PictureWriter {
public:
    PngWriter(int32_t width, int32_t height, const std::string& path, int threads)
        : width_(checkedWidth(width, height)),
          height_(height),
          rowSize_(1 + 3 * static_cast<std::size_t>(width)),
          file_(path),
          deflate_(static_cast<uint64_t>(rowSize_) * static_cast<uint64_t>(height),
                   threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency())),
                   [this](const unsigned char* data, std::size_t size) { emit(data, size); }) {
        static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        file_.write(kSignature, sizeof kSignature);
        unsigned char ihdr[13];
        putBig32(ihdr, static_cast<uint32_t>(width_));
        putBig32(ihdr + 4, static_cast<uint32_t>(height_));
        ihdr[8] = 8;   // bits per sample
        ihdr[9] = 2;   // truecolour
        ihdr[10] = 0;  // deflate
        ihdr[11] = 0;  // adaptive filtering with the five basic filters
        ihdr[12] = 0;  // no interlace
        writeChunk(file_, "IHDR", ihdr, sizeof ihdr);

        idat_.resize(kIdatSize);
    }

    void addRows(const PictureView& rows) override {
        for (int32_t y = 0; y < rows.height; ++y) {
            // Once every byte is in, roomSize() is 0 and the copying loop below would never end.
            if (rowsAdded_ == height_) throw std::logic_error("PNG writer: too many rows");
            ++rowsAdded_;
            if (deflate_.roomSize() >= rowSize_) {
                // Most rows are filtered straight into their block.
                subFilterRow(rows.row(y), width_, deflate_.room());
                deflate_.taken(rowSize_);
            } else {
                // At width 1000 a row takes 3001 bytes: 349 rows fill 1047349 of a block's
                // 1048576, so row 350 puts 1227 bytes there and 1774 in the next block.
                if (row_.empty()) row_.resize(rowSize_);
                subFilterRow(rows.row(y), width_, row_.data());
                const unsigned char* data = row_.data();
                std::size_t size = rowSize_;
                while (size > 0) {
                    const std::size_t n = std::min(size, deflate_.roomSize());
                    std::memcpy(deflate_.room(), data, n);
                    data += n;
                    size -= n;
                    deflate_.taken(n);
                }
            }
        }
    }

    void commit() override {
        if (rowsAdded_ != height_) throw std::logic_error("PNG writer: rows missing");
        // The last row's taken() has ended the stream, so the rest of it is here, or nothing if it
        // filled its last chunk exactly.
        if (idatUsed_ > 0) writeChunk(file_, "IDAT", idat_.data(), idatUsed_);
        writeChunk(file_, "IEND", nullptr, 0);
        file_.commit();
    }

private:
    // In a 32-bit build the widest row allowed is 715827882 pixels, 2147483647 bytes.
    static int32_t checkedWidth(int32_t width, int32_t height) {
        requireSize(width, height);
        // A row of 1 + 3 * width bytes has to fit this build's address space.
        if (static_cast<uint64_t>(width) * 3 + 1 > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        return width;
    }

    // The zlib stream into IDAT chunks of 65535 bytes.
    void emit(const unsigned char* data, std::size_t size) {
        // 100000 bytes into an empty buffer write one chunk of 65535 and leave 34465 waiting.
        while (size > 0) {
            const std::size_t n = std::min(size, kIdatSize - idatUsed_);
            std::memcpy(idat_.data() + idatUsed_, data, n);
            idatUsed_ += n;
            data += n;
            size -= n;
            if (idatUsed_ == kIdatSize) {
                writeChunk(file_, "IDAT", idat_.data(), kIdatSize);
                idatUsed_ = 0;
            }
        }
    }

    // Initialised in this order: a bad size throws before file_ creates anything, and rowSize_ is
    // ready when deflate_ needs the total.
    int32_t width_;
    int32_t height_;
    std::size_t rowSize_;
    SafeFile file_;
    std::vector<unsigned char> row_;  // a row that spans two blocks
    int32_t rowsAdded_ = 0;
    std::vector<unsigned char> idat_;
    std::size_t idatUsed_ = 0;
    // Last, so that its helper threads stop before anything goes. Its stream comes to
    // emit() from this thread alone, from the first block on, after the header.
    ParallelDeflate deflate_;
};

}  // namespace

std::unique_ptr<PictureWriter> openPngWriter(int32_t width, int32_t height, const std::string& path, int threads) {
    return std::make_unique<PngWriter>(width, height, path, threads);
}

}  // namespace varirid

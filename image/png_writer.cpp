#include "png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "safe_file.h"

namespace varirid {

namespace {

using png_blocks::kBlockSize;
using png_blocks::kDictionarySize;

constexpr int kCompressionLevel = 7;
constexpr std::size_t kIdatSize = 65535;
// The zlib header of a 32 KiB window at levels 7 to 9 (FLEVEL 3), as deflate writes it.
constexpr unsigned char kZlibHeader[2] = {0x78, 0xDA};
// Blocks in a batch for each thread: a few, so that threads which finish early find
// more, while memory stays a few blocks a thread.
constexpr std::size_t kBlocksPerThread = 2;
constexpr std::size_t kMaxBlocksWaiting = 32;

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

// Owns a raw deflate stream so that every way out ends it.
class RawDeflater {
public:
    RawDeflater() {
        if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~RawDeflater() { deflateEnd(&stream); }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    z_stream stream{};
};

// Filtered rows and what deflate made of them. Every block but the last is ended with a
// sync flush (an empty stored block), so the next one starts on a byte boundary. A block's
// buffers and deflate stream are kept for the blocks after it: fresh ones for each block
// cost more in page faults and clearing than the deflating itself.
struct Block {
    std::vector<unsigned char> input;
    std::vector<unsigned char> dictionary;  // the bytes just before the block
    bool last = false;
    std::vector<unsigned char> output;      // the first outputSize bytes
    std::size_t outputSize = 0;
    uLong adler = 0;
    std::unique_ptr<RawDeflater> deflater;
};

void deflateBlock(Block& block) {
    if (!block.deflater) {
        block.deflater = std::make_unique<RawDeflater>();
    } else if (deflateReset(&block.deflater->stream) != Z_OK) {
        throw std::logic_error("deflateReset");
    }
    z_stream& z = block.deflater->stream;
    if (!block.dictionary.empty() &&
        deflateSetDictionary(&z, block.dictionary.data(), static_cast<uInt>(block.dictionary.size())) != Z_OK) {
        throw std::logic_error("deflateSetDictionary");
    }
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(block.input.size())) + 64;
    if (block.output.size() < bound) block.output.resize(bound);
    z.next_in = block.input.data();
    z.avail_in = static_cast<uInt>(block.input.size());
    const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        z.next_out = block.output.data() + z.total_out;
        z.avail_out = static_cast<uInt>(block.output.size() - z.total_out);
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR) throw std::logic_error("deflate");
        // A flush is complete when deflate leaves output space unused; the end, when it says so.
        if (block.last ? result == Z_STREAM_END : z.avail_out > 0) break;
        if (z.avail_out == 0) block.output.resize(block.output.size() * 2);
    }
    block.outputSize = z.total_out;
    block.adler = adler32(adler32(0L, Z_NULL, 0), block.input.data(), static_cast<uInt>(block.input.size()));
}

// A batch of blocks deflated by helper threads while the writer fills the next batch.
// With one thread there is no helper: the batch is deflated at once by the caller.
class Batch {
public:
    Batch() = default;
    ~Batch() { join(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void start(std::vector<Block>& blocks, std::size_t count, int threads) {
        blocks_ = &blocks;
        count_ = count;
        next_ = 0;
        failures_.assign(count, nullptr);
        if (threads <= 1) {
            work();
            return;
        }
        const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(threads), count);
        for (std::size_t t = 0; t < helpers; ++t) helpers_.emplace_back([this] { work(); });
    }

    // Waits for every block of the batch; the first failure is raised.
    void finish() {
        join();
        for (const std::exception_ptr& failure : failures_) {
            if (failure) std::rethrow_exception(failure);
        }
    }

private:
    void work() {
        for (std::size_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
            try {
                deflateBlock((*blocks_)[i]);
            } catch (...) {
                failures_[i] = std::current_exception();
            }
        }
    }

    void join() {
        for (std::thread& helper : helpers_) helper.join();
        helpers_.clear();
    }

    std::vector<Block>* blocks_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::vector<std::exception_ptr> failures_;
    std::vector<std::thread> helpers_;
};

class PngWriter : public PictureWriter {
public:
    PngWriter(int32_t width, int32_t height, const std::string& path, int threads)
        : width_(checkedWidth(width, height)),
          height_(height),
          rowSize_(1 + 3 * static_cast<std::size_t>(width)),
          totalBytes_(static_cast<uint64_t>(rowSize_) * static_cast<uint64_t>(height)),
          threads_(threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
          file_(path) {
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

        row_.resize(rowSize_);
        idat_.resize(kIdatSize);
        const std::size_t batch = std::min(kMaxBlocksWaiting, kBlocksPerThread * static_cast<std::size_t>(threads_));
        for (std::vector<Block>& blocks : blocks_) blocks.resize(batch);
        blocks_[0][0].input.reserve(kBlockSize);
        emit(kZlibHeader, sizeof kZlibHeader);
    }

    void addRows(const PictureView& rows) override {
        for (int32_t y = 0; y < rows.height; ++y) {
            subFilterRow(rows.row(y), width_, row_.data());
            take(row_.data(), row_.size());
        }
    }

    void commit() override {
        if (filtered_ != totalBytes_ || waiting_ != 0 || deflating_ != 0) {
            throw std::logic_error("PNG writer: rows missing");
        }
        unsigned char trailer[4];
        putBig32(trailer, static_cast<uint32_t>(adler_));
        emit(trailer, sizeof trailer);
        if (idatUsed_ > 0) writeChunk(file_, "IDAT", idat_.data(), idatUsed_);
        writeChunk(file_, "IEND", nullptr, 0);
        file_.commit();
    }

private:
    static int32_t checkedWidth(int32_t width, int32_t height) {
        requireSize(width, height);
        // A row of 1 + 3 * width bytes has to fit this build's address space.
        if (static_cast<uint64_t>(width) * 3 + 1 > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
        return width;
    }

    // Filtered bytes into the current block; a full block, or the end of the picture,
    // closes it.
    void take(const unsigned char* data, std::size_t size) {
        while (size > 0) {
            Block& current = blocks_[filling_][waiting_];
            const std::size_t n = std::min(size, kBlockSize - current.input.size());
            current.input.insert(current.input.end(), data, data + n);
            data += n;
            size -= n;
            filtered_ += n;
            if (filtered_ == totalBytes_) {
                current.last = true;
                closeBlock();
            } else if (current.input.size() == kBlockSize) {
                closeBlock();
            }
        }
    }

    void closeBlock() {
        std::vector<Block>& blocks = blocks_[filling_];
        Block& closed = blocks[waiting_];
        const bool last = closed.last;
        const std::size_t keep = std::min(kDictionarySize, closed.input.size());
        dictionary_.assign(closed.input.end() - static_cast<std::ptrdiff_t>(keep), closed.input.end());
        ++waiting_;
        if (waiting_ == blocks.size() || last) {
            // The batch before goes out first; this one is deflated while the next is filled.
            writeDeflated();
            inFlight_.start(blocks, waiting_, threads_);
            deflating_ = waiting_;
            filling_ ^= 1;
            waiting_ = 0;
            if (last) writeDeflated();
        }
        if (last) return;
        Block& next = blocks_[filling_][waiting_];
        next.input.clear();
        next.input.reserve(kBlockSize);
        next.dictionary = dictionary_;
        next.last = false;
    }

    // The batch being deflated, once it is done, into the stream in order.
    void writeDeflated() {
        if (deflating_ == 0) return;
        inFlight_.finish();
        for (std::size_t i = 0; i < deflating_; ++i) {
            const Block& block = blocks_[filling_ ^ 1][i];
            adler_ = adler32_combine(adler_, block.adler, static_cast<z_off_t>(block.input.size()));
            emit(block.output.data(), block.outputSize);
        }
        deflating_ = 0;
    }

    // The zlib stream into IDAT chunks of 65535 bytes.
    void emit(const unsigned char* data, std::size_t size) {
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

    int32_t width_;
    int32_t height_;
    std::size_t rowSize_;
    uint64_t totalBytes_;
    int threads_;
    SafeFile file_;
    std::vector<unsigned char> row_;
    uint64_t filtered_ = 0;
    // Two batches of blocks: one is filled while the other is deflated. In the one being
    // filled, `waiting_` blocks are full and the next is being filled.
    std::vector<Block> blocks_[2];
    int filling_ = 0;
    std::size_t waiting_ = 0;
    std::size_t deflating_ = 0;  // blocks in the other batch
    std::vector<unsigned char> dictionary_;
    Batch inFlight_;  // last, so that its threads are joined before the blocks go
    uLong adler_ = 1;  // of no bytes
    std::vector<unsigned char> idat_;
    std::size_t idatUsed_ = 0;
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

std::unique_ptr<PictureWriter> openPngWriter(int32_t width, int32_t height, const std::string& path, int threads) {
    return std::make_unique<PngWriter>(width, height, path, threads);
}

void writePng(const PictureView& picture, const std::string& path, int threads) {
    requirePixels(picture);
    const auto writer = openPngWriter(picture.width, picture.height, path, threads);
    writeWhole(*writer, picture);
}

}  // namespace varirid

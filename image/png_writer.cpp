#include "png_writer.h"

#include <zlib.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VARIRID_SSSE3 1  // the filter and the checksum have SSSE3 forms, chosen at run time
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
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
// buffers are kept for the blocks after it, and each thread keeps its deflate stream:
// fresh ones for each block cost more in page faults and clearing than the deflating
// itself, and a thread's own stream stays in its core's cache.
struct Block {
    std::vector<unsigned char> input;       // kBlockSize bytes, the first `used` filled
    std::size_t used = 0;
    std::vector<unsigned char> dictionary;  // the bytes just before the block
    bool last = false;
    std::vector<unsigned char> output;      // the first outputSize bytes
    std::size_t outputSize = 0;
    uLong adler = 0;
    std::exception_ptr failure;
};

// `deflater`: the calling thread's stream, made on first use.
void deflateBlock(Block& block, std::unique_ptr<RawDeflater>& deflater) {
    if (!deflater) {
        deflater = std::make_unique<RawDeflater>();
    } else if (deflateReset(&deflater->stream) != Z_OK) {
        throw std::logic_error("deflateReset");
    }
    z_stream& z = deflater->stream;
    if (!block.dictionary.empty() &&
        deflateSetDictionary(&z, block.dictionary.data(), static_cast<uInt>(block.dictionary.size())) != Z_OK) {
        throw std::logic_error("deflateSetDictionary");
    }
    const std::size_t bound = deflateBound(&z, static_cast<uLong>(block.used)) + 64;
    if (block.output.size() < bound) block.output.resize(bound);
    z.next_in = block.input.data();
    z.avail_in = static_cast<uInt>(block.used);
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
    block.adler = adler32Of(1, block.input.data(), block.used);
}

// Blocks in a ring: the writer fills one while helper threads deflate the ones filled
// before, and block k goes into slot k % slots. A full block is queued; before the writer
// fills a slot again, the block in it is written out, and blocks go out in order. While
// the writer waits for the oldest block, it deflates queued ones itself, so `threads`
// threads are busy with one helper fewer. With one thread there is no helper at all.
class BlockRing {
public:
    // More threads than half the slots would find nothing to do.
    explicit BlockRing(int threads)
        : helpers_(std::min(kMaxSlots / 2, static_cast<std::size_t>(threads)) - 1),
          slots_(2 * (helpers_ + 1)),
          states_(slots_.size(), State::Free) {}

    ~BlockRing() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& helper : running_) helper.join();
    }

    BlockRing(const BlockRing&) = delete;
    BlockRing& operator=(const BlockRing&) = delete;

    // The slot to fill next, empty; blocks before it may have to go out first.
    template <class Emit>
    Block& next(Emit&& emit) {
        const std::size_t slot = filling_ % slots_.size();
        if (filling_ >= slots_.size()) {
            while (emitted_ <= filling_ - slots_.size()) emitOldest(emit, true);
        }
        Block& block = slots_[slot];
        if (block.input.size() != kBlockSize) block.input.resize(kBlockSize);
        block.used = 0;
        block.last = false;
        return block;
    }

    // The block from next() is full, or the picture's last.
    template <class Emit>
    void close(Emit&& emit) {
        const std::size_t slot = filling_ % slots_.size();
        const bool last = slots_[slot].last;
        if (!last && running_.size() < helpers_) startHelpers();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            states_[slot] = State::Queued;
            queue_.push_back(slot);
        }
        queued_.notify_one();
        ++filling_;
        if (last) {
            while (emitted_ < filling_) emitOldest(emit, true);
        } else {
            // What is done already goes out now, so that the file grows as the rows come.
            while (emitted_ < filling_ && emitOldest(emit, false)) {
            }
        }
    }

private:
    enum class State { Free, Queued, Deflating, Done };
    // Enough slots for every thread to have a block at hand; more only cost memory.
    static constexpr std::size_t kMaxSlots = 64;

    void startHelpers() {
        while (running_.size() < helpers_) running_.emplace_back([this] { help(); });
    }

    void help() {
        std::unique_ptr<RawDeflater> deflater;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            deflateQueued(lock, deflater);
        }
    }

    // Takes the first queued block and deflates it with the lock released.
    void deflateQueued(std::unique_lock<std::mutex>& lock, std::unique_ptr<RawDeflater>& deflater) {
        const std::size_t slot = queue_.front();
        queue_.pop_front();
        states_[slot] = State::Deflating;
        lock.unlock();
        Block& block = slots_[slot];
        try {
            deflateBlock(block, deflater);
        } catch (...) {
            block.failure = std::current_exception();
        }
        lock.lock();
        states_[slot] = State::Done;
        done_.notify_all();
    }

    // Writes out the oldest block once it is deflated; without `wait`, only if it is. The
    // writer deflates queued blocks itself rather than wait.
    template <class Emit>
    bool emitOldest(Emit& emit, bool wait) {
        const std::size_t slot = emitted_ % slots_.size();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (states_[slot] != State::Done) {
                if (!wait) return false;
                if (!queue_.empty()) {
                    deflateQueued(lock, deflater_);
                } else {
                    done_.wait(lock);
                }
            }
            states_[slot] = State::Free;
        }
        Block& block = slots_[slot];
        if (block.failure) {
            std::exception_ptr failure = block.failure;
            block.failure = nullptr;
            std::rethrow_exception(failure);
        }
        emit(block);
        ++emitted_;
        return true;
    }

    std::size_t helpers_;
    std::unique_ptr<RawDeflater> deflater_;  // the writer's own
    std::vector<Block> slots_;
    std::size_t filling_ = 0;  // blocks handed out by next()
    std::size_t emitted_ = 0;  // blocks written out
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_;
    std::vector<State> states_;
    std::deque<std::size_t> queue_;
    bool stopping_ = false;
    std::vector<std::thread> running_;  // last, so that the helpers go before the blocks
};

class PngWriter : public PictureWriter {
public:
    PngWriter(int32_t width, int32_t height, const std::string& path, int threads)
        : width_(checkedWidth(width, height)),
          height_(height),
          rowSize_(1 + 3 * static_cast<std::size_t>(width)),
          totalBytes_(static_cast<uint64_t>(rowSize_) * static_cast<uint64_t>(height)),
          file_(path),
          ring_(threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))) {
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
        emit(kZlibHeader, sizeof kZlibHeader);
        current_ = &ring_.next([this](const Block& block) { emitBlock(block); });
    }

    void addRows(const PictureView& rows) override {
        for (int32_t y = 0; y < rows.height; ++y) {
            if (filtered_ + rowSize_ > totalBytes_) throw std::logic_error("PNG writer: too many rows");
            if (kBlockSize - current_->used >= rowSize_) {
                // Most rows are filtered straight into their block.
                subFilterRow(rows.row(y), width_, current_->input.data() + current_->used);
                taken(rowSize_);
            } else {
                if (row_.empty()) row_.resize(rowSize_);
                subFilterRow(rows.row(y), width_, row_.data());
                const unsigned char* data = row_.data();
                std::size_t size = rowSize_;
                while (size > 0) {
                    const std::size_t n = std::min(size, kBlockSize - current_->used);
                    std::memcpy(current_->input.data() + current_->used, data, n);
                    data += n;
                    size -= n;
                    taken(n);
                }
            }
        }
    }

    void commit() override {
        if (filtered_ != totalBytes_) throw std::logic_error("PNG writer: rows missing");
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

    // A deflated block into the stream, its checksum into the stream's.
    void emitBlock(const Block& block) {
        adler_ = adler32_combine(adler_, block.adler, static_cast<z_off_t>(block.used));
        emit(block.output.data(), block.outputSize);
    }

    auto emitter() {
        return [this](const Block& block) { emitBlock(block); };
    }

    // `n` more filtered bytes are in the current block; a full block, or the end of the
    // picture, closes it.
    void taken(std::size_t n) {
        current_->used += n;
        filtered_ += n;
        if (filtered_ == totalBytes_) {
            current_->last = true;
            ring_.close(emitter());
        } else if (current_->used == kBlockSize) {
            // The ring has two slots at least, so the full block stays where it is (read,
            // never written, by whoever deflates it) while the next is handed out.
            const Block& full = *current_;
            ring_.close(emitter());
            current_ = &ring_.next(emitter());
            current_->dictionary.assign(full.input.end() - static_cast<std::ptrdiff_t>(kDictionarySize),
                                        full.input.end());
        }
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
    SafeFile file_;
    std::vector<unsigned char> row_;  // a row that spans two blocks
    uint64_t filtered_ = 0;
    uLong adler_ = 1;  // of no bytes
    std::vector<unsigned char> idat_;
    std::size_t idatUsed_ = 0;
    BlockRing ring_;  // last, so that its helpers stop before anything they write to goes
    Block* current_ = nullptr;
};

// Filters pixels [from, width) of a row; `out` is where pixel `from` goes.
void subFilterTail(const Pixel* row, int32_t from, int32_t width, unsigned char* out) {
    // A difference modulo 256 depends on the low bytes alone, so the shifted pixels can be
    // subtracted whole.
    Pixel left = from > 0 ? row[from - 1] : 0;
    for (int32_t x = from; x < width; ++x) {
        const Pixel p = row[x];
        out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
        out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
        out[2] = static_cast<unsigned char>(p - left);
        out += 3;
        left = p;
    }
}

#ifdef VARIRID_SSSE3
// Four pixels at a time: bytewise differences with the pixels one to the left, then
// red, green and blue of each picked out in file order. Each store writes 16 bytes of
// which the next store overwrites the last 4, so the loop stops while a whole vector
// still fits the row.
__attribute__((target("ssse3"))) void subFilterSsse3(const Pixel* row, int32_t width, unsigned char* out) {
    const __m128i rgbOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m128i before = _mm_setzero_si128();  // the four pixels before, or none
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i left = _mm_alignr_epi8(pixels, before, 12);
        const __m128i difference = _mm_sub_epi8(pixels, left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * static_cast<std::size_t>(x)),
                         _mm_shuffle_epi8(difference, rgbOrder));
        before = pixels;
    }
    subFilterTail(row, x, width, out + 3 * static_cast<std::size_t>(x));
}

// Adler-32 over runs of at most kAdlerRun bytes, so that no sum leaves 32 bits before it
// is reduced (zlib's NMAX, a multiple of 16). In a run of n bytes d[0..n-1], a grows by
// the sum of the bytes and b by n times the a before the run plus sum (n - i) d[i]. For
// each 16 bytes the second sum takes 16 times the bytes before them plus their own
// weighted sum (weights 16 down to 1).
constexpr std::size_t kAdlerBase = 65521;
constexpr std::size_t kAdlerRun = 5552;

__attribute__((target("ssse3"))) uint32_t adler32Ssse3(uint32_t adler, const unsigned char* data, std::size_t size) {
    uint64_t a = adler & 0xFFFFu;
    uint64_t b = adler >> 16;
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (size >= 16) {
        const std::size_t run = std::min(size, kAdlerRun) & ~std::size_t{15};
        __m128i sums = zero;      // bytes, in the two 64-bit halves
        __m128i before = zero;    // for each 16 bytes, the sums of the bytes before them
        __m128i weighted = zero;  // the weighted sums, in four 32-bit lanes
        for (std::size_t i = 0; i < run; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
        }
        alignas(16) uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        // The byte sums stay under 2^32; the sums of b's parts do too, as b's growth over a
        // run does, so they are taken modulo 2^32.
        const uint32_t runSum = lanes[0][0] + lanes[0][2];
        const uint32_t runB = 16u * (lanes[1][0] + lanes[1][2]) + lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3];
        b = (b + run * a + runB) % kAdlerBase;
        a = (a + runSum) % kAdlerBase;
        data += run;
        size -= run;
    }
    for (std::size_t i = 0; i < size; ++i) {
        a += data[i];
        b += a;
    }
    return static_cast<uint32_t>(((b % kAdlerBase) << 16) | (a % kAdlerBase));
}

bool haveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

void subFilterRow(const Pixel* row, int32_t width, unsigned char* out) {
    *out++ = 1;
#ifdef VARIRID_SSSE3
    if (haveSsse3()) {
        subFilterSsse3(row, width, out);
        return;
    }
#endif
    subFilterTail(row, 0, width, out);
}

uint32_t adler32Of(uint32_t adler, const unsigned char* data, std::size_t size) {
#ifdef VARIRID_SSSE3
    if (haveSsse3()) return adler32Ssse3(adler, data, size);
#endif
    // zlib counts in uInt; a block is far below that.
    return static_cast<uint32_t>(::adler32(adler, data, static_cast<uInt>(size)));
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

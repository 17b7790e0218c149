#include "image/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "image/png_kernels.h"

namespace varirid {

namespace {

constexpr int kCompressionLevel = 7;
// The zlib header of a 32 KiB window at levels 7 to 9 (FLEVEL 3), as deflate writes it.
constexpr unsigned char kZlibHeader[2] = {0x78, 0xDA};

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

// Bytes to deflate and what deflate made of them. Every block but the last is ended with
// a sync flush (an empty stored block), so the next one starts on a byte boundary. A
// block's buffers are kept for the blocks after it, and each thread keeps its deflate
// stream: fresh ones for each block cost more in page faults and clearing than the
// deflating itself, and a thread's own stream stays in its core's cache.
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

}  // namespace

// Threads lent out: each borrower gets a thread of its own, which runs its work until that
// returns. A borrower waits for no other, so every one is served at once, by a free thread
// or by one started for it.
class DeflateThreads::Pool {
public:
    class Borrower {
    public:
        // Runs on the lent thread, with that thread's deflate stream.
        virtual void work(std::unique_ptr<RawDeflater>& deflater) = 0;
        // After work(), once the thread counts as free again: a borrower that waits for its
        // threads to come back may go when this is called, and the thread touches it no more.
        virtual void returned() = 0;

    protected:
        ~Borrower() = default;
    };

    Pool() = default;
    ~Pool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void lend(Borrower& borrower) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A thread that cannot be started leaves nothing queued.
        if (queue_.size() >= free_) {
            threads_.emplace_back([this] { serve(); });
            ++free_;
        }
        queue_.push_back(&borrower);
        wake_.notify_one();
    }

    std::size_t started() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return threads_.size();
    }

private:
    void serve() {
        std::unique_ptr<RawDeflater> deflater;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Borrower& borrower = *queue_.front();
            queue_.pop_front();
            --free_;
            lock.unlock();
            borrower.work(deflater);
            lock.lock();
            ++free_;
            lock.unlock();
            borrower.returned();
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Borrower*> queue_;
    std::size_t free_ = 0;  // threads not lent, counting those about to wait for a borrower
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

DeflateThreads::DeflateThreads() : pool_(std::make_unique<Pool>()) {}

DeflateThreads::~DeflateThreads() = default;

std::size_t DeflateThreads::started() const { return pool_->started(); }

DeflateThreads& DeflateThreads::shared() {
    static DeflateThreads threads;
    return threads;
}

// Blocks in a ring: the caller fills one while helper threads deflate the ones filled
// before, and block k goes into slot k % slots. A full block is queued; before the caller
// fills a slot again, the block in it is written out, and blocks go out in order. While
// the caller waits for the oldest block, it deflates queued ones itself, so `threads`
// threads are busy with one helper fewer. With one thread there is no helper at all. The
// helpers are borrowed from a DeflateThreads when the first block is full, and handed back
// when the ring goes.
class ParallelDeflate::Ring : private DeflateThreads::Pool::Borrower {
public:
    // More threads than half the slots would find nothing to do.
    Ring(uint64_t totalBytes, int threads, Sink sink, DeflateThreads::Pool& pool)
        : totalBytes_(totalBytes),
          sink_(std::move(sink)),
          pool_(pool),
          helpers_(std::min(kMaxSlots / 2, static_cast<std::size_t>(std::max(threads, 1))) - 1),
          slots_(2 * (helpers_ + 1)),
          states_(slots_.size(), State::Free) {
        if (totalBytes_ == 0) throw std::logic_error("ParallelDeflate: no bytes");
        current_ = &next();
    }

    // Waits until every helper lent has come back, as one may not even have begun.
    ~Ring() {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        queued_.notify_all();
        released_.wait(lock, [this] { return helping_ == 0; });
    }

    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    unsigned char* room() { return current_ ? current_->input.data() + current_->used : nullptr; }

    std::size_t roomSize() const {
        if (!current_) {
            // A block that failed to go out leaves no block to fill before the end.
            if (taken_ < totalBytes_) throw std::logic_error("ParallelDeflate: used after a failure");
            return 0;
        }
        return static_cast<std::size_t>(
            std::min<uint64_t>(kBlockSize - current_->used, totalBytes_ - taken_));
    }

    void taken(std::size_t n) {
        if (n > roomSize()) throw std::logic_error("ParallelDeflate: more bytes than room");
        current_->used += n;
        taken_ += n;
        if (taken_ == totalBytes_) {
            current_->last = true;
            current_ = nullptr;
            close();
        } else if (current_->used == kBlockSize) {
            // There are two slots at least, so the full block stays where it is (read,
            // never written, by whoever deflates it) while the next is handed out.
            const Block& full = *current_;
            current_ = nullptr;
            close();
            Block& block = next();
            block.dictionary.assign(full.input.end() - static_cast<std::ptrdiff_t>(kDictionarySize), full.input.end());
            current_ = &block;
        }
    }

private:
    enum class State { Free, Queued, Deflating, Done };
    // Enough slots for every thread to have a block at hand; more only cost memory.
    static constexpr std::size_t kMaxSlots = 64;

    // The slot to fill next, empty; blocks before it may have to go out first.
    Block& next() {
        const std::size_t slot = filling_ % slots_.size();
        if (filling_ >= slots_.size()) {
            while (emitted_ <= filling_ - slots_.size()) emitOldest(true);
        }
        Block& block = slots_[slot];
        if (block.input.size() != kBlockSize) block.input.resize(kBlockSize);
        block.used = 0;
        block.last = false;
        return block;
    }

    // The block from next() is full, or the last.
    void close() {
        const std::size_t slot = filling_ % slots_.size();
        const bool last = slots_[slot].last;
        if (!last && lent_ < helpers_) startHelpers();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            states_[slot] = State::Queued;
            queue_.push_back(slot);
        }
        queued_.notify_one();
        ++filling_;
        if (last) {
            while (emitted_ < filling_) emitOldest(true);
            unsigned char trailer[4];
            for (int i = 0; i < 4; ++i) trailer[i] = static_cast<unsigned char>(adler_ >> (24 - 8 * i));
            sink_(trailer, sizeof trailer);
        } else {
            // What is done already goes out now, so that the output grows as the bytes come.
            while (emitted_ < filling_ && emitOldest(false)) {
            }
        }
    }

    void startHelpers() {
        while (lent_ < helpers_) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ++helping_;
            }
            try {
                pool_.lend(*this);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                --helping_;
                throw;
            }
            ++lent_;
        }
    }

    // A borrowed thread's work for the ring, until the ring goes; `deflater` is the
    // thread's own stream.
    void work(std::unique_ptr<RawDeflater>& deflater) override {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            deflateQueued(lock, deflater);
        }
    }

    void returned() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--helping_ == 0) released_.notify_all();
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
    // caller deflates queued blocks itself rather than wait.
    bool emitOldest(bool wait) {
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
        // The block into the stream, its checksum into the stream's.
        adler_ = adler32_combine(adler_, block.adler, static_cast<z_off_t>(block.used));
        if (emitted_ == 0) sink_(kZlibHeader, sizeof kZlibHeader);
        sink_(block.output.data(), block.outputSize);
        ++emitted_;
        return true;
    }

    uint64_t totalBytes_;
    uint64_t taken_ = 0;
    Sink sink_;
    uLong adler_ = 1;  // of no bytes
    Block* current_ = nullptr;  // the block being filled, none once every byte is in
    DeflateThreads::Pool& pool_;
    std::size_t helpers_;
    std::size_t lent_ = 0;  // helpers borrowed from pool_
    std::unique_ptr<RawDeflater> deflater_;  // the caller's own
    std::vector<Block> slots_;
    std::size_t filling_ = 0;  // blocks handed out by next()
    std::size_t emitted_ = 0;  // blocks written out
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_;
    std::condition_variable released_;
    std::vector<State> states_;
    std::deque<std::size_t> queue_;
    bool stopping_ = false;
    std::size_t helping_ = 0;  // helpers lent that have not come back
};

ParallelDeflate::ParallelDeflate(uint64_t totalBytes, int threads, Sink sink, DeflateThreads& helpers)
    : ring_(std::make_unique<Ring>(totalBytes, threads, std::move(sink), *helpers.pool_)) {}

ParallelDeflate::~ParallelDeflate() = default;

unsigned char* ParallelDeflate::room() { return ring_->room(); }

std::size_t ParallelDeflate::roomSize() const { return ring_->roomSize(); }

void ParallelDeflate::taken(std::size_t n) { ring_->taken(n); }

}  // namespace varirid

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace varirid {

// The threads that deflate the blocks of ParallelDeflate streams, started when a stream
// first wants them and kept for the streams after it: the frames of a film, written one
// after another, start no threads of their own, and each thread keeps its deflate stream
// from one block to the next. A stream borrows the threads it wants for its life; streams
// written at once borrow different ones, and more are started when none is free.
class DeflateThreads {
public:
    DeflateThreads();
    // Ends the threads; no stream may still borrow them.
    ~DeflateThreads();
    DeflateThreads(const DeflateThreads&) = delete;
    DeflateThreads& operator=(const DeflateThreads&) = delete;

    // The threads started so far.
    std::size_t started() const;

    // Those of the PNG writer, for the program's life.
    static DeflateThreads& shared();

private:
    friend class ParallelDeflate;
    class Pool;
    std::unique_ptr<Pool> pool_;
};

// One zlib stream (deflate at level 7, a 32 KiB window) of a number of bytes known
// beforehand, deflated on several threads at once. The bytes are cut into blocks of
// kBlockSize, each deflated on its own, primed with the kDictionarySize bytes before it
// and, but for the last, ended on a byte boundary; so the stream is the same for any
// number of threads and however the bytes are handed in.
//
// The caller writes its bytes straight into the block being filled (room(), then
// taken()); the stream goes to the sink in order, as the blocks are done, the zlib
// header before the first block and the Adler-32 trailer after the last. Errors from the
// sink, and from deflate, come out of taken().
class ParallelDeflate {
public:
    // Bytes in each block but the last.
    static constexpr std::size_t kBlockSize = 1 << 20;
    // What deflate may refer back to across a block's start.
    static constexpr std::size_t kDictionarySize = 32 * 1024;

    using Sink = std::function<void(const unsigned char* data, std::size_t size)>;

    // `threads`: those that deflate, the calling one included (1 at least); the others
    // are borrowed from `helpers`, which must outlive the stream.
    ParallelDeflate(uint64_t totalBytes, int threads, Sink sink, DeflateThreads& helpers = DeflateThreads::shared());
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Where the next bytes go, and how many fit there: what is left of the current block
    // and of the total (none once every byte is in).
    unsigned char* room();
    std::size_t roomSize() const;
    // `n` bytes, at most roomSize(), were written at room(). A full block goes to be
    // deflated; the last byte ends the stream.
    void taken(std::size_t n);

private:
    class Ring;
    std::unique_ptr<Ring> ring_;
};

}  // namespace varirid

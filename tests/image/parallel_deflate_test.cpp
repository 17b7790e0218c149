#include "image/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace varirid {
namespace {

constexpr std::size_t kBlock = ParallelDeflate::kBlockSize;

// Runs of repeated bytes between stretches of noise, so that deflate finds matches
// within a block and across its start.
std::vector<unsigned char> input(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    uint32_t state = 99;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i / 300) % 3 == 0 ? static_cast<unsigned char>(state >> 24) : static_cast<unsigned char>(i / 1000);
    }
    return bytes;
}

// The stream of `bytes` on `threads` threads, handed in `piece` bytes at a time.
std::vector<unsigned char> deflated(const std::vector<unsigned char>& bytes, int threads, std::size_t piece) {
    std::vector<unsigned char> stream;
    ParallelDeflate deflate(bytes.size(), threads, [&](const unsigned char* data, std::size_t size) {
        stream.insert(stream.end(), data, data + size);
    });
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t n = std::min({piece, bytes.size() - at, deflate.roomSize()});
        EXPECT_GT(n, 0u);
        std::memcpy(deflate.room(), bytes.data() + at, n);
        deflate.taken(n);
        at += n;
    }
    EXPECT_EQ(deflate.roomSize(), 0u);
    return stream;
}

std::vector<unsigned char> inflated(const std::vector<unsigned char>& stream, std::size_t expectedSize) {
    std::vector<unsigned char> out(expectedSize + 1);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    out.resize(size);
    return out;
}

// Around the ends of the first two blocks: the last block full, one byte long, or one
// byte short; the stream inflates to the bytes and is the same whatever the number of
// threads and however the bytes come.
TEST(ParallelDeflate, SameStreamOfTheBytesForAnyThreadsAndPieces) {
    for (const std::size_t size : {std::size_t{1}, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock}) {
        SCOPED_TRACE(size);
        const std::vector<unsigned char> bytes = input(size);
        const std::vector<unsigned char> stream = deflated(bytes, 1, size);
        EXPECT_TRUE(inflated(stream, size) == bytes);
        EXPECT_TRUE(deflated(bytes, 3, 4099) == stream);
    }
}

// A sink that fails before the last block: the error comes out of taken(), and the
// stream refuses more bytes rather than offer no room for ever. On one thread a block is
// deflated, and goes out, when its slot is wanted again: with the third block.
TEST(ParallelDeflate, FailureOfTheSinkComesOutAndStopsTheStream) {
    const std::vector<unsigned char> bytes = input(2 * kBlock + 10);
    ParallelDeflate deflate(bytes.size(), 1, [](const unsigned char*, std::size_t) {
        throw std::runtime_error("sink");
    });
    std::memcpy(deflate.room(), bytes.data(), kBlock);
    deflate.taken(kBlock);
    std::memcpy(deflate.room(), bytes.data() + kBlock, kBlock);
    EXPECT_THROW(deflate.taken(kBlock), std::runtime_error);
    EXPECT_THROW(deflate.roomSize(), std::logic_error);
}

}  // namespace
}  // namespace varirid

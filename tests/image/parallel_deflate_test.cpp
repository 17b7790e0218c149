#include "image/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "image/png_writer.h"
#include "tests/image/test_pictures.h"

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
std::vector<unsigned char> deflated(const std::vector<unsigned char>& bytes, int threads, std::size_t piece,
                                    DeflateThreads& helpers = DeflateThreads::shared()) {
    std::vector<unsigned char> stream;
    ParallelDeflate deflate(
        bytes.size(), threads,
        [&](const unsigned char* data, std::size_t size) { stream.insert(stream.end(), data, data + size); }, helpers);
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

// The helpers are borrowed for a stream's life and handed back: the streams after it,
// however they end, start no threads, and two streams at once do not share one.
TEST(ParallelDeflate, StreamsOneAfterAnotherBorrowTheSameThreads) {
    const std::vector<unsigned char> bytes = input(4 * kBlock + 7);
    const std::vector<unsigned char> stream = deflated(bytes, 1, bytes.size());
    DeflateThreads helpers;
    EXPECT_EQ(helpers.started(), 0u);
    EXPECT_TRUE(deflated(bytes, 3, 65536, helpers) == stream);
    EXPECT_EQ(helpers.started(), 2u);
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(deflated(bytes, 3, 65536, helpers) == stream);
    EXPECT_EQ(helpers.started(), 2u);

    // One that fails in its sink hands its helpers back too.
    {
        ParallelDeflate failing(bytes.size(), 3, [](const unsigned char*, std::size_t) {
            throw std::runtime_error("sink");
        }, helpers);
        std::size_t at = 0;
        bool failed = false;
        while (!failed && at < bytes.size()) {
            const std::size_t n = std::min(kBlock, bytes.size() - at);
            std::memcpy(failing.room(), bytes.data() + at, n);
            try {
                failing.taken(n);
            } catch (const std::runtime_error&) {
                failed = true;
            }
            at += n;
        }
        EXPECT_TRUE(failed);
    }
    EXPECT_TRUE(deflated(bytes, 3, 65536, helpers) == stream);
    EXPECT_EQ(helpers.started(), 2u);

    // Two at once, fed by turns, each with helpers of its own.
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    const auto sinkInto = [](std::vector<unsigned char>& out) {
        return [&out](const unsigned char* data, std::size_t size) { out.insert(out.end(), data, data + size); };
    };
    {
        ParallelDeflate a(bytes.size(), 3, sinkInto(first), helpers);
        ParallelDeflate b(bytes.size(), 3, sinkInto(second), helpers);
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t n = std::min(a.roomSize(), b.roomSize());
            std::memcpy(a.room(), bytes.data() + at, n);
            std::memcpy(b.room(), bytes.data() + at, n);
            a.taken(n);
            b.taken(n);
            at += n;
        }
    }
    EXPECT_TRUE(first == stream);
    EXPECT_TRUE(second == stream);
    EXPECT_EQ(helpers.started(), 4u);
}

// The PNG writer's helpers are the program's shared ones: a film's frames, a file each,
// start threads for the first alone. More threads than the shared ones have, so that the
// first file has to start some whatever ran before it in this process.
TEST(ParallelDeflate, PngFilesOneAfterAnotherBorrowTheSharedThreads) {
    const testing::TestPicture picture = testing::noise(700, 600, 5);  // two blocks of rows
    ASSERT_GT((1 + 3 * std::size_t{700}) * 600, kBlock);
    testing::TempFolder folder;
    const std::size_t before = DeflateThreads::shared().started();
    const int threads = static_cast<int>(before) + 3;
    std::vector<unsigned char> firstFile;
    for (int frame = 0; frame < 3; ++frame) {
        const std::string path = folder.file("frame" + std::to_string(frame) + ".png");
        writeWhole(*openPngWriter(picture.width(), picture.height(), path, threads), picture.view());
        EXPECT_EQ(DeflateThreads::shared().started(), before + 2) << "frame " << frame;
        if (frame == 0) firstFile = testing::readBytes(path);
        EXPECT_TRUE(testing::readBytes(path) == firstFile) << "frame " << frame;
    }
}

}  // namespace
}  // namespace varirid

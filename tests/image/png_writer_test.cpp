/*
 * Writes pictures to PNG files, then takes the bytes apart independently of the writer. chunksOf
 * splits a file into chunks, the test checks their order, sizes and CRCs and joins the IDAT data,
 * inflateAll unpacks that, and the row filter is undone by hand to compare pixel by pixel. The
 * unpacked rows are then compressed with zlib directly to judge the size or exact bytes of the
 * stream, and outside Windows pngcheck examines the file as well.
 */
#include "image/png_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/parallel_deflate.h"
#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

struct Chunk {
    std::string type;
    std::vector<unsigned char> data;
    bool crcGood;
};

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes more
// than its data. IHDR with 13 data bytes starts at 8, behind the signature, and the next chunk at
// 33.
std::vector<Chunk> chunksOf(const std::vector<unsigned char>& file) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_GE(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), kSignature, 8), 0);
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = bigEndian32(&file[at]);
        // A length that runs past the end stops the walk before anything is read there; `at` then
        // stays short of the file size and the check below fails.
        if (at + 12 + length > file.size()) break;
        const unsigned char* type = &file[at + 4];
        // The CRC covers type and data but not the length field, hence 4 + length bytes from the
        // type on.
        const uLong crc = crc32(0L, type, 4 + length);
        chunks.push_back({std::string(type, type + 4), {type + 4, type + 4 + length},
                          crc == bigEndian32(type + 4 + length)});
        at += 12 + length;
    }
    EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
    return chunks;
}

// Unpacks in 64 KiB pieces. The loop also ends on broken or truncated input, since inflate then
// returns an error such as Z_BUF_ERROR instead of Z_OK.
std::vector<unsigned char> inflateAll(const std::vector<unsigned char>& deflated) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::vector<unsigned char> out;
    std::vector<unsigned char> buffer(1 << 16);
    z.next_in = const_cast<unsigned char*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&z, Z_NO_FLUSH);
        // next_out points just behind the bytes this round produced, so a partly filled buffer
        // adds no stale ones.
        out.insert(out.end(), buffer.data(), z.next_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "data after the end of the zlib stream";
    inflateEnd(&z);
    return out;
}

struct PngCase {
    const char* name;
    TestPicture picture;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its output instead of
// the raw bytes of the case.
void PrintTo(const PngCase& c, std::ostream* out) { *out << c.name; }

// Noise hardly compresses: 300 x 200 makes 200 rows of 901 bytes, 180200 in all, which needs three
// IDAT chunks of at most 65535 bytes.
std::vector<PngCase> pngCases() {
    return {
        {"base area size", gradient(362, 240)},
        {"one pixel", gradient(1, 1)},
        {"one column", gradient(1, 50)},
        {"noise over several IDAT chunks", noise(300, 200, 7)},
        {"noise over several deflate blocks", noise(700, 1100, 5)},
    };
}

class PngWriter : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngWriter, FileHoldsThePictureInTheFixedLayout) {
    const TestPicture& picture = GetParam().picture;
    // Its destructor removes the file on every way out, including the early return of a failed
    // ASSERT.
    TempFolder folder;
    const std::string path = folder.file("bild.png");
    writeWhole(*openPngWriter(picture.width(), picture.height(), path), picture.view());

    const std::vector<Chunk> chunks = chunksOf(readBytes(path));
    // An ASSERT, because front() and back() below need a chunk to exist; the smallest valid file
    // has IHDR, one IDAT and IEND.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.empty());
    std::vector<unsigned char> deflated;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_TRUE(chunks[i].crcGood) << chunks[i].type << " " << i;
        if (i == 0 || i + 1 == chunks.size()) continue;
        EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
        // With five chunks, 1 and 2 must be full, while 3 is the last IDAT and may be shorter.
        if (i + 2 < chunks.size()) {
            EXPECT_EQ(chunks[i].data.size(), 65535u) << "every IDAT but the last is full";
        } else {
            EXPECT_GT(chunks[i].data.size(), 0u);
            EXPECT_LE(chunks[i].data.size(), 65535u);
        }
        // The IDAT chunks together carry one zlib stream that may be cut anywhere, so it can be
        // inflated only once joined.
        deflated.insert(deflated.end(), chunks[i].data.begin(), chunks[i].data.end());
    }

    const std::vector<unsigned char>& ihdr = chunks.front().data;
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(bigEndian32(&ihdr[0]), static_cast<uint32_t>(picture.width()));
    EXPECT_EQ(bigEndian32(&ihdr[4]), static_cast<uint32_t>(picture.height()));
    EXPECT_EQ(ihdr[8], 8) << "bit depth";
    EXPECT_EQ(ihdr[9], 2) << "truecolour";
    EXPECT_EQ(ihdr[10], 0) << "compression method";
    EXPECT_EQ(ihdr[11], 0) << "filter method";
    EXPECT_EQ(ihdr[12], 0) << "no interlace";

    // One filter byte and three colour bytes per pixel: a width of 362 gives 1087 bytes a row.
    const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(picture.width());
    const std::vector<unsigned char> rows = inflateAll(deflated);
    ASSERT_EQ(rows.size(), rowSize * static_cast<std::size_t>(picture.height()));
    for (int32_t y = 0; y < picture.height(); ++y) {
        const unsigned char* row = &rows[static_cast<std::size_t>(y) * rowSize];
        ASSERT_EQ(row[0], 1) << "filter type of row " << y;
        // Filter type 1 stores each byte as the difference from the same channel one pixel to the
        // left, modulo 256. The first pixel counts from zero, so this starts afresh in each row.
        // After 250, a stored 10 gives 260 & 0xFF = 4.
        unsigned left[3] = {0, 0, 0};
        for (int32_t x = 0; x < picture.width(); ++x) {
            unsigned value[3];
            for (int c = 0; c < 3; ++c) value[c] = left[c] = (row[1 + 3 * x + c] + left[c]) & 0xFFu;
            ASSERT_EQ(rgb(value[0], value[1], value[2]), picture.at(x, y)) << "pixel " << x << "," << y;
        }
    }

    // Within one deflate block, zlib's own compress at level 7, with its defaults otherwise,
    // makes the same stream; blocks deflated apart cost at most a few bytes each.
    uLongf expectedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> expected(expectedSize);
    ASSERT_EQ(compress2(expected.data(), &expectedSize, rows.data(), static_cast<uLong>(rows.size()), 7), Z_OK);
    // compress2 has replaced the capacity in expectedSize with the length it really wrote.
    expected.resize(expectedSize);
    if (rows.size() <= ParallelDeflate::kBlockSize) {
        EXPECT_TRUE(deflated == expected) << "the IDAT data is not zlib's level-7 stream of the rows";
    } else {
        EXPECT_LE(deflated.size(), expected.size() + expected.size() / 100);
    }

#ifndef _WIN32
    // pngcheck is a host program, which the Windows build cannot start; the end-to-end test
    // of varirid-render runs it on that build's pictures.
    const std::string check = std::string(PNGCHECK_PROGRAM) + " -q '" + path + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, PngWriter, ::testing::ValuesIn(pngCases()));

}  // namespace
}  // namespace varirid

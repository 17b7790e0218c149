/*
 * Writes noise pictures of several sizes with writePicture, reads the files back as raw bytes and
 * compares them with the pictures they came from. One parameterised test checks the file's length,
 * then the 54 bytes of headers field by field, then the pixels. The length has to be asserted
 * first, because the later checks index straight into the bytes.
 */
#include "image/image_format.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

class BmpWriter : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(BmpWriter, HeadersAndBottomUpRows) {
    const auto [width, height] = GetParam();
    const TestPicture picture = noise(width, height, 5);
    TempFolder folder;
    const std::string path = folder.file("bild.bmp");
    writePicture(ImageFormat::Bmp, picture.view(), path);
    const std::vector<unsigned char> f = readBytes(path);
    // Four bytes a pixel make any row a multiple of four bytes long, so no row padding enters the
    // sum: 3 x 2 gives 24 bytes of pixels and a file of 78.
    const uint32_t imageSize = 4u * static_cast<uint32_t>(width * height);
    ASSERT_EQ(f.size(), 54u + imageSize);

    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(littleEndian32(&f[2]), f.size()) << "file size";
    EXPECT_EQ(littleEndian32(&f[6]), 0u) << "reserved";
    EXPECT_EQ(littleEndian32(&f[10]), 54u) << "offset of the pixels";
    EXPECT_EQ(littleEndian32(&f[14]), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(littleEndian32(&f[18]), static_cast<uint32_t>(width));
    EXPECT_EQ(littleEndian32(&f[22]), static_cast<uint32_t>(height)) << "positive: bottom-up";
    EXPECT_EQ(littleEndian16(&f[26]), 1u) << "planes";
    EXPECT_EQ(littleEndian16(&f[28]), 32u) << "bits per pixel";
    EXPECT_EQ(littleEndian32(&f[30]), 0u) << "BI_RGB";
    EXPECT_EQ(littleEndian32(&f[34]), imageSize);
    EXPECT_EQ(littleEndian32(&f[38]), 0u) << "horizontal resolution: not known";
    EXPECT_EQ(littleEndian32(&f[42]), 0u) << "vertical resolution: not known";
    EXPECT_EQ(littleEndian32(&f[46]), 0u) << "colours used: no table";
    EXPECT_EQ(littleEndian32(&f[50]), 0u) << "important colours: all";

    for (int32_t y = 0; y < height; ++y) {
        // The picture's last row comes first in the file: at 3 x 2, y = 0 is read from 54 + 1 * 12
        // = 66 and y = 1 from 54.
        const unsigned char* row = &f[54 + static_cast<std::size_t>(height - 1 - y) * 4 * width];
        for (int32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + 4 * x;
            ASSERT_EQ(rgb(p[2], p[1], p[0]), picture.at(x, y)) << x << "," << y;
            ASSERT_EQ(p[3], 0) << "reserved byte";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpWriter,
                         ::testing::Values(std::pair{362, 240}, std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 1}));

}  // namespace
}  // namespace varirid

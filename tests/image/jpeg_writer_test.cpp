/*
 * Writes a gradient picture to a JPEG file in a temporary folder and checks that one file in two
 * independent ways. First the raw bytes are walked to collect the marker sequence, which shows the
 * frame type, the number of scans and the absence of restart markers. Then libjpeg decodes the
 * same file, so that its header fields can be checked and each decoded row compared with the
 * source pixels. The parameter of each run is the width and height of the picture.
 */
#include "image/image_format.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <gtest/gtest.h>

#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

// The markers of a JPEG file in order, with the entropy-coded data stepped over; inside
// that data a 0xFF is followed by a stuffed zero or by a marker (RSTn, EOI).
std::vector<int> markersOf(const std::vector<unsigned char>& file) {
    std::vector<int> markers;
    std::size_t at = 0;
    bool inScan = false;
    while (at + 1 < file.size()) {
        // Outside a scan each segment must end exactly where the next marker begins, so a byte
        // other than 0xFF is accepted only in entropy-coded data.
        if (file[at] != 0xFF) {
            EXPECT_TRUE(inScan) << "stray byte at " << at;
            ++at;
            continue;
        }
        const int marker = file[at + 1];
        if (marker == 0x00 || marker == 0xFF) {
            // A stuffed zero is skipped along with its 0xFF. Of two 0xFF in a row only the first
            // is skipped, since the second may itself begin a marker.
            at += marker == 0x00 ? 2 : 1;
            continue;
        }
        markers.push_back(marker);
        at += 2;
        const bool standalone = marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7);
        if (!standalone) {
            // The big-endian length counts its own two bytes but not the marker: with 00 10 the
            // position moves 16 bytes on from the length field, to the end of the segment.
            at += (std::size_t{file[at]} << 8) | file[at + 1];
            // Restart markers are standalone and do not come here, so the data after one still
            // counts as part of the scan.
            inScan = marker == 0xDA;
        }
        if (marker == 0xD9) break;
    }
    return markers;
}

class JpegWriter : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(JpegWriter, FileIsBaselineJfifAndShowsThePicture) {
    const auto [width, height] = GetParam();
    const TestPicture picture = gradient(width, height);
    TempFolder folder;
    const std::string path = folder.file("bild.jpg");
    writePicture(ImageFormat::Jpeg, picture.view(), path);

    const std::vector<int> markers = markersOf(readBytes(path));
    // Guards the access to the second marker below.
    ASSERT_GE(markers.size(), 3u);
    EXPECT_EQ(markers.front(), 0xD8) << "SOI";
    EXPECT_EQ(markers[1], 0xE0) << "APP0 (JFIF) right after SOI";
    EXPECT_EQ(markers.back(), 0xD9) << "EOI";
    const std::multiset<int> seen(markers.begin(), markers.end());
    EXPECT_EQ(seen.count(0xC0), 1u) << "one baseline frame";
    EXPECT_EQ(seen.count(0xDA), 1u) << "one scan: sequential";
    for (const int marker : markers) {
        // 0xC4 (Huffman tables) and 0xCC (arithmetic conditioning) lie within the range of the
        // frame markers but start no frame.
        EXPECT_FALSE(marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC)
            << "a frame other than baseline: " << std::hex << marker;
        EXPECT_NE(marker, 0xDD) << "DRI";
        EXPECT_FALSE(marker >= 0xD0 && marker <= 0xD7) << "restart marker";
    }

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    jpeg_error_mgr errors;
    jpeg_decompress_struct info;
    // The error manager has to be in place before the decompressor is created, because libjpeg
    // reports failures through it from then on.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_TRUE(info.saw_JFIF_marker);
    EXPECT_EQ(info.JFIF_major_version, 1);
    EXPECT_EQ(info.JFIF_minor_version, 1);
    // Unit 0 means that the densities give only the pixel aspect ratio, here 1:1.
    EXPECT_EQ(info.density_unit, 0);
    EXPECT_EQ(info.X_density, 1);
    EXPECT_EQ(info.Y_density, 1);
    EXPECT_FALSE(info.progressive_mode);
    EXPECT_FALSE(info.arith_code);
    EXPECT_EQ(info.restart_interval, 0u);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    ASSERT_EQ(info.num_components, 3);
    // Both colour components have half the luma resolution in each direction, so one coded unit
    // covers 16 x 16 pixels.
    const int sampling[3][2] = {{2, 2}, {1, 1}, {1, 1}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(info.comp_info[c].h_samp_factor, sampling[c][0]) << "component " << c;
        EXPECT_EQ(info.comp_info[c].v_samp_factor, sampling[c][1]) << "component " << c;
    }
    EXPECT_EQ(info.image_width, static_cast<JDIMENSION>(width));
    EXPECT_EQ(info.image_height, static_cast<JDIMENSION>(height));

    // Reading the header sets the default output space, so the choice comes after it and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> row(3 * static_cast<std::size_t>(width));
    long totalDifference = 0;
    int largestDifference = 0;
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline.
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int32_t x = 0; x < width; ++x) {
            const Pixel p = picture.at(x, y);
            const int want[3] = {static_cast<int>(redOf(p)), static_cast<int>(greenOf(p)), static_cast<int>(blueOf(p))};
            for (int c = 0; c < 3; ++c) {
                const int difference = std::abs(row[3 * static_cast<std::size_t>(x) + c] - want[c]);
                totalDifference += difference;
                largestDifference = std::max(largestDifference, difference);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    // A smooth picture at quality 90 comes back within a few levels.
    EXPECT_LE(static_cast<double>(totalDifference) / (3.0 * width * height), 2.5);
    EXPECT_LE(largestDifference, 12);
}

// Sizes that are and are not whole multiples of the 16 x 16 blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegWriter,
                         ::testing::Values(std::pair{362, 240}, std::pair{1, 1}, std::pair{37, 23}, std::pair{16, 16}));

}  // namespace
}  // namespace varirid

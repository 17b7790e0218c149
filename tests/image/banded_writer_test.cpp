// The writers take a picture in bands of any height: the file is the same byte for byte
// whether the rows come one at a time, a few at a time or all at once, and, for PNG,
// whatever the number of threads that deflate them.

#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/buffer_platform.h"
#include "image/image_format.h"
#include "image/parallel_deflate.h"
#include "image/png_kernels.h"
#include "core/render.h"
#include "tests/image/test_pictures.h"
#include "core/view.h"

namespace varirid {
namespace {

using namespace varirid::testing;

// The rows of `picture` in bands of `rows`, the last one lower, every pass of the writer.
void writeInBands(PictureWriter& writer, const PictureView& picture, int32_t rows) {
    for (int pass = 0; pass < writer.passes(); ++pass) {
        for (int32_t first = 0; first < picture.height; first += rows) {
            const int32_t n = std::min(rows, picture.height - first);
            writer.addRows({picture.row(first), picture.width, n, picture.stride});
        }
    }
    writer.commit();
}

std::vector<unsigned char> bandedFile(ImageFormat format, const PictureView& picture, int32_t rows, int threads,
                                      const TempFolder& folder) {
    const std::string path = folder.file("bild");
    const auto writer = openPictureWriter(format, picture.width, picture.height, path, threads);
    writeInBands(*writer, picture, rows);
    return readBytes(path);
}

// A rendered picture: few colours in long runs, as the writers mostly see them.
TestPicture rendered(int32_t width, int32_t height) {
    ViewRecord view;
    setCreationValues(view);
    BreiteAnpassen(view, width, height);
    BufferPlatform platform(width, height);
    Zeichnen(view, PassSwitches{}, platform);
    TestPicture picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) picture.at(x, y) = platform.pixels()[static_cast<std::size_t>(y) * width + x];
    }
    return picture;
}

TEST(BandedWriters, SameBytesForAnyBandHeightAndThreadCount) {
    struct Case {
        const char* name;
        TestPicture picture;
    };
    // The noise fills more than two deflate blocks, so that PNG's blocks meet inside rows.
    const std::vector<Case> pictures = {
        {"rendered", rendered(362, 240)},
        {"noise over deflate blocks", noise(613, 1000, 11)},
        {"one column", gradient(1, 50)},
    };
    for (const ImageFormat format : {ImageFormat::Bmp, ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Gif}) {
        for (const Case& c : pictures) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(format));
            TempFolder folder;
            const PictureView view = c.picture.view();
            const std::vector<unsigned char> whole = bandedFile(format, view, view.height, 1, folder);
            ASSERT_FALSE(whole.empty());
            for (const int32_t rows : {1, 7}) {
                for (const int threads : {1, 2, 3}) {
                    EXPECT_TRUE(bandedFile(format, view, rows, threads, folder) == whole)
                        << rows << " rows a band, " << threads << " threads";
                }
            }
            writePicture(format, view, folder.file("ganz"));
            EXPECT_TRUE(readBytes(folder.file("ganz")) == whole) << "writePicture";
        }
    }
}

TEST(BandedWriters, UncommittedWriterLeavesNothingAndKeepsTheOldFile) {
    const TestPicture picture = noise(40, 30, 2);
    for (const ImageFormat format : {ImageFormat::Bmp, ImageFormat::Jpeg, ImageFormat::Png, ImageFormat::Gif}) {
        TempFolder folder;
        const std::string path = folder.file("bild");
        writeBytes(path, "die alte Datei");
        {
            const auto writer = openPictureWriter(format, 40, 30, path);
            writer->addRows({picture.view().pixels, 40, 10, picture.view().stride});
        }
        const auto bytes = readBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "die alte Datei") << static_cast<int>(format);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"bild"});
    }
}

// More blocks than the writer keeps at once on one, two and three threads, so that each
// place in its ring is filled again while others are still being deflated.
TEST(BandedWriters, PngSameBytesWhenBlocksOutnumberTheirPlaces) {
    const TestPicture picture = rendered(1600, 1200);  // over five blocks
    const PictureView view = picture.view();
    TempFolder folder;
    const std::vector<unsigned char> whole = bandedFile(ImageFormat::Png, view, view.height, 1, folder);
    ASSERT_GT(whole.size(), 0u);
    for (const int threads : {1, 2, 3}) {
        for (const int32_t rows : {view.height, 7}) {
            EXPECT_TRUE(bandedFile(ImageFormat::Png, view, rows, threads, folder) == whole)
                << rows << " rows a band, " << threads << " threads";
        }
    }
}

// Deflating blocks apart, each primed with the 32 KiB before it, costs under 1% against
// one zlib stream of the same rows at the same level.
TEST(BandedWriters, PngBlocksCostUnderOnePercentOfZlibSize) {
    const TestPicture picture = rendered(1600, 1200);  // over five blocks
    TempFolder folder;
    const std::string path = folder.file("bild.png");
    writeWhole(*openPictureWriter(ImageFormat::Png, picture.width(), picture.height(), path, 2), picture.view());
    const std::size_t fileSize = readBytes(path).size();

    const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(picture.width());
    std::vector<unsigned char> rows(rowSize * static_cast<std::size_t>(picture.height()));
    for (int32_t y = 0; y < picture.height(); ++y) {
        subFilterRow(picture.view().row(y), picture.width(), &rows[static_cast<std::size_t>(y) * rowSize]);
    }
    ASSERT_GT(rows.size(), 5 * ParallelDeflate::kBlockSize);
    uLongf zlibSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> deflated(zlibSize);
    ASSERT_EQ(compress2(deflated.data(), &zlibSize, rows.data(), static_cast<uLong>(rows.size()), 7), Z_OK);
    // The file adds 8 bytes of signature, 25 of IHDR, 12 of IEND and 12 for each IDAT.
    const std::size_t overhead = 8 + 25 + 12 + 12 * ((zlibSize + 65534) / 65535);
    EXPECT_LE(fileSize, overhead + zlibSize + zlibSize / 100) << "zlib alone: " << zlibSize;
}

}  // namespace
}  // namespace varirid

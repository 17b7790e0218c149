/*
 * Writes pictures as GIF and reads them back in two independent ways. layoutOf walks the raw bytes
 * and checks block order, flags and sizes that a decoder would hide, while decode lets giflib turn
 * the file into indices and colours. writeAndRead runs both on the same file and hands the decoded
 * picture to the tests. These then expect exact colours where the palette can hold them, the mean
 * where colours share a box, and bounded errors for a gradient with far more colours than the
 * table.
 */
#include "image/image_format.h"

#include <gif_lib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/octree_palette.h"
#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

// The blocks of a GIF file as laid out in the file itself, read byte by byte.
struct Layout {
    // The defaults are chosen to fail the checks in writeAndRead: left and top are 1, the global
    // table and interlacing are on. When layoutOf returns early, the fields it did not reach
    // therefore show up as failures.
    std::string signature;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    bool globalTable = true;
    int afterScreen = 0;  // the byte after the screen descriptor: 0x2C for an image, 0x21 for an extension
    uint32_t left = 1, top = 1, width = 0, height = 0;
    bool localTable = false;
    bool interlaced = true;
    int tableSize = 0;
    int codeSize = 0;
    bool trailerLast = false;  // the image data ends in the trailer, the last byte
};

Layout layoutOf(const std::vector<unsigned char>& f) {
    Layout l;
    // The fixed part read below ends at f[22]; the 24th byte is the first of the colour table or,
    // without one, the code size.
    if (f.size() < 24) return l;
    l.signature.assign(f.begin(), f.begin() + 6);
    l.screenWidth = littleEndian16(&f[6]);
    l.screenHeight = littleEndian16(&f[8]);
    l.globalTable = (f[10] & 0x80) != 0;
    l.afterScreen = f[13];
    // The offsets from 14 on hold only if the image descriptor directly follows the 13 bytes of
    // signature and screen descriptor, so anything else ends the reading here.
    if (l.globalTable || l.afterScreen != 0x2C) return l;
    l.left = littleEndian16(&f[14]);
    l.top = littleEndian16(&f[16]);
    l.width = littleEndian16(&f[18]);
    l.height = littleEndian16(&f[20]);
    l.localTable = (f[22] & 0x80) != 0;
    l.interlaced = (f[22] & 0x40) != 0;
    // The three low bits hold the exponent less one: 0 means 2 entries, 4 means 32 and 7 means
    // 256.
    l.tableSize = 2 << (f[22] & 7);
    // An entry takes three bytes, so a table of 256 puts the code size at 23 + 768 = 791.
    std::size_t at = 23 + (l.localTable ? 3 * static_cast<std::size_t>(l.tableSize) : 0);
    if (at >= f.size()) return l;
    // The image data follows as sub-blocks, each led by its length, so a step of 1 + length
    // reaches the next one. A length of 0 ends them.
    l.codeSize = f[at++];
    while (at < f.size() && f[at] != 0) at += 1 + f[at];
    // The size test comes first: it makes f[at + 1] the last byte of the file, and it fails when
    // the walk ran past the end without meeting a zero length.
    l.trailerLast = at + 2 == f.size() && f[at + 1] == 0x3B;
    return l;
}

struct DecodedGif {
    std::vector<Pixel> pixels;
    std::vector<uint8_t> indices;
    int extensionBlocks = 0;
    int images = 0;
    bool globalTable = false;
};

DecodedGif decode(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    DecodedGif d;
    // The ASSERT macros need a function that returns void, so the failure is recorded above and an
    // empty result is returned by hand.
    if (!gif) return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    d.images = gif->ImageCount;
    d.globalTable = gif->SColorMap != nullptr;
    d.extensionBlocks = gif->ExtensionBlockCount;
    if (gif->ImageCount >= 1) {
        const SavedImage& image = gif->SavedImages[0];
        // giflib keeps extension blocks that precede an image with that image and those after the
        // last image with the file, so both counts are needed.
        d.extensionBlocks += image.ExtensionBlockCount;
        // This is the image's local table. Without one the loop adds nothing, and the pixel count
        // in writeAndRead fails.
        const ColorMapObject* map = image.ImageDesc.ColorMap;
        const std::size_t n = static_cast<std::size_t>(image.ImageDesc.Width) * static_cast<std::size_t>(image.ImageDesc.Height);
        for (std::size_t i = 0; i < n && map; ++i) {
            const int index = image.RasterBits[i];
            EXPECT_LT(index, map->ColorCount);
            const GifColorType& c = map->Colors[index];
            d.indices.push_back(static_cast<uint8_t>(index));
            d.pixels.push_back(rgb(c.Red, c.Green, c.Blue));
        }
    }
    // Closing frees the saved images and their tables, so all that the tests need has been copied
    // into d by now.
    DGifCloseFile(gif, &error);
    return d;
}

// Checks the fixed layout and returns the decoded picture.
DecodedGif writeAndRead(const TestPicture& picture, int expectedTableSize) {
    TempFolder folder;
    const std::string path = folder.file("bild.gif");
    writePicture(ImageFormat::Gif, picture.view(), path);
    const Layout l = layoutOf(readBytes(path));
    EXPECT_EQ(l.signature, "GIF87a");
    EXPECT_EQ(l.screenWidth, static_cast<uint32_t>(picture.width()));
    EXPECT_EQ(l.screenHeight, static_cast<uint32_t>(picture.height()));
    EXPECT_FALSE(l.globalTable);
    EXPECT_EQ(l.afterScreen, 0x2C) << "the image comes first, no extension block";
    EXPECT_EQ(l.left, 0u);
    EXPECT_EQ(l.top, 0u);
    EXPECT_EQ(l.width, static_cast<uint32_t>(picture.width()));
    EXPECT_EQ(l.height, static_cast<uint32_t>(picture.height()));
    EXPECT_TRUE(l.localTable);
    EXPECT_FALSE(l.interlaced);
    EXPECT_EQ(l.tableSize, expectedTableSize);
    // The code size is the number of bits that index the table, but GIF allows no less than 2: a
    // table of 2 gives 2, one of 32 gives 5 and one of 256 gives 8.
    int bits = 1;
    while ((1 << bits) < l.tableSize) ++bits;
    EXPECT_EQ(l.codeSize, std::max(bits, 2)) << "LZW minimum code size";
    EXPECT_TRUE(l.trailerLast) << "one image, then the trailer";

    DecodedGif d = decode(path);
    EXPECT_EQ(d.images, 1);
    EXPECT_FALSE(d.globalTable);
    EXPECT_EQ(d.extensionBlocks, 0);
    EXPECT_EQ(d.pixels.size(), static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()));
    return d;
}

// n colours, each in a box of its own (the six high bits of each channel differ), with
// low bits set so that they are not the boxes' corners.
TestPicture fewColours(int n) {
    TestPicture picture(37, 19);
    for (int32_t y = 0; y < picture.height(); ++y) {
        for (int32_t x = 0; x < picture.width(); ++x) {
            // The steps 7 and 13 reach every index below n in these 37 x 19 pixels for n up to
            // 256, so the picture really has n colours. Index 129 becomes (35, 5, 134).
            const auto i = static_cast<unsigned>((x * 7 + y * 13) % n);
            picture.at(x, y) = rgb((i % 8) * 32 + 3, ((i / 8) % 8) * 32 + 5, (i / 64) * 64 + 6);
        }
    }
    return picture;
}

class FewColours : public ::testing::TestWithParam<std::pair<int, int>> {};

// A colour alone in its box is its own mean, so the palette holds it exactly and error diffusion
// has no error to spread.
TEST_P(FewColours, AreKeptExactlyInATableOfThePowerOfTwoThatHoldsThem) {
    const auto [colours, tableSize] = GetParam();
    const TestPicture picture = fewColours(colours);
    const DecodedGif d = writeAndRead(picture, tableSize);
    // The size check in writeAndRead does not stop the test; this one does, before the pixels are
    // indexed.
    ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(picture.width() * picture.height()));
    for (int32_t y = 0; y < picture.height(); ++y) {
        for (int32_t x = 0; x < picture.width(); ++x) {
            ASSERT_EQ(d.pixels[static_cast<std::size_t>(y * picture.width() + x)], picture.at(x, y)) << x << "," << y;
        }
    }
}

// The counts include tables filled exactly (2 and 256) and colours that just overflow the next
// smaller table: 3, 5, 17 and 129.
INSTANTIATE_TEST_SUITE_P(Counts, FewColours,
                         ::testing::Values(std::pair{1, 2}, std::pair{2, 2}, std::pair{3, 4}, std::pair{5, 8},
                                           std::pair{17, 32}, std::pair{129, 256}, std::pair{256, 256}));

TEST(GifWriter, ColoursOfOneBoxBecomeTheMeanOfTheirPixels) {
    // 16 and 19 share their six high bits: three pixels of one and one of the other give
    // the one colour (16 * 3 + 19) / 4 = 16.75, rounded to 17.
    TestPicture picture(4, 1);
    for (int32_t x = 0; x < 3; ++x) picture.at(x, 0) = rgb(16, 16, 16);
    picture.at(3, 0) = rgb(19, 19, 19);
    // One colour still gets a table of 2, the smallest size the field can state.
    const DecodedGif d = writeAndRead(picture, 2);
    for (const Pixel p : d.pixels) EXPECT_EQ(p, rgb(17, 17, 17));
}

TEST(GifWriter, SmoothGradientIsReproducedClosely) {
    const TestPicture picture = gradient(256, 128);  // 32768 colours
    const DecodedGif d = writeAndRead(picture, 256);
    // The table in the file always has a power of two entries. Building the palette again tells
    // how many of them are real, and the indices must stay below that.
    const std::size_t paletteSize = octreePalette(picture.view()).size();
    const int32_t w = picture.width();
    long total = 0;
    int largest = 0;
    for (int32_t y = 0; y < picture.height(); ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            ASSERT_LT(d.indices[i], paletteSize) << "a padding entry is used";
            const Pixel want = picture.at(x, y);
            const Pixel got = d.pixels[i];
            for (const int shift : {16, 8, 0}) {
                // Both channels become int before the subtraction, because an unsigned difference
                // would wrap when got is below want.
                const int diff = std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF));
                total += diff;
                largest = std::max(largest, diff);
            }
        }
    }
    // 256 colours over this gradient lie some 16 levels apart.
    EXPECT_LE(static_cast<double>(total) / (3.0 * w * picture.height()), 5.0);
    EXPECT_LE(largest, 24);
    // Error diffusion keeps the mean of each 8 x 8 block closer than the palette's spacing.
    for (int32_t by = 0; by < picture.height(); by += 8) {
        // Both sides are multiples of 8, so the blocks never reach beyond the picture.
        for (int32_t bx = 0; bx < w; bx += 8) {
            for (const int shift : {16, 8, 0}) {
                int want = 0;
                int got = 0;
                for (int32_t y = by; y < by + 8; ++y) {
                    for (int32_t x = bx; x < bx + 8; ++x) {
                        want += static_cast<int>((picture.at(x, y) >> shift) & 0xFF);
                        got += static_cast<int>((d.pixels[static_cast<std::size_t>(y * w + x)] >> shift) & 0xFF);
                    }
                }
                // The sums are compared, not the single pixels, so errors of opposite sign cancel.
                // The limit of 64 * 6 = 384 lets the mean of a block's 64 pixels be off by 6
                // levels.
                ASSERT_LE(std::abs(want - got), 64 * 6) << "block " << bx << "," << by << " channel " << shift;
            }
        }
    }
}

}  // namespace
}  // namespace varirid

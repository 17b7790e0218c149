#include "image/png_kernels.h"

#include <zlib.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cpu_level.h"
#include "image/image_format.h"
#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

const char* levelName(PngKernelLevel level) {
    switch (level) {
        case PngKernelLevel::Scalar: return "scalar";
        case PngKernelLevel::Ssse3: return "SSSE3";
    }
    return "?";
}

// Every level this machine runs, the plain one first.
std::vector<PngKernelLevel> levelsHere() {
    std::vector<PngKernelLevel> levels = {PngKernelLevel::Scalar};
    if (widestPngKernelLevel() >= PngKernelLevel::Ssse3) levels.push_back(PngKernelLevel::Ssse3);
    return levels;
}

class PngKernels : public ::testing::Test {
protected:
    void TearDown() override { setPngKernelLevel(widestPngKernelLevel()); }
};

// The kernels' widest level is the processor's, found once for the engine as well.
TEST_F(PngKernels, WidestLevelIsTheProcessors) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const PngKernelLevel expected = cpuLevel() >= CpuLevel::Ssse3 ? PngKernelLevel::Ssse3 : PngKernelLevel::Scalar;
#else
    const PngKernelLevel expected = PngKernelLevel::Scalar;
#endif
    EXPECT_EQ(widestPngKernelLevel(), expected);
}

// Every width up to a few vectors, so that each way a row can end is met; bytes after
// the row are guards that the filter must leave alone.
TEST_F(PngKernels, SubFilterOfEveryShortWidthMatchesTheByteArithmetic) {
    const TestPicture picture = noise(40, 1, 11);
    for (const PngKernelLevel level : levelsHere()) {
        ASSERT_EQ(setPngKernelLevel(level), level);
        for (int32_t width = 1; width <= picture.width(); ++width) {
            SCOPED_TRACE(::testing::Message() << levelName(level) << ", width " << width);
            const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(width);
            std::vector<unsigned char> out(rowSize + 16, 0xA5);
            subFilterRow(picture.view().row(0), width, out.data());
            EXPECT_EQ(out[0], 1);
            for (int32_t x = 0; x < width; ++x) {
                const Pixel p = picture.at(x, 0);
                const Pixel left = x > 0 ? picture.at(x - 1, 0) : 0;
                const unsigned expected[3] = {(redOf(p) - redOf(left)) & 0xFFu, (greenOf(p) - greenOf(left)) & 0xFFu,
                                              (blueOf(p) - blueOf(left)) & 0xFFu};
                for (int c = 0; c < 3; ++c) ASSERT_EQ(out[1 + 3 * x + c], expected[c]) << "pixel " << x << " byte " << c;
            }
            for (std::size_t i = rowSize; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "written past the row at " << i;
        }
    }
}

// Lengths around the vector width and the run after which the sums are reduced, on bytes
// of 255 (the largest sums) and on noise, from a fresh start and from a running checksum.
TEST_F(PngKernels, Adler32AgreesWithZlibOnEveryLengthThatMatters) {
    const std::vector<unsigned char> mixed = [] {
        std::vector<unsigned char> bytes(70000);
        uint32_t state = 12345;
        for (unsigned char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(state >> 23);
        }
        return bytes;
    }();
    const std::vector<unsigned char> full(mixed.size(), 0xFF);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (const std::size_t n : {5536u, 5551u, 5552u, 5553u, 5568u, 11104u, 11120u, 65536u, 69999u}) lengths.push_back(n);
    for (const PngKernelLevel level : levelsHere()) {
        ASSERT_EQ(setPngKernelLevel(level), level);
        for (const std::vector<unsigned char>* bytes : {&full, &mixed}) {
            for (const uLong start : {uLong{1}, adler32(1, mixed.data() + 3, 1000)}) {
                for (const std::size_t n : lengths) {
                    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
                        const unsigned char* data = bytes->data() + offset;
                        EXPECT_EQ(adler32Of(static_cast<uint32_t>(start), data, n),
                                  static_cast<uint32_t>(adler32(start, data, static_cast<uInt>(n))))
                            << levelName(level) << ", " << (bytes == &full ? "255s" : "noise") << ", length " << n
                            << ", offset " << offset;
                    }
                }
            }
        }
    }
}

// Pictures whose rows end at every place within a vector and whose pixels differ by
// everything from 0 to 255 in each byte (noise), or by a little across long runs (a
// gradient), on rows from one pixel to several blocks of the deflate stream.
struct KernelCase {
    const char* name;
    TestPicture picture;
};

void PrintTo(const KernelCase& c, std::ostream* out) { *out << c.name; }

std::vector<KernelCase> kernelCases() {
    TestPicture extremes(37, 9);
    for (int32_t y = 0; y < extremes.height(); ++y) {
        for (int32_t x = 0; x < extremes.width(); ++x) {
            extremes.at(x, y) = (x + y) % 3 == 0 ? 0xFF000000u : (x + y) % 3 == 1 ? 0xFFFFFFFFu : 0xFF01FF01u;
        }
    }
    return {
        {"one pixel", noise(1, 3, 1)},
        {"widths 2 to 7", noise(7, 2, 2)},
        {"noise 9 wide", noise(9, 40, 3)},
        {"noise 13 wide", noise(13, 40, 4)},
        {"black, white and wrapping bytes", std::move(extremes)},
        {"gradient 361 wide", gradient(361, 241)},
        {"noise 1001 wide over blocks", noise(1001, 500, 5)},
    };
}

class PngKernelLevels : public ::testing::TestWithParam<KernelCase> {
protected:
    void SetUp() override {
        if (levelsHere().size() < 2) GTEST_SKIP() << "no vector level on this processor";
    }
    void TearDown() override { setPngKernelLevel(widestPngKernelLevel()); }

    // Every row filtered at `width` (any width up to the picture's), one after the other.
    static std::vector<unsigned char> filtered(const PictureView& view, int32_t width) {
        const std::size_t rowSize = 1 + 3 * static_cast<std::size_t>(width);
        std::vector<unsigned char> rows(rowSize * static_cast<std::size_t>(view.height) + 16, 0xA5);
        for (int32_t y = 0; y < view.height; ++y) subFilterRow(view.row(y), width, &rows[y * rowSize]);
        return rows;
    }
};

// The filtered rows at every width up to the picture's, their checksum from several
// starts and offsets, and the whole file: the same bytes at each level.
TEST_P(PngKernelLevels, GiveTheSameBytes) {
    const TestPicture& picture = GetParam().picture;
    const PictureView view = picture.view();
    std::vector<int32_t> widths;
    for (int32_t width = 1; width <= std::min(view.width, 40); ++width) widths.push_back(width);
    if (view.width > 40) widths.push_back(view.width);

    struct Result {
        std::vector<std::vector<unsigned char>> rows;
        std::vector<uint32_t> checksums;
        std::vector<unsigned char> file;
    };
    TempFolder folder;
    const auto resultAt = [&](PngKernelLevel level) {
        EXPECT_EQ(setPngKernelLevel(level), level);
        Result result;
        for (const int32_t width : widths) {
            result.rows.push_back(filtered(view, width));
            const std::vector<unsigned char>& rows = result.rows.back();
            for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
                // A fresh start, and the largest halves a running checksum has.
                for (const uint32_t start : {1u, 0xFFF0FFF0u}) {
                    result.checksums.push_back(adler32Of(start, rows.data() + offset, rows.size() - 16 - offset));
                }
            }
        }
        const std::string path = folder.file(std::string(levelName(level)) + ".png");
        writePicture(ImageFormat::Png, view, path);
        result.file = readBytes(path);
        return result;
    };
    const Result scalar = resultAt(PngKernelLevel::Scalar);
    const Result vector = resultAt(widestPngKernelLevel());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_TRUE(vector.rows[i] == scalar.rows[i]) << "filtered rows at width " << widths[i];
    }
    EXPECT_EQ(vector.checksums, scalar.checksums);
    ASSERT_GT(scalar.file.size(), 0u);
    EXPECT_TRUE(vector.file == scalar.file) << "the files differ";
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngKernelLevels, ::testing::ValuesIn(kernelCases()));

TEST_F(PngKernels, LevelsAreClampedToThisMachine) {
    EXPECT_EQ(setPngKernelLevel(PngKernelLevel::Scalar), PngKernelLevel::Scalar);
    EXPECT_EQ(pngKernelLevel(), PngKernelLevel::Scalar);
    EXPECT_EQ(setPngKernelLevel(PngKernelLevel::Ssse3), widestPngKernelLevel());
    EXPECT_EQ(pngKernelLevel(), widestPngKernelLevel());
}

}  // namespace
}  // namespace varirid

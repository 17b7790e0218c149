#include "core/colour.h"

#include <gtest/gtest.h>

namespace varirid {
namespace {

// The colours of the system colour numbers without a desktop to ask: the classic desktop's
// for 0 to 30, black for every other number.
TEST(SystemColours, TheClassicDesktopsColoursThenBlack) {
    const Pixel classic[31] = {
        0xFFC8C8C8, 0xFF000000, 0xFF99B4D1, 0xFFBFCDDB, 0xFFF0F0F0, 0xFFFFFFFF, 0xFF646464, 0xFF000000,
        0xFF000000, 0xFF000000, 0xFFB4B4B4, 0xFFF4F7FC, 0xFFABABAB, 0xFF0078D7, 0xFFFFFFFF, 0xFFF0F0F0,
        0xFFA0A0A0, 0xFF6D6D6D, 0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFF696969, 0xFFE3E3E3, 0xFF000000,
        0xFFFFFFE1, 0xFF000000, 0xFF0066CC, 0xFFB9D1EA, 0xFFD7E4F2, 0xFF0078D7, 0xFFF0F0F0,
    };
    const SystemColours& table = defaultSystemColours();
    for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(table[i], i < 31 ? classic[i] : 0xFF000000u) << "colour " << i;
}

// A count of 300 at a factor of 10000000 wraps to -1294967296 (0xB2D05E00): system colour 0.
TEST(SystemColours, ANegativeColourValueShowsTheColourOfItsLowByte) {
    EXPECT_EQ(colourValue(300, 10000000), -1294967296);
    EXPECT_EQ(shownPixel(colourValue(300, 10000000), defaultSystemColours()), 0xFFC8C8C8u);
    EXPECT_EQ(shownPixel(-256 + 28, defaultSystemColours()), 0xFFD7E4F2u);
    EXPECT_EQ(shownPixel(-1, defaultSystemColours()), 0xFF000000u);
    EXPECT_EQ(shownPixel(0x01123456, defaultSystemColours()), 0xFF563412u);
}

}  // namespace
}  // namespace varirid

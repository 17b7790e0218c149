// A zoom film's plan: the bounds and depth of each frame, the names of its frames and the
// text of its list, which must read back to the same bits on every platform.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "film_plan.h"

namespace varirid {
namespace {

// Links, Rechts, Oben, Unten, the order the manifest's columns use too; Links is the greater of
// its pair.
const std::array<double, 4> kStart = {2.35, -0.85, -1.2, 1.2};

TEST(FilmPlan, FrameZeroIsTheStartAndLaterFramesShrinkAboutThePoint) {
    // 0.2 + (0.9 - 0.2) is not 0.9: frame 0 must still be the start view to the bit.
    const FilmPlan plan({0.9, -0.85, -1.2, 1.2}, 0.2, 0.5, 1.5, 4, 259, 259);
    // Guards the test itself: if this sum came out exact, a frame 0 worked out by the formula
    // would pass as well.
    ASSERT_NE(0.2 + (0.9 - 0.2), 0.9);
    EXPECT_EQ(plan.frame(0), (FrameView{{0.9, -0.85, -1.2, 1.2}, 259}));

    const double x = 0.743643887037151;
    const double y = 0.131825904205330;
    const double factor = 1.0233738920249;  // 2 ^ (1/30)
    const FilmPlan zoom(kStart, x, y, factor, 400, 259, 259);
    double scale = 1;
    for (int k = 1; k < 400; ++k) {
        // A running product, compared to the bit: frame(k) has to round the same way, and a scale
        // from std::pow could differ in the last bits.
        scale *= factor;
        const FrameView frame = zoom.frame(k);
        const std::array<double, 4> expected = {x + (kStart[0] - x) / scale, x + (kStart[1] - x) / scale,
                                                y + (kStart[2] - y) / scale, y + (kStart[3] - y) / scale};
        ASSERT_EQ(frame.bounds, expected) << "frame " << k;
    }
    // After 390 frames the view is 2^13 times narrower, and still holds the point.
    const FrameView deep = zoom.frame(390);
    // 390 / 30 = 13 doublings. The factor is itself a rounded decimal, so this check needs a
    // tolerance.
    EXPECT_NEAR((deep.bounds[0] - deep.bounds[1]) / (kStart[0] - kStart[1]), std::ldexp(1.0, -13), 1e-9);
    EXPECT_TRUE(deep.bounds[1] < x && x < deep.bounds[0]);
    EXPECT_TRUE(deep.bounds[2] < y && y < deep.bounds[3]);
}

TEST(FilmPlan, DepthGoesInAStraightLineRoundedHalvesAway) {
    const struct {
        // Frame k of n lies k / (n - 1) of the way along: 100 + 900 * 1 / 3 = 400. The half is
        // rounded on the offset from first, not on the depth: halfway along the widest line the
        // offset 2147483647.5 becomes 2147483648 and gives 0, where rounding the depth -0.5 would
        // give -1.
        int32_t first, last, k, n, depth;
    } cases[] = {
        {259, 259, 5, 10, 259},
        {100, 1000, 0, 4, 100},      {100, 1000, 3, 4, 1000},
        {100, 1000, 1, 4, 400},      {0, 1, 1, 3, 1},   // 0.5 rounds up
        {0, -1, 1, 3, -1},           // -0.5 rounds away from zero
        {0, 10, 1, 4, 3},            {0, 10, 2, 4, 7},  // 3.33 and 6.67
        {5, 5000, 0, 1, 5},          // one frame: the start depth
        {INT32_MIN, INT32_MAX, 1, 3, 0},                // the widest line does not overflow
        {INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MAX, INT32_MAX},
        {INT32_MAX, INT32_MIN, 1, INT32_MAX, INT32_MAX - 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interpolatedDepth(c.first, c.last, c.k, c.n), c.depth)
            << c.first << " to " << c.last << ", frame " << c.k << " of " << c.n;
    }
    const FilmPlan plan(kStart, 0.75, 0.1, 2, 5, 100, 500);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(plan.frame(k).depth, 100 + 100 * k);
}

TEST(FilmPlan, HexFloatReadsBackAndPrintsAsGlibcDoes) {
    const double values[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 2.35, DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                             DBL_MIN / 3, -DBL_MIN * 0.75, std::ldexp(1.0, 1000), 6.02214076e23, -1e-300};
    for (const double value : values) {
        const std::string text = hexFloat(value);
        const double back = std::strtod(text.c_str(), nullptr);
        // memcmp tells -0.0 from 0.0, which == does not.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
#if defined(__GLIBC__)
        char printed[64];
        // C leaves the leading hex digit of %a open, so only glibc's output is compared.
        std::snprintf(printed, sizeof printed, "%a", value);
        EXPECT_EQ(text, printed);
#endif
    }
    // The same text on every platform, whatever its own printf makes of %a.
    EXPECT_EQ(hexFloat(2.35), "0x1.2cccccccccccdp+1");
    EXPECT_EQ(hexFloat(-0.0), "-0x0p+0");
    EXPECT_EQ(hexFloat(0.5), "0x1p-1");
    // A subnormal keeps a leading 0 and the exponent -1022: 2^-52 * 2^-1022 is 2^-1074, the
    // smallest double above zero.
    EXPECT_EQ(hexFloat(DBL_TRUE_MIN), "0x0.0000000000001p-1022");
    EXPECT_EQ(hexFloat(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(hexFloat(-std::numeric_limits<double>::quiet_NaN()), "-nan");
}

TEST(FilmPlan, ManifestListsEveryFrameAsFrameGivesIt) {
    const FilmPlan plan(kStart, 0.743643887037151, 0.131825904205330, 1.1, 50, 259, 2000);
    std::istringstream lines(plan.manifest());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "frame\tlinks\trechts\toben\tunten\tdepth");
    int k = 0;
    // k outlives the loop so that the count below catches a list that ends early, which the row
    // checks alone would pass.
    for (; std::getline(lines, line); ++k) {
        const FrameView frame = plan.frame(k);
        std::string expected = std::to_string(k);
        for (const double bound : frame.bounds) expected.append("\t").append(hexFloat(bound));
        expected.append("\t").append(std::to_string(frame.depth));
        ASSERT_EQ(line, expected);
    }
    EXPECT_EQ(k, 50);
}

TEST(FramePattern, NamesEachFrame) {
    // The width is a minimum, so 123456 keeps its six digits under %05d. A leading 0 pads with
    // zeros, a plain width with spaces. %% is read as a pair first, so %%d is literal text and no
    // field.
    const struct {
        const char* pattern;
        int32_t frame;
        const char* name;
    } cases[] = {
        {"frame%05d.png", 42, "frame00042.png"},  {"frame%05d.png", 123456, "frame123456.png"},
        {"f%d.png", 7, "f7.png"},                 {"f%3d.png", 7, "f  7.png"},
        {"zoom/%04d.jpg", 0, "zoom/0000.jpg"},     {"100%%-%d.gif", 3, "100%-3.gif"},
        {"%%d/%d.bmp", 3, "%d/3.bmp"},             {"one.png", 9, "one.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(FramePattern(c.pattern).name(c.frame), c.name) << c.pattern;
    EXPECT_TRUE(FramePattern("a%d.png").hasField());
    EXPECT_FALSE(FramePattern("a%%d.png").hasField());
    // A pattern takes at most one %d, with a width as its only modifier, and not in a directory:
    // %d/a.png is refused while zoom/%04d.jpg is accepted. A bad % is refused even when a good
    // field follows it, and so is a width of 100.
    for (const char* bad : {"a%.png", "a%s.png", "a%x%d.png", "a%d%d.png", "a%-5d.png", "a%", "%d/a.png", "a%100d.png"}) {
        EXPECT_THROW(FramePattern{bad}, std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace varirid

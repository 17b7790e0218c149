// A zoom film's plan: the bounds and depth of each frame, the names of its frames and the
// text of its list, which must read back to the same bits on every platform.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <filesystem>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "tests/image/test_pictures.h"
#include "headless/film_plan.h"
#include "image/image_format.h"

namespace varirid {
namespace {

const Bounds kStart = {.Links = 2.35, .Rechts = -0.85, .Oben = -1.2, .Unten = 1.2};

// A frame's bounds in the order the list gives them, then its depth.
std::array<double, 5> fieldsOf(const FrameView& view) {
    const Bounds& b = view.bounds;
    return {b.Links, b.Rechts, b.Oben, b.Unten, static_cast<double>(view.depth)};
}

TEST(FilmPlan, FrameZeroIsTheStartAndLaterFramesShrinkAboutThePoint) {
    // 0.2 + (0.9 - 0.2) is not 0.9: frame 0 must still be the start view to the bit.
    const FilmPlan plan({0.9, -0.85, -1.2, 1.2}, 0.2, 0.5, 1.5, 4, 259, 259);
    ASSERT_NE(0.2 + (0.9 - 0.2), 0.9);
    EXPECT_EQ(fieldsOf(plan.frame(0)), (std::array{0.9, -0.85, -1.2, 1.2, 259.0}));

    const double x = 0.743643887037151;
    const double y = 0.131825904205330;
    const double factor = 1.0233738920249;  // 2 ^ (1/30)
    const FilmPlan zoom(kStart, x, y, factor, 400, 259, 259);
    double scale = 1;
    for (int k = 1; k < 400; ++k) {
        scale *= factor;
        const FrameView frame = zoom.frame(k);
        const std::array<double, 5> expected = {x + (kStart.Links - x) / scale, x + (kStart.Rechts - x) / scale,
                                                y + (kStart.Oben - y) / scale, y + (kStart.Unten - y) / scale, 259};
        ASSERT_EQ(fieldsOf(frame), expected) << "frame " << k;
    }
    // After 390 frames the view is 2^13 times narrower, and still holds the point.
    const FrameView deep = zoom.frame(390);
    EXPECT_NEAR((deep.bounds.Links - deep.bounds.Rechts) / (kStart.Links - kStart.Rechts), std::ldexp(1.0, -13), 1e-9);
    EXPECT_TRUE(deep.bounds.Rechts < x && x < deep.bounds.Links);
    EXPECT_TRUE(deep.bounds.Oben < y && y < deep.bounds.Unten);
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

std::string manifestOf(const FilmPlan& plan) {
    std::string text;
    plan.writeManifest([&](const std::string& line) { text += line; });
    return text;
}

// Each line of the list holds the frame as frame() gives it, the bounds in the order of the
// header: B_k = P + (B_0 - P) / 1.1^k, worked out apart from this program.
TEST(FilmPlan, ManifestListsEveryFrameAsFrameGivesIt) {
    const FilmPlan plan(kStart, 0.743643887037151, 0.131825904205330, 1.1, 6, 259, 2000);
    const struct {
        std::array<double, 5> frame;
        const char* line;
    } frames[] = {
        {{0x1.2cccccccccccdp+1, -0x1.b333333333333p-1, -0x1.3333333333333p+0, 0x1.3333333333333p+0, 259},
         "0\t0x1.2cccccccccccdp+1\t-0x1.b333333333333p-1\t-0x1.3333333333333p+0\t0x1.3333333333333p+0\t259\n"},
        {{0x1.1a1b9c75c2449p+1, -0x1.6905eb403cbf3p-1, -0x1.14346c64c9d5p+0, 0x1.1a573683f0597p+0, 607},
         "1\t0x1.1a1b9c75c2449p+1\t-0x1.6905eb403cbf3p-1\t-0x1.14346c64c9d5p+0\t0x1.1a573683f0597p+0\t607\n"},
        {{0x1.091d7083b8b16p+1, -0x1.2596efa92e275p-1, -0x1.f00dfaf5312d6p-1, 0x1.03bdc52a6dc21p+0, 955},
         "2\t0x1.091d7083b8b16p+1\t-0x1.2596efa92e275p-1\t-0x1.f00dfaf5312d6p-1\t0x1.03bdc52a6dc21p+0\t955\n"},
        {{0x1.f35579db02e2cp+0, -0x1.d092a18587976p-2, -0x1.bcd2a5a87a8d6p-1, 0x1.de648db21c9f7p-1, 1304},
         "3\t0x1.f35579db02e2cp+0\t-0x1.d092a18587976p-2\t-0x1.bcd2a5a87a8d6p-1\t0x1.de648db21c9f7p-1\t1304\n"},
        {{0x1.d73f1c0fb5b44p+0, -0x1.611cc66e3a93ap-2, -0x1.8e3f9dee602aap-1, 0x1.b909d692865b2p-1, 1652},
         "4\t0x1.d73f1c0fb5b44p+0\t-0x1.611cc66e3a93ap-2\t-0x1.8e3f9dee602aap-1\t0x1.b909d692865b2p-1\t1652\n"},
        {{0x1.bdb669b3fb2dp+0, -0x1.f791cff7e921p-3, -0x1.63e87fa2482dep-1, 0x1.971475ea2c4bap-1, 2000},
         "5\t0x1.bdb669b3fb2dp+0\t-0x1.f791cff7e921p-3\t-0x1.63e87fa2482dep-1\t0x1.971475ea2c4bap-1\t2000\n"},
    };
    std::string expected = "frame\tlinks\trechts\toben\tunten\tdepth\n";
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(fieldsOf(plan.frame(k)), frames[k].frame) << "frame " << k;
        expected += frames[k].line;
    }
    EXPECT_EQ(manifestOf(plan), expected);
}

// The list of a film made before the frames were walked in order, byte for byte: 48x36,
// --frames 12 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor 1.7 --depth 100
// --depth-end 600. Its start is the base area fitted to 48x36.
TEST(FilmPlan, ManifestOfAnEarlierFilmKeepsItsBits) {
    const FilmPlan plan({0x1.2ccccccccccccp+1, -0x1.b333333333332p-1, -0x1.3333333333333p+0, 0x1.3333333333333p+0},
                        0.743643887037151, 0.131825904205330, 1.7, 12, 100, 600);
    EXPECT_EQ(manifestOf(plan),
              "frame\tlinks\trechts\toben\tunten\tdepth\n"
              "0\t0x1.2ccccccccccccp+1\t-0x1.b333333333332p-1\t-0x1.3333333333333p+0\t0x1.3333333333333p+0\t100\n"
              "1\t0x1.b0456b39d0c72p+0\t-0x1.8ce3b54088d58p-3\t-0x1.4d9ea8be336bep-1\t0x1.85342a149f66fp-1\t145\n"
              "2\t0x1.4caa7d1f96e2p+0\t0x1.89a567a890164p-3\t-0x1.50e8ead4a356cp-2\t0x1.00bc42d575a38p-1\t191\n"
              "3\t0x1.12131e3d56b59p+0\t0x1.ad5561fab8c9p-2\t-0x1.1d324dd4d924bp-3\t0x1.65a02a518cf7ap-2\t236\n"
              "4\t0x1.df37eaf807913p-1\t0x1.1b0d5cae50602p-1\t-0x1.c4c1d155b6a18p-6\t0x1.09f3b859375f9p-2\t282\n"
              "5\t0x1.b6abbb0587e3dp-1\t0x1.43476752a3a8dp-1\t0x1.3782186cfcf44p-5\t0x1.a80d8133ebee2p-3\t327\n"
              "6\t0x1.9ed1bcef5ae74p-1\t0x1.5af1133ad4a67p-1\t0x1.39f4c13d81d9cp-4\t0x1.689c5dbc53af6p-3\t373\n"
              "7\t0x1.90c9fa4bb8e94p-1\t0x1.68dc694af177dp-1\t0x1.97041cab0b5d4p-4\t0x1.434ac157dc02fp-3\t418\n"
              "8\t0x1.88892d72ff44dp-1\t0x1.710c7dcce44d6p-1\t0x1.cdc1d9fa896e6p-4\t0x1.2d56fbef959d8p-3\t464\n"
              "9\t0x1.83ae5a9928a7dp-1\t0x1.75dd7ace09bbfp-1\t0x1.edf53a476a2d3p-4\t0x1.206d3c8511da5p-3\t509\n"
              "10\t0x1.80d347fae6a5dp-1\t0x1.78b2c4563ddedp-1\t0x1.007322dff7309p-3\t0x1.18d4adcdf1859p-3\t555\n"
              "11\t0x1.7f253d07384a5p-1\t0x1.7a5d680fc5f36p-1\t0x1.0605536cd2c76p-3\t0x1.145cd25329cc4p-3\t600\n");
}

// A long film (--frames 1000000 --zoom-to 0.743643887037151,0.131825904205330 --zoom-factor
// 1.00001 --depth 100 --depth-end 600): its last lines hold the product of every factor before them, multiplied one
// at a time from frame 0, as a plan that started over at each frame had them; and a walk
// that starts late in the film, as a part of it does, reaches the same bits.
TEST(FilmPlan, LongFilmKeepsTheFactorsOfEveryFrame) {
    const double x = 0.743643887037151;
    const double y = 0.131825904205330;
    const int32_t frames = 1'000'000;
    // The base area fitted to the default 362x240.
    const Bounds start = {.Links = 0x1.47ae147ae147bp+1, .Rechts = -0x1.0f5c28f5c28f6p+0,
                          .Oben = -0x1.3333333333333p+0, .Unten = 0x1.3333333333333p+0};
    const FilmPlan plan(start, x, y, 1.00001, frames, 100, 600);
    std::string last[2];
    int32_t lines = 0;
    plan.writeManifest([&](const std::string& line) {
        last[0] = std::move(last[1]);
        last[1] = line;
        ++lines;
    });
    EXPECT_EQ(lines, frames + 1);
    // As the list of this film read before the frames were walked in order.
    EXPECT_EQ(last[0], "999998\t0x1.7cc9b369f0e02p-1\t0x1.7cb4286ebaf95p-1\t0x1.0ddb095664865p-3\t0x1.0e142ab3c4cb3p-3\t600\n");
    EXPECT_EQ(last[1], "999999\t0x1.7cc9b362db66p-1\t0x1.7cb42875c3c24p-1\t0x1.0ddb096b2b625p-3\t0x1.0e142aa31adebp-3\t600\n");

    double scale = 1;
    for (int32_t k = 1; k < frames - 1; ++k) scale *= 1.00001;
    FrameWalk walk(plan, frames - 2);
    for (int i = 0; i < 2; ++i, walk.next(), scale *= 1.00001) {
        // Frames 999998 and 999999 of 1000000 from 100 to 600: 600 both, rounded.
        const std::array<double, 5> expected{x + (start.Links - x) / scale, x + (start.Rechts - x) / scale,
                                             y + (start.Oben - y) / scale, y + (start.Unten - y) / scale, 600};
        EXPECT_EQ(walk.index(), frames - 2 + i);
        EXPECT_EQ(fieldsOf(walk.view()), expected) << "frame " << walk.index();
        EXPECT_EQ(manifestLine(walk.index(), walk.view()), last[i]);
    }
    EXPECT_EQ(fieldsOf(plan.frame(frames - 1)), fieldsOf(FrameWalk(plan, frames - 1).view()));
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

// Which frame a name is: what keeps the list of a film from being one of its frames.
TEST(FramePattern, FrameOfANameIsTheFrameNamedSo) {
    const struct {
        const char* pattern;
        const char* name;
        std::optional<int32_t> frame;
    } cases[] = {
        {"f%05d.png", "f00000.png", 0},      {"f%05d.png", "f00042.png", 42},
        {"f%05d.png", "f123456.png", 123456}, {"f%05d.png", "f0042.png", std::nullopt},
        {"f%05d.png", "f000042.png", std::nullopt}, {"f%05d.png", "f00042.jpg", std::nullopt},
        {"f%05d.png", "f.png", std::nullopt}, {"f%05d.png", "f-0042.png", std::nullopt},
        {"f%05d.png", "g00042.png", std::nullopt},
        {"f%d.png", "f7.png", 7},            {"f%d.png", "f07.png", std::nullopt},
        {"f%d.png", "f2147483647.png", INT32_MAX}, {"f%d.png", "f2147483648.png", std::nullopt},
        {"f%d.png", "f99999999999.png", std::nullopt},
        {"f%3d.png", "f  7.png", 7},         {"f%3d.png", "f 7.png", std::nullopt},
        {"f%3d.png", "f1234.png", 1234},     {"f%3d.png", "f007.png", std::nullopt},
        {"out/%d.gif", "out/3.gif", 3},      {"100%%-%d.gif", "100%-3.gif", 3},
        {"one.png", "one.png", 0},           {"one.png", "two.png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FramePattern(c.pattern).frameOf(c.name), c.frame) << c.pattern << " " << c.name;
}

// A frame --skip-existing keeps: a whole picture of its type, not what a stopped write, a
// full disk or another program left under its name.
TEST(FilmFrames, OnlyAWholePictureIsKept) {
    testing::TempFolder folder;
    const testing::TestPicture picture = testing::gradient(5, 3);
    std::filesystem::create_directory(folder.path() / "folder.png");
    const struct {
        const char* name;
        ImageFormat format;
    } types[] = {{"f.png", ImageFormat::Png}, {"f.jpg", ImageFormat::Jpeg}, {"f.gif", ImageFormat::Gif},
                 {"f.bmp", ImageFormat::Bmp}};
    for (const auto& type : types) {
        const std::string path = folder.file(type.name);
        writePicture(type.format, picture.view(), path);
        const auto whole = testing::readBytes(path);
        const std::string bytes(whole.begin(), whole.end());
        EXPECT_TRUE(isWholePicture(path)) << type.name;
        const struct {
            const char* how;
            std::string bytes;
        } broken[] = {
            {"empty", ""},
            {"cut short by a byte", bytes.substr(0, bytes.size() - 1)},
            {"cut in half", bytes.substr(0, bytes.size() / 2)},
            {"with a byte more", bytes + '\0'},
            {"its first byte changed", std::string(1, static_cast<char>(bytes[0] ^ 1)) + bytes.substr(1)},
            {"text", "kept, or so it seems\n"},
        };
        for (const auto& b : broken) {
            testing::writeBytes(path, b.bytes);
            EXPECT_FALSE(isWholePicture(path)) << type.name << " " << b.how;
        }
        // A whole picture of another type under this name.
        for (const auto& other : types) {
            if (other.format == type.format) continue;
            writePicture(other.format, picture.view(), folder.file(other.name));
            const auto bytes = testing::readBytes(folder.file(other.name));
            testing::writeBytes(path, std::string(bytes.begin(), bytes.end()));
            EXPECT_FALSE(isWholePicture(path)) << other.name << " named " << type.name;
        }
    }
    EXPECT_FALSE(isWholePicture(folder.file("folder.png")));
    EXPECT_FALSE(isWholePicture(folder.file("none.png")));
}

}  // namespace
}  // namespace varirid

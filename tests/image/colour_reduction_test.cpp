/*
 * Checks the steps that bring a picture down to a palette, directly in memory and without writing
 * a file. The palette search is compared with a plain scan of all entries, over several palettes
 * and thousands of colours. The octree palette is checked for exact means on tiny pictures and for
 * its size on a noisy one, and error diffusion for keeping the share of white that a flat grey
 * calls for. Random input comes from fixed seeds.
 */
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/error_diffusion.h"
#include "image/nearest_colour.h"
#include "image/octree_palette.h"
#include "tests/image/test_pictures.h"

namespace varirid {
namespace {

using namespace varirid::testing;

// The channels run from lowest to lowest + span - 1, so the two may add up to at most 256: 100 and
// 24 give 100 to 123. Span must not be 0, and colours may repeat.
std::vector<Pixel> randomColours(std::size_t n, unsigned seed, unsigned lowest, unsigned span) {
    std::mt19937 random(seed);
    std::vector<Pixel> colours;
    while (colours.size() < n) {
        colours.push_back(rgb(lowest + random() % span, lowest + random() % span, lowest + random() % span));
    }
    return colours;
}

// The first of the nearest colours, by a scan of them all.
uint8_t scanForNearest(const std::vector<Pixel>& palette, unsigned r, unsigned g, unsigned b) {
    // Only a strictly smaller distance replaces the best, so among equals the lowest index stays.
    // The largest distance possible, 3 * 255 * 255 = 195075, fits an int easily and lies below the
    // starting value.
    int best = 0;
    int bestDistance = INT32_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = static_cast<int>(r) - static_cast<int>(redOf(palette[i]));
        const int dg = static_cast<int>(g) - static_cast<int>(greenOf(palette[i]));
        const int db = static_cast<int>(b) - static_cast<int>(blueOf(palette[i]));
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

struct PaletteCase {
    const char* name;
    std::vector<Pixel> palette;
};

// GoogleTest finds this function by the argument's type and prints the name for a parameter
// instead of its raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* out) { *out << c.name; }

std::vector<PaletteCase> paletteCases() {
    std::vector<Pixel> ramp;
    // Steps of 17 end exactly at 255 = 15 * 17, which gives 16 greys from black to white.
    for (unsigned v = 0; v < 256; v += 17) ramp.push_back(rgb(v, v, v));
    std::vector<Pixel> withTwins = randomColours(40, 3, 0, 256);
    withTwins.push_back(withTwins[5]);  // equally near: the first wins
    return {
        {"one colour", {rgb(200, 10, 90)}},
        {"three colours", randomColours(3, 1, 0, 256)},
        {"256 colours anywhere", randomColours(256, 2, 0, 256)},
        {"256 colours in a small box", randomColours(256, 4, 100, 24)},
        {"grey ramp", ramp},
        {"colours that occur twice", withTwins},
    };
}

class NearestColourSearch : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(NearestColourSearch, FindsWhatAScanOfTheWholePaletteFinds) {
    const PaletteCase& c = GetParam();
    NearestColour nearest(c.palette);
    std::vector<Pixel> queries = randomColours(20000, 9, 0, 256);
    // The palette's own colours have distance 0, which also puts the twin entries to the test: the
    // copy at index 40 must lose to index 5.
    for (const Pixel p : c.palette) queries.push_back(p);
    for (const unsigned corner : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
        // The bits of corner choose 0 or 255 for red, green and blue: 5 gives (255, 0, 255). These
        // are the extremes of the colour range, where a search has neighbours on one side only.
        queries.push_back(rgb(corner & 4 ? 255 : 0, corner & 2 ? 255 : 0, corner & 1 ? 255 : 0));
    }
    for (const Pixel q : queries) {
        ASSERT_EQ(nearest.indexOf(redOf(q), greenOf(q), blueOf(q)), scanForNearest(c.palette, redOf(q), greenOf(q), blueOf(q)))
            << std::hex << q;
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, NearestColourSearch, ::testing::ValuesIn(paletteCases()));

TEST(OctreePalette, ColoursOfOneBoxGiveTheirMeanWeightedByPixels) {
    struct Case {
        std::vector<Pixel> pixels;
        std::set<Pixel> palette;
    };
    const std::vector<Case> cases = {
        // 16 and 19 share their six high bits; 20 does not.
        {{rgb(16, 16, 16), rgb(16, 16, 16), rgb(16, 16, 16), rgb(19, 19, 19)}, {rgb(17, 17, 17)}},
        {{rgb(16, 16, 16), rgb(19, 19, 19), rgb(20, 20, 20)}, {rgb(18, 18, 18), rgb(20, 20, 20)}},
        {{rgb(0, 255, 3), rgb(0, 255, 0)}, {rgb(0, 255, 2)}},  // 1.5 rounds up
        {{rgb(255, 0, 0), rgb(0, 0, 255)}, {rgb(255, 0, 0), rgb(0, 0, 255)}},
    };
    // Each list becomes a picture one row high. The palette is compared as a set because its order
    // does not matter here; the size check then catches a colour listed twice, which the set would
    // hide.
    for (const Case& c : cases) {
        TestPicture picture(static_cast<int32_t>(c.pixels.size()), 1);
        for (std::size_t x = 0; x < c.pixels.size(); ++x) picture.at(static_cast<int32_t>(x), 0) = c.pixels[x];
        const std::vector<Pixel> palette = octreePalette(picture.view());
        EXPECT_EQ(std::set<Pixel>(palette.begin(), palette.end()), c.palette);
        EXPECT_EQ(palette.size(), c.palette.size());
    }
}

TEST(OctreePalette, ManyColoursAreFoldedToAtMost256Distinct) {
    const TestPicture picture = noise(256, 256, 11);
    const std::vector<Pixel> palette = octreePalette(picture.view());
    EXPECT_LE(palette.size(), 256u);
    // One fold removes at most seven leaves, so folding stops no lower than 249.
    EXPECT_GE(palette.size(), 249u);
    // A set drops duplicates, so equal sizes mean that no two entries are the same.
    EXPECT_EQ(std::set<Pixel>(palette.begin(), palette.end()).size(), palette.size());
}

TEST(ErrorDiffusion, KeepsTheMeanOfAFlatGreyOnBlackAndWhite) {
    const std::vector<Pixel> blackAndWhite = {rgb(0, 0, 0), rgb(255, 255, 255)};
    for (const unsigned grey : {32u, 128u, 200u}) {
        const int32_t width = 64;
        // One object maps all 64 rows, so error can pass from row to row; a new one for each grey
        // keeps leftovers out of the next.
        ErrorDiffusion diffusion(blackAndWhite, width);
        const std::vector<Pixel> row(width, rgb(grey, grey, grey));
        std::vector<uint8_t> indices(width);
        int white = 0;
        for (int y = 0; y < width; ++y) {
            diffusion.mapRow(row.data(), indices.data());
            // White is entry 1 and black entry 0, so the sum of the indices counts the white
            // pixels. Grey 32 calls for 32 / 255 of 4096, about 514, and the tolerance of 0.01
            // allows some 41 either way.
            for (const uint8_t i : indices) white += i;
        }
        EXPECT_NEAR(white / double(width * width), grey / 255.0, 0.01) << "grey " << grey;
    }
}

}  // namespace
}  // namespace varirid

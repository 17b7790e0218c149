#include "core/engine/interior.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/interior_runs.h"
#include "core/render.h"

namespace varirid::engine {
namespace {

constexpr bool kEmulated = sizeof(void*) == 4;

bool trapped(double zx, double zy, double x, double y, double param2) {
    const double most = (param2 >= InteriorTrap::kMostRadius ? InteriorTrap::kMostRadius : param2) / InteriorTrap::kUp;
    return trappedLanes<ScalarTrapTraits>(zx, zy, x, y, 2.0, most) != 0;
}

// Points all over the two parts and around their edges, where the orbits settle slowly and
// a trap is hardest to prove, and points outside that escape late.
std::vector<std::pair<double, double>> testPoints(int count) {
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::pair<double, double>> points = {{0.0, 0.0}, {-0.25, 0.0}, {0.75, 0.0}, {1.0, 0.0}, {1.25, 0.0}};
    for (int i = 0; i < count; ++i) {
        // The cardioid's edge (mirrored, as the step subtracts the point), the disc's edge,
        // then anywhere nearby, each pushed in or out a little.
        const double t = 6.283185307179586 * unit(random);
        const double scale = 1.0 + (unit(random) - 0.5) * std::pow(10.0, -1.0 - 5.0 * unit(random));
        switch (i % 3) {
            case 0:
                points.emplace_back(-scale * (0.5 * std::cos(t) - 0.25 * std::cos(2 * t)) - 0.25 * (1 - scale),
                                    -scale * (0.5 * std::sin(t) - 0.25 * std::sin(2 * t)));
                break;
            case 1: points.emplace_back(1.0 + 0.25 * scale * std::cos(t), 0.25 * scale * std::sin(t)); break;
            default: points.emplace_back(-0.8 + 2.3 * unit(random), -0.8 + 1.6 * unit(random)); break;
        }
    }
    return points;
}

// The step at which the trap first holds the orbit of (x, y), or -1 if it escapes first or
// is not held within `steps`; fails if a held orbit escapes later. The orbit is the lanes'
// own, which the engine's tests hold to the literal iteration.
int heldAt(double x, double y, double param2, int steps) {
    double zx = x;
    double zy = y;
    int held = -1;
    for (int i = 0; i < steps; ++i) {
        if (held < 0 && trapped(zx, zy, x, y, param2)) held = i;
        if (mandelbrotStep<ScalarTraits>(zx, zy, x, y, 2.0) > param2) {
            EXPECT_LT(held, 0) << "held at step " << held << ", escapes at " << i;
            return -1;
        }
    }
    return held;
}

// Soundness: wherever an orbit is held, the plain steps from there never escape, near the
// edges where it is hardest to prove and for thresholds that cut into the discs.
TEST(InteriorTrap, HeldOrbitsNeverEscape) {
    const int steps = kEmulated ? 3000 : 20000;
    const auto points = testPoints(kEmulated ? 300 : 1500);
    for (const double param2 : {8.0, 4.0, 1.0, 0.3}) {
        for (const auto& [x, y] : points) {
            SCOPED_TRACE(testing::Message() << "Param2 " << param2 << ", point (" << x << ", " << y << ")");
            heldAt(x, y, param2, steps);
            if (HasFailure()) return;
        }
    }
}

// And it is not idle: orbits well inside either part, whose loops attract by a factor of
// at most 0.9 per turn, are held within a few hundred steps. The points are those whose
// loop has multiplier m: -(m/2 - m^2/4) in the cardioid, (1 - m/4) in the disc, mirrored.
TEST(InteriorTrap, HoldsOrbitsWellInside) {
    for (int i = 0; i < 24; ++i) {
        for (const double r : {0.0, 0.3, 0.6, 0.9}) {
            const double re = r * std::cos(0.2617993877991494 * i);
            const double im = r * std::sin(0.2617993877991494 * i);
            const double cardioidX = -(re / 2 - (re * re - im * im) / 4);
            const double cardioidY = -(im / 2 - re * im / 2);
            EXPECT_GE(heldAt(cardioidX, cardioidY, 8.0, 400), 0) << "cardioid, m = " << re << " + " << im << "i";
            EXPECT_GE(heldAt(1.0 - re / 4, -im / 4, 8.0, 400), 0) << "disc, m = " << re << " + " << im << "i";
        }
    }
}

TEST(InteriorTrap, NonFiniteValuesProveNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(trapped(0.0, 0.0, 0.0, 0.0, 8.0));
    for (const auto& [zx, zy, x, y] : std::vector<std::array<double, 4>>{
             {nan, 0.0, 0.0, 0.0}, {0.0, inf, 0.0, 0.0}, {0.0, 0.0, nan, 0.0}, {0.0, 0.0, 0.0, -inf}}) {
        EXPECT_FALSE(trapped(zx, zy, x, y, 8.0)) << zx << " " << zy << " " << x << " " << y;
    }
    EXPECT_FALSE(trapped(0.0, 0.0, 0.0, 0.0, nan));
    EXPECT_FALSE(trapped(0.0, 0.0, 0.0, 0.0, -1.0));
}

// The runs of a row are exactly the columns inside either part, in order and apart.
TEST(InteriorRuns, AreTheColumnsInsideEitherPart) {
    struct View {
        double links, rechts, oben, unten;
        int32_t w, h;
    };
    const std::vector<View> views = {
        {2.1, -0.6, -1.2, 1.2, 200, 120},     // the base area, x falling
        {-0.6, 2.1, -1.2, 1.2, 200, 120},     // x rising
        {0.1, -0.2, -0.3, 0.3, 40, 40},       // every pixel inside
        {0.76, 0.74, -0.01, 0.01, 64, 16},    // where the two parts meet
        {0.75, 0.75, -1.2, 1.2, 1, 50},       // one column
        {9.0, 2.5, -3.0, 3.0, 30, 30},        // nothing inside
    };
    for (const View& v : views) {
        std::vector<double> xs;
        std::vector<double> ys;
        planeCoordinates({v.links, v.rechts, v.oben, v.unten}, v.w, v.h, xs, ys);
        for (int32_t r = 0; r < v.h; ++r) {
            SCOPED_TRACE(testing::Message() << "view from x " << v.links << ", row " << r);
            const InteriorRuns runs = interiorRuns(xs.data(), v.w, ys[static_cast<std::size_t>(r)]);
            std::vector<bool> inRun(static_cast<std::size_t>(v.w), false);
            int32_t previousEnd = 0;
            for (int i = 0; i < runs.count; ++i) {
                ASSERT_LE(previousEnd, runs.begin[i]);
                ASSERT_LT(runs.begin[i], runs.end[i]);
                ASSERT_LE(runs.end[i], v.w);
                previousEnd = runs.end[i];
                for (int32_t c = runs.begin[i]; c < runs.end[i]; ++c) inRun[static_cast<std::size_t>(c)] = true;
            }
            for (int32_t c = 0; c < v.w; ++c) {
                const double x = xs[static_cast<std::size_t>(c)];
                const double y = ys[static_cast<std::size_t>(r)];
                EXPECT_EQ(inRun[static_cast<std::size_t>(c)],
                          interior_detail::inCardioid(x, y) || interior_detail::inDisc(x, y))
                    << "column " << c;
            }
        }
    }
}

}  // namespace
}  // namespace varirid::engine

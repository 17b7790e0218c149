#include "core/iteration.h"

#include <gtest/gtest.h>

namespace varirid {
namespace {

IterationParams depth(int32_t tiefe) { return {tiefe, 2.0, 8.0}; }

struct WorkedPoint {
    double x, y;
    int32_t m259, m4, m3, m0;
    int32_t j259, j5, j0;
};

// Both iterations at their limits, with the default parameters.
constexpr WorkedPoint kWorked[] = {
    {0, 0, 0, 0, 0, 0, 260, 6, 1},      {2, 2, 1, 1, 1, 0, 0, 0, 0},
    {10, 10, 0, 0, 0, 0, 0, 0, 0},      {2.1, 0, 2, 2, 2, 0, 0, 0, 0},
    {-0.5, 0.5, 4, 4, 0, 0, 10, 6, 1},  {1, 0, 0, 0, 0, 0, 2, 2, 1},
    {0.5, 0, 0, 0, 0, 0, 6, 6, 1},
};

TEST(Iteration, WorkedValues) {
    for (const auto& w : kWorked) {
        SCOPED_TRACE(testing::Message() << "(" << w.x << ", " << w.y << ")");
        EXPECT_EQ(MandelbrotIteration(depth(259), w.x, w.y), w.m259);
        EXPECT_EQ(MandelbrotIteration(depth(4), w.x, w.y), w.m4);
        EXPECT_EQ(MandelbrotIteration(depth(3), w.x, w.y), w.m3);
        EXPECT_EQ(MandelbrotIteration(depth(0), w.x, w.y), w.m0);
        EXPECT_EQ(JuliaIteration(depth(259), w.x, w.y), w.j259);
        EXPECT_EQ(JuliaIteration(depth(5), w.x, w.y), w.j5);
        EXPECT_EQ(JuliaIteration(depth(0), w.x, w.y), w.j0);
        EXPECT_EQ(JuliaIteration(depth(-1), w.x, w.y), w.j0);
    }
}

TEST(Iteration, NegativeDepths) {
    for (const int32_t tiefe : {-1, -2, -1000, INT32_MIN}) {
        SCOPED_TRACE(tiefe);
        // No test at all: even a point far outside gives 0.
        EXPECT_EQ(MandelbrotIteration(depth(tiefe), 100.0, 0.0), 0);
        EXPECT_EQ(MandelbrotIteration(depth(tiefe), 1e300, 1e300), 0);
        // Exactly one step: 0 when it escapes, else 1.
        EXPECT_EQ(JuliaIteration(depth(tiefe), 0.0, 0.0), 1);
        EXPECT_EQ(JuliaIteration(depth(tiefe), 3.0, 0.0), 0);
    }
}

TEST(Iteration, EscapeAtTheLastStepCounts) {
    // Escape at step 6 with depth 6, none within 6 steps at depth 5: both give 6.
    EXPECT_EQ(JuliaIteration(depth(6), 0.5, 0), 6);
    EXPECT_EQ(JuliaIteration(depth(5), 0.5, 0), 6);
    EXPECT_EQ(JuliaIteration(depth(7), 0.5, 0), 6);
}

TEST(Iteration, ParametersChangeTheStepAndTheThreshold) {
    // Param2 is a strict bound: sum 8 does not escape under 8 but does under 7.99.
    EXPECT_EQ(MandelbrotIteration({259, 2.0, 7.99}, 2, 2), 0);
    EXPECT_EQ(MandelbrotIteration({259, 2.0, -1.0}, 0, 0), 0);
    // Param1 = 0 drops the cross term: (0.5, 0.5) -> (-0.5, -0.5) -> (-0.5, -0.5) ... never escapes.
    EXPECT_EQ(MandelbrotIteration({259, 0.0, 8.0}, 0.5, 0.5), 0);
    EXPECT_EQ(JuliaIteration({259, 4.0, 8.0}, 0.5, 0.5), 2);
    EXPECT_EQ(JuliaIteration(depth(259), 0.5, 0.5), 260);  // inside with Param1 = 2
}

TEST(Iteration, HugeDepthIsWellDefined) {
    // Points that escape early give their count at any depth; no counter overflows.
    EXPECT_EQ(MandelbrotIteration(depth(INT32_MAX), -0.5, 0.5), 4);
    EXPECT_EQ(JuliaIteration(depth(INT32_MAX), -0.5, 0.5), 10);
}

struct OverflowCase {
    const char* what;
    bool julia;
    IterationParams params;
    double x, y;
};

TEST(Iteration, OverflowIsReported) {
    const OverflowCase cases[] = {
        {"square of the point", false, depth(259), 1e155, 0},
        {"sum of two finite squares", false, depth(259), 1.2e154, 1.2e154},
        {"scaled cross term", false, {259, 1e308, 8.0}, 1, 1},
        {"untested last iterate", false, {0, 1e308, 1e300}, 2, 2},
        {"huge threshold lets the orbit grow", false, {259, 2.0, 1.7e308}, 3, 0},
        {"julia start point", true, depth(259), 1e155, 0},
        {"julia cross term", true, {259, 1e308, 8.0}, 1, 1},
        {"julia at negative depth", true, depth(-5), 1e200, 1e200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t count = c.julia ? JuliaIteration(c.params, c.x, c.y) : MandelbrotIteration(c.params, c.x, c.y);
        EXPECT_EQ(count, kOverflowed);
    }
    // Large but finite values stay counts.
    EXPECT_EQ(MandelbrotIteration(depth(259), 1e150, 0), 0);
    EXPECT_EQ(JuliaIteration(depth(259), 1e70, 0), 0);
}

// The cross term is the product of the two coordinates, then scaled by Param1: with a
// Param1 of 3 the other order rounds differently at these points, and each threshold is
// the sum that the first step gives in the right order, so the count turns on its last bit.
TEST(Iteration, TheCrossTermIsScaledAfterItsProduct) {
    const struct {
        bool julia;
        double x, y, param2;
        int32_t tiefe, count;
    } cases[] = {
        {true, -0x1.210358cf6a935p-1, -0x1.fcd6fe3d6c932p-2, 0x1.12e060c963451p+0, 0, 1},
        {true, -0x1.5ff8d3a395088p-2, 0x1.37f246d213efp-2, 0x1.8e20e80f0d346p-3, 0, 0},
        {false, -0x1.5ece5c802dd2ap-1, -0x1.664fcc27dc613p-1, 0x1.40ed507be34a4p+2, 1, 0},
        {false, -0x1.7de07093d0836p-1, -0x1.22d397b3324dp-1, 0x1.15d89c41ceb51p+2, 1, 1},
    };
    for (const auto& c : cases) {
        const IterationParams p{c.tiefe, 3.0, c.param2};
        EXPECT_EQ(c.julia ? JuliaIteration(p, c.x, c.y) : MandelbrotIteration(p, c.x, c.y), c.count)
            << (c.julia ? "Julia " : "Mandelbrot ") << c.x << ", " << c.y;
    }
}

}  // namespace
}  // namespace varirid

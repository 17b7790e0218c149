#include "engine/engine.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "count_engine.h"
#include "render.h"

namespace varirid {
namespace {

// The 32-bit build runs under an emulator: smaller pictures and fewer of them there.
constexpr bool kEmulated = sizeof(void*) == 4;

struct Picture {
    std::string what;
    IterationParams params;
    bool julia;
    std::vector<double> xs;
    std::vector<double> ys;
    int64_t limit;  // -1: every pixel
};

CountJob jobOf(const Picture& p) {
    const auto w = static_cast<int32_t>(p.xs.size());
    const auto h = static_cast<int32_t>(p.ys.size());
    return {p.params, p.julia, p.xs.data(), p.ys.data(), w, h, p.limit < 0 ? int64_t{w} * h : p.limit};
}

// Columns and rows as the render pass steps through them.
Picture viewPicture(std::string what, IterationParams params, bool julia, double links, double rechts,
                    double oben, double unten, int32_t w, int32_t h, int64_t limit = -1) {
    Picture p{std::move(what), params, julia, {}, {}, limit};
    runningSums(links, (rechts - links) / w, w, p.xs);
    runningSums(unten, (oben - unten) / h, h, p.ys);
    p.xs.resize(static_cast<std::size_t>(w));
    p.ys.resize(static_cast<std::size_t>(h));
    return p;
}

std::vector<double> evenly(double from, double to, int32_t n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = from + (to - from) * i / n;
    return v;
}

std::vector<Picture> randomPictures(int count) {
    std::mt19937_64 random(20240611);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto pick = [&](auto const& list) { return list[random() % std::size(list)]; };
    const int32_t depths[] = {-7, -1, 0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 32, 64, 100, 255, 256, 259, 1000, 1024, 2048};
    std::vector<Picture> pictures;
    for (int i = 0; i < count; ++i) {
        IterationParams params{pick(depths), 2.0, 8.0};
        if (random() % 4 == 0) params.Tiefe = static_cast<int32_t>(random() % 1500);
        switch (random() % 6) {
            case 0: params.Param1 = uniform(-3.0, 3.0); break;
            case 1: params.Param2 = uniform(0.5, 30.0); break;
            case 2:
                params.Param1 = uniform(-3.0, 3.0);
                params.Param2 = uniform(-1.0, 30.0);
                break;
            default: break;
        }
        const double size = std::pow(10.0, uniform(-7.0, 0.7));
        const double cx = uniform(-2.2, 2.2);
        const double cy = uniform(-1.5, 1.5);
        const int32_t maxSide = kEmulated ? 32 : 64;
        const auto w = static_cast<int32_t>(1 + random() % maxSide);
        const auto h = static_cast<int32_t>(1 + random() % maxSide);
        const int64_t pixels = int64_t{w} * h;
        const int64_t limit = random() % 5 == 0 ? static_cast<int64_t>(random() % (pixels + 1)) : -1;
        pictures.push_back(viewPicture("random " + std::to_string(i), params, random() % 3 == 0, cx + size,
                                       cx - size, cy - size * h / w, cy + size * h / w, w, h, limit));
    }
    return pictures;
}

std::vector<Picture> chosenPictures() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int32_t side = kEmulated ? 24 : 80;
    const IterationParams deep{kEmulated ? 300 : 2000, 2.0, 8.0};
    std::vector<Picture> pictures = {
        viewPicture("base area", {259, 2.0, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("julia base area", {259, 2.0, 8.0}, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("seahorse valley", deep, false, 0.7437, 0.7435, -0.1319, -0.1317, side, side),
        viewPicture("julia boundary", deep, true, 0.25, 0.15, -0.45, -0.35, side, side),
        viewPicture("wide and flat", {259, 2.0, 8.0}, false, 2.1, -0.6, -0.01, 0.01, 3 * side, 3),
        viewPicture("one column", {100, 2.0, 8.0}, false, 0.75, 0.75, -1.2, 1.2, 1, side),
        viewPicture("a limit inside the first row", {259, 2.0, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side, 5),
        viewPicture("no pixel wanted", {259, 2.0, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side, 0),
        // Escape sums beyond 1e154: later steps of an escaped pixel overflow, which must not count.
        viewPicture("huge threshold", {259, 2.0, 1e200}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("huge threshold, julia", {259, 2.0, 1e200}, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("threshold that every sum of squares passes", {259, 2.0, -1.0}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("huge cross factor", {259, 1e200, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("zero cross factor", {259, 0.0, 8.0}, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("infinite threshold", {300, 2.0, inf}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("infinite threshold, julia", {300, 2.0, inf}, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("NaN threshold", {40, 2.0, nan}, false, 2.1, -0.6, -1.2, 1.2, side, side),
        viewPicture("NaN threshold, julia", {40, 2.0, nan}, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("largest depth, every point escapes", {INT32_MAX, 2.0, 8.0}, false, 9.0, 2.5, -3.0, 3.0, side, side),
        viewPicture("largest depth, julia", {INT32_MAX, 2.0, 8.0}, true, 9.0, 2.5, -3.0, 3.0, side, side),
        // Rows at y = 0, 2e153, 4e153, ...: overflow strikes some rows down.
        viewPicture("overflow rows", {259, 2.0, 8.0}, false, 2.1, -0.6, side * 2e153, 0.0, side, side),
        viewPicture("overflow rows, julia", {259, 2.0, 8.0}, true, 1.6, -1.6, side * 2e153, 0.0, side, side),
        viewPicture("overflow inside a row", {259, 2.0, 8.0}, false, 0.0, side * 1e153, 0.0, 1.2e154, side, 2),
        viewPicture("threshold near the double range", {259, 2.0, 1.5e154}, false, 2.1, -0.6, -1.2, 1.2, side, side),
    };
    // Deep rows first and an overflow in the last rows: the threads that find it must not
    // end the pass before the earlier rows are counted.
    Picture late{"late overflow after deep rows", deep, false, evenly(0.7437, 0.7435, side),
                 evenly(-0.1319, -0.1317, side), -1};
    for (std::size_t r = late.ys.size() - 3; r < late.ys.size(); ++r) late.ys[r] = 1e155;
    pictures.push_back(late);
    // Without the cross term a point with x = y = 1e154 returns to itself: its values stay
    // finite while its sum of squares overflows.
    Picture cycle{"sums that overflow from finite values", {259, 0.0, 8.0}, false, evenly(2.0, -2.0, side),
                  evenly(1.5, -1.5, side), -1};
    for (std::size_t c = cycle.xs.size() - 3; c < cycle.xs.size(); ++c) cycle.xs[c] = 1e154;
    cycle.ys[static_cast<std::size_t>(side / 2)] = 1e154;
    pictures.push_back(cycle);
    Picture nanPoint{"a NaN coordinate", {100, 2.0, 8.0}, false, evenly(-2.0, 2.0, side), evenly(-1.0, 1.0, side), -1};
    nanPoint.xs[static_cast<std::size_t>(side / 2)] = nan;
    pictures.push_back(nanPoint);
    nanPoint.julia = true;
    nanPoint.what += ", julia";
    pictures.push_back(nanPoint);
    return pictures;
}

// The picture again with depths equal to counts that its pixels reach, so that some pixels
// escape exactly at their last test; eight depths with different remainders modulo 8.
std::vector<Picture> lastTestPictures(const Picture& picture, int32_t from, int32_t below) {
    const CountJob job = jobOf(picture);
    std::vector<int32_t> counts(static_cast<std::size_t>(job.width) * job.height);
    const int64_t done = countPixelsScalar(job, counts.data());
    std::vector<Picture> pictures;
    uint32_t remainders = 0;
    for (int64_t p = 0; p < done; ++p) {
        const int32_t count = counts[static_cast<std::size_t>(p)];
        const uint32_t remainder = 1u << (count % 8);
        if (count < from || count >= below || (remainders & remainder)) continue;
        remainders |= remainder;
        Picture deeper = picture;
        deeper.params.Tiefe = count;
        deeper.what += ", depth " + std::to_string(count);
        pictures.push_back(deeper);
    }
    return pictures;
}

std::vector<EngineLevel> levelsHere() {
    std::vector<EngineLevel> levels;
    for (const EngineLevel level : {EngineLevel::Sse2, EngineLevel::Avx2, EngineLevel::Avx512}) {
        if (level <= widestEngineLevel()) levels.push_back(level);
    }
    return levels;
}

const char* levelName(EngineLevel level) {
    switch (level) {
        case EngineLevel::Sse2: return "SSE2";
        case EngineLevel::Avx2: return "AVX2";
        case EngineLevel::Avx512: return "AVX-512";
    }
    return "?";
}

class Engine : public testing::Test {
protected:
    void TearDown() override {
        setEngineLevel(widestEngineLevel());
        setEngineThreads(0);
    }

    // Every level this machine runs, on several thread counts, against the plain loop.
    static void expectSameAsScalar(const std::vector<Picture>& pictures) {
        constexpr int32_t kUnwritten = -12345;
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(picture.what);
            const CountJob job = jobOf(picture);
            const auto pixels = static_cast<std::size_t>(job.width) * job.height;
            std::vector<int32_t> expected(pixels, kUnwritten);
            const int64_t expectedDone = countPixelsScalar(job, expected.data());
            for (const EngineLevel level : levelsHere()) {
                ASSERT_EQ(setEngineLevel(level), level);
                for (const int threads : {1, 2, 3, 7}) {
                    SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads");
                    setEngineThreads(threads);
                    std::vector<int32_t> counts(pixels, kUnwritten);
                    const int64_t done = countPixels(job, counts.data());
                    ASSERT_EQ(done, expectedDone);
                    for (int64_t p = 0; p < done; ++p) {
                        ASSERT_EQ(counts[static_cast<std::size_t>(p)], expected[static_cast<std::size_t>(p)])
                            << "pixel " << p << " (column " << p % job.width << ", row " << p / job.width << ")";
                    }
                }
            }
        }
    }
};

TEST_F(Engine, ChosenPicturesMatchThePlainLoop) { expectSameAsScalar(chosenPictures()); }

TEST_F(Engine, EscapesAtTheLastTest) {
    const int32_t side = kEmulated ? 24 : 64;
    const double cx = 0.743643887037151;
    const double cy = -0.131825904205330;
    const auto deep = lastTestPictures(viewPicture("seahorse valley", {5000, 2.0, 8.0}, false, cx + 2e-8, cx - 2e-8,
                                                   cy - 2e-8, cy + 2e-8, side, side),
                                       1000, 5000);
    const auto shallow = lastTestPictures(
        viewPicture("base area", {259, 2.0, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side), 1, 259);
    const auto julia = lastTestPictures(
        viewPicture("julia boundary", {5000, 2.0, 8.0}, true, 0.25, 0.15, -0.45, -0.35, side, side), 1, 5000);
    EXPECT_EQ(deep.size(), 8u);
    EXPECT_EQ(shallow.size(), 8u);
    EXPECT_EQ(julia.size(), 8u);
    for (const auto* pictures : {&deep, &shallow, &julia}) expectSameAsScalar(*pictures);
}

TEST_F(Engine, RandomPicturesMatchThePlainLoop) { expectSameAsScalar(randomPictures(kEmulated ? 100 : 150)); }

TEST_F(Engine, LevelsAreClampedToThisMachine) {
    EXPECT_EQ(setEngineLevel(EngineLevel::Sse2), EngineLevel::Sse2);
    EXPECT_EQ(engineLevel(), EngineLevel::Sse2);
    EXPECT_EQ(setEngineLevel(EngineLevel::Avx512), widestEngineLevel());
    EXPECT_EQ(engineLevel(), widestEngineLevel());
}

}  // namespace
}  // namespace varirid

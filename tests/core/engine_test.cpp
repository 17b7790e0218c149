#include "core/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/count_engine.h"
#include "core/engine/repeats.h"
#include "core/render.h"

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
    planeCoordinates({links, rechts, oben, unten}, w, h, p.xs, p.ys);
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
    // A limit that ends inside a row, whose wanted part alone overflows at once: the last
    // wanted column of the first row, or the last row, which the limit cuts short. Whether
    // the lanes watch for overflow is decided from the wanted columns and rows alone, so
    // these must count the cut row and its last column.
    for (const bool julia : {false, true}) {
        const std::string set = julia ? ", julia" : "";
        Picture column = viewPicture("overflow at the last column a limit inside the first row wants" + set,
                                     {259, 2.0, 8.0}, julia, 2.1, -0.6, -1.2, 1.2, side, side, side / 2);
        column.xs[static_cast<std::size_t>(side / 2 - 1)] = 1e155;
        pictures.push_back(column);
        Picture row = viewPicture("overflow in the last row, which a limit cuts short" + set, {259, 2.0, 8.0}, julia,
                                  2.1, -0.6, -1.2, 1.2, side, side, int64_t{side} * (side - 1) + side / 2);
        row.ys.back() = 1e155;
        pictures.push_back(row);
    }
    return pictures;
}

// Depths where ending on a repeat decides most pixels, with parameters that give other
// loops, thresholds that bring in the watch for overflow, and views with long loops.
std::vector<Picture> deepPictures() {
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t side = kEmulated ? 12 : 24;
    const int32_t depth = 100000;
    std::vector<Picture> pictures;
    for (const bool julia : {false, true}) {
        const std::string set = julia ? ", julia" : "";
        const double links = julia ? 1.6 : 2.1;
        const double rechts = julia ? -1.6 : -0.6;
        const auto base = [&](std::string what, IterationParams params) {
            pictures.push_back(viewPicture(what + set, params, julia, links, rechts, -1.2, 1.2, side, side));
        };
        base("deep base area", {depth, 2.0, 8.0});
        base("deep, cross factor 1.999", {depth, 1.999, 8.0});
        base("deep, cross factor -2", {depth, -2.0, 8.0});
        base("deep, threshold 1e300", {depth, 2.0, 1e300});
        base("deeper, cross factor 1.5", {4 * depth, 1.5, 8.0});
        // Orbits that overflow never escape; the pass ends at the first of them.
        base("deep, infinite threshold", {depth, 2.0, inf});
        base("deep, NaN threshold", {depth, 2.0, std::numeric_limits<double>::quiet_NaN()});
    }
    // Inside the main cardioid: every orbit settles, and with an infinite threshold only
    // the last rows, far out, overflow.
    Picture inside = viewPicture("inside, infinite threshold", {depth, 2.0, inf}, false, 0.1, -0.2, -0.3, 0.3, side, side);
    for (std::size_t r = inside.ys.size() - 2; r < inside.ys.size(); ++r) inside.ys[r] = 1e200;
    pictures.push_back(inside);
    // Loops of 20 to 460 steps near the boundary in the seahorse valley.
    const double cx = 0.743643887037151;
    const double cy = 0.131825904205330;
    pictures.push_back(viewPicture("seahorse valley, long loops", {2 * depth, 2.0, 8.0}, false, cx + 0.01, cx - 0.01,
                                   cy - 0.005625, cy + 0.005625, side, side));
    // Without the cross term each row iterates the real map u <- u*u - k, k = x + y*y, which
    // is chaotic for most k between 1.55 and 2: many pixels never repeat and make every test,
    // each from the block its lane was refilled in, beside pixels that settle or escape.
    pictures.push_back(viewPicture("chaotic rows without the cross term", {30000, 0.0, 8.0}, false, 2.0, 1.45, -0.01,
                                   0.01, kEmulated ? 24 : 64, 4));
    // At x = 2 a tiny y leaves zx at exactly 2 for hundreds of steps while zy grows fourfold
    // each step, until the point escapes: zx alone repeating proves nothing.
    pictures.push_back({"zx stands still while zy grows", {depth, 2.0, 8.0}, false, {2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
                        {1e-300, -1e-250, 1e-200, 1e-150, -1e-100, 1e-50, 1e-30, 1e-20}, -1});
    // Without the cross term (1e154, 1e154) is a fixed point whose sum of squares overflows:
    // with an infinite threshold nothing escapes and the values stay finite, so it counts 0.
    // The second pixel overflows for good.
    pictures.push_back({"a loop whose sums overflow", {depth, 0.0, inf}, false, {1e154}, {1e154, 0.1}, -1});
    return pictures;
}

// Pictures whose pixels in the main cardioid and the disc of period 2 are counted apart
// and end on a trap, or lie near them: where orbits settle slowly (the cusp, the point
// where the two parts meet, the disc's far end, the edge of what is counted apart),
// thresholds that the traps' discs do not fit, rows that start or end inside, limits
// inside a run, and x falling or rising.
std::vector<Picture> interiorPictures() {
    const int32_t side = kEmulated ? 24 : 64;
    const int32_t deep = kEmulated ? 3000 : 20000;
    const auto around = [&](std::string what, IterationParams params, double cx, double cy, double half,
                            int64_t limit = -1) {
        return viewPicture(std::move(what), params, false, cx + half, cx - half, cy - half, cy + half, side, side,
                           limit);
    };
    return {
        viewPicture("base area, x rising", {259, 2.0, 8.0}, false, -0.6, 2.1, -1.2, 1.2, side, side),
        viewPicture("base area, limit inside the cardioid", {259, 2.0, 8.0}, false, 2.1, -0.6, -1.2, 1.2, side, side,
                    int64_t{side} * side / 2 + side / 3),
        around("the cusp", {deep, 2.0, 8.0}, -0.25, 0.0, 1e-3),
        around("where the parts meet", {deep, 2.0, 8.0}, 0.75, 0.0, 1e-3),
        around("where the parts meet, near", {deep, 2.0, 8.0}, 0.75, 1e-3, 1e-6),
        around("far end of the disc", {deep, 2.0, 8.0}, 1.25, 0.0, 1e-2),
        // Where the runs counted apart end: loops that attract by 0.9 per turn.
        around("edge of the runs, cardioid", {deep, 2.0, 8.0}, -0.2475, 0.0, 1e-3),
        around("edge of the runs, disc", {deep, 2.0, 8.0}, 0.775, 0.0, 1e-3),
        around("edge of the cardioid", {deep, 2.0, 8.0}, 0.0, 0.6495, 1e-2),
        around("inside, threshold 1", {deep, 2.0, 1.0}, 0.3, 0.0, 0.3),
        around("inside, threshold 0.3", {259, 2.0, 0.3}, 0.3, 0.0, 0.3),
        around("inside, threshold 0.25", {259, 2.0, 0.25}, 0.0, 0.0, 0.1),
        around("inside, depth 0", {0, 2.0, 8.0}, 0.0, 0.0, 0.1),
        around("inside, depth 9", {9, 2.0, 8.0}, 0.0, 0.0, 0.4),
    };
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
        setEngineRepeats(true);
    }

    using Reference = int64_t (*)(const CountJob&, int32_t*);

    // Every level this machine runs, on several thread counts, with and without a control
    // that never stops, against the plain loop; with repeats, and unless told otherwise
    // without them too. Pictures whose reference ends on repeats, or whose point is ending
    // on repeats at depths that take the plain loop long, are counted with repeats alone.
    static void expectSameAsScalar(const std::vector<Picture>& pictures, Reference reference = countPixelsScalar,
                                   bool withoutRepeats = true) {
        constexpr int32_t kUnwritten = -12345;
        const std::vector<bool> repeatSettings = withoutRepeats && reference == countPixelsScalar
                                                     ? std::vector<bool>{true, false}
                                                     : std::vector<bool>{true};
        for (const Picture& picture : pictures) {
            SCOPED_TRACE(picture.what);
            const CountJob job = jobOf(picture);
            const auto pixels = static_cast<std::size_t>(job.width) * job.height;
            std::vector<int32_t> expected(pixels, kUnwritten);
            const int64_t expectedDone = reference(job, expected.data());
            for (const bool repeats : repeatSettings) {
                setEngineRepeats(repeats);
                for (const EngineLevel level : levelsHere()) {
                    ASSERT_EQ(setEngineLevel(level), level);
                    // Without repeats the lanes differ in their books alone, not in how
                    // threads share the work: fewer thread counts.
                    for (const int threads : repeats ? std::vector<int>{1, 2, 3, 7} : std::vector<int>{1, 3}) {
                        for (const bool controlled : {false, true}) {
                            SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads"
                                                            << (controlled ? ", with a control" : "")
                                                            << (repeats ? "" : ", no repeats"));
                            setEngineThreads(threads);
                            PassControl control;
                            CountJob controlledJob = job;
                            if (controlled) controlledJob.control = &control;
                            std::vector<int32_t> counts(pixels, kUnwritten);
                            const int64_t done = countPixels(controlledJob, counts.data());
                            ASSERT_EQ(done, expectedDone);
                            EXPECT_FALSE(control.stopped());
                            expectSamePrefix(job, counts, expected, done);
                        }
                    }
                }
            }
        }
    }

    static void expectSamePrefix(const CountJob& job, const std::vector<int32_t>& counts,
                                 const std::vector<int32_t>& expected, int64_t done) {
        for (int64_t p = 0; p < done; ++p) {
            ASSERT_EQ(counts[static_cast<std::size_t>(p)], expected[static_cast<std::size_t>(p)])
                << "pixel " << p << " (column " << p % job.width << ", row " << p / job.width << ")";
        }
    }
};

// The plain loop's order, each pixel by the scalar iteration that ends on repeats: for
// depths where the plain loop would take hours.
int64_t countWithRepeats(const CountJob& job, int32_t* counts) {
    int64_t p = 0;
    for (int32_t row = 0; row < job.height; ++row) {
        for (int32_t col = 0; col < job.width && p < job.limit; ++col, ++p) {
            const double x = job.xs[col];
            const double y = job.ys[row];
            const int32_t count = job.julia ? engine::juliaWithRepeats(job.params, x, y)
                                            : engine::mandelbrotWithRepeats(job.params, x, y);
            if (count == kOverflowed) return p;
            counts[p] = count;
        }
    }
    return p;
}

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
    // Just past the cusp, on the real line, every pixel escapes late, after 5200 to 8100
    // steps: beyond the age from which the lanes watch for repeats, refill single lanes and
    // keep each lane's own last test, so the escapes at the last test are judged there.
    const int32_t width = kEmulated ? 24 : 40;
    const auto old = lastTestPictures(viewPicture("past the cusp", {9000, 2.0, 8.0}, false, -0.25 - 1.5e-7,
                                                  -0.25 - 3.7e-7, -1e-10, 1e-10, width, 2),
                                      5200, 9000);
    EXPECT_EQ(deep.size(), 8u);
    EXPECT_EQ(shallow.size(), 8u);
    EXPECT_EQ(julia.size(), 8u);
    EXPECT_EQ(old.size(), 8u);
    for (const auto* pictures : {&deep, &shallow, &julia, &old}) expectSameAsScalar(*pictures);
}

TEST_F(Engine, DeepPicturesMatchThePlainLoop) { expectSameAsScalar(deepPictures(), countPixelsScalar, false); }

TEST_F(Engine, InteriorPicturesMatchThePlainLoop) { expectSameAsScalar(interiorPictures()); }

// The scalar iteration that ends on repeats, which the lanes fall back on, against the
// iterations themselves: random points over the base area and special ones, at depths
// from negative to deep, with parameters that overflow, loop or give NaN.
TEST(Repeats, ScalarFormMatchesTheIteration) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<double, double>> points = {
        {0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {1.0, 0.0}, {0.5, 0.0}, {-0.5, 0.5}, {2.0, 1e-300}, {2.0, -1e-200},
        {1e154, 1e154}, {1e154, 0.1}, {1e200, 0.0}, {nan, 0.0}, {0.0, nan}, {inf, 0.0}, {0.75, 0.0}, {-0.25, 0.0},
    };
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> re(-2.2, 2.2);
    std::uniform_real_distribution<double> im(-1.3, 1.3);
    for (int i = 0; i < (kEmulated ? 60 : 200); ++i) points.emplace_back(re(random), im(random));
    const IterationParams params[] = {
        {-3, 2.0, 8.0},       {0, 2.0, 8.0},        {1, 2.0, 8.0},    {259, 2.0, 8.0},       {20000, 2.0, 8.0},
        {20000, 1.999, 8.0},  {20000, -2.0, 8.0},   {20000, 0.0, inf}, {20000, 2.0, inf},    {20000, 2.0, nan},
        {20000, 2.0, 1e300},  {20000, 1e200, 8.0},  {20000, nan, 8.0}, {20000, 2.0, -1.0},
    };
    for (const IterationParams& p : params) {
        for (const auto& [x, y] : points) {
            SCOPED_TRACE(testing::Message() << "Tiefe " << p.Tiefe << ", Param1 " << p.Param1 << ", Param2 " << p.Param2
                                            << ", point (" << x << ", " << y << ")");
            ASSERT_EQ(engine::mandelbrotWithRepeats(p, x, y), MandelbrotIteration(p, x, y));
            ASSERT_EQ(engine::juliaWithRepeats(p, x, y), JuliaIteration(p, x, y));
        }
    }
}

// At the largest depth the plain loop takes hours for a point that never escapes; the
// lanes give what the scalar form gives, and a point inside is 0, or the largest count
// for the Julia set.
TEST_F(Engine, LargestDepthEndsOnRepeats) {
    const int32_t side = kEmulated ? 8 : 16;
    const IterationParams largest{INT32_MAX, 2.0, 8.0};
    const std::vector<Picture> pictures = {
        viewPicture("inside the main cardioid", largest, false, 0.1, -0.2, -0.3, 0.3, side, side),
        viewPicture("julia base area", largest, true, 1.6, -1.6, -1.2, 1.2, side, side),
        viewPicture("julia, cross factor -2", {INT32_MAX, -2.0, 8.0}, true, 1.6, -1.6, -1.2, 1.2, side, side),
    };
    expectSameAsScalar(pictures, countWithRepeats);
    std::vector<int32_t> counts(static_cast<std::size_t>(side) * side);
    ASSERT_EQ(countPixels(jobOf(pictures[0]), counts.data()), int64_t{side} * side);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0), int64_t{side} * side);
    ASSERT_EQ(countPixels(jobOf(pictures[1]), counts.data()), int64_t{side} * side);
    EXPECT_GT(std::count(counts.begin(), counts.end(), INT32_MAX), int64_t{side});
}

// Rows 0 to 6 escape at once; from column 13 of row 7 on every pixel is the point 0,
// which never escapes, and with repeats off takes seconds at the largest depth. Polls
// until the pixels before the first slow one can all be counted, then stops.
class StopAtFirstSlowPixel : public PassControl {
public:
    explicit StopAtFirstSlowPixel(int64_t quick) : quick_(quick) {}
    void poll(int64_t pixelsDone) noexcept override {
        ++polls;
        if (std::this_thread::get_id() != caller) otherThread = true;
        if (pixelsDone < last) backwards = true;
        last = pixelsDone;
        // The quick pixels counted, or the pass is taking far too long.
        if (pixelsDone >= quick_ || polls == 200) requestStop();
    }
    const std::thread::id caller = std::this_thread::get_id();
    int polls = 0;
    int64_t last = 0;
    bool otherThread = false;
    bool backwards = false;

private:
    int64_t quick_;
};

TEST_F(Engine, StopLeavesTheCountedPixelsInRowOrder) {
    constexpr int32_t kWidth = 40;
    constexpr int64_t kFirstSlow = 7 * kWidth + 13;
    Picture picture{"slow from row 7, column 13", {INT32_MAX, 2.0, 8.0}, false, {}, {}, -1};
    for (int32_t col = 0; col < kWidth; ++col) picture.xs.push_back(col < 13 ? 5.0 : 0.0);
    for (int32_t row = 0; row < 10; ++row) picture.ys.push_back(row < 7 ? 5.0 : 0.0);
    const CountJob plain = jobOf(picture);
    // Rows 8 and 9 start with 13 quick pixels each, which the lanes may or may not reach.
    const int64_t quickPixels = kFirstSlow + 2 * 13;
    std::vector<int32_t> expected(static_cast<std::size_t>(kFirstSlow));
    CountJob prefix = plain;
    prefix.limit = kFirstSlow;
    ASSERT_EQ(countPixelsScalar(prefix, expected.data()), kFirstSlow);
    setEngineRepeats(false);
    for (const EngineLevel level : levelsHere()) {
        setEngineLevel(level);
        for (const int threads : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads");
            setEngineThreads(threads);
            StopAtFirstSlowPixel control(kFirstSlow);
            CountJob job = plain;
            job.control = &control;
            std::vector<int32_t> counts(static_cast<std::size_t>(kWidth) * 10, -12345);
            EXPECT_EQ(countPixels(job, counts.data()), kFirstSlow);
            EXPECT_TRUE(control.stopped());
            EXPECT_GE(control.last, kFirstSlow);
            EXPECT_LE(control.last, quickPixels);
            EXPECT_LT(control.polls, 200);
            EXPECT_FALSE(control.otherThread);
            EXPECT_FALSE(control.backwards);
            counts.resize(static_cast<std::size_t>(kFirstSlow));
            EXPECT_EQ(counts, expected);
        }
    }
}

// Each row: pixels inside the cardioid, which are counted apart, then points on the real
// line whose orbits wander for long before they repeat. A stop while the latter run must
// still leave the former counted: they lie first.
TEST_F(Engine, AStopKeepsThePixelsCountedApartBeforeIt) {
    constexpr int32_t kWidth = 40;
    constexpr int32_t kInside = 8;
    Picture picture{"inside, then slow", {INT32_MAX, 2.0, 8.0}, false, {}, std::vector<double>(4, 0.0), -1};
    for (int32_t col = 0; col < kWidth; ++col) picture.xs.push_back(col < kInside ? 0.0 : 1.9 - 1e-3 * col);
    for (const EngineLevel level : levelsHere()) {
        setEngineLevel(level);
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads");
            setEngineThreads(threads);
            // Stops at its first poll.
            StopAtFirstSlowPixel control(0);
            CountJob job = jobOf(picture);
            job.control = &control;
            std::vector<int32_t> counts(static_cast<std::size_t>(kWidth) * 4, -12345);
            const int64_t done = countPixels(job, counts.data());
            EXPECT_TRUE(control.stopped());
            EXPECT_GE(done, kInside);
            EXPECT_LT(done, kWidth);
            for (int64_t p = 0; p < done; ++p) EXPECT_EQ(counts[static_cast<std::size_t>(p)], 0) << "pixel " << p;
        }
    }
}

// Stops once every pixel but the slow ones has been counted, or after 5 s.
class StopWhenCounted : public PassControl {
public:
    explicit StopWhenCounted(int64_t quick) : quick_(quick) {}
    void poll(int64_t pixelsDone) noexcept override {
        if (pixelsDone >= quick_ || ++polls_ == 200) requestStop();
    }

private:
    int64_t quick_;
    int polls_ = 0;
};

// Column 0 of rows 0 and 1 lies on the real line at 1.85, whose orbit wanders for seconds
// before it repeats; every other pixel ends at once. A stop while those two run keeps every
// other pixel, each as the scalar loop counts it, and marks just the two as uncounted:
// the pixels that run first hold back none of those that come after them. With the
// interior columns the pixels of the cardioid and the disc are counted in lanes of their
// own; with a large Param2 the lanes watch for overflows.
TEST_F(Engine, AStopKeepsEveryPixelCountedAfterSlowOnes) {
    constexpr int32_t kWidth = 48;
    constexpr int32_t kHeight = 12;
    const std::vector<double> ys = [] {
        std::vector<double> v;
        for (int32_t row = 0; row < kHeight; ++row) v.push_back(row < 2 ? 0.0 : 0.01 * row);
        return v;
    }();
    // Falling, as the running sums of a view do: the slow column, the disc of period 2 and
    // the cardioid (counted apart), then points that escape at the first test.
    const auto columns = [](bool interior) {
        std::vector<double> v{1.85};
        for (int32_t col = 1; col < kWidth; ++col) {
            if (interior && col <= 10) {
                v.push_back(1.1 - 0.02 * col);
            } else if (interior && col <= 26) {
                v.push_back(0.4 - 0.04 * (col - 11));
            } else {
                v.push_back(-3.0 - 0.1 * col);
            }
        }
        return v;
    };
    struct Case {
        Picture picture;
        bool repeats;
        Reference reference;  // the pixels inside never escape: the plain loop would take hours
    };
    const IterationParams largest{INT32_MAX, 2.0, 8.0};
    const Case cases[] = {
        {{"interior lanes", largest, false, columns(true), ys, -1}, true, countWithRepeats},
        {{"plain lanes", largest, false, columns(false), ys, -1}, true, countPixelsScalar},
        {{"plain lanes, no repeats", largest, false, columns(false), ys, -1}, false, countPixelsScalar},
        {{"overflow possible", {INT32_MAX, 2.0, 1e100}, false, columns(false), ys, -1}, true, countPixelsScalar},
    };
    const auto slow = [](int64_t p) { return p == 0 || p == kWidth; };
    constexpr int64_t kPixels = int64_t{kWidth} * kHeight;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.what);
        const CountJob whole = jobOf(c.picture);
        std::vector<int32_t> expected(static_cast<std::size_t>(kPixels), kUncounted);
        for (int64_t p = 0; p < kPixels; ++p) {
            if (slow(p)) continue;
            const CountJob one{whole.params, false, &whole.xs[p % kWidth], &whole.ys[p / kWidth], 1, 1, 1};
            ASSERT_EQ(c.reference(one, &expected[static_cast<std::size_t>(p)]), 1);
        }
        setEngineRepeats(c.repeats);
        for (const EngineLevel level : levelsHere()) {
            setEngineLevel(level);
            for (const int threads : {1, 2, 3}) {
                SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads");
                setEngineThreads(threads);
                StopWhenCounted control(kPixels - 2);
                CountJob job = whole;
                job.control = &control;
                std::vector<int32_t> counts(static_cast<std::size_t>(kPixels), -12345);
                EXPECT_EQ(countPixels(job, counts.data()), 0);
                EXPECT_TRUE(control.stopped());
                EXPECT_EQ(counts, expected);
            }
        }
    }

    // Column 40 overflows, first in row 0: a stop keeps the pixels counted before it, and
    // none from it on, counted or not. The stop may come before all of them are counted.
    Picture overflowing{"overflow in column 40", largest, false, columns(false), ys, -1};
    overflowing.xs[40] = 1e200;
    const CountJob whole = jobOf(overflowing);
    setEngineRepeats(true);
    for (const EngineLevel level : levelsHere()) {
        setEngineLevel(level);
        for (const int threads : {1, 2}) {
            SCOPED_TRACE(testing::Message() << overflowing.what << ", " << levelName(level) << ", " << threads
                                            << " threads");
            setEngineThreads(threads);
            StopWhenCounted control(39);
            CountJob job = whole;
            job.control = &control;
            std::vector<int32_t> counts(static_cast<std::size_t>(kPixels), -12345);
            EXPECT_EQ(countPixels(job, counts.data()), 0);
            EXPECT_TRUE(control.stopped());
            EXPECT_EQ(counts[0], kUncounted);
            for (int64_t p = 1; p < kPixels; ++p) {
                const int32_t count = counts[static_cast<std::size_t>(p)];
                if (p >= 40 || count == kUncounted) {
                    EXPECT_EQ(count, kUncounted) << "pixel " << p;
                    continue;
                }
                int32_t expected = -1;
                const CountJob one{whole.params, false, &whole.xs[p], &whole.ys[0], 1, 1, 1};
                ASSERT_EQ(countPixelsScalar(one, &expected), 1);
                EXPECT_EQ(count, expected) << "pixel " << p;
            }
        }
    }
}

// An overflow before the stop is the pass's end, and a stop asked for before the pass
// starts counts nothing.
TEST_F(Engine, OverflowComesBeforeAStopAndAnEarlyStopCountsNothing) {
    // Every row: quick pixels, one that overflows at column 5, slow ones from column 13.
    Picture picture{"overflow, then slow pixels", {INT32_MAX, 2.0, 8.0}, false, {}, std::vector<double>(10, 0.0), -1};
    for (int32_t col = 0; col < 40; ++col) picture.xs.push_back(col == 5 ? 1e200 : col < 13 ? 5.0 : 0.0);
    std::vector<int32_t> counts(400);
    for (const EngineLevel level : levelsHere()) {
        setEngineLevel(level);
        for (const bool repeats : {false, true}) {
            setEngineRepeats(repeats);
            for (const int threads : {1, 2}) {
                SCOPED_TRACE(testing::Message() << levelName(level) << ", " << threads << " threads, repeats "
                                                << repeats);
                setEngineThreads(threads);
                // With repeats off the slow pixels taken with the first rows are given up
                // once the overflow is known; no stop is needed.
                CountJob job = jobOf(picture);
                EXPECT_EQ(countPixels(job, counts.data()), 5);
                StopAtFirstSlowPixel late(0);
                job.control = &late;
                EXPECT_EQ(countPixels(job, counts.data()), 5);
                EXPECT_FALSE(late.stopped());
                PassControl early;
                early.requestStop();
                job.control = &early;
                EXPECT_EQ(countPixels(job, counts.data()), 0);
                EXPECT_TRUE(early.stopped());
            }
        }
    }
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

#include "core/render.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/buffer_platform.h"
#include "core/colour.h"
#include "core/count_engine.h"
#include "core/error.h"
#include "core/iteration.h"
#include "core/status_text.h"

namespace varirid {
namespace {

constexpr double kStartDay = 46371.25;  // some local date and time, in days
constexpr double kDauerBefore = 3.25;   // what Dauer holds before a pass that fails

// Records the order of the platform calls that the pass makes.
class RecordingPlatform : public BufferPlatform {
public:
    using BufferPlatform::BufferPlatform;
    // Calls are logged before they are forwarded, so the list shows the order in which the pass
    // made them.
    std::vector<std::string> calls;

    void setBusyCursor(bool busy) override {
        calls.push_back(busy ? "cursor busy" : "cursor default");
        BufferPlatform::setBusyCursor(busy);
    }
    void setStatusText(const std::string& text) override {
        calls.push_back("status " + text);
        BufferPlatform::setStatusText(text);
    }
    void repaintPending() override { calls.push_back("repaint"); }
    int32_t pictureHeight() override {
        calls.push_back("height");
        return BufferPlatform::pictureHeight();
    }
    int32_t pictureWidth() override {
        calls.push_back("width");
        return BufferPlatform::pictureWidth();
    }
    PixelSurface lock() override {
        calls.push_back("lock");
        return BufferPlatform::lock();
    }
    void unlock() override {
        calls.push_back("unlock");
        BufferPlatform::unlock();
    }
    double now() override {
        calls.push_back("time of day");
        return BufferPlatform::now();
    }
    MonotonicClock::time_point monotonicNow() override {
        calls.push_back("monotonic clock");
        return BufferPlatform::monotonicNow();
    }
};

// A monotonic clock that returns some instant, then half a second later, and so on.
std::function<MonotonicClock::time_point()> steppingClock() {
    auto ticks = std::make_shared<int>(0);
    return [ticks] {
        return MonotonicClock::time_point(std::chrono::hours(1000)) + (*ticks)++ * std::chrono::milliseconds(500);
    };
}

// For 362 by 240 the bounds come out as x from 2.56 to -1.06 and y from 1.2 to -1.2, the numbers
// the status text test expects.
ViewRecord startupView(int32_t w = 362, int32_t h = 240) {
    ViewRecord view;
    setCreationValues(view);
    BreiteAnpassen(view, w, h);
    return view;
}

void draw(ViewRecord& view, RenderPlatform& platform, PassSwitches switches = {}) {
    Zeichnen(view, switches, platform);
}

// The picture the plain way: the scalar reference loop's counts, one colour per pixel.
std::vector<Pixel> referencePicture(const ViewRecord& view, int32_t w, int32_t h, bool julia, int32_t factor) {
    std::vector<double> xs;
    std::vector<double> ys;
    planeCoordinates(view.bounds(), w, h, xs, ys);
    std::vector<int32_t> counts(static_cast<std::size_t>(w) * h);
    const CountJob job{{view.Tiefe, view.Param1, view.Param2}, julia, xs.data(), ys.data(), w, h,
                       int64_t{w} * h};
    EXPECT_EQ(countPixelsScalar(job, counts.data()), job.limit);
    std::vector<Pixel> pixels(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i) {
        pixels[i] = shownPixel(colourValue(counts[i], factor), defaultSystemColours());
    }
    return pixels;
}

TEST(RenderPass, StepsInOrder) {
    RecordingPlatform platform(4, 3);
    platform.monotonicClock = steppingClock();
    ViewRecord view = startupView(4, 3);
    draw(view, platform);
    const std::vector<std::string> expected = {
        "cursor busy", "status Rechne....", "repaint", "height", "width", "lock", "monotonic clock",
        "monotonic clock", "unlock", "status " + platform.statusText(), "cursor default"};
    EXPECT_EQ(platform.calls, expected);
    EXPECT_FALSE(platform.locked());
    EXPECT_FALSE(platform.busy());
}

TEST(RenderPass, StatusTextAndDuration) {
    for (const auto& [separator, text] : std::vector<std::pair<std::string, std::string>>{
             {",", "2,560000 - -1,060000 / 1,200000 - -1,200000, Zeit für Zeichnen 0,50"},
             {".", "2.560000 - -1.060000 / 1.200000 - -1.200000, Zeit für Zeichnen 0.50"}}) {
        BufferPlatform platform(362, 240);
        platform.separator = separator;
        platform.monotonicClock = steppingClock();
        ViewRecord view = startupView();
        draw(view, platform);
        EXPECT_EQ(platform.statusText(), text);
        EXPECT_NEAR(view.Dauer, 0.5, 1e-6);
    }
}

TEST(RenderPass, DrawsTheViewsBoundsAndPrintsUntenBeforeOben) {
    BufferPlatform platform(8, 8);
    platform.monotonicClock = steppingClock();
    ViewRecord view = startupView(8, 8);
    view.setBounds({1.0, -1.0, -2.0, 2.0});
    draw(view, platform);
    EXPECT_EQ(platform.statusText(), "1.000000 - -1.000000 / 2.000000 - -2.000000, Zeit für Zeichnen 0.50");
    EXPECT_EQ(view.Links, 1.0);
    EXPECT_EQ(view.Rechts, -1.0);
    EXPECT_EQ(view.Oben, -2.0);
    EXPECT_EQ(view.Unten, 2.0);
    EXPECT_EQ(platform.pixels(), referencePicture(view, 8, 8, false, view.Skalefaktor));
}

// The time of day set back or forward while a pass runs, by the user, daylight saving or
// the network's time, changes nothing: the pass times itself by the monotonic clock.
TEST(RenderPass, TheDurationIgnoresTheTimeOfDay) {
    for (const double jumpInDays : {-1.0 / 24, 1.0, -400.0}) {
        SCOPED_TRACE(jumpInDays);
        BufferPlatform platform(362, 240);
        platform.monotonicClock = steppingClock();
        auto readings = std::make_shared<int>(0);
        platform.wallClock = [readings, jumpInDays] {
            return kStartDay + ((*readings)++ > 0 ? jumpInDays : 0.0);
        };
        ViewRecord view = startupView();
        draw(view, platform);
        EXPECT_EQ(view.Dauer, 0.5);
        EXPECT_EQ(platform.statusText(),
                  "2.560000 - -1.060000 / 1.200000 - -1.200000, Zeit für Zeichnen 0.50");
    }
}

TEST(RenderPass, PicturesMatchThePlainLoop) {
    struct Case {
        const char* what;
        int32_t w, h;
        bool julia, autoColour;
        int32_t tiefe, skalefaktor;
        double param1;
    };
    // With the wrapping factor, counts from 215 upwards exceed INT32_MAX when multiplied by
    // 10000000; the product turns negative and selects a system colour. At depth 259 the automatic
    // factor is 64776, and a Julia count of 260 gives 16841760, just over 24 bits.
    const Case cases[] = {
        {"startup", 362, 240, false, false, 259, 62246, 2.0},
        {"julia", 97, 61, true, false, 259, 62246, 2.0},
        {"auto colours", 64, 40, false, true, 259, 62246, 2.0},
        {"auto colours, julia interior beyond 24 bits", 64, 40, true, true, 259, 62246, 2.0},
        {"negative factor selects system colours", 50, 30, false, false, 100, -7, 2.0},
        {"wrapping factor", 50, 30, false, false, 300, 10000000, 2.0},
        {"negative depth, auto colours", 20, 10, true, true, -3, 0, 2.0},
        {"other cross factor", 60, 40, false, false, 500, 33333, 2.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BufferPlatform platform(c.w, c.h);
        ViewRecord view = startupView(c.w, c.h);
        view.Tiefe = c.tiefe;
        view.Skalefaktor = c.skalefaktor;
        view.Param1 = c.param1;
        draw(view, platform, {c.autoColour, c.julia});
        // Integer division cuts towards zero, so depth -3 gives -5592405. Depth 0 has no case
        // here, since it ends the pass with an error.
        const int32_t factor = c.autoColour ? 16777216 / c.tiefe : c.skalefaktor;
        EXPECT_EQ(platform.pixels(), referencePicture(view, c.w, c.h, c.julia, factor));
    }
}

TEST(RenderPass, RunningSumsAreRepeatedAdditions) {
    std::vector<double> xs;
    EXPECT_EQ(runningSums(0.0, (1.0 - 0.0) / 10, 10, xs), 0);
    const std::vector<double> expected = {0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6, 0.7,
                                          0.7999999999999999, 0.8999999999999999};
    for (std::size_t j = 0; j < expected.size(); ++j) EXPECT_EQ(xs[j], expected[j]) << "column " << j;

    // The default window's centre pixel is not at (0.75, 0).
    const ViewRecord view = startupView();
    std::vector<double> ys;
    planeCoordinates(view.bounds(), 362, 240, xs, ys);
    EXPECT_EQ(xs[181], 0.7500000000000109);
    EXPECT_EQ(ys[120], -9.749145934989656e-16);

    EXPECT_EQ(runningSums(1.7e308, 1e307, 3, xs), 1);
}

TEST(RenderPass, ComputeOnlyWritesNoPixelButTimesAndReports) {
    BufferPlatform platform(40, 30);
    platform.monotonicClock = steppingClock();
    ViewRecord view = startupView(40, 30);
    view.Onlycalc = true;
    draw(view, platform);
    EXPECT_EQ(platform.pixels(), std::vector<Pixel>(40 * 30, 0xFFFFFFFFu));
    EXPECT_NEAR(view.Dauer, 0.5, 1e-6);
    EXPECT_NE(platform.statusText().find("Zeit für Zeichnen 0.50"), std::string::npos);
    EXPECT_TRUE(view.Onlycalc);
}

struct ErrorCase {
    const char* what;
    int32_t w, h;
    bool autoColour;
    int32_t tiefe;
    double links, rechts;
    const char* message;
};

TEST(RenderPass, ErrorsBeforeTheLoopLeaveEverythingButTheCursor) {
    const ErrorCase cases[] = {
        {"auto colours at depth 0", 10, 10, true, 0, 1, -1, messages::kIntDivideByZero},
        {"no width", 0, 10, false, 259, 1, -1, messages::kFloatDivideByZero},
        {"no height", 10, 0, false, 259, 1, -1, messages::kFloatDivideByZero},
        {"no width and an empty range", 0, 10, false, 259, 1, 1, messages::kFloatInvalid},
        {"the step error comes first", 0, 10, true, 0, 1, -1, messages::kFloatDivideByZero},
        {"step overflow", 1, 1, false, 259, -1e308, 1e308, messages::kFloatOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPlatform platform(c.w, c.h);
        platform.monotonicClock = steppingClock();
        ViewRecord view = startupView();
        view.Tiefe = c.tiefe;
        view.Dauer = kDauerBefore;
        view.setBounds({c.links, c.rechts, -1.2, 1.2});
        try {
            draw(view, platform, {c.autoColour, false});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(view.Dauer, kDauerBefore);
        EXPECT_EQ(platform.statusText(), messages::kBusy);
        EXPECT_FALSE(platform.busy());
        EXPECT_FALSE(platform.locked());
        EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "lock"), 0);
        EXPECT_EQ(platform.pixels(), std::vector<Pixel>(static_cast<std::size_t>(c.w) * c.h, 0xFFFFFFFFu));
    }
}

TEST(RenderPass, OverflowInsideTheLoopEndsThePassAtThatPixel) {
    // Rows lie at y = 0, 5e154, 1e155, ...; row 0 is fine, the first pixel of row 1 overflows.
    // The third row would overflow too, and in between the second row has a pixel that doesn't.
    for (const bool julia : {false, true}) {
        SCOPED_TRACE(julia ? "julia" : "mandelbrot");
        RecordingPlatform platform(5, 4);
        platform.monotonicClock = steppingClock();
        ViewRecord view = startupView(5, 4);
        view.setBounds({0.0, 1.0, 2e155, 0.0});
        view.Dauer = kDauerBefore;
        try {
            draw(view, platform, {false, julia});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), messages::kFloatOverflow);
        }
        const auto& pixels = platform.pixels();
        for (int p = 0; p < 5; ++p) EXPECT_NE(pixels[p], 0xFFFFFFFFu) << "pixel " << p << " was written";
        for (int p = 5; p < 20; ++p) EXPECT_EQ(pixels[p], 0xFFFFFFFFu) << "pixel " << p << " stays white";
        EXPECT_EQ(view.Dauer, kDauerBefore);
        EXPECT_EQ(platform.statusText(), messages::kBusy);
        EXPECT_FALSE(platform.busy());
        EXPECT_FALSE(platform.locked());
    }
}

TEST(RenderPass, OverflowMidRowKeepsTheEarlierPixelsOfTheRow) {
    // Columns at x = 0, 4e153, 8e153, 1.2e154 and rows at y = 0, 1.2e154: every sum of
    // squares in row 0 is finite, in row 1 the third one overflows.
    BufferPlatform platform(4, 2);
    ViewRecord view = startupView(4, 2);
    view.setBounds({0.0, 1.6e154, 2.4e154, 0.0});
    PassNumbers numbers;
    EXPECT_THROW(Zeichnen(view, {}, platform, numbers), Error);
    EXPECT_EQ(numbers.done, 4 + 2);
    const auto& pixels = platform.pixels();
    for (int p = 0; p < 6; ++p) EXPECT_NE(pixels[p], 0xFFFFFFFFu) << "pixel " << p;
    for (int p = 6; p < 8; ++p) EXPECT_EQ(pixels[p], 0xFFFFFFFFu) << "pixel " << p;
}

// Hands the pass a control; it asks for a stop at its first poll when `stopAtPoll` is set,
// or once `stopWhenDone` pixels are counted (or after 5 s) when that is set.
class ControlledPlatform : public BufferPlatform {
public:
    using BufferPlatform::BufferPlatform;

    struct Control : PassControl {
        bool stopAtPoll = false;
        // A negative value switches this condition off, so a control left at its defaults counts
        // polls but does not ask for a stop.
        int64_t stopWhenDone = -1;
        int polls = 0;
        void poll(int64_t pixelsDone) noexcept override {
            ++polls;
            // The limit on polls keeps a test from hanging if the expected number of pixels is not
            // reached. requestStop is a request: the pass itself then ends by throwing
            // PassStopped.
            if (stopAtPoll || (stopWhenDone >= 0 && (pixelsDone >= stopWhenDone || polls == 200))) requestStop();
        }
    } control;

    // The control belongs to the platform object, so it lives as long as the platform that the
    // pass is using.
    PassControl* passControl() override { return &control; }
};

TEST(RenderPass, AStopEndsThePassAsAnErrorWouldWithItsOwnStatus) {
    // Cross-term factor 0 at the largest depth: many pixels never end (the window's tests
    // say why), so the pass is still counting at its first poll.
    ControlledPlatform platform(64, 48);
    platform.monotonicClock = steppingClock();
    platform.control.stopAtPoll = true;
    ViewRecord view = startupView(64, 48);
    view.Param1 = 0.0;
    view.Tiefe = INT32_MAX;
    view.Dauer = kDauerBefore;
    PassNumbers numbers;
    EXPECT_THROW(Zeichnen(view, {}, platform, numbers), PassStopped);
    EXPECT_GE(platform.control.polls, 1);
    ASSERT_LT(numbers.done, 64 * 48);
    EXPECT_EQ(numbers.counts[numbers.done], kUncounted);
    const auto& pixels = platform.pixels();
    for (int64_t p = 0; p < 64 * 48; ++p) {
        const int32_t count = numbers.counts[p];
        const Pixel expected = p < numbers.done || count != kUncounted
                                   ? shownPixel(colourValue(count, numbers.factor), defaultSystemColours())
                                   : 0xFFFFFFFFu;
        ASSERT_EQ(pixels[p], expected) << "pixel " << p << ", " << numbers.done << " counted in row order";
    }
    EXPECT_EQ(view.Dauer, kDauerBefore);
    EXPECT_EQ(platform.statusText(), messages::kStopped);
    EXPECT_FALSE(platform.busy());
    EXPECT_FALSE(platform.locked());

    // A stop asked for before the pass starts leaves every pixel as it was.
    ControlledPlatform early(8, 8);
    early.control.requestStop();
    EXPECT_THROW(draw(view, early), PassStopped);
    EXPECT_EQ(early.pixels(), std::vector<Pixel>(64, 0xFFFFFFFFu));
    EXPECT_EQ(early.statusText(), messages::kStopped);
}

// Pixel 0 lies on the real line at 1.85, whose orbit wanders for seconds before it repeats;
// every other pixel escapes at once. A stop while pixel 0 runs draws every other pixel as
// the scalar loop counts it, and pixel 0 keeps what the picture showed before.
TEST(RenderPass, AStopDrawsEveryPixelCountedAfterASlowFirstOne) {
    constexpr int32_t kW = 64;
    constexpr int32_t kH = 48;
    ControlledPlatform platform(kW, kH);
    platform.monotonicClock = steppingClock();
    ViewRecord view = startupView(kW, kH);
    draw(view, platform);
    const std::vector<Pixel> before = platform.pixels();
    const double links = 1.85;
    const Bounds bounds{links, links + 0.5 * kW, 0.5 * kH, 0.0};
    view.setBounds(bounds);
    view.Tiefe = INT32_MAX;
    platform.control.stopWhenDone = int64_t{kW} * kH - 1;
    PassNumbers numbers;
    EXPECT_THROW(Zeichnen(view, {}, platform, numbers), PassStopped);
    EXPECT_EQ(numbers.done, 0);
    EXPECT_EQ(numbers.counts[0], kUncounted);
    EXPECT_EQ(platform.pixels()[0], before[0]);

    std::vector<double> xs;
    std::vector<double> ys;
    planeCoordinates(bounds, kW, kH, xs, ys);
    for (int64_t p = 1; p < int64_t{kW} * kH; ++p) {
        const CountJob one{{view.Tiefe, view.Param1, view.Param2}, false, &xs[p % kW], &ys[p / kW], 1, 1, 1};
        int32_t expected = 0;
        ASSERT_EQ(countPixelsScalar(one, &expected), 1);
        ASSERT_EQ(numbers.counts[p], expected) << "pixel " << p;
        ASSERT_EQ(platform.pixels()[p], shownPixel(colourValue(expected, numbers.factor), defaultSystemColours()))
            << "pixel " << p;
    }
    EXPECT_NE(platform.pixels(), before);
    EXPECT_EQ(platform.statusText(), messages::kStopped);
}

TEST(RenderPass, AControlThatNeverStopsChangesNothing) {
    for (const bool julia : {false, true}) {
        ControlledPlatform controlled(362, 240);
        BufferPlatform plain(362, 240);
        controlled.monotonicClock = steppingClock();
        plain.monotonicClock = steppingClock();
        ViewRecord a = startupView();
        a.Tiefe = 5000;  // long enough for a poll or two
        ViewRecord b = a;
        draw(a, controlled, {false, julia});
        draw(b, plain, {false, julia});
        EXPECT_EQ(controlled.pixels(), plain.pixels());
        EXPECT_EQ(controlled.statusText(), plain.statusText());
        EXPECT_EQ(a.Dauer, b.Dauer);
    }
}

TEST(RenderPass, TheStepsAfterTheLastColumnAndRowCanOverflow) {
    // Three steps of a third of the largest double overflow on the third: the pass takes
    // it after the last pixel, draws every pixel and then reports the overflow.
    constexpr double kLargest = 0x1.fffffffffffffp+1023;
    struct Case {
        const char* what;
        int32_t w, h;
        double links, rechts, oben, unten;
    };
    const Case cases[] = {
        {"after the last row", 2, 3, 0.0, 1.0, kLargest, 0.0},
        {"after the last column of the only row", 3, 1, 0.0, kLargest, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BufferPlatform platform(c.w, c.h);
        platform.monotonicClock = steppingClock();
        ViewRecord view = startupView(c.w, c.h);
        view.Tiefe = -1;  // no escape test, so no pixel can overflow by itself
        view.setBounds({c.links, c.rechts, c.oben, c.unten});
        view.Dauer = kDauerBefore;
        PassNumbers numbers;
        try {
            Zeichnen(view, {}, platform, numbers);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), messages::kFloatOverflow);
        }
        EXPECT_EQ(numbers.done, int64_t{c.w} * c.h);
        EXPECT_EQ(std::count(platform.pixels().begin(), platform.pixels().end(), 0xFF000000u), c.w * c.h);
        EXPECT_EQ(platform.statusText(), messages::kBusy);
        EXPECT_EQ(view.Dauer, kDauerBefore);
    }
}

TEST(RenderPass, ALaterPassRunsAfterAFailedOne) {
    BufferPlatform platform(6, 4);
    const PassSwitches autoColour{true, false};
    ViewRecord view = startupView(6, 4);
    view.Tiefe = 0;
    // Depth 0 with automatic colours divides by zero. Failing twice in a row shows that the first
    // failure leaves nothing behind that would change the second.
    EXPECT_THROW(draw(view, platform, autoColour), Error);
    EXPECT_THROW(draw(view, platform, autoColour), Error);
    view.Tiefe = 259;
    draw(view, platform, autoColour);
    EXPECT_EQ(platform.pixels(), referencePicture(view, 6, 4, false, 64776));
}

// Collects what a banded pass hands on, and checks that the bands follow each other.
class CollectingSink : public BandSink {
public:
    std::vector<int32_t> counts;
    std::vector<Pixel> pixels;
    std::vector<int32_t> factors;
    int32_t nextRow = 0;
    bool pixelsMissing = false;

    void takeBand(const PassBand& band) override {
        EXPECT_EQ(band.firstRow, nextRow) << "bands in row order, none left out";
        // A band can hold fewer results than its area when an overflow ends the pass inside it.
        EXPECT_LE(band.computed, int64_t{band.rows} * band.width);
        nextRow = band.firstRow + band.rows;
        counts.insert(counts.end(), band.counts, band.counts + band.computed);
        factors.push_back(band.factor);
        // A compute-only pass hands over no pixels. The counts and the factor have been taken by
        // then, so returning here loses nothing else.
        if (band.pixels == nullptr) {
            pixelsMissing = true;
            return;
        }
        for (int64_t p = 0; p < band.computed; ++p) {
            // Counts lie close together, but rows of pixels are stride apart. With width 4 and
            // stride 8, result 5 is row 1, column 1, and its pixel is at index 9.
            pixels.push_back(band.pixels[(p / band.width) * band.stride + p % band.width]);
        }
    }
};

// A column at x = 0 whose rows go up from y = 1 by three quarters of a unit in the last
// place: each addition rounds up to a whole unit, so row k is at 1 + k units, where
// 1 + 0.75 k units would be the product. With the threshold 1 + 221 units, y * y =
// 1 + 2k units escapes at the first test (count 0) from row 111 on; the rows below it
// escape at the second (count 1).
constexpr double kUnit = 0x1p-52;
constexpr double kRoundedRowsOben = 1.0 + 150 * kUnit;  // 200 rows of 0.75 units
constexpr double kRoundedRowsThreshold = 1.0 + 221 * kUnit;

TEST(RenderPass, RowSumsAreRoundedAdditionsFromTheFirstRow) {
    BufferPlatform platform(1, 200);
    ViewRecord view = startupView(1, 200);
    view.Tiefe = 1;
    view.Param2 = kRoundedRowsThreshold;
    view.setBounds({0.0, 1.0, kRoundedRowsOben, 1.0});
    PassNumbers numbers;
    Zeichnen(view, {}, platform, numbers);
    std::vector<int32_t> expected(200, 0);
    std::fill(expected.begin(), expected.begin() + 111, 1);
    EXPECT_EQ(numbers.counts, expected);
}

TEST(RenderPass, BandsGiveWhatTheWholePictureGives) {
    constexpr double kLargest = 0x1.fffffffffffffp+1023;
    struct Case {
        const char* what;
        int32_t w, h;
        Bounds bounds;
        int32_t tiefe;
        PassSwitches switches;
        bool overflows;
    };
    const Bounds base = startupView(37, 23).bounds();
    const Case cases[] = {
        {"start-up view", 37, 23, base, 259, {}, false},
        {"julia, auto colours", 29, 17, base, 60, {true, true}, false},
        // Rows at y = 0, 4e153, 8e153, 1.2e154, 1.6e154: the overflow comes in row 4.
        {"overflow in a later band", 4, 6, {0.0, 1.6e154, 2.4e154, 0.0}, 259, {}, true},
        {"overflow after the last row", 2, 3, {0.0, 1.0, kLargest, 0.0}, -1, {}, true},
        {"overflow after the last column", 3, 1, {0.0, kLargest, 1.0, 0.0}, -1, {}, true},
        // Each row's y a whole unit in the last place above the one before, though the step
        // is three quarters of one (see RowSumsAreRoundedAdditionsFromTheFirstRow): a band
        // whose sums started anew from Unten would count other rows.
        {"rows a rounded step apart", 1, 200, {0.0, 1.0, kRoundedRowsOben, 1.0}, 1, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BufferPlatform wholePlatform(c.w, c.h);
        wholePlatform.monotonicClock = steppingClock();
        ViewRecord wholeView = startupView(c.w, c.h);
        wholeView.Tiefe = c.tiefe;
        wholeView.setBounds(c.bounds);
        if (c.bounds.Oben == kRoundedRowsOben) wholeView.Param2 = kRoundedRowsThreshold;
        PassNumbers numbers;
        std::string wholeError;
        try {
            Zeichnen(wholeView, c.switches, wholePlatform, numbers);
        } catch (const Error& e) {
            wholeError = e.what();
        }
        numbers.counts.resize(static_cast<std::size_t>(numbers.done));
        EXPECT_EQ(wholeError, c.overflows ? messages::kFloatOverflow : "");

        for (const int32_t rows : {1, 2, 3, 7, 1000}) {
            for (const bool keepsPicture : {true, false}) {
                SCOPED_TRACE(std::to_string(rows) + (keepsPicture ? " rows, picture kept" : " rows, no picture"));
                BufferPlatform platform(c.w, c.h, keepsPicture);
                platform.monotonicClock = steppingClock();
                ViewRecord view = startupView(c.w, c.h);
                view.Tiefe = c.tiefe;
                view.Param2 = wholeView.Param2;
                view.setBounds(c.bounds);
                CollectingSink sink;
                std::string error;
                try {
                    Zeichnen(view, c.switches, platform, rows, sink);
                } catch (const Error& e) {
                    error = e.what();
                }
                EXPECT_EQ(error, wholeError);
                EXPECT_EQ(sink.counts, numbers.counts);
                EXPECT_FALSE(sink.pixelsMissing);
                const std::vector<Pixel> wholePixels(wholePlatform.pixels().begin(),
                                                     wholePlatform.pixels().begin() + numbers.done);
                EXPECT_EQ(sink.pixels, wholePixels);
                if (keepsPicture) {
                    EXPECT_EQ(platform.pixels(), wholePlatform.pixels());
                }
                for (const int32_t factor : sink.factors) EXPECT_EQ(factor, numbers.factor);
                EXPECT_EQ(view.Dauer, wholeView.Dauer);
                EXPECT_EQ(platform.statusText(), wholePlatform.statusText());
                EXPECT_FALSE(platform.busy());
                EXPECT_FALSE(platform.locked());
            }
        }
    }
}

TEST(RenderPass, BandsWithoutPixelsInComputeOnlyMode) {
    BufferPlatform platform(9, 5, false);
    ViewRecord view = startupView(9, 5);
    view.Onlycalc = true;
    CollectingSink sink;
    Zeichnen(view, {}, platform, 2, sink);
    EXPECT_TRUE(sink.pixelsMissing);
    EXPECT_EQ(sink.counts.size(), 45u);
    EXPECT_EQ(sink.nextRow, 5);
}

TEST(RenderPass, NumbersAndColourFactor) {
    struct Case {
        bool autoColour;
        int32_t tiefe, skalefaktor, factor;
    };
    const Case cases[] = {{true, 259, 0, 64776}, {true, -3, 0, -5592405}, {false, 259, 62246, 62246},
                          {true, 256, 0, 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tiefe);
        BufferPlatform platform(3, 2);
        ViewRecord view = startupView(3, 2);
        view.Tiefe = c.tiefe;
        view.Skalefaktor = c.skalefaktor;
        PassNumbers numbers;
        Zeichnen(view, {c.autoColour, false}, platform, numbers);
        EXPECT_EQ(numbers.factor, c.factor);
        EXPECT_EQ(numbers.done, 6);
    }
}

TEST(Colour, ValuesWrapModulo2To32) {
    EXPECT_EQ(colourValue(259, 64776), 16776984);   // 0x00FFFF18
    EXPECT_EQ(colourValue(260, 64776), 16841760);   // 0x0100FC20
    // 3000000000 does not fit in 32 signed bits; taking away 4294967296 leaves -1294967296.
    EXPECT_EQ(colourValue(300, 10000000), -1294967296);
    EXPECT_EQ(colourValue(256, 65536), 0x01000000);
    EXPECT_EQ(colourValue(7, 0), 0);
    // (2^31 - 1) squared is 2^62 - 2^32 + 1, which leaves 1 modulo 2^32. In plain signed
    // arithmetic this overflow would be undefined.
    EXPECT_EQ(colourValue(INT32_MAX, INT32_MAX), 1);
}

TEST(Colour, ShownPixelRule) {
    SystemColours system{};
    // Entries 0 and 15 get colours of their own among the black ones, so a lookup at the wrong
    // index shows.
    system.fill(0xFF000000u);
    system[0] = 0xFF112233u;
    system[15] = 0xFFF0F0F0u;
    struct Case {
        int32_t value;
        Pixel shown;
    };
    // Values from 0 up hold red in the low byte and blue in the third, the reverse of a Pixel, so
    // 0x00FFFF18 becomes 0xFF18FFFF. In a negative value the low byte is an index into the system
    // colours, and an index without an entry gives black.
    const Case cases[] = {
        {0, 0xFF000000u},                  // black
        {0x000000FF, 0xFFFF0000u},         // red lives in the low byte
        {0x0000FF00, 0xFF00FF00u},         // green
        {0x00FF0000, 0xFF0000FFu},         // blue in bits 16-23
        {0x00FFFF18, 0xFF18FFFFu},
        {-1294967296, 0xFF112233u},        // 0xB2D05E00: system colour 0
        {-241, 0xFFF0F0F0u},               // 0xFFFFFF0F: system colour 15
        {-2, 0xFF000000u},                 // 0xFE: no such system colour
        {0x0100FC20, 0xFF20FC00u},         // top byte dropped
        {0x01000000, 0xFF000000u},
        {0x7FFFFFFF, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(shownPixel(c.value, system), c.shown) << std::hex << c.value;
}

TEST(StatusText, Formats) {
    EXPECT_EQ(clickText(0.75, 0.0, 181, 120, "."), "x: 0.750, y: 0.000 (181/120)");
    EXPECT_EQ(clickText(0.75, 0.0, 181, 120, ","), "x: 0,750, y: 0,000 (181/120)");
    EXPECT_EQ(clickText(2.56, 1.2, 0, 0, "."), "x: 2.560, y: 1.200 (0/0)");
    EXPECT_EQ(timingText(0.534, ","), "Berechnung dauerte 0,53 Sekunden");
    EXPECT_EQ(fixedText(-1.06, 6, "."), "-1.060000");
    EXPECT_EQ(fixedText(0.125, 2, "."), "0.12");  // round half to even on the exact binary value
    EXPECT_EQ(fixedText(1e20, 2, ","), "100000000000000000000,00");
    EXPECT_EQ(resultText({1.5, -2.25, 3.125, -4.0}, 0.534, ","),
              "1,500000 - -2,250000 / -4,000000 - 3,125000, Zeit für Zeichnen 0,53");
}

}  // namespace
}  // namespace varirid

#include "headless/progress_bar.h"

#include <string>

#include <gtest/gtest.h>

namespace varirid {
namespace {

// 42 % after 1:15, 1:40 to go, at widths from a wide terminal down to a few columns:
// the bar narrows, then goes, then the elapsed time, then all but the percentage.
TEST(ProgressLine, GivesUpItsPartsAsTheTerminalNarrows) {
    const std::string times = " 42 %  1:15 elapsed, 1:40 left";
    const struct {
        int columns;
        std::string line;
    } cases[] = {
        {0, "[############..................] " + times},  // width not known
        {200, "[############..................] " + times},
        {64, "[############..................] " + times},
        {63, "[############.................] " + times},
        {50, "[######..........] " + times},
        {44, "[####......] " + times},
        {43, times},
        {31, times},
        {30, " 42 %  1:40 left"},
        {17, " 42 %  1:40 left"},
        {16, " 42 %"},
        {6, " 42 %"},
        {5, ""},
        {1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(progressLine(0.42, 75, 100, c.columns), c.line) << c.columns << " columns";
}

// A film's line begins with the frames done; it keeps them as long as the percentage fits
// beside them, and then gives them up before the percentage.
TEST(ProgressLine, KeepsItsLabelWhileThePercentageFitsBesideIt) {
    const std::string times = " 42 %  1:15 elapsed, 1:40 left";
    const std::string label = "12/300 frames  ";
    const struct {
        int columns;
        std::string line;
    } cases[] = {
        {80, label + "[############..................] " + times},
        {59, label + "[####......] " + times},
        {58, label + times},
        {46, label + times},
        {45, label + " 42 %  1:40 left"},
        {32, label + " 42 %  1:40 left"},
        {31, label + " 42 %"},
        {21, label + " 42 %"},
        {20, " 42 %  1:40 left"},
        {6, " 42 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressLine(0.42, 75, 100, c.columns, "12/300 frames"), c.line) << c.columns << " columns";
    }
}

// Whatever the width and the times, the line leaves the last column free, so that the
// terminal never wraps it and the next redraw overwrites all of it.
TEST(ProgressLine, NeverReachesTheLastColumn) {
    for (int columns = 1; columns <= 120; ++columns) {
        for (const double share : {0.0, 0.5, 1.0}) {
            const double left = share > 0 ? 4000 * (1 - share) : -1;  // over an hour, or not known
            const std::string line = progressLine(share, 4000, left, columns);
            EXPECT_LT(line.size(), static_cast<std::size_t>(columns)) << columns << ": '" << line << "'";
            if (columns > 5) {
                EXPECT_NE(line.find(" %"), std::string::npos) << columns << ": '" << line << "'";
            }
        }
    }
    EXPECT_EQ(progressLine(0, 3, -1, 80), "[..............................]   0 %  0:03 elapsed, ? left");
    EXPECT_EQ(progressLine(1, 3, 0, 80), "[##############################] 100 %  0:03 elapsed, 0:00 left");
}

// The clocks are rounded to the second, half a second up; from 3600 seconds on they show
// the hours, and the minutes within the hour.
TEST(ProgressLine, ClocksRoundToTheSecondAndShowHoursFromOneHourOn) {
    const struct {
        double seconds;
        std::string clock;
    } cases[] = {
        {0, "0:00"},       {0.49, "0:00"},     {0.5, "0:01"},       {59.5, "1:00"},        {754.4, "12:34"},
        {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {363599, "100:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(progressLine(0.5, c.seconds, 1, 200), "[###############...............]  50 %  " + c.clock +
                                                             " elapsed, 0:01 left")
            << c.seconds << " s elapsed";
        EXPECT_EQ(progressLine(0.5, 1, c.seconds, 200), "[###############...............]  50 %  0:01 elapsed, " +
                                                             c.clock + " left")
            << c.seconds << " s left";
    }
}

// The percentage is cut to a whole number, never rounded up: 99.6 % is not yet 100 %.
TEST(ProgressLine, ThePercentageIsCutNotRounded) {
    EXPECT_EQ(progressLine(0.996, 1, 1, 16), " 99 %");
    EXPECT_EQ(progressLine(0.4999, 1, 1, 16), " 49 %");
    EXPECT_EQ(progressLine(1, 1, 0, 16), "100 %");
}

// The time left goes on at the pace so far: a quarter done in 10 s leaves 30 s.
TEST(ProgressLine, TimeLeftKeepsThePaceSoFar) {
    struct Case {
        double share, elapsed, left;
    };
    for (const Case c : {Case{0.25, 10, 30}, Case{0.5, 7, 7}, Case{0.75, 30, 10}, Case{1, 12, 0}}) {
        EXPECT_EQ(timeLeft(c.share, c.elapsed), c.left) << c.share << " after " << c.elapsed << " s";
    }
    EXPECT_LT(timeLeft(0, 5), 0) << "nothing done yet: not known";
    EXPECT_NE(progressLine(0.25, 10, timeLeft(0.25, 10), 200).find("0:30 left"), std::string::npos);
}

}  // namespace
}  // namespace varirid

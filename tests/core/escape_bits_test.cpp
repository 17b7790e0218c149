/*
 * Checks the bit arithmetic on a 64-bit word that records which lanes of a vector escaped at which
 * steps of a block. A table gives each case as (step, lane) pairs, with the escaped lanes and
 * first steps expected from them. The test picks the template for the case's lane count; check
 * then builds the word from the pairs and compares the folds, masks and gathered steps with the
 * table or with words rebuilt from it.
 */
#include "core/engine/escape_bits.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace varirid::engine {
namespace {

// One block's escapes of a vector: each (step, lane) whose test found an escape, the lanes
// that have one, and each lane's first escape step (-1: none).
struct Case {
    const char* what;
    int lanes;
    std::vector<std::pair<int, int>> escapes;
    uint32_t escaped;
    // Entries past the case's lane count are not read, as check stops at lane N - 1.
    std::array<int, 8> first;
};

constexpr int kNone = -1;

const Case kCases[] = {
    {"no escape, 2 lanes", 2, {}, 0b00, {kNone, kNone}},
    {"lane 0 at step 0", 2, {{0, 0}}, 0b01, {0, kNone}},
    {"lane 1 at the last step", 2, {{7, 1}}, 0b10, {kNone, 7}},
    {"both lanes, later escapes too", 2, {{3, 0}, {5, 0}, {2, 1}, {6, 1}, {7, 1}}, 0b11, {3, 2}},
    {"three of 4 lanes", 4, {{1, 3}, {4, 3}, {0, 0}, {7, 2}}, 0b1101, {0, kNone, 7, 1}},
    {"4 lanes at every step", 4,
     {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 0},
      {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1}, {4, 2}, {4, 3}, {5, 0}, {5, 1}, {5, 2}, {5, 3}, {6, 0}, {6, 1},
      {6, 2}, {6, 3}, {7, 0}, {7, 1}, {7, 2}, {7, 3}},
     0b1111, {0, 0, 0, 0}},
    {"the word's top bit", 8, {{7, 7}}, 0x80, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, 7}},
    {"8 lanes, each at its own step", 8, {{6, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}, {0, 6}, {7, 7}}, 0xFF,
     {6, 5, 4, 3, 2, 1, 0, 7}},
    {"one of 8 lanes, three escapes", 8, {{6, 5}, {2, 5}, {3, 5}}, 0x20,
     {kNone, kNone, kNone, kNone, kNone, 2, kNone, kNone}},
};

template <int N>
uint64_t bitOf(int step, int lane) {
    // Steps lie N bits apart: step 4, lane 3 of 4 is bit 19. The one must be 64 bits wide, as step
    // 7, lane 7 of 8 shifts it by 63.
    return uint64_t{1} << (step * N + lane);
}

template <int N>
void check(const Case& c) {
    using Bits = EscapeBits<N>;
    uint64_t bits = 0;
    for (const auto& [step, lane] : c.escapes) bits |= bitOf<N>(step, lane);
    EXPECT_EQ(Bits::lanesOf(bits), c.escaped);
    EXPECT_EQ(Bits::spread(c.escaped) & bits, bits);
    EXPECT_EQ(Bits::spread(Bits::kAllLanes & ~c.escaped) & bits, 0u);

    // The first escapes alone, and each lane's step from them: by the lowest bit, and by
    // the three bits of the step gathered per lane.
    uint64_t first = 0;
    for (int j = 0; j < N; ++j) {
        if (c.first[j] != kNone) first |= bitOf<N>(c.first[j], j);
    }
    const uint64_t found = Bits::firstEscapes(bits);
    EXPECT_EQ(found, first);
    // Each lane has at most one bit in found, so the three folds spell its step in binary: step 6
    // sets b1 and b2, 2 + 4. Taken from bits instead, escapes at steps 3 and 5 would merge into 7.
    const uint32_t b0 = Bits::lanesOf(found & Bits::kStepBit0);
    const uint32_t b1 = Bits::lanesOf(found & Bits::kStepBit1);
    const uint32_t b2 = Bits::lanesOf(found & Bits::kStepBit2);
    for (int j = 0; j < N; ++j) {
        SCOPED_TRACE(testing::Message() << "lane " << j);
        // 0 means either no escape or an escape at step 0; only the lanes from lanesOf tell the
        // two apart.
        const int expected = c.first[j] == kNone ? 0 : c.first[j];
        EXPECT_EQ(Bits::firstStep(bits, j), expected);
        EXPECT_EQ(static_cast<int>((b0 >> j) & 1) + 2 * static_cast<int>((b1 >> j) & 1) +
                      4 * static_cast<int>((b2 >> j) & 1),
                  expected);
    }

    // Keeping the steps before a last test.
    for (int steps = 1; steps <= kBlockSteps; ++steps) {
        // With escapes at (3, 0), (5, 0) and (2, 1), steps = 3 keeps only (2, 1): the bound itself
        // is excluded.
        uint64_t kept = 0;
        for (const auto& [step, lane] : c.escapes) {
            if (step < steps) kept |= bitOf<N>(step, lane);
        }
        EXPECT_EQ(bits & Bits::stepsBefore(steps), kept) << "steps before " << steps;
    }
}

TEST(EscapeBits, FoldAndGatherTheLanesOfAWord) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        switch (c.lanes) {
            case 2: check<2>(c); break;
            case 4: check<4>(c); break;
            case 8: check<8>(c); break;
            default: FAIL() << c.lanes << " lanes";
        }
    }
}

}  // namespace
}  // namespace varirid::engine

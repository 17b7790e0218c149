#pragma once

// The escape word of one vector over one block. Lanes are looked at only after a block of
// kBlockSteps steps: during the block each step's escape test adds one bit per lane to a
// word, bit k * N + j for lane j's test at step k, so a lane's lowest bit is its first
// escape. Everything here is plain integer arithmetic on such words.

#include <cstdint>

namespace varirid::engine {

inline constexpr int kBlockSteps = 8;

// The words of vectors of N lanes.
template <int N>
struct EscapeBits {
    static_assert(N * kBlockSteps <= 64, "a block's escape bits must fit one word");
    static_assert(kBlockSteps == 8, "the steps fold in three halvings and the step index has three bits");

    static constexpr uint32_t kAllLanes = (1u << N) - 1;

    // The bits of lane 0 at every step of a block; lane j's are these shifted by j.
    static constexpr uint64_t kLaneZero = [] {
        uint64_t bits = 0;
        for (int k = 0; k < kBlockSteps; ++k) bits |= uint64_t{1} << (k * N);
        return bits;
    }();

    // The bits of `lanes` at every step.
    static constexpr uint64_t spread(uint32_t lanes) { return lanes * kLaneZero; }

    // The bits of every lane at the steps before step `steps`, 1 <= steps <= kBlockSteps.
    static constexpr uint64_t stepsBefore(int64_t steps) {
        return steps * N >= 64 ? ~uint64_t{0} : (uint64_t{1} << (steps * N)) - 1;
    }

    // The lanes' bits at the steps whose index has bit 0, 1 or 2 set.
    static constexpr uint64_t stepsWithBit(int bit) {
        uint64_t bits = 0;
        for (int k = 0; k < kBlockSteps; ++k) {
            if (k & (1 << bit)) bits |= uint64_t{kAllLanes} << (k * N);
        }
        return bits;
    }
    static constexpr uint64_t kStepBit0 = stepsWithBit(0);
    static constexpr uint64_t kStepBit1 = stepsWithBit(1);
    static constexpr uint64_t kStepBit2 = stepsWithBit(2);

    // The lanes with a bit in `bits`.
    static constexpr uint32_t lanesOf(uint64_t bits) {
        bits |= bits >> (4 * N);
        bits |= bits >> (2 * N);
        bits |= bits >> N;
        return static_cast<uint32_t>(bits) & kAllLanes;
    }

    // Each lane's lowest bit alone: the bits are or-ed down the steps, and a lane's first
    // escape is the bit with no bit of its lane before it.
    static constexpr uint64_t firstEscapes(uint64_t bits) {
        uint64_t before = bits | (bits << N);
        before |= before << (2 * N);
        before |= before << (4 * N);
        return bits & ~(before << N);
    }

    // The step of lane j's lowest bit, or 0 where it has none.
    static constexpr int firstStep(uint64_t bits, int lane) {
        const uint64_t mine = bits & (kLaneZero << lane);
        return mine == 0 ? 0 : __builtin_ctzll(mine) / N;
    }
};

}  // namespace varirid::engine

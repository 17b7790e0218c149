#pragma once

// Overflow in the lanes. When the view and the parameters rule it out (dispatch.cpp)
// nothing is tracked. Otherwise each lane keeps the largest sum of squares it has seen
// (VectorStep::Registers::top); since a non-finite value never becomes finite again in
// these steps, a lane whose values and largest sum are finite when it is finished never
// overflowed, and any other lane is counted again by the scalar iteration, which decides
// whether and where it overflowed. Where repeats are watched, a lane whose pair is no
// longer finite is handed to the scalar iteration as well, which ends it at once.

#include <cmath>
#include <cstdint>
#include <limits>

namespace varirid::engine {

// The lanes finished since the counts were last written; their values decide later.
template <class S>
class OverflowWatch {
public:
    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;

    // The count of a lane that only the scalar iteration can decide.
    static constexpr int32_t kRecount = std::numeric_limits<int32_t>::min();

    void note(int v, int lane, int32_t count) { finished_[finishedCount_++] = {v, lane, count}; }

    // Calls write(v, lane, count) for each lane noted, and forgets them.
    template <class Write>
    void writeAll(Write write) {
        for (int i = 0; i < finishedCount_; ++i) write(finished_[i].v, finished_[i].lane, finished_[i].count);
        finishedCount_ = 0;
    }

    // Whether the count of a finished lane stands, given its values and largest sum.
    static bool stands(int32_t count, double top, double zx, double zy) {
        return count != kRecount && top != std::numeric_limits<double>::infinity() && std::isfinite(zx) &&
               std::isfinite(zy);
    }

    // The lanes whose pair is not finite: x - x is NaN exactly when x is not finite.
    static uint32_t notFinite(D zx, D zy) {
        const D t = S::add(S::sub(zx, zx), S::sub(zy, zy));
        return ~S::equal(t, t);
    }

private:
    struct Finished {
        int v;
        int lane;
        int32_t count;
    };
    Finished finished_[V * N];
    int finishedCount_ = 0;
};

}  // namespace varirid::engine

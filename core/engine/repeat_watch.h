#pragma once

// Repeats in the lanes (repeats.h has the proof): every kRepeatBlocks blocks each lane
// compares its pair with one it saved at such a block, and saves anew at gaps that double
// (Brent's scheme). A lane whose orbit runs round a loop of length L is found once a saved
// pair lies on the loop and the gap is a multiple of L, at the latest after a gap of
// kRepeatBlocks * kBlockSteps * L steps. One comparison of zx per vector finds the
// candidates, so the check costs little; zy and, where an overflow is possible, the
// finiteness are looked at lane by lane.
//
// The checks slow the block loop markedly even where they find nothing, so they run only
// while some vector is older than kOldBlocks blocks; younger work runs the plain loop.
// With repeats some pixels run the whole depth while their neighbours end early, so an
// old vector refills the lanes that have finished one by one instead of waiting for its
// last lane; each lane keeps its own first block and its own saves.

#include <cmath>
#include <cstdint>
#include <limits>

namespace varirid::engine {

inline constexpr int64_t kRepeatBlocks = 2;
inline constexpr int64_t kOldBlocks = 640;  // 5120 steps

// The pair each lane saved, and when it saves next.
template <class S>
class RepeatWatch {
public:
    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;

    // Every lane of vector v starts at block `first`, with nothing saved: NaN equals nothing.
    void startVector(int v, int64_t first) {
        S::store(savedX_[v], S::set1(std::numeric_limits<double>::quiet_NaN()));
        for (int j = 0; j < N; ++j) {
            nextSave_[v][j] = first;
            saveGap_[v][j] = kRepeatBlocks;
        }
        firstSave_[v] = first;
        oldAfter_[v] = first + kOldBlocks;
    }

    // Lane j of vector v starts alone at block `first`.
    void startLane(int v, int j, int64_t first) {
        savedX_[v][j] = std::numeric_limits<double>::quiet_NaN();
        nextSave_[v][j] = first;
        saveGap_[v][j] = kRepeatBlocks;
        if (first < firstSave_[v]) firstSave_[v] = first;
    }

    // From this block on vector v is old and refills single lanes.
    int64_t oldAfter(int v) const { return oldAfter_[v]; }

    // The lanes of vector v whose zx equals the saved one: the candidates.
    uint32_t sameX(int v, D zx) const { return S::equal(zx, S::load(savedX_[v])); }

    // Of the candidates `same`, the lanes whose zy equals the saved one too, with finite
    // values where `finiteOnly`: they are on a loop and never escape.
    [[gnu::always_inline]] uint32_t repeating(int v, uint32_t same, D zx, D zy, bool finiteOnly) const {
        alignas(64) double xs[N];
        alignas(64) double ys[N];
        S::store(xs, zx);
        S::store(ys, zy);
        uint32_t lanes = 0;
        for (int j = 0; j < N; ++j) {
            if (!(same & (1u << j)) || ys[j] != savedY_[v][j]) continue;
            if (finiteOnly && !(std::isfinite(xs[j]) && std::isfinite(ys[j]))) continue;
            lanes |= 1u << j;
        }
        return lanes;
    }

    bool saveDue(int v, int64_t block) const { return block >= firstSave_[v]; }

    // Saves the pair of each lane of vector v whose time has come.
    [[gnu::noinline, gnu::cold]] void save(int v, int64_t block, D zx, D zy) {
        alignas(64) double xs[N];
        alignas(64) double ys[N];
        S::store(xs, zx);
        S::store(ys, zy);
        int64_t next = std::numeric_limits<int64_t>::max();
        for (int j = 0; j < N; ++j) {
            if (nextSave_[v][j] <= block) {
                savedX_[v][j] = xs[j];
                savedY_[v][j] = ys[j];
                saveGap_[v][j] *= 2;
                nextSave_[v][j] = block + saveGap_[v][j];
            }
            if (nextSave_[v][j] < next) next = nextSave_[v][j];
        }
        firstSave_[v] = next;
    }

private:
    alignas(64) double savedX_[V][N];
    alignas(64) double savedY_[V][N];
    int64_t nextSave_[V][N];
    int64_t saveGap_[V][N];
    int64_t firstSave_[V];  // the earliest of the vector's nextSave_
    int64_t oldAfter_[V];
};

}  // namespace varirid::engine

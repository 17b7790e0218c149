#pragma once

// The vector engine, written once for every instruction set. Each lanes_*.cpp includes
// pass_work.h, switches its instruction set on, then includes this file and instantiates
// it with a traits type S:
//   S::D                 a vector of S::kLanes doubles
//   S::kVectors          how many vectors are in flight at once
//   load, store, set1, add, sub, mul, max
//   greater(a, b)        the lanes with a > b (false for NaN) as bits, lane 0 lowest
// Everything here is a template, so each instruction set gets its own code.
//
// Every lane makes exactly the scalar iteration's operations in the same order. A lane is
// looked at only after a block of kBlockSteps steps: during the block each step's escape
// test adds one bit per lane to a word, from which the first escape is read afterwards.
// The steps after a lane's escape or last test are harmless: their results are ignored.

#include "pass_work.h"

namespace varirid::engine {

inline constexpr int kBlockSteps = 8;

template <class S, bool Julia, bool OverflowPossible, bool LaneRefill>
class Lanes {
public:
    explicit Lanes(PassWork& work) : work_(work), feed_(work) {}

    void run() {
        for (int v = 0; v < V; ++v) {
            if constexpr (LaneRefill) {
                open_[v] = 0;
                for (int j = 0; j < N; ++j) refillLane(v, j, 0);
                findNextStop(v);
            } else {
                refillVector(v, 0);
            }
        }
        for (int64_t block = 0; openLanes_ > 0; ++block) {
            uint64_t escapes[V];
            steps(escapes);
            for (int v = 0; v < V; ++v) {
                const uint64_t seen = escapes[v] & spread(open_[v]);
                if (seen == 0 && block != nextStop_[v]) continue;
                if constexpr (LaneRefill) {
                    serviceLanes(v, block, seen);
                } else {
                    serviceVector(v, block, seen);
                }
            }
        }
    }

private:
    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;
    static_assert(N * kBlockSteps <= 64, "a block's escape bits must fit one word");

    // The bits of lane 0 at every step of a block; lane j's are these shifted by j.
    static constexpr uint64_t kLaneZero = [] {
        uint64_t bits = 0;
        for (int k = 0; k < kBlockSteps; ++k) bits |= uint64_t{1} << (k * N);
        return bits;
    }();
    static constexpr uint64_t spread(uint32_t lanes) { return lanes * kLaneZero; }

    void steps(uint64_t* escapes) {
        const D p1 = S::set1(work_.job->params.Param1);
        const D p2 = S::set1(work_.job->params.Param2);
        const D juliaRe = S::set1(kJuliaRe);
        const D juliaIm = S::set1(kJuliaIm);
        D zx[V], zy[V], a[V], b[V], top[V];
        uint64_t esc[V];
        for (int v = 0; v < V; ++v) {
            zx[v] = S::load(zx_[v]);
            zy[v] = S::load(zy_[v]);
            a[v] = S::load(a_[v]);
            b[v] = S::load(b_[v]);
            if constexpr (OverflowPossible) top[v] = S::load(top_[v]);
            esc[v] = 0;
        }
#pragma GCC unroll 1
        for (int k = 0; k < kBlockSteps; ++k) {
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                D sum;
                if constexpr (Julia) {
                    // a and b hold zx*zx and zy*zy: the squares of the last test are the
                    // squares this step starts from.
                    const D nx = S::add(S::sub(a[v], b[v]), juliaRe);
                    const D ny = S::add(S::mul(S::mul(zx[v], zy[v]), p1), juliaIm);
                    zx[v] = nx;
                    zy[v] = ny;
                    a[v] = S::mul(nx, nx);
                    b[v] = S::mul(ny, ny);
                    sum = S::add(a[v], b[v]);
                } else {
                    // a and b hold the point c.
                    const D sx = S::mul(zx[v], zx[v]);
                    const D sy = S::mul(zy[v], zy[v]);
                    sum = S::add(sx, sy);
                    zy[v] = S::sub(S::mul(S::mul(zy[v], zx[v]), p1), b[v]);
                    zx[v] = S::sub(S::sub(sx, sy), a[v]);
                }
                esc[v] |= static_cast<uint64_t>(S::greater(sum, p2)) << (k * N);
                if constexpr (OverflowPossible) top[v] = S::max(sum, top[v]);
            }
        }
        for (int v = 0; v < V; ++v) {
            S::store(zx_[v], zx[v]);
            S::store(zy_[v], zy[v]);
            S::store(a_[v], a[v]);
            S::store(b_[v], b[v]);
            if constexpr (OverflowPossible) S::store(top_[v], top[v]);
            escapes[v] = esc[v];
        }
    }

    // Whole vectors: the lanes of a vector start together, and the vector is refilled once
    // all of them have finished.
    void serviceVector(int v, int64_t block, uint64_t seen) {
        uint32_t open = open_[v];
        const int64_t blockStart = (block - vectorFirst_[v]) * kBlockSteps;
        while (seen != 0) {
            // The lowest bit left is the earliest step at which a lane still open escaped,
            // and the first escape of that lane.
            const int bit = __builtin_ctzll(seen);
            const int64_t test = blockStart + bit / N;
            if (test > work_.lastTest) break;
            const int lane = bit % N;
            seen &= ~(kLaneZero << lane);
            finish(v, lane, static_cast<int32_t>(test));
            open &= ~(1u << lane);
        }
        if (block == nextStop_[v]) {
            for (int j = 0; j < N; ++j) {
                if (open & (1u << j)) finish(v, j, work_.noEscape);
            }
            open = 0;
        }
        openLanes_ -= __builtin_popcount(open_[v] & ~open);
        open_[v] = open;
        if (open == 0) refillVector(v, block + 1);
    }

    void refillVector(int v, int64_t firstBlock) {
        int64_t pixel = 0;
        const double* x = nullptr;
        double y = 0.0;
        int n = feed_.run(N, pixel, x, y);
        int filled = 0;
        if (n == N) {
            const D vx = S::loadu(x);
            const D vy = S::set1(y);
            S::store(zx_[v], vx);
            S::store(zy_[v], vy);
            S::store(a_[v], Julia ? S::mul(vx, vx) : vx);
            S::store(b_[v], Julia ? S::mul(vy, vy) : vy);
            if constexpr (OverflowPossible) S::store(top_[v], S::set1(0.0));
            for (int j = 0; j < N; ++j) pixel_[v][j] = pixel + j;
            filled = N;
        } else {
            // The end of a row or of the work: lane by lane.
            while (n > 0) {
                for (int i = 0; i < n; ++i) startLane(v, filled + i, pixel + i, x[i], y);
                filled += n;
                n = filled < N ? feed_.run(N - filled, pixel, x, y) : 0;
            }
            for (int j = filled; j < N; ++j) idleLane(v, j);
        }
        open_[v] = (1u << filled) - 1;
        openLanes_ += filled;
        vectorFirst_[v] = firstBlock;
        nextStop_[v] = filled > 0 ? firstBlock + work_.lastTest / kBlockSteps : kNever;
    }

    // Single lanes: each finished lane takes the next pixel at once.
    void serviceLanes(int v, int64_t block, uint64_t seen) {
        uint32_t done = 0;
        while (seen != 0) {
            const int bit = __builtin_ctzll(seen);
            const int lane = bit % N;
            seen &= ~(kLaneZero << lane);
            // The lowest bit of a lane is its first escape in the block.
            const int64_t test = (block - laneFirst_[v][lane]) * kBlockSteps + bit / N;
            if (test <= work_.lastTest) {
                finish(v, lane, static_cast<int32_t>(test));
                done |= 1u << lane;
            }
        }
        if (block == nextStop_[v]) {
            for (int j = 0; j < N; ++j) {
                const uint32_t bit = 1u << j;
                if ((open_[v] & bit) && !(done & bit) && laneLast_[v][j] == block) {
                    finish(v, j, work_.noEscape);
                    done |= bit;
                }
            }
        }
        open_[v] &= ~done;
        openLanes_ -= __builtin_popcount(done);
        for (int j = 0; j < N; ++j) {
            if (done & (1u << j)) refillLane(v, j, block + 1);
        }
        findNextStop(v);
    }

    void refillLane(int v, int lane, int64_t firstBlock) {
        int64_t pixel = 0;
        const double* x = nullptr;
        double y = 0.0;
        if (feed_.run(1, pixel, x, y) == 0) {
            idleLane(v, lane);
            return;
        }
        startLane(v, lane, pixel, *x, y);
        open_[v] |= 1u << lane;
        ++openLanes_;
        laneFirst_[v][lane] = firstBlock;
        laneLast_[v][lane] = firstBlock + work_.lastTest / kBlockSteps;
    }

    void findNextStop(int v) {
        int64_t stop = kNever;
        for (int j = 0; j < N; ++j) {
            if ((open_[v] & (1u << j)) && laneLast_[v][j] < stop) stop = laneLast_[v][j];
        }
        nextStop_[v] = stop;
    }

    void startLane(int v, int lane, int64_t pixel, double x, double y) {
        pixel_[v][lane] = pixel;
        zx_[v][lane] = x;
        zy_[v][lane] = y;
        a_[v][lane] = Julia ? x * x : x;
        b_[v][lane] = Julia ? y * y : y;
        top_[v][lane] = 0.0;
    }

    // A lane without a pixel iterates from 0, which stays small under both steps.
    void idleLane(int v, int lane) {
        zx_[v][lane] = 0.0;
        zy_[v][lane] = 0.0;
        a_[v][lane] = 0.0;
        b_[v][lane] = 0.0;
        top_[v][lane] = 0.0;
    }

    void finish(int v, int lane, int32_t count) {
        const int64_t pixel = pixel_[v][lane];
        if constexpr (OverflowPossible) {
            // Some step may have overflowed, possibly only after the escape or the last
            // test. An overflow leaves a non-finite value behind for good, and every sum
            // of the lane went into top, so a lane with finite values and a finite top
            // never overflowed; any other is counted again by the scalar iteration.
            if (top_[v][lane] == std::numeric_limits<double>::infinity() || !std::isfinite(zx_[v][lane]) ||
                !std::isfinite(zy_[v][lane])) {
                count = work_.recount(pixel);
                if (count == kOverflowed) {
                    work_.reportOverflow(pixel);
                    return;
                }
            }
        }
        work_.counts[pixel] = count;
    }

    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    PassWork& work_;
    PixelFeed feed_;
    // Lane state between blocks. For the Mandelbrot-type step a and b hold the point c,
    // for the Julia step the squares of z.
    alignas(64) double zx_[V][N];
    alignas(64) double zy_[V][N];
    alignas(64) double a_[V][N];
    alignas(64) double b_[V][N];
    alignas(64) double top_[V][N];  // the largest sum of squares the lane has seen
    int64_t pixel_[V][N];
    int64_t laneFirst_[V][N];       // single lanes: the block of the lane's test 0
    int64_t laneLast_[V][N];        // and the block of its last test
    int64_t vectorFirst_[V];        // whole vectors: the block of test 0
    int64_t nextStop_[V];           // the earliest block in which an open lane makes its last test
    uint32_t open_[V];              // the lanes still counting a pixel
    int openLanes_ = 0;
};

template <class S>
void runLanes(PassWork& work) {
    const bool julia = work.job->julia;
    if (work.overflowPossible) {
        if (julia) {
            work.laneRefill ? Lanes<S, true, true, true>(work).run() : Lanes<S, true, true, false>(work).run();
        } else {
            work.laneRefill ? Lanes<S, false, true, true>(work).run() : Lanes<S, false, true, false>(work).run();
        }
    } else {
        if (julia) {
            work.laneRefill ? Lanes<S, true, false, true>(work).run() : Lanes<S, true, false, false>(work).run();
        } else {
            work.laneRefill ? Lanes<S, false, false, true>(work).run() : Lanes<S, false, false, false>(work).run();
        }
    }
}

}  // namespace varirid::engine

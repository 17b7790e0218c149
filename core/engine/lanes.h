#pragma once

// The vector engine, written once for every instruction set. Each lanes_*.cpp includes
// pass_work.h, switches its instruction set on, then includes this file and instantiates
// it with a traits type S:
//   S::D                 a vector of S::kLanes doubles
//   S::kVectors          how many vectors are in flight at once
//   load, loadu, store, set1, add, sub, mul, max
//   greater(a, b)        the lanes with a > b (false for NaN) as bits, lane 0 lowest
//   equal(a, b)          the lanes with a == b (false for NaN) as bits
//   sqrtAbove, roughDiv  for the interior trap (interior.h)
//   storeCounts(at, lanes, start, b0, b1, b2)   optional: at[j] = start + b0_j + 2 b1_j
//                        + 4 b2_j for each lane j in `lanes` (b0, b1, b2: a bit per lane)
// Everything here is a template, so each instruction set gets its own code.
//
// Every lane makes exactly the scalar iteration's operations in the same order. Lanes are
// looked at only after a block of kBlockSteps steps: during the block each step's escape
// test adds one bit per lane to a word, and a lane's lowest bit is its first escape. The
// steps a lane makes after its escape or its last test change nothing that is read.
//
// Overflow: when the view and the parameters rule it out (see dispatch.cpp) nothing is
// tracked. Otherwise each lane keeps the largest sum of squares it has seen; since a
// non-finite value never becomes finite again in these steps, a lane whose values and
// largest sum are finite when it is finished never overflowed, and any other lane is
// counted again by the scalar iteration, which decides whether and where it overflowed.
//
// Repeats (repeats.h has the proof): every kRepeatBlocks blocks each lane compares its
// pair with one it saved at such a block, and saves anew at gaps that double (Brent's
// scheme). A lane whose orbit runs round a loop of length L is found once a saved pair
// lies on the loop and the gap is a multiple of L, at the latest after a gap of
// kRepeatBlocks * kBlockSteps * L steps. One comparison of zx per vector finds the
// candidates, so the check costs little; zy and, where an overflow is possible, the
// finiteness are looked at lane by lane. Where an overflow is possible a lane whose pair
// is no longer finite is handed to the scalar iteration as well, which ends it at once.
// The checks slow the block loop by about a third even where they find nothing, so they
// run only while some vector is older than kOldBlocks blocks (5120 steps); younger work
// runs the plain loop. With repeats some pixels run the whole depth while their neighbours
// end early, so an old vector refills the lanes that have finished one by one instead of
// waiting for its last lane; each lane keeps its own first block and its own saves.
//
// Young work where no overflow is possible has a loop of its own where the traits store
// counts (advanceYoung): each vector's bookkeeping lives in a few local numbers, and the
// members are brought up to date only when something outside reads them.
//
// Interior: where a view of the Mandelbrot-type step with Param1 = 2 has pixels in the main
// cardioid or the disc of period 2 (interior_runs.h) and no overflow is possible, those
// pixels have lanes of their own (runWithInterior below), whose loops look every few blocks
// for a trap that proves a lane never escapes (interior.h) and end it there.
//
// Every kCheckBlocks blocks a thread looks at the stop request, polls if it is the calling
// thread and its time has come, and gives up pixels past one known to overflow; a thread
// that stops early names its first pixel not counted (pass_work.h) and marks each pixel it
// took and did not count with kUncounted.

#include "interior.h"
#include "pass_work.h"

namespace varirid::engine {

inline constexpr int kBlockSteps = 8;
inline constexpr int64_t kRepeatBlocks = 2;
inline constexpr int64_t kOldBlocks = 640;
inline constexpr int kCheckBlocks = 1024;

template <class S, bool Julia, bool OverflowPossible, bool Repeats, bool Trap = false>
class Lanes {
    static_assert(!Trap || (!Julia && !OverflowPossible && Repeats), "traps are for the Mandelbrot-type step alone");

public:
    Lanes(PassWork& work, const PixelFeed& feed)
        : work_(work), feed_(feed), polls_(work.control != nullptr && std::this_thread::get_id() == work.caller) {}

    // Counts every pixel the feed hands out. With a turn, which must be given where the
    // feed puts interior runs aside, takes turns with the lanes that count those: each
    // time a few vectors' worth wait, calls turn(partner), which returns whether to stop.
    [[gnu::always_inline]] void run(bool (*turn)(void*) = nullptr, void* partner = nullptr) {
        // Members rather than locals: the block loop keeps its values in registers only if
        // nothing else lives across it.
        turn_ = turn;
        partner_ = partner;
        turnAt_ = kTurnPixels;
        sharesTime_ = turn != nullptr;
        start();
        while (busy()) {
            step();
            if (turn_ != nullptr && (yielded_ || feed_.pixelsPutAside() >= turnAt_) && takeTurn()) break;
        }
        finish();
    }

    // The same in parts, for a thread that takes turns between two sets of lanes.
    void start() {
        for (int v = 0; v < V; ++v) refillVector(v, 0);
    }
    bool busy() const { return watchedLanes_ > 0 && !stopping_; }
    bool stopping() const { return stopping_; }
    // Taking turns, each set of lanes gives the other its turn at every look at the stop
    // request (every kCheckBlocks blocks), so that pixels that run long in either make
    // progress side by side; yielded() tells whether the last step ended so.
    void shareTime() { sharesTime_ = true; }
    bool yielded() const { return yielded_; }
    // Runs blocks until some vector needs pixels that the loop cannot give it, then gives
    // the vectors whose lanes have all finished new pixels.
    [[gnu::always_inline]] void step() {
        yielded_ = false;
        if (Repeats && oldAfter() <= block_) {
            block_ = advanceChecking(block_);
        } else if constexpr (kYoungLoop) {
            block_ = advanceYoung(block_);
        } else {
            block_ = advance<false>(block_);
        }
        settle(++block_);
    }
    // Gives pixels to the vectors that have none, where the feed has some by now.
    void topUp() {
        feedDry_ = false;
        settle(block_);
    }
    const PixelFeed& feed() const { return feed_; }
    // Hands on the progress, for lanes that may end their turn before they next check in.
    void handOnProgress() {
        if (work_.control != nullptr) publishProgress();
    }
    // At the end: hands on the progress, and where pixels were left uncounted names the
    // first and marks every one of them, so that those counted after them can be kept.
    void finish() {
        if (work_.control != nullptr) publishProgress();
        const int64_t pending = firstPending();
        if (pending < work_.end) markUncounted(pending);
    }

private:
    // After a stop: names the first pixel left uncounted and marks each one. A function of
    // its own, and cold, so that the code around the block loops stays as it was.
    [[gnu::noinline, gnu::cold]] void markUncounted(int64_t pending) {
        work_.reportUncounted(pending);
        for (int v = 0; v < V; ++v) {
            for (uint32_t left = watching_[v]; left != 0; left &= left - 1) {
                work_.counts[pixel_[v][__builtin_ctz(left)]] = kUncounted;
            }
        }
        feed_.forEachWaiting([this](int64_t begin, int64_t end) {
            std::fill(work_.counts + begin, work_.counts + end, kUncounted);
        });
    }

    // Returns whether to stop.
    [[gnu::noinline]] bool takeTurn() {
        turnAt_ = feed_.pixelsPutAside() + kTurnPixels;
        return turn_(partner_);
    }

    using D = typename S::D;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    static constexpr int64_t kTurnPixels = 4 * V * N;  // put aside before the partner's turn
    static constexpr uint32_t kAllLanes = (1u << N) - 1;
    static_assert(N * kBlockSteps <= 64, "a block's escape bits must fit one word");

    // The bits of lane 0 at every step of a block; lane j's are these shifted by j.
    static constexpr uint64_t kLaneZero = [] {
        uint64_t bits = 0;
        for (int k = 0; k < kBlockSteps; ++k) bits |= uint64_t{1} << (k * N);
        return bits;
    }();
    static constexpr uint64_t spread(uint32_t lanes) { return lanes * kLaneZero; }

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
    static constexpr bool kStoresCounts =
        requires(int32_t* at) { S::storeCounts(at, 0u, 0, 0u, 0u, 0u); };
    // The young loop's own numbers need registers: with 16 vector registers they pushed
    // lanes' values out to memory where the plain loop keeps them, and AVX2's deep view
    // ran a tenth slower. So it runs where the traits store counts (32 registers).
    static constexpr bool kYoungLoop = !OverflowPossible && kStoresCounts;

    // The count of a lane that only the scalar iteration can decide.
    static constexpr int32_t kRecount = std::numeric_limits<int32_t>::min();

    struct Finished {
        int v;
        int lane;
        int32_t count;
    };

    // The lanes' values while blocks run, kept in registers.
    struct Registers {
        D zx[V], zy[V], a[V], b[V], top[V];
    };
    struct Constants {
        D p1, p2, juliaRe, juliaIm;
        D trapMost;  // for trappedLanes (interior.h)
    };

    Constants constants() const {
        const double p2 = work_.job->params.Param2;
        return {S::set1(work_.job->params.Param1), S::set1(p2), S::set1(kJuliaRe), S::set1(kJuliaIm),
                S::set1((p2 >= InteriorTrap::kMostRadius ? InteriorTrap::kMostRadius : p2) / InteriorTrap::kUp)};
    }

    // When the traps are looked for: every other block while some vector is young, since
    // most lanes that a trap holds are held within a few dozen blocks; then every 16th, and
    // in the checking loop every 64th, where an orbit that settles slowly may still be
    // held. A look costs about as much as two blocks.
    static constexpr int64_t kYoungTrapBlocks = 64;
    static bool youngTraps(int64_t block, const int64_t* first, const uint32_t* watching) {
        bool young = false;
        for (int v = 0; v < V; ++v) young |= watching[v] != 0 && block - first[v] < kYoungTrapBlocks;
        return young;
    }
    bool trapsDue(int64_t block, bool checking) const {
        if (checking) return (block & 63) == 0;
        if ((block & 1) != 0) return false;
        if ((block & 15) == 0) return true;
        int64_t first[V];
        for (int v = 0; v < V; ++v) first[v] = firstBlock_[v][0];
        return youngTraps(block, first, watching_);
    }

    // With Trap, when due: the lanes of each vector that the interior trap holds
    // among those counting. A function of its own: inlined, its many values pushed the
    // lanes' out of the registers, and checks every block cost more than they saved.
    [[gnu::noinline]] static void trapAll(const Registers& r, const Constants& c, const uint32_t* watching,
                                          uint32_t* held) {
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            held[v] = trappedLanes<S>(r.zx[v], r.zy[v], r.a[v], r.b[v], c.p1, c.trapMost) & watching[v];
        }
    }

    [[gnu::always_inline]] void loadRegisters(Registers& r) const {
        for (int v = 0; v < V; ++v) {
            r.zx[v] = S::load(zx_[v]);
            r.zy[v] = S::load(zy_[v]);
            r.a[v] = S::load(a_[v]);
            r.b[v] = S::load(b_[v]);
            if constexpr (OverflowPossible) r.top[v] = S::load(top_[v]);
        }
    }

    [[gnu::always_inline]] void storeRegisters(const Registers& r) {
        for (int v = 0; v < V; ++v) {
            S::store(zx_[v], r.zx[v]);
            S::store(zy_[v], r.zy[v]);
            S::store(a_[v], r.a[v]);
            S::store(b_[v], r.b[v]);
            if constexpr (OverflowPossible) S::store(top_[v], r.top[v]);
        }
    }

    // Vector v starts on the pixels of a row from x on, in registers (top is not kept
    // where this is used).
    [[gnu::always_inline]] static void startRegisters(Registers& r, int v, const double* x, double y) {
        r.zx[v] = S::loadu(x);
        r.zy[v] = S::set1(y);
        r.a[v] = Julia ? S::mul(r.zx[v], r.zx[v]) : r.zx[v];
        r.b[v] = Julia ? S::mul(r.zy[v], r.zy[v]) : r.zy[v];
    }

    // The kBlockSteps steps of one block on every vector: esc[v] gets bit k * N + j where
    // lane j's test at step k finds an escape.
    [[gnu::always_inline]] static void runBlock(Registers& r, const Constants& c, uint64_t (&esc)[V]) {
        for (int v = 0; v < V; ++v) esc[v] = 0;
#pragma GCC unroll 1
        for (int k = 0; k < kBlockSteps; ++k) {
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                D sum;
                if constexpr (Julia) {
                    // a and b hold zx*zx and zy*zy: the squares of the last test are the
                    // squares this step starts from.
                    const D nx = S::add(S::sub(r.a[v], r.b[v]), c.juliaRe);
                    const D ny = S::add(S::mul(S::mul(r.zx[v], r.zy[v]), c.p1), c.juliaIm);
                    r.zx[v] = nx;
                    r.zy[v] = ny;
                    r.a[v] = S::mul(nx, nx);
                    r.b[v] = S::mul(ny, ny);
                    sum = S::add(r.a[v], r.b[v]);
                } else {
                    // a and b hold the point c.
                    const D sx = S::mul(r.zx[v], r.zx[v]);
                    const D sy = S::mul(r.zy[v], r.zy[v]);
                    sum = S::add(sx, sy);
                    r.zy[v] = S::sub(S::mul(S::mul(r.zy[v], r.zx[v]), c.p1), r.b[v]);
                    r.zx[v] = S::sub(S::sub(sx, sy), r.a[v]);
                }
                esc[v] |= static_cast<uint64_t>(S::greater(sum, c.p2)) << (k * N);
                if constexpr (OverflowPossible) r.top[v] = S::max(sum, r.top[v]);
            }
        }
    }

    // Runs blocks from `block` on with the lanes in registers, noting each lane that
    // finishes and refilling each vector whose lanes have all finished, until a vector
    // cannot be refilled here; returns the last block run.
    // Inlined where it is used: as a function of its own, with the lanes' state behind a
    // pointer, the plain loop kept its escape bits in memory and ran a tenth slower.
    template <bool Check>
    [[gnu::always_inline]] int64_t advance(int64_t block) {
        const Constants c = constants();
        Registers r;
        loadRegisters(r);
        int64_t stop = nextStop();
        const int64_t old = Repeats && !Check ? oldAfter() : kNever;
        int untilCheck = untilCheck_;  // kept in a register: the counts written may alias members
        for (;; ++block) {
            uint64_t esc[V];
            runBlock(r, c, esc);
            for (int v = 0; v < V; ++v) {
                const uint64_t fresh = esc[v] & spread(watching_[v]);
                if (fresh != 0) noteEscapes<Check>(v, block, fresh);
            }
            if (block == stop) {
                noteLastTests(block);
                stop = nextStop();
            }
            if (Trap && trapsDue(block, Check)) {
                uint32_t held[V];
                trapAll(r, c, watching_, held);
                for (int v = 0; v < V; ++v) {
                    if (held[v] == 0) continue;
                    for (uint32_t left = held[v]; left != 0; left &= left - 1) {
                        record(v, __builtin_ctz(left), work_.noEscape);
                    }
                    stopWatching(v, held[v]);
                }
            }
            if constexpr (Repeats && Check) {
                if (block % kRepeatBlocks == 0) {
#pragma GCC unroll 16
                    for (int v = 0; v < V; ++v) {
                        if (watching_[v] == 0) continue;
                        const uint32_t same = S::equal(r.zx[v], S::load(savedX_[v])) & watching_[v];
                        if (same != 0) noteRepeats(v, same, r.zx[v], r.zy[v]);
                        if constexpr (OverflowPossible) {
                            // x - x is NaN exactly when x is not finite.
                            const D t = S::add(S::sub(r.zx[v], r.zx[v]), S::sub(r.zy[v], r.zy[v]));
                            const uint32_t infinite = ~S::equal(t, t) & watching_[v];
                            if (infinite != 0) noteInfinite(v, infinite);
                        }
                        if (block >= firstSave_[v]) saveLanes(v, block, r.zx[v], r.zy[v]);
                        if (watching_[v] != kAllLanes && block >= oldAfter_[v] && !feedDry_) refillLanes_ = true;
                    }
                }
            }
            if constexpr (!OverflowPossible) {
                // Refilling a vector here, in registers, costs far less than leaving the
                // loop; only the end of a row or of a chunk needs the way out.
                if (emptyVectors_ > 0) {
#pragma GCC unroll 16
                    for (int v = 0; v < V; ++v) {
                        int64_t pixel = 0;
                        const double* x = nullptr;
                        double y = 0.0;
                        if (watching_[v] != 0 || !feed_.takeRow(N, pixel, x, y)) continue;
                        startRegisters(r, v, x, y);
                        startVector(v, pixel, block + 1);
                        --emptyVectors_;
                        if (lastOf_[v] < stop) stop = lastOf_[v];
                    }
                }
            }
            if (--untilCheck == 0) {
                untilCheck = kCheckBlocks;
                if (checkIn()) {
                    stopping_ = true;
                    break;
                }
                if (sharesTime_) {
                    yielded_ = true;
                    break;
                }
            }
            // Only the checking loop asks for single lanes to be refilled.
            if (emptyVectors_ > 0 || watchedLanes_ == 0 || (Check && refillLanes_) || block + 1 >= old) break;
        }
        untilCheck_ = untilCheck;
        storeRegisters(r);
        return block;
    }

    // The checking loop, where the compiler sees fit.
    int64_t advanceChecking(int64_t block) { return advance<true>(block); }

    // The blocks of young work where no overflow is possible: while no vector is old, the
    // lanes of a vector share their first block, and a vector refilled here counts the
    // pixels of a row that follow its first one. So each vector's bookkeeping is a handful
    // of numbers kept here rather than in the members; they are written back whenever
    // something outside may read them. Returns the last block run.
    [[gnu::always_inline]] int64_t advanceYoung(int64_t block) {
        const Constants c = constants();
        Registers r;
        loadRegisters(r);
        int64_t first[V];      // the block of the vector's test 0
        int64_t last[V];       // the block of its last test
        int64_t pixel[V];      // with `contiguous`, lane j counts pixel + j
        uint32_t watching[V];
        bool contiguous[V];
        for (int v = 0; v < V; ++v) {
            first[v] = firstBlock_[v][0];
            last[v] = lastOf_[v];
            pixel[v] = pixel_[v][0];
            watching[v] = watching_[v];
            contiguous[v] = contiguous_[v];
        }
        uint32_t started = 0;  // vectors started here, whose lane members are stale
        int watched = watchedLanes_;
        int empty = emptyVectors_;
        int64_t counted = counted_;
        const int64_t lastSteps = work_.lastTest / kBlockSteps;
        // The tests of a vector's last block that count.
        const int lastCounting = static_cast<int>(work_.lastTest % kBlockSteps) + 1;
        const uint64_t lastMask = lastCounting * N >= 64 ? ~uint64_t{0} : (uint64_t{1} << (lastCounting * N)) - 1;
        int64_t stop = kNever;
        int64_t old = kNever;
        for (int v = 0; v < V; ++v) {
            if (watching[v] == 0) continue;
            if (last[v] < stop) stop = last[v];
            if (Repeats && first[v] + kOldBlocks < old) old = first[v] + kOldBlocks;
        }

        // Writes the counts of lanes `lanes` of vector v: start + the step of each lane's
        // lowest bit in `bits`, or start itself where bits is 0.
        const auto store = [&](int v, uint32_t lanes, int32_t start, uint64_t bits) {
            if (contiguous[v]) {
                storeCounts(work_.counts + pixel[v], lanes, start, bits);
                return;
            }
            for (uint32_t left = lanes; left != 0; left &= left - 1) {
                const int lane = __builtin_ctz(left);
                const uint64_t mine = bits & (kLaneZero << lane);
                const int32_t count = start + (mine == 0 ? 0 : __builtin_ctzll(mine) / N);
                work_.counts[pixel_[v][lane]] = count;
            }
        };
        const auto finishLanes = [&](int v, uint32_t lanes) {
            counted += __builtin_popcount(lanes);
            watched -= __builtin_popcount(lanes);
            watching[v] &= ~lanes;
            if (watching[v] == 0) ++empty;
        };
        const auto writeBack = [&] {
            for (int v = 0; v < V; ++v) {
                if (started & (1u << v)) startVector(v, pixel[v], first[v]);
                watching_[v] = watching[v];
            }
            started = 0;
            watchedLanes_ = watched;
            emptyVectors_ = empty;
            counted_ = counted;
        };

        int untilCheck = untilCheck_;
        for (;; ++block) {
            uint64_t esc[V];
            runBlock(r, c, esc);
            const bool lastTests = block == stop;
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                uint64_t fresh = esc[v] & spread(watching[v]);
                if (lastTests && last[v] == block) fresh &= lastMask;
                if (fresh == 0) continue;
                const uint32_t lanes = lanesOf(fresh);
                store(v, lanes, static_cast<int32_t>((block - first[v]) * kBlockSteps), fresh);
                finishLanes(v, lanes);
            }
            if (lastTests) {
                stop = kNever;
                for (int v = 0; v < V; ++v) {
                    if (watching[v] == 0) continue;
                    if (last[v] == block) {
                        store(v, watching[v], work_.noEscape, 0);
                        finishLanes(v, watching[v]);
                    } else if (last[v] < stop) {
                        stop = last[v];
                    }
                }
            }
            if (Trap && (block & 1) == 0 && ((block & 15) == 0 || youngTraps(block, first, watching))) {
                uint32_t held[V];
                trapAll(r, c, watching, held);
#pragma GCC unroll 16
                for (int v = 0; v < V; ++v) {
                    const uint32_t lanes = held[v];
                    if (lanes == 0) continue;
                    store(v, lanes, work_.noEscape, 0);
                    finishLanes(v, lanes);
                }
            }
            if (empty > 0) {
#pragma GCC unroll 16
                for (int v = 0; v < V; ++v) {
                    int64_t p = 0;
                    const double* x = nullptr;
                    double y = 0.0;
                    if (watching[v] != 0 || !feed_.takeRow(N, p, x, y)) continue;
                    startRegisters(r, v, x, y);
                    pixel[v] = p;
                    first[v] = block + 1;
                    last[v] = block + 1 + lastSteps;
                    watching[v] = kAllLanes;
                    contiguous[v] = true;
                    started |= 1u << v;
                    watched += N;
                    --empty;
                    if (last[v] < stop) stop = last[v];
                }
            }
            if (--untilCheck == 0) {
                untilCheck = kCheckBlocks;
                writeBack();
                if (checkIn()) {
                    stopping_ = true;
                    break;
                }
                if (sharesTime_) {
                    yielded_ = true;
                    break;
                }
            }
            if (empty > 0 || watched == 0 || block + 1 >= old) break;
        }
        untilCheck_ = untilCheck;
        writeBack();
        storeRegisters(r);
        return block;
    }

    // The lanes with a bit in `bits`.
    static uint32_t lanesOf(uint64_t bits) {
        static_assert(kBlockSteps == 8, "the steps fold in three halvings");
        bits |= bits >> (4 * N);
        bits |= bits >> (2 * N);
        bits |= bits >> N;
        return static_cast<uint32_t>(bits) & kAllLanes;
    }

    // The first block in which some vector counting is old.
    int64_t oldAfter() const {
        int64_t first = kNever;
        for (int v = 0; v < V; ++v) {
            if (watching_[v] != 0 && oldAfter_[v] < first) first = oldAfter_[v];
        }
        return first;
    }

    // The block in which lane j of vector v makes its last test.
    int64_t lastBlock(int v, int j) const { return firstBlock_[v][j] + work_.lastTest / kBlockSteps; }

    // The first escape of each lane with bits in `fresh` is its lowest bit; escapes after
    // the last test do not count. Outside the checking loop no vector is old, and only old
    // vectors refill single lanes, so the lanes of a vector share their first block there.
    template <bool Check>
    void noteEscapes(int v, int64_t block, uint64_t fresh) {
        if constexpr (!Check) {
            const int64_t start = (block - firstBlock_[v][0]) * kBlockSteps;
            const int64_t counting = work_.lastTest - start + 1;  // tests of this block that count
            if (counting < kBlockSteps) fresh &= (uint64_t{1} << (counting * N)) - 1;
        }
        uint32_t lanes = 0;
        while (fresh != 0) {
            const int bit = __builtin_ctzll(fresh);
            const int lane = bit % N;
            fresh &= ~(kLaneZero << lane);
            const int64_t count = (block - firstBlock_[v][Check ? lane : 0]) * kBlockSteps + bit / N;
            if (Check && count > work_.lastTest) continue;
            record(v, lane, static_cast<int32_t>(count));
            lanes |= 1u << lane;
        }
        stopWatching(v, lanes);
    }

    // Where the traits can store a vector of counts: each lane's first escape step from the
    // bits at once, the counts of `lanes` in one masked store to pixels in a row from `at`.
    // The escape steps of the lanes are or-ed down the steps (a lane's first escape is the
    // bit with no bit of its lane before it), then the three bits of each first step are
    // gathered per lane. A lane without bits gets `start`.
    static void storeCounts(int32_t* at, uint32_t lanes, int32_t start, uint64_t fresh) {
        static_assert(kBlockSteps == 8, "the step index has three bits");
        uint64_t before = fresh | (fresh << N);
        before |= before << (2 * N);
        before |= before << (4 * N);
        const uint64_t first = fresh & ~(before << N);
        S::storeCounts(at, lanes, start, lanesOf(first & kStepBit0), lanesOf(first & kStepBit1),
                       lanesOf(first & kStepBit2));
    }

    void noteLastTests(int64_t block) {
        for (int v = 0; v < V; ++v) {
            if (watching_[v] == 0 || lastOf_[v] != block) continue;
            uint32_t lanes = 0;
            int64_t next = kNever;
            for (int j = 0; j < N; ++j) {
                if (!(watching_[v] & (1u << j))) continue;
                if (lastBlock(v, j) == block) {
                    record(v, j, work_.noEscape);
                    lanes |= 1u << j;
                } else if (lastBlock(v, j) < next) {
                    next = lastBlock(v, j);
                }
            }
            lastOf_[v] = next;
            stopWatching(v, lanes);
        }
    }

    // Saves the pair of each lane of vector v whose time has come.
    [[gnu::noinline, gnu::cold]] void saveLanes(int v, int64_t block, D zx, D zy) {
        alignas(64) double xs[N];
        alignas(64) double ys[N];
        S::store(xs, zx);
        S::store(ys, zy);
        int64_t next = kNever;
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

    void record(int v, int lane, int32_t count) {
        if constexpr (OverflowPossible) {
            finished_[finishedCount_++] = {v, lane, count};  // the lane's values decide later
        } else {
            work_.counts[pixel_[v][lane]] = count;
            ++counted_;
        }
    }

    // Lanes of vector v whose zx equals the saved one: those whose zy does too, with
    // finite values, are on a loop and never escape.
    [[gnu::noinline, gnu::cold]] void noteRepeats(int v, uint32_t same, D zx, D zy) {
        alignas(64) double xs[N];
        alignas(64) double ys[N];
        S::store(xs, zx);
        S::store(ys, zy);
        uint32_t lanes = 0;
        for (int j = 0; j < N; ++j) {
            if (!(same & (1u << j)) || ys[j] != savedY_[v][j]) continue;
            if (OverflowPossible && !(std::isfinite(xs[j]) && std::isfinite(ys[j]))) continue;
            record(v, j, work_.noEscape);
            lanes |= 1u << j;
        }
        stopWatching(v, lanes);
    }

    [[gnu::noinline, gnu::cold]] void noteInfinite(int v, uint32_t lanes) {
        for (int j = 0; j < N; ++j) {
            if (lanes & (1u << j)) record(v, j, kRecount);
        }
        stopWatching(v, lanes);
    }

    void stopWatching(int v, uint32_t lanes) {
        watching_[v] &= ~lanes;
        watchedLanes_ -= __builtin_popcount(lanes);
        if (watching_[v] == 0 && lanes != 0) ++emptyVectors_;
    }

    // The earliest block in which a lane still counting may make its last test.
    int64_t nextStop() const {
        int64_t stop = kNever;
        for (int v = 0; v < V; ++v) {
            if (watching_[v] != 0 && lastOf_[v] < stop) stop = lastOf_[v];
        }
        return stop;
    }

    // Writes the counts still pending and refills the vectors whose lanes have all
    // finished, from block `first` on.
    void settle(int64_t first) {
        if constexpr (OverflowPossible) {
            for (int i = 0; i < finishedCount_; ++i) finish(finished_[i].v, finished_[i].lane, finished_[i].count);
            finishedCount_ = 0;
        }
        if (!stopping_) {
            for (int v = 0; v < V; ++v) {
                if (watching_[v] == 0) {
                    refillVector(v, first);
                } else if (refillLanes_ && watching_[v] != kAllLanes && first > oldAfter_[v]) {
                    refillLanes(v, first);
                }
            }
        }
        emptyVectors_ = 0;
        refillLanes_ = false;
    }

    // Gives each lane of vector v that has finished a pixel of its own.
    void refillLanes(int v, int64_t first) {
        for (int j = 0; j < N && !feedDry_; ++j) {
            if (watching_[v] & (1u << j)) continue;
            int64_t pixel = 0;
            const double* x = nullptr;
            double y = 0.0;
            if (feed_.run(1, pixel, x, y) == 0) {
                feedDry_ = true;
                break;
            }
            startLane(v, j, pixel, *x, y);
            contiguous_[v] = false;
            firstBlock_[v][j] = first;
            watching_[v] |= 1u << j;
            ++watchedLanes_;
            if constexpr (Repeats) {
                savedX_[v][j] = std::numeric_limits<double>::quiet_NaN();
                nextSave_[v][j] = first;
                saveGap_[v][j] = kRepeatBlocks;
                if (first < firstSave_[v]) firstSave_[v] = first;
            }
        }
    }

    // The count of a finished lane when an overflow is possible.
    void finish(int v, int lane, int32_t count) {
        const int64_t pixel = pixel_[v][lane];
        if (count == kRecount || top_[v][lane] == std::numeric_limits<double>::infinity() ||
            !std::isfinite(zx_[v][lane]) || !std::isfinite(zy_[v][lane])) {
            count = work_.recount(pixel);
            if (count == kOverflowed) {
                work_.reportOverflow(pixel);
                return;
            }
        }
        work_.counts[pixel] = count;
        ++counted_;
    }

    // Every kCheckBlocks blocks: hands on the progress, polls on the calling thread and
    // tells whether to stop.
    bool checkIn() {
        // Once a pixel has overflowed, the pixels past it count for nothing.
        const int64_t overflow = work_.firstOverflow.load(std::memory_order_relaxed);
        if (overflow < work_.end && overflow < firstPending()) return true;
        if (work_.control == nullptr) return false;
        publishProgress();
        if (polls_) work_.pollIfDue();
        return work_.control->stopRequested();
    }

    void publishProgress() {
        work_.pixelsDone.fetch_add(counted_ - published_, std::memory_order_relaxed);
        published_ = counted_;
    }

    // The first pixel this thread has taken and not counted, or the end of the work.
    int64_t firstPending() const {
        int64_t first = feed_.nextPixel(work_.end);
        for (int v = 0; v < V; ++v) {
            for (int j = 0; j < N; ++j) {
                if ((watching_[v] & (1u << j)) && pixel_[v][j] < first) first = pixel_[v][j];
            }
        }
        return first;
    }

    // The next pixels of a row in one load where possible.
    void refillVector(int v, int64_t first) {
        int64_t pixel = 0;
        const double* x = nullptr;
        double y = 0.0;
        int n = feed_.run(N, pixel, x, y);
        if (n == N) {
            const D vx = S::loadu(x);
            const D vy = S::set1(y);
            S::store(zx_[v], vx);
            S::store(zy_[v], vy);
            S::store(a_[v], Julia ? S::mul(vx, vx) : vx);
            S::store(b_[v], Julia ? S::mul(vy, vy) : vy);
            if constexpr (OverflowPossible) S::store(top_[v], S::set1(0.0));
            startVector(v, pixel, first);
            return;
        }
        // The end of a row, of a chunk or of the work: lane by lane.
        int filled = 0;
        while (n > 0) {
            for (int i = 0; i < n; ++i) startLane(v, filled + i, pixel + i, x[i], y);
            filled += n;
            n = filled < N ? feed_.run(N - filled, pixel, x, y) : 0;
        }
        for (int j = filled; j < N; ++j) idleLane(v, j);
        if (filled == 0) feedDry_ = true;
        contiguous_[v] = false;
        watching_[v] = (1u << filled) - 1;
        watchedLanes_ += filled;
        startBlocks(v, first);
    }

    void startVector(int v, int64_t pixel, int64_t first) {
        for (int j = 0; j < N; ++j) pixel_[v][j] = pixel + j;
        contiguous_[v] = true;
        watching_[v] = kAllLanes;
        watchedLanes_ += N;
        startBlocks(v, first);
    }

    // Every lane of vector v starts at block `first`, with nothing saved: NaN equals nothing.
    void startBlocks(int v, int64_t first) {
        for (int j = 0; j < N; ++j) firstBlock_[v][j] = first;
        lastOf_[v] = first + work_.lastTest / kBlockSteps;
        if constexpr (Repeats) {
            S::store(savedX_[v], S::set1(std::numeric_limits<double>::quiet_NaN()));
            for (int j = 0; j < N; ++j) {
                nextSave_[v][j] = first;
                saveGap_[v][j] = kRepeatBlocks;
            }
            firstSave_[v] = first;
            oldAfter_[v] = first + kOldBlocks;
        }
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

    PassWork& work_;
    PixelFeed feed_;
    const bool polls_;  // this is the calling thread and there is a control to poll
    // Lane state between runs of blocks. For the Mandelbrot-type step a and b hold the
    // point c, for the Julia step the squares of z.
    alignas(64) double zx_[V][N];
    alignas(64) double zy_[V][N];
    alignas(64) double a_[V][N];
    alignas(64) double b_[V][N];
    alignas(64) double top_[V][N];  // the largest sum of squares the lane has seen
    int64_t pixel_[V][N];
    int64_t firstBlock_[V][N];      // the block of each lane's test 0
    // No later than the block in which the vector's first watched lane makes its last test:
    // a lane refilled alone comes later, and escapes leave it early, which costs one look.
    int64_t lastOf_[V];
    uint32_t watching_[V];          // the lanes counting a pixel that has not finished
    bool contiguous_[V];            // lane j counts pixel_[v][0] + j
    int watchedLanes_ = 0;
    int emptyVectors_ = 0;          // vectors whose lanes have all finished
    Finished finished_[V * N];      // with overflow possible: lanes finished, not yet written
    int finishedCount_ = 0;
    // With Repeats: the pair each vector saved, and when it saves next.
    alignas(64) double savedX_[V][N];
    alignas(64) double savedY_[V][N];
    int64_t nextSave_[V][N];
    int64_t saveGap_[V][N];
    int64_t firstSave_[V];          // the earliest of the vector's nextSave_
    int64_t oldAfter_[V];           // from this block on the vector refills single lanes
    bool refillLanes_ = false;      // some old vector has finished lanes to refill
    bool feedDry_ = false;          // this thread has no pixels left to take
    int untilCheck_ = kCheckBlocks;  // blocks to the next checkIn()
    bool stopping_ = false;
    int64_t block_ = 0;             // the next block to run
    bool (*turn_)(void*) = nullptr;  // run(): the partner's turn
    bool sharesTime_ = false;
    bool yielded_ = false;
    void* partner_ = nullptr;
    int64_t turnAt_ = 0;            // pixels put aside when the partner's turn comes
    int64_t counted_ = 0;           // pixels this thread has written
    int64_t published_ = 0;         // of which handed on to the pass
};

template <class S>
using InteriorLanes = Lanes<S, false, false, true, true>;

// Runs the interior lanes while pixels wait for them and then for their share of time,
// or to the end; returns whether they stopped. A function of its own, so that the loop of
// the other lanes keeps its registers.
template <class S>
[[gnu::noinline]] bool catchUp(InteriorLanes<S>& inside, bool toTheEnd) {
    inside.topUp();
    while (inside.busy()) {
        inside.step();
        // Between the other lanes' turns: until nothing waits and it has had its time.
        if (!toTheEnd && inside.yielded() && inside.feed().pixelsWaiting() == 0) break;
    }
    // A turn often ends with its pixels counted before the lanes check in again: the share
    // done would leave them out until the end of the pass.
    inside.handOnProgress();
    return inside.stopping();
}

// The Mandelbrot-type step where no overflow is possible, with repeats: where the interior
// runs (interior_runs.h) are counted apart, they have lanes of their own, so that the
// checks that end them cost the other pixels nothing. They take their turn whenever a few
// vectors' worth have been put aside, so that they never lag far behind the rest: a pass
// that stops keeps the pixels it counted, and a lagging run would leave holes among them
// and cut short the pixels counted before its first uncounted one.
template <class S>
[[gnu::noinline]] void runWithInterior(PassWork& work) {
    std::vector<PixelSpan> apart;
    InteriorLanes<S> inside(work, PixelFeed(work, apart));
    inside.shareTime();
    inside.start();
    Lanes<S, false, false, true> rest(work, PixelFeed(work, &apart));
    const auto turn = [](void* partner) { return catchUp<S>(*static_cast<InteriorLanes<S>*>(partner), false); };
    rest.run(turn, &inside);
    // To the end; after a stop request only until the interior lanes next look at it, which
    // counts what little waits for them, most of it at once, and leaves few holes among
    // the pixels counted.
    if (!inside.stopping()) catchUp<S>(inside, true);
    inside.finish();
}

template <class S, bool Julia, bool OverflowPossible>
void runLanesWith(PassWork& work) {
    if (!work.repeats) {
        Lanes<S, Julia, OverflowPossible, false>(work, PixelFeed(work)).run();
        return;
    }
    if constexpr (!Julia && !OverflowPossible) {
        if (work.interiorApart) {
            runWithInterior<S>(work);
            return;
        }
    }
    Lanes<S, Julia, OverflowPossible, true>(work, PixelFeed(work)).run();
}

template <class S>
void runLanes(PassWork& work) {
    if (work.overflowPossible) {
        work.job->julia ? runLanesWith<S, true, true>(work) : runLanesWith<S, false, true>(work);
    } else {
        work.job->julia ? runLanesWith<S, true, false>(work) : runLanesWith<S, false, false>(work);
    }
}

}  // namespace varirid::engine

#pragma once

// The vector engine, written once for every instruction set. Each lanes_*.cpp includes
// pixel_feed.h, switches its instruction set on, then includes run_lanes.h and
// instantiates it with a traits type S:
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
// This file keeps the books of a set of lanes: which pixel each lane counts, which lanes
// still count, when each makes its last test, and how vectors and single lanes are
// refilled. The steps themselves are in vector_step.h, the escape words in escape_bits.h,
// the watches for repeats and overflow in repeat_watch.h and overflow_watch.h, and the
// interior trap's schedule in trap_schedule.h.
//
// Young work where no overflow is possible has a loop of its own where the traits store
// counts (advanceYoung): it keeps the books (Books) in a local copy, which no count written
// may alias, and brings the members up to date only when something outside reads them.
//
// Every kCheckBlocks blocks a thread looks at the stop request (lane_progress.h). How a
// thread takes turns between two sets of lanes is in run_lanes.h.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/engine/escape_bits.h"
#include "core/engine/lane_progress.h"
#include "core/engine/overflow_watch.h"
#include "core/engine/pass_work.h"
#include "core/engine/pixel_feed.h"
#include "core/engine/repeat_watch.h"
#include "core/engine/switches.h"
#include "core/engine/trap_schedule.h"
#include "core/engine/vector_step.h"

namespace varirid::engine {

inline constexpr int kCheckBlocks = 1024;

template <class S, LaneSwitches K>
class Lanes {
    static_assert(!K.trap || (!K.julia && !K.overflowPossible && K.repeats),
                  "traps are for the Mandelbrot-type step alone");

public:
    Lanes(PassWork& work, const PixelFeed& feed) : work_(work), feed_(feed), progress_(work) {}

    // Counts every pixel the feed hands out.
    [[gnu::always_inline]] void run() {
        start();
        while (busy()) step();
        finish();
    }

    // The same in parts, for a thread that takes turns between two sets of lanes.
    void start() {
        for (int v = 0; v < V; ++v) refillVector(v, 0);
    }
    bool busy() const { return books_.watched > 0 && !stopping_; }
    bool stopping() const { return stopping_; }
    // From now on each look at the stop request (every kCheckBlocks blocks) ends the step,
    // so that the thread can turn to other lanes between them.
    void endStepsAtCheckIns() { endsAtCheckIns_ = true; }
    // Runs blocks until some vector needs pixels that the loop cannot give it, or a look at
    // the stop request ends the step, then gives the vectors whose lanes have all finished
    // new pixels. Returns whether the step ended at such a look without a stop.
    [[gnu::always_inline]] bool step() {
        if (K.repeats && oldAfter() <= block_) {
            block_ = advanceChecking(block_);
        } else if constexpr (kYoungLoop) {
            block_ = advanceYoung(block_);
        } else {
            block_ = advance<false>(block_);
        }
        settle(++block_);
        // A look at the request starts the count of blocks to the next one afresh.
        return endsAtCheckIns_ && !stopping_ && untilCheck_ == kCheckBlocks;
    }
    // Gives pixels to the vectors that have none, where the feed has some by now.
    void topUp() {
        feedDry_ = false;
        settle(block_);
    }
    const PixelFeed& feed() const { return feed_; }
    // Hands on the progress, for lanes that may end their turn before they next check in.
    void handOnProgress() { progress_.handOn(); }
    // At the end: hands on the progress and marks the pixels left uncounted.
    void finish() { progress_.finish(held()); }

private:
    using D = typename S::D;
    using Step = VectorStep<S, K>;
    using Registers = typename Step::Registers;
    using Constants = typename Step::Constants;
    using Bits = EscapeBits<S::kLanes>;
    using Overflow = OverflowWatch<S>;
    static constexpr int N = S::kLanes;
    static constexpr int V = S::kVectors;
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    static constexpr uint32_t kAllLanes = Bits::kAllLanes;
    static constexpr bool kStoresCounts =
        requires(int32_t* at) { S::storeCounts(at, 0u, 0, 0u, 0u, 0u); };
    // The young loop's own numbers need registers: with 16 vector registers they push the
    // lanes' values out to memory, where the plain loop keeps them in registers. So it runs
    // where the traits store counts (32 registers).
    static constexpr bool kYoungLoop = !K.overflowPossible && kStoresCounts;

    // Which lanes of each vector still count and when each vector next makes a last test:
    // the books that both block loops keep, the members' for the plain and the checking
    // loop, a copy of their own for the young loop.
    struct Books {
        uint32_t watching[V];  // the lanes counting a pixel that has not finished
        // No later than the block in which the vector's first watched lane makes its last
        // test: a lane refilled alone comes later, and escapes leave it early, which costs
        // one look.
        int64_t lastOf[V];
        bool contiguous[V];    // lane j counts lane 0's pixel + j
        int watched = 0;       // lanes counting
        int empty = 0;         // vectors whose lanes have all finished

        // Lanes `lanes` of vector v have finished.
        void finish(int v, uint32_t lanes) {
            watching[v] &= ~lanes;
            watched -= __builtin_popcount(lanes);
            if (watching[v] == 0 && lanes != 0) ++empty;
        }

        // Lanes `lanes` of vector v start pixels, the first of which makes its last test
        // in block `last`.
        void start(int v, uint32_t lanes, bool inOneRun, int64_t last) {
            watching[v] = lanes;
            watched += __builtin_popcount(lanes);
            contiguous[v] = inOneRun;
            lastOf[v] = last;
        }

        // The earliest block in which a lane still counting may make its last test.
        int64_t nextStop() const {
            int64_t stop = kNever;
            for (int v = 0; v < V; ++v) {
                if (watching[v] != 0 && lastOf[v] < stop) stop = lastOf[v];
            }
            return stop;
        }
    };

    // The parts that both block loops share. Each is inlined into the loop and works on
    // the loop's own books.

    // Refilling a vector here, in registers, costs far less than leaving the loop; only the
    // end of a row or of a chunk needs the way out. Each vector v without a lane counting
    // takes the next pixels of the row at hand, if the feed has them; started(v, pixel,
    // first) enters it in `books`, its lanes' test 0 in block `first`, and `stop` becomes
    // its last test where that comes earlier.
    template <class Started>
    [[gnu::always_inline]] void refillInRegisters(Registers& r, Books& books, int64_t block, int64_t& stop,
                                                  Started started) {
        if (books.empty == 0) return;
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            int64_t pixel = 0;
            const double* x = nullptr;
            double y = 0.0;
            if (books.watching[v] != 0 || !feed_.takeRow(N, pixel, x, y)) continue;
            Step::start(r, v, x, y);
            started(v, pixel, block + 1);
            --books.empty;
            if (books.lastOf[v] < stop) stop = books.lastOf[v];
        }
    }

    // Every kCheckBlocks blocks: brings the members up to date by beforeCheckIn(), checks
    // in, and returns whether the loop must end: for a stop, or because steps end there.
    template <class BeforeCheckIn>
    [[gnu::always_inline]] bool checkInIfDue(int& untilCheck, BeforeCheckIn beforeCheckIn) {
        if (--untilCheck != 0) [[likely]] {
            return false;
        }
        untilCheck = kCheckBlocks;
        beforeCheckIn();
        if (progress_.checkIn(held())) {
            stopping_ = true;
            return true;
        }
        return endsAtCheckIns_;
    }

    // With the trap, when due: finished(v, lanes) for the lanes of each vector that the
    // trap holds. firstBlock(v) and watching as for TrapSchedule::due.
    template <bool Check, class FirstBlock, class Finished>
    [[gnu::always_inline]] void trapIfDue(int64_t block, const Registers& r, const Constants& c, FirstBlock firstBlock,
                                          const uint32_t* watching, Finished finished) {
        if constexpr (K.trap) {
            using Traps = TrapSchedule<S, K>;
            if (!Traps::due(block, Check, firstBlock, watching)) return;
            uint32_t held[V];
            Traps::held(r, c, watching, held);
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                if (held[v] != 0) finished(v, held[v]);
            }
        }
    }

    // Runs blocks from `block` on with the lanes in registers, noting each lane that
    // finishes and refilling each vector whose lanes have all finished, until a vector
    // cannot be refilled here; returns the last block run.
    // Inlined where it is used: as a function of its own, with the lanes' state behind a
    // pointer, the loop keeps its escape bits in memory rather than in registers.
    template <bool Check>
    [[gnu::always_inline]] int64_t advance(int64_t block) {
        const Constants c = Step::constants(work_.job->params);
        Registers r;
        values_.load(r);
        int64_t stop = books_.nextStop();
        const int64_t old = K.repeats && !Check ? oldAfter() : kNever;
        int untilCheck = untilCheck_;  // kept in a register: the counts written may alias members
        for (;; ++block) {
            uint64_t esc[V];
            Step::runBlock(r, c, esc);
            for (int v = 0; v < V; ++v) {
                const uint64_t fresh = esc[v] & Bits::spread(books_.watching[v]);
                if (fresh != 0) noteEscapes<Check>(v, block, fresh);
            }
            if (block == stop) {
                noteLastTests(block);
                stop = books_.nextStop();
            }
            trapIfDue<Check>(
                block, r, c, [this](int v) __attribute__((always_inline)) { return firstBlock_[v][0]; },
                books_.watching, [this](int v, uint32_t lanes) __attribute__((always_inline)) {
                    for (uint32_t left = lanes; left != 0; left &= left - 1) {
                        record(v, __builtin_ctz(left), work_.noEscape);
                    }
                    books_.finish(v, lanes);
                });
            if constexpr (K.repeats && Check) {
                if (block % kRepeatBlocks == 0) checkRepeats(r, block);
            }
            if constexpr (!K.overflowPossible) {
                refillInRegisters(r, books_, block, stop,
                                  [this](int v, int64_t pixel, int64_t first)
                                      __attribute__((always_inline)) { startVector(v, pixel, first); });
            }
            if (checkInIfDue(untilCheck, [] {})) break;
            // Only the checking loop asks for single lanes to be refilled.
            if (books_.empty > 0 || books_.watched == 0 || (Check && refillLanes_) || block + 1 >= old) break;
        }
        untilCheck_ = untilCheck;
        values_.store(r);
        return block;
    }

    // The checking loop. Beside the plain loop, inlined into the step: as a call of its own
    // it leaves the plain loop of the young work more instructions per block. Beside the
    // young loop, where the compiler sees fit.
    [[gnu::always_inline]] int64_t advanceChecking(int64_t block)
        requires(!kYoungLoop)
    {
        return advance<true>(block);
    }
    int64_t advanceChecking(int64_t block)
        requires(kYoungLoop)
    {
        return advance<true>(block);
    }

    // Each vector's lanes against their saved pairs, saves where due, and whether an old
    // vector has lanes to refill.
    [[gnu::always_inline]] void checkRepeats(const Registers& r, int64_t block) {
#pragma GCC unroll 16
        for (int v = 0; v < V; ++v) {
            if (books_.watching[v] == 0) continue;
            const uint32_t same = repeats_.sameX(v, r.zx[v]) & books_.watching[v];
            if (same != 0) noteRepeats(v, same, r.zx[v], r.zy[v]);
            if constexpr (K.overflowPossible) {
                const uint32_t infinite = Overflow::notFinite(r.zx[v], r.zy[v]) & books_.watching[v];
                if (infinite != 0) noteInfinite(v, infinite);
            }
            if (repeats_.saveDue(v, block)) repeats_.save(v, block, r.zx[v], r.zy[v]);
            if (books_.watching[v] != kAllLanes && block >= repeats_.oldAfter(v) && !feedDry_) refillLanes_ = true;
        }
    }

    // The blocks of young work where no overflow is possible: while no vector is old, the
    // lanes of a vector share their first block, and a vector refilled here counts the
    // pixels of a row that follow its first one. So the loop keeps each vector's first
    // block and first pixel beside a copy of the books, in locals rather than in the
    // members, which the counts it writes may alias; they are written back whenever
    // something outside may read them. Returns the last block run.
    [[gnu::always_inline]] int64_t advanceYoung(int64_t block) {
        const Constants c = Step::constants(work_.job->params);
        Registers r;
        values_.load(r);
        Books books = books_;
        int64_t first[V];      // the block of the vector's test 0
        int64_t pixel[V];      // with books.contiguous, lane j counts pixel + j
        for (int v = 0; v < V; ++v) {
            first[v] = firstBlock_[v][0];
            pixel[v] = pixel_[v][0];
        }
        uint32_t started = 0;  // vectors started here, whose lane members are stale
        int64_t counted = 0;   // not yet handed to the progress
        const int64_t lastSteps = work_.lastTest / kBlockSteps;
        // The tests of a vector's last block that count.
        const uint64_t lastMask = Bits::stepsBefore(work_.lastTest % kBlockSteps + 1);
        int64_t stop = kNever;
        int64_t old = kNever;
        for (int v = 0; v < V; ++v) {
            if (books.watching[v] == 0) continue;
            if (books.lastOf[v] < stop) stop = books.lastOf[v];
            if (K.repeats && first[v] + kOldBlocks < old) old = first[v] + kOldBlocks;
        }

        // Writes the counts of lanes `lanes` of vector v, start + the step of each lane's
        // lowest bit in `bits` or start itself where bits is 0, and finishes the lanes.
        const auto finish = [&](int v, uint32_t lanes, int32_t start, uint64_t bits) {
            if (books.contiguous[v]) {
                storeCounts(work_.counts + pixel[v], lanes, start, bits);
            } else {
                for (uint32_t left = lanes; left != 0; left &= left - 1) {
                    const int lane = __builtin_ctz(left);
                    work_.counts[pixel_[v][lane]] = start + Bits::firstStep(bits, lane);
                }
            }
            counted += __builtin_popcount(lanes);
            books.finish(v, lanes);
        };
        const auto writeBack = [&] {
            for (int v = 0; v < V; ++v) {
                if (started & (1u << v)) startLanes(v, pixel[v], first[v]);
            }
            started = 0;
            books_ = books;
            progress_.count(counted);
            counted = 0;
        };

        int untilCheck = untilCheck_;
        for (;; ++block) {
            uint64_t esc[V];
            Step::runBlock(r, c, esc);
            const bool lastTests = block == stop;
#pragma GCC unroll 16
            for (int v = 0; v < V; ++v) {
                uint64_t fresh = esc[v] & Bits::spread(books.watching[v]);
                if (lastTests && books.lastOf[v] == block) fresh &= lastMask;
                if (fresh == 0) continue;
                finish(v, Bits::lanesOf(fresh), static_cast<int32_t>((block - first[v]) * kBlockSteps), fresh);
            }
            if (lastTests) {
                stop = kNever;
                for (int v = 0; v < V; ++v) {
                    if (books.watching[v] == 0) continue;
                    if (books.lastOf[v] == block) {
                        finish(v, books.watching[v], work_.noEscape, 0);
                    } else if (books.lastOf[v] < stop) {
                        stop = books.lastOf[v];
                    }
                }
            }
            trapIfDue<false>(
                block, r, c, [&](int v) __attribute__((always_inline)) { return first[v]; }, books.watching,
                [&](int v, uint32_t lanes) __attribute__((always_inline)) { finish(v, lanes, work_.noEscape, 0); });
            refillInRegisters(r, books, block, stop,
                              [&](int v, int64_t p, int64_t from) __attribute__((always_inline)) {
                                  pixel[v] = p;
                                  first[v] = from;
                                  books.start(v, kAllLanes, true, from + lastSteps);
                                  started |= 1u << v;
                              });
            if (checkInIfDue(untilCheck, writeBack)) break;
            if (books.empty > 0 || books.watched == 0 || block + 1 >= old) break;
        }
        untilCheck_ = untilCheck;
        writeBack();
        values_.store(r);
        return block;
    }

    // The first block in which some vector counting is old.
    int64_t oldAfter() const {
        int64_t first = kNever;
        if constexpr (K.repeats) {
            for (int v = 0; v < V; ++v) {
                if (books_.watching[v] != 0 && repeats_.oldAfter(v) < first) first = repeats_.oldAfter(v);
            }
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
            if (counting < kBlockSteps) fresh &= Bits::stepsBefore(counting);
        }
        uint32_t lanes = 0;
        while (fresh != 0) {
            const int bit = __builtin_ctzll(fresh);
            const int lane = bit % N;
            fresh &= ~(Bits::kLaneZero << lane);
            const int64_t count = (block - firstBlock_[v][Check ? lane : 0]) * kBlockSteps + bit / N;
            if (Check && count > work_.lastTest) continue;
            record(v, lane, static_cast<int32_t>(count));
            lanes |= 1u << lane;
        }
        books_.finish(v, lanes);
    }

    // Where the traits can store a vector of counts: each lane's first escape step from the
    // bits at once, the counts of `lanes` in one masked store to pixels in a row from `at`.
    // The three bits of each lane's first step are gathered per lane. A lane without bits
    // gets `start`.
    [[gnu::always_inline]] static void storeCounts(int32_t* at, uint32_t lanes, int32_t start, uint64_t fresh) {
        const uint64_t first = Bits::firstEscapes(fresh);
        S::storeCounts(at, lanes, start, Bits::lanesOf(first & Bits::kStepBit0), Bits::lanesOf(first & Bits::kStepBit1),
                       Bits::lanesOf(first & Bits::kStepBit2));
    }

    void noteLastTests(int64_t block) {
        for (int v = 0; v < V; ++v) {
            if (books_.watching[v] == 0 || books_.lastOf[v] != block) continue;
            uint32_t lanes = 0;
            int64_t next = kNever;
            for (int j = 0; j < N; ++j) {
                if (!(books_.watching[v] & (1u << j))) continue;
                if (lastBlock(v, j) == block) {
                    record(v, j, work_.noEscape);
                    lanes |= 1u << j;
                } else if (lastBlock(v, j) < next) {
                    next = lastBlock(v, j);
                }
            }
            books_.lastOf[v] = next;
            books_.finish(v, lanes);
        }
    }

    void record(int v, int lane, int32_t count) {
        if constexpr (K.overflowPossible) {
            overflow_.note(v, lane, count);  // the lane's values decide later
        } else {
            work_.counts[pixel_[v][lane]] = count;
            progress_.count(1);
        }
    }

    // Lanes of vector v whose zx equals the saved one: those whose zy does too, with
    // finite values, are on a loop and never escape.
    [[gnu::noinline, gnu::cold]] void noteRepeats(int v, uint32_t same, D zx, D zy) {
        const uint32_t lanes = repeats_.repeating(v, same, zx, zy, K.overflowPossible);
        for (uint32_t left = lanes; left != 0; left &= left - 1) record(v, __builtin_ctz(left), work_.noEscape);
        books_.finish(v, lanes);
    }

    [[gnu::noinline, gnu::cold]] void noteInfinite(int v, uint32_t lanes) {
        for (int j = 0; j < N; ++j) {
            if (lanes & (1u << j)) record(v, j, Overflow::kRecount);
        }
        books_.finish(v, lanes);
    }

    // Writes the counts still pending and refills the vectors whose lanes have all
    // finished, from block `first` on.
    void settle(int64_t first) {
        if constexpr (K.overflowPossible) {
            overflow_.writeAll([this](int v, int lane, int32_t count) { finishOverflowing(v, lane, count); });
        }
        if (!stopping_) {
            for (int v = 0; v < V; ++v) {
                if (books_.watching[v] == 0) {
                    refillVector(v, first);
                } else if (refillLanes_ && books_.watching[v] != kAllLanes && first > repeats_.oldAfter(v)) {
                    refillLanes(v, first);
                }
            }
        }
        books_.empty = 0;
        refillLanes_ = false;
    }

    // Gives each lane of vector v that has finished a pixel of its own.
    void refillLanes(int v, int64_t first) {
        for (int j = 0; j < N && !feedDry_; ++j) {
            if (books_.watching[v] & (1u << j)) continue;
            int64_t pixel = 0;
            const double* x = nullptr;
            double y = 0.0;
            if (feed_.run(1, pixel, x, y) == 0) {
                feedDry_ = true;
                break;
            }
            startLane(v, j, pixel, *x, y);
            books_.contiguous[v] = false;
            firstBlock_[v][j] = first;
            books_.watching[v] |= 1u << j;
            ++books_.watched;
            if constexpr (K.repeats) repeats_.startLane(v, j, first);
        }
    }

    // The count of a finished lane when an overflow is possible.
    void finishOverflowing(int v, int lane, int32_t count) {
        const int64_t pixel = pixel_[v][lane];
        if (!Overflow::stands(count, values_.top[v][lane], values_.zx[v][lane], values_.zy[v][lane])) {
            count = work_.recount(pixel);
            if (count == kOverflowed) {
                work_.reportOverflow(pixel);
                return;
            }
        }
        work_.counts[pixel] = count;
        progress_.count(1);
    }

    // What this set of lanes holds, for the progress and stop accounting.
    HeldPixels<V, N> held() const { return {feed_, pixel_, books_.watching}; }

    // The next pixels of a row in one load where possible.
    void refillVector(int v, int64_t first) {
        int64_t pixel = 0;
        const double* x = nullptr;
        double y = 0.0;
        int n = feed_.run(N, pixel, x, y);
        if (n == N) {
            values_.startVector(v, x, y);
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
        for (int j = filled; j < N; ++j) values_.idleLane(v, j);
        if (filled == 0) feedDry_ = true;
        books_.start(v, (1u << filled) - 1, false, first + work_.lastTest / kBlockSteps);
        startBlocks(v, first);
    }

    // Vector v counts the pixels of a row from `pixel` on, from block `first` on.
    void startVector(int v, int64_t pixel, int64_t first) {
        books_.start(v, kAllLanes, true, first + work_.lastTest / kBlockSteps);
        startLanes(v, pixel, first);
    }

    // The members of each lane of such a vector, beside the books.
    void startLanes(int v, int64_t pixel, int64_t first) {
        for (int j = 0; j < N; ++j) pixel_[v][j] = pixel + j;
        startBlocks(v, first);
    }

    // Every lane of vector v starts at block `first`.
    void startBlocks(int v, int64_t first) {
        for (int j = 0; j < N; ++j) firstBlock_[v][j] = first;
        if constexpr (K.repeats) repeats_.startVector(v, first);
    }

    void startLane(int v, int lane, int64_t pixel, double x, double y) {
        pixel_[v][lane] = pixel;
        values_.startLane(v, lane, x, y);
    }

    PassWork& work_;
    PixelFeed feed_;
    LaneValues<S, K> values_;  // between runs of blocks
    int64_t pixel_[V][N];
    int64_t firstBlock_[V][N];      // the block of each lane's test 0
    Books books_;
    Overflow overflow_;             // with overflow possible: lanes finished, not yet written
    RepeatWatch<S> repeats_;        // with repeats
    bool refillLanes_ = false;      // some old vector has finished lanes to refill
    bool feedDry_ = false;          // this thread has no pixels left to take
    int untilCheck_ = kCheckBlocks;  // blocks to the next look at the stop request
    bool stopping_ = false;
    bool endsAtCheckIns_ = false;   // each look at the stop request ends the step
    int64_t block_ = 0;             // the next block to run
    LaneProgress<V, N> progress_;
};

}  // namespace varirid::engine

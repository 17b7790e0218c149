// The engine's way in: it picks the widest instruction set this processor offers, shares
// a pass out to the worker threads and merges what they found.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/cpu_level.h"
#include "core/engine/engine.h"
#include "core/engine/pass_work.h"
#include "core/engine/interior_runs.h"
#include "core/engine/repeats.h"
#include "core/engine/worker_pool.h"

namespace varirid {

namespace engine {

int32_t PassWork::recount(int64_t pixel) const {
    const double x = job->xs[pixel % job->width];
    const double y = job->ys[pixel / job->width];
    if (repeats) return job->julia ? juliaWithRepeats(job->params, x, y) : mandelbrotWithRepeats(job->params, x, y);
    return job->julia ? JuliaIteration(job->params, x, y) : MandelbrotIteration(job->params, x, y);
}

}  // namespace engine

namespace {

// Threads take this many rows at a time; small enough that a slow band of rows is shared.
constexpr int32_t kRowsPerChunk = 4;

std::atomic<int> chosenLevel{-1};  // -1: the widest
std::atomic<int> chosenThreads{0};
std::atomic<bool> repeatsOn{true};

// The 32-bit build has no AVX-512 lanes.
EngineLevel detectLevel() {
    const CpuLevel cpu = cpuLevel();
#if defined(__x86_64__)
    if (cpu >= CpuLevel::Avx512) return EngineLevel::Avx512;
#endif
    if (cpu >= CpuLevel::Avx2) return EngineLevel::Avx2;
    return EngineLevel::Sse2;
}

engine::LaneFunction lanesFor(EngineLevel level) {
    switch (level) {
#if defined(__x86_64__)
        case EngineLevel::Avx512: return engine::countLanesAvx512;
#endif
        case EngineLevel::Avx2: return engine::countLanesAvx2;
        default: return engine::countLanesSse2;
    }
}

// True when no step of any wanted pixel can overflow. A pixel that has not escaped has
// zx*zx + zy*zy <= Param2, which bounds its next iterate: with |x|, |y|, |Param1| up to
// 1e30 and Param2 up to 1e60 no iterate of either step exceeds about 1e91 and no square
// about 1e182. The comparisons are false for NaN. Otherwise the lanes watch for overflow
// (overflow_watch.h).
bool overflowImpossible(const CountJob& job, int64_t end) {
    constexpr double kCoordinate = 1e30;
    constexpr double kThreshold = 1e60;
    if (!(std::fabs(job.params.Param1) <= kCoordinate) || !(job.params.Param2 <= kThreshold)) return false;
    const int64_t columns = std::min<int64_t>(end, job.width);
    const int64_t rows = (end + job.width - 1) / job.width;
    for (int64_t c = 0; c < columns; ++c) {
        if (!(std::fabs(job.xs[c]) <= kCoordinate)) return false;
    }
    for (int64_t r = 0; r < rows; ++r) {
        if (!(std::fabs(job.ys[r]) <= kCoordinate)) return false;
    }
    return true;
}

// Whether some row of the pixels wanted meets the parts counted apart.
bool anyInteriorRun(const CountJob& job, int64_t end) {
    const int64_t rows = (end + job.width - 1) / job.width;
    for (int64_t r = 0; r < rows; ++r) {
        if (engine::interiorRuns(job.xs, job.width, job.ys[r]).count > 0) return true;
    }
    return false;
}

void runThread(void* context) {
    auto& work = *static_cast<engine::PassWork*>(context);
    work.lanes(work);
}

// The calling thread, while it waits for the others.
void pollWhileWaiting(void* context) {
    auto& work = *static_cast<engine::PassWork*>(context);
    work.pollIfDue();
}

}  // namespace

EngineLevel widestEngineLevel() {
    static const EngineLevel widest = detectLevel();
    return widest;
}

EngineLevel setEngineLevel(EngineLevel wanted) {
    const EngineLevel level = std::min(wanted, widestEngineLevel());
    chosenLevel.store(static_cast<int>(level));
    return level;
}

EngineLevel engineLevel() {
    const int level = chosenLevel.load();
    return level < 0 ? widestEngineLevel() : static_cast<EngineLevel>(level);
}

void setEngineThreads(int threads) { chosenThreads.store(std::max(threads, 0)); }

int engineThreads() {
    const int threads = chosenThreads.load();
    if (threads > 0) return threads;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void setEngineRepeats(bool on) { repeatsOn.store(on); }

bool engineRepeats() { return repeatsOn.load(); }

int64_t countPixelsVector(const CountJob& job, int32_t* counts) {
    // A pass never asks for fewer than no pixels; the plain loop has its own answer to that.
    if (job.limit < 0) return countPixelsScalar(job, counts);
    const int64_t pixels = job.width > 0 && job.height > 0 ? int64_t{job.width} * job.height : 0;
    const int64_t end = std::min(job.limit, pixels);
    if (end == 0) return 0;
    if (!job.julia && job.params.Tiefe < 0) {
        std::fill(counts, counts + end, 0);  // no test at all, so nothing can overflow
        return end;
    }

    engine::PassWork work;
    work.job = &job;
    work.counts = counts;
    work.end = end;
    work.chunkPixels = int64_t{kRowsPerChunk} * job.width;
    work.lastTest = job.julia ? std::max(job.params.Tiefe, 0) : job.params.Tiefe;
    work.noEscape = !job.julia ? 0 : work.lastTest == INT32_MAX ? INT32_MAX : static_cast<int32_t>(work.lastTest + 1);
    work.overflowPossible = !overflowImpossible(job, end);
    work.repeats = engineRepeats();
    // The interior runs of the Mandelbrot-type step with Param1 = 2 (interior.h), where a
    // row meets them; other views keep the plain path, whose loop carries no trap.
    work.interiorApart = work.repeats && !job.julia && !work.overflowPossible && job.params.Param1 == 2.0 &&
                         anyInteriorRun(job, end);
    work.lanes = lanesFor(engineLevel());
    work.control = job.control;
    work.caller = std::this_thread::get_id();
    work.nextPoll = std::chrono::steady_clock::now() + std::chrono::milliseconds(PassControl::kPollMilliseconds);
    work.firstOverflow.store(end);
    work.firstUncounted.store(end);

    const int64_t chunks = (end + work.chunkPixels - 1) / work.chunkPixels;
    const int threads = static_cast<int>(std::min<int64_t>(engineThreads(), chunks));
    engine::WorkerPool::shared().run(threads, runThread, &work, job.control != nullptr ? pollWhileWaiting : nullptr,
                                     PassControl::kPollMilliseconds);
    const int64_t overflow = work.firstOverflow.load();
    if (job.control == nullptr) return overflow;
    // Every pixel before the first chunk never taken was taken by some thread, and those
    // a stop left out are named in firstUncounted.
    const int64_t taken = std::min(end, work.nextChunk.load() * work.chunkPixels);
    const int64_t counted = std::min(work.firstUncounted.load(), taken);
    job.control->stopped_ = counted < overflow;
    // The threads marked what they took and left; what none took is left too, and so is
    // everything from an overflow on, counted or not.
    if (job.control->stopped_) std::fill(counts + std::min(taken, overflow), counts + end, kUncounted);
    return std::min(counted, overflow);
}

}  // namespace varirid

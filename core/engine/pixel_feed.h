#pragma once

// How each thread of a pass takes its pixels. Included by every instruction-set file before
// it switches its instruction set on, so that nothing here is compiled with wider
// instructions than the build's own.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine/interior_runs.h"
#include "core/engine/pass_work.h"

namespace varirid::engine {

// A run of pixels in one row.
struct PixelSpan {
    int64_t pixel;  // the first
    int32_t length;
};

// Hands one thread its pixels in row order, a chunk of rows at a time, taking the next
// free chunk from the shared counter when its own runs out. Given a list to put them in,
// it hands out no pixel of the interior runs (interior_runs.h) but adds those runs to the
// list, to be counted apart; a feed made from such a list hands out its runs in turn,
// including those added after it was made.
class PixelFeed {
public:
    explicit PixelFeed(PassWork& work, std::vector<PixelSpan>* apart = nullptr) : work_(work), apart_(apart) {}
    PixelFeed(PassWork& work, const std::vector<PixelSpan>& spans) : work_(work), spans_(&spans) {}

    // Up to `most` pixels that follow each other in one row: the first one's index, the
    // row's x values from that pixel on and the row's y. Returns how many; 0 when no pixel
    // is left.
    int run(int most, int64_t& pixel, const double*& x, double& y) {
        for (;;) {
            if (pixel_ == stop_) {
                if (!takeChunk()) return 0;
            } else if (col_ >= limit_) {
                endOfRun();
            } else {
                break;
            }
        }
        int64_t n = stop_ - pixel_;
        if (n > limit_ - col_) n = limit_ - col_;
        if (n > most) n = most;
        pixel = pixel_;
        x = work_.job->xs + col_;
        y = work_.job->ys[row_];
        pixel_ += n;
        col_ += static_cast<int32_t>(n);
        return static_cast<int>(n);
    }

    // The first pixel taken and not yet handed out, or `none`.
    int64_t nextPixel(int64_t none) const {
        if (pixel_ < stop_) none = std::min(none, pixel_);
        // A list's runs are in order. What is put aside is not this feed's to count.
        if (spans_ != nullptr && next_ < spans_->size()) none = std::min(none, (*spans_)[next_].pixel);
        return none;
    }

    // Calls mark(begin, end) for each run of pixels taken and not yet handed out.
    template <class Mark>
    void forEachWaiting(Mark mark) const {
        if (pixel_ < stop_) mark(pixel_, stop_);
        if (spans_ == nullptr) return;
        for (std::size_t i = next_; i < spans_->size(); ++i) {
            mark((*spans_)[i].pixel, (*spans_)[i].pixel + (*spans_)[i].length);
        }
    }

    // How many pixels it has put aside so far.
    int64_t pixelsPutAside() const { return putAside_; }

    // Handing out a list: how many of its pixels are still to come.
    std::size_t pixelsWaiting() const {
        std::size_t waiting = static_cast<std::size_t>(stop_ - pixel_);
        for (std::size_t i = next_; i < spans_->size(); ++i) waiting += static_cast<std::size_t>((*spans_)[i].length);
        return waiting;
    }

    // The next `n` pixels if they follow each other in one row of the chunk at hand;
    // takes nothing otherwise.
    bool takeRow(int n, int64_t& pixel, const double*& x, double& y) {
        if (stop_ - pixel_ < n || limit_ - col_ < n) return false;
        pixel = pixel_;
        x = work_.job->xs + col_;
        y = work_.job->ys[row_];
        pixel_ += n;
        col_ += n;
        // The loops that call this keep their values in registers only if it calls
        // nothing: the end of a row where runs are put aside, and the start of a run, wait
        // for run().
        if (col_ == limit_ && apart_ == nullptr && spans_ == nullptr) {
            col_ = 0;
            ++row_;
        }
        return true;
    }

private:
    bool takeChunk() {
        // A list's runs were taken with their chunks, so a stop does not hold them back: the
        // lanes that count them stop at their next look at the request.
        if (spans_ != nullptr) {
            // The list may grow while it is handed out.
            if (next_ == spans_->size()) return false;
            const PixelSpan span = (*spans_)[next_++];
            pixel_ = span.pixel;
            stop_ = span.pixel + span.length;
            row_ = static_cast<int32_t>(span.pixel / work_.job->width);
            col_ = static_cast<int32_t>(span.pixel % work_.job->width);
            limit_ = col_ + span.length;
            return true;
        }
        if (exhausted_) return false;
        if (work_.stopRequested()) {
            exhausted_ = true;
            return false;
        }
        const int64_t begin = work_.nextChunk.fetch_add(1, std::memory_order_relaxed) * work_.chunkPixels;
        // Chunks are taken in order, so once one lies past the end or past a known
        // overflow, so does every later one.
        if (begin >= work_.end || begin >= work_.firstOverflow.load(std::memory_order_relaxed)) {
            exhausted_ = true;
            return false;
        }
        pixel_ = begin;
        stop_ = begin + work_.chunkPixels < work_.end ? begin + work_.chunkPixels : work_.end;
        row_ = static_cast<int32_t>(begin / work_.job->width);
        col_ = static_cast<int32_t>(begin % work_.job->width);
        startRow();
        return true;
    }

    void startRow() {
        runs_.count = 0;
        nextRun_ = 0;
        if (apart_ != nullptr) runs_ = interiorRuns(work_.job->xs, work_.job->width, work_.job->ys[row_]);
        limit_ = runs_.count > 0 ? runs_.begin[0] : work_.job->width;
    }

    // At the end of a row or at an interior run, with pixels left in the chunk: goes on to
    // the next pixels to hand out, putting interior runs aside, and sets where they end.
    void endOfRun() {
        while (pixel_ < stop_) {
            if (col_ == work_.job->width) {
                col_ = 0;
                ++row_;
                startRow();
            }
            if (nextRun_ < runs_.count && runs_.begin[nextRun_] <= col_) {
                const int64_t n = std::min<int64_t>(runs_.end[nextRun_++] - col_, stop_ - pixel_);
                if (n <= 0) continue;
                apart_->push_back({pixel_, static_cast<int32_t>(n)});
                putAside_ += n;
                pixel_ += n;
                col_ += static_cast<int32_t>(n);
                continue;
            }
            limit_ = nextRun_ < runs_.count ? runs_.begin[nextRun_] : work_.job->width;
            return;
        }
    }

    PassWork& work_;
    std::vector<PixelSpan>* apart_ = nullptr;       // where interior runs go
    const std::vector<PixelSpan>* spans_ = nullptr;  // the runs handed out instead of chunks
    std::size_t next_ = 0;                           // of spans_
    InteriorRuns runs_;                              // of the row at hand
    int nextRun_ = 0;
    int64_t putAside_ = 0;
    int64_t pixel_ = 0;
    int64_t stop_ = 0;
    int32_t row_ = 0;
    int32_t col_ = 0;
    int32_t limit_ = 0;  // the column where the pixels handed out in one piece end
    bool exhausted_ = false;
};

}  // namespace varirid::engine

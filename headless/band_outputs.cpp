#include "headless/band_outputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/count_engine.h"
#include "core/error.h"
#include "image/image_format.h"
#include "files/safe_file.h"
#include "headless/tool_messages.h"

namespace varirid {

namespace {

// The pixels a band holds by default: a few megabytes of counts and pixels.
constexpr int64_t kBandPixels = int64_t{1} << 21;

// A render that writes no rows keeps only the counts of the band at hand, which no one
// reads but the pass: few enough to stay in the processor's cache from one band to the
// next, rather than megabytes of fresh memory that the system must hand out page by page
// (which can take longer than counting them)...
constexpr int64_t kCountingPixels = int64_t{1} << 17;
// ...and rows enough in a band that every thread of the pass has a share of it to take.
constexpr int64_t kCountingRows = 32;

}  // namespace

int32_t bandRows(std::optional<int32_t> given, int32_t width, bool writesRows) {
    if (given) return *given;
    const int64_t columns = std::max(width, 1);
    int64_t rows = kBandPixels / columns;
    // Never more than the default, so that a render fits wherever it did.
    if (!writesRows) rows = std::min(rows, std::max(kCountingPixels / columns, kCountingRows));
    return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, INT32_MAX));
}

double renderBytes(const RenderJob& job) {
    const Drawing& drawing = job.drawing;
    const bool video = job.film && job.film->video;
    std::optional<ImageFormat> format;
    if (job.picture) format = job.picture->format;
    if (job.film && job.film->pictures) format = job.film->pictures->format;
    const double width = drawing.width;
    const double rows = std::min(drawing.band, drawing.height);
    const double bandPixels = width * rows;
    double bytes = 8 * (width + 1) + 8 * (rows + 1);
    bytes += 4 * bandPixels;                           // counts
    if (video || format) bytes += 4 * bandPixels;      // pixels
    if (job.counts) bytes += 4 * bandPixels;
    if (job.colours) bytes += 4 * bandPixels;
    if (video) {
        // The frame being drawn, and the one before it on its way to the encoder.
        bytes += 2 * 4 * width * static_cast<double>(drawing.height);
    } else if (format) {
        switch (*format) {
            case ImageFormat::Bmp: bytes += 4 * bandPixels; break;  // the band in file order
            case ImageFormat::Gif: bytes += 32 * width; break;      // indices and error rows
            default: bytes += 3 * width; break;                     // one row of samples
        }
    }
    return bytes;
}

NumbersOutput::NumbersOutput(const NumbersFile& file) {
    if (file.destination == Destination::File) file_ = std::make_unique<SafeFile>(file.path);
}

NumbersOutput::~NumbersOutput() = default;

namespace {

[[noreturn]] void failStandardOutput() {
    throw Error(tool::cannotWriteStandardOutput(errno));
}

}  // namespace

void NumbersOutput::write(const int32_t* values, int64_t count, int32_t factor, bool colours) {
    if (count == 0) return;  // a band that failed at its first pixel; `values` may be null
    bytes_.resize(static_cast<std::size_t>(count) * 4);
    unsigned char* out = bytes_.data();
    for (int64_t i = 0; i < count; ++i) {
        const auto u = static_cast<uint32_t>(colours ? colourValue(values[i], factor) : values[i]);
        for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<unsigned char>(u >> shift);
    }
    if (file_) {
        file_->write(bytes_.data(), bytes_.size());
    } else if (std::fwrite(bytes_.data(), 1, bytes_.size(), stdout) != bytes_.size()) {
        failStandardOutput();
    }
}

void NumbersOutput::commit() {
    if (file_) {
        file_->commit();
    } else if (std::fflush(stdout) != 0) {
        failStandardOutput();
    }
}

std::unique_ptr<PictureWriter> openPicture(const Drawing& drawing, ImageFormat format, const std::string& path) {
    return openPictureWriter(format, drawing.width, drawing.height, path, drawing.threads);
}

BandOutputs::BandOutputs(const RenderJob& job, const PassControl& stop, RunProgress progress,
                         std::unique_ptr<PictureWriter> picture)
    : picture_(std::move(picture)), stop_(stop), height_(job.drawing.height), progress_(std::move(progress)) {
    passes_ = picture_ ? picture_->passes() : 1;
    if (job.counts) counts_ = std::make_unique<NumbersOutput>(*job.counts);
    if (job.colours) colours_ = std::make_unique<NumbersOutput>(*job.colours);
}

BandOutputs::~BandOutputs() = default;

void BandOutputs::takeBand(const PassBand& band) {
    if (pass_ == 0) {
        if (counts_) counts_->write(band.counts, band.computed, band.factor, false);
        if (colours_) colours_->write(band.counts, band.computed, band.factor, true);
    }
    // A band cut short by an error is never written: the pass raises right after it.
    const bool whole = band.computed == static_cast<int64_t>(band.rows) * band.width;
    if (picture_ && whole) picture_->addRows({band.pixels, band.width, band.rows, band.stride});
    // A stop that came after the band's counting ends the render all the same.
    if (stop_.stopRequested()) throw PassStopped();
    const double share = (static_cast<double>(pass_) * height_ + band.firstRow + band.rows) /
                         (static_cast<double>(passes_) * height_);
    progress_.bar.show(progress_.before + share, progress_.total, progress_.label);
}

void BandOutputs::commit() {
    // Every file complete before the first is put in place: a write that fails in the last
    // of them (a full disk) keeps the old files of all.
    CommitGroup together;
    if (counts_) counts_->commit();
    if (colours_) colours_->commit();
    if (picture_) picture_->commit();
    together.commit();
}

}  // namespace varirid

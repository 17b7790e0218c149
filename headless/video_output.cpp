#include "headless/video_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/count_engine.h"
#include "core/error.h"
#include "files/file_path.h"
#include "headless/stop_signals.h"
#include "headless/tool_messages.h"

namespace varirid {

std::vector<std::string> ffmpegArguments(VideoCodec codec, int32_t width, int32_t height, int32_t fps,
                                         const std::string& path) {
    // Only errors on its standard error, and a report of the frames encoded on its standard
    // output: an ffmpeg that has failed to write its file does not always end with a status
    // that says so.
    std::vector<std::string> arguments = {
        "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y",
        "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", std::to_string(width) + "x" + std::to_string(height),
        "-framerate", std::to_string(fps), "-i", "pipe:0"};
    // FFV1's level 3 cuts the picture into slices, which lose pixels (or cannot be made)
    // when a side is 1 or 2 pixels; level 1 has a single slice, exact at every size, but is
    // encoded on one thread.
    const bool narrow = width <= 2 || height <= 2;
    const std::vector<std::string> encoding =
        codec == VideoCodec::Ffv1
            ? std::vector<std::string>{"-c:v", "ffv1", "-level", narrow ? "1" : "3", "-f", "matroska"}
            // Players take HD video for BT.709; the conversion and the tags say so.
            : std::vector<std::string>{"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                       "-c:v", "libx264", "-crf", "18", "-colorspace", "bt709",
                                       "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                                       "-movflags", "+faststart", "-f", "mp4"};
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    // file: takes the name as it is: one starting with '-' or holding ':' is no option or protocol.
    arguments.push_back("file:" + path);
    return arguments;
}

// One frame's rows, kept until commit() hands them to the video.
class VideoFrame : public PictureWriter {
public:
    VideoFrame(VideoOutput& video, std::vector<Pixel> pixels) : video_(video), pixels_(std::move(pixels)) {
        // Reused memory has this size already and still holds an old frame, so the rows added must
        // cover the whole picture.
        pixels_.resize(static_cast<std::size_t>(video.width_) * static_cast<std::size_t>(video.height_));
    }

    void addRows(const PictureView& rows) override {
        const auto width = static_cast<std::size_t>(video_.width_);
        for (int32_t y = 0; y < rows.height; ++y) {
            // Bands must come from the top without gaps: with a width of 4 and 2 rows done, row 1
            // of this band starts at pixel (2 + 1) * 4 = 12.
            std::memcpy(pixels_.data() + (rowsDone_ + static_cast<std::size_t>(y)) * width, rows.row(y),
                        width * sizeof(Pixel));
        }
        rowsDone_ += static_cast<std::size_t>(rows.height);
    }

    void commit() override { video_.submit(std::move(pixels_)); }

private:
    VideoOutput& video_;
    std::vector<Pixel> pixels_;
    std::size_t rowsDone_ = 0;
};

namespace {

// How often a wait on ffmpeg looks for a stop request: as often as a pass does.
constexpr std::chrono::milliseconds kStopLook{PassControl::kPollMilliseconds};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

VideoOutput::VideoOutput(const std::string& ffmpeg, VideoCodec codec, int32_t width, int32_t height, int32_t fps,
                         const std::string& path)
    : width_(width),
      height_(height),
      file_((requireSize(width, height), path)),
      ffmpeg_(ffmpeg, ffmpegArguments(codec, width, height, fps, file_.writtenPath())) {
    feeder_ = std::thread([this] {
        feed();
        {
            const std::lock_guard lock(mutex_);
            fed_ = true;
        }
        changed_.notify_all();
    });
}

VideoOutput::~VideoOutput() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // A write the thread is in returns once ffmpeg is gone.
    if (!finished_) ffmpeg_.terminate();
    if (feeder_.joinable()) feeder_.join();
}

std::unique_ptr<PictureWriter> VideoOutput::nextFrame() {
    const std::lock_guard lock(mutex_);
    return std::make_unique<VideoFrame>(*this, std::move(spare_));
}

void VideoOutput::submit(std::vector<Pixel> frame) {
    std::unique_lock lock(mutex_);
    // An ffmpeg that neither reads nor ends holds the frame before for ever: a stop request
    // ends the wait.
    while (!changed_.wait_for(lock, kStopLook, [&] { return !waiting_ || broken_; })) {
        stopIfAsked();
    }
    if (broken_) {
        lock.unlock();
        fail();
    }
    waiting_ = std::move(frame);
    ++frames_;
    changed_.notify_all();
}

void VideoOutput::feed() {
    for (;;) {
        std::vector<Pixel> frame;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return waiting_ || closing_; });
            // closing_ alone does not end the loop: a frame still waiting is written first.
            if (!waiting_) return;
            frame = std::move(*waiting_);
            // Emptied before the slow write, so that one frame can wait while another is written.
            waiting_.reset();
        }
        changed_.notify_all();
        const bool taken = ffmpeg_.write(frame.data(), frame.size() * sizeof(Pixel));
        const std::lock_guard lock(mutex_);
        spare_ = std::move(frame);
        if (!taken) {
            broken_ = true;
            changed_.notify_all();
            return;
        }
    }
}

void VideoOutput::waitForFeeder() {
    {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, kStopLook, [&] { return fed_; })) {
            stopIfAsked();
        }
    }
    feeder_.join();
}

std::string VideoOutput::endFfmpeg() {
    ffmpeg_.closeInput();
    while (!ffmpeg_.waitFor(kStopLook)) {
        stopIfAsked();
    }
    finished_ = true;
    return ffmpeg_.finish();
}

void VideoOutput::fail(const std::string& reason) {
    if (feeder_.joinable()) waitForFeeder();
    const std::string ending = endFfmpeg();
    throw Error(tool::ffmpegFailed(ending, reason.empty() ? ffmpeg_.lastLine() : reason));
}

void VideoOutput::finish() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    waitForFeeder();
    if (broken_) fail();
    // At -loglevel error whatever ffmpeg writes on its standard error is an error: one
    // that could not write its file (a full disk) may still end with status 0, and its
    // file lack frames or the index a player needs.
    if (!endFfmpeg().empty() || !ffmpeg_.lastLine().empty()) fail();
    // Then what can be checked without reading the file back: ffmpeg's own count of the
    // frames it encoded, and a file that holds something.
    if (ffmpeg_.reported("progress") != "end") fail(tool::kFfmpegCountedNoFrames);
    const std::string encoded = trimmed(ffmpeg_.reported("frame"));
    if (encoded != std::to_string(frames_)) fail(tool::ffmpegEncodedOnly(encoded, frames_));
    if (!file_.writesDirectly()) {
        std::error_code error;
        if (std::filesystem::file_size(pathFromUtf8(file_.writtenPath()), error) == 0 && !error) {
            fail(tool::kFfmpegWroteNothing);
        }
    }
    file_.commit();
}

}  // namespace varirid

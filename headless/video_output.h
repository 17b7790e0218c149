#pragma once

// A film's frames as one video, encoded by ffmpeg: the frames go to its standard input as
// raw pixels, and it writes the file beside the target, which is put in place once ffmpeg
// has succeeded: it ended with status 0, wrote no error, counted every frame as encoded
// and left a file that is not empty.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "headless/child_process.h"
#include "image/picture.h"
#include "image/picture_writer.h"
#include "files/safe_file.h"

namespace varirid {

enum class VideoCodec {
    Ffv1,  // lossless, in Matroska
    H264,  // 4:2:0, in MP4, for sharing
};

// The arguments ffmpeg is started with to read `width` x `height` frames of 32-bit pixels
// (blue in the low byte) from its standard input and write them at `fps` frames a second
// into the file `path`, of the container the codec belongs in, whatever its extension.
std::vector<std::string> ffmpegArguments(VideoCodec codec, int32_t width, int32_t height, int32_t fps,
                                         const std::string& path);

// Every wait on ffmpeg (for a frame's handover, for its end) ends on a stop request of
// stopControl() by PassStopped, within a poll of a pass; the destructor then ends ffmpeg.
class VideoOutput {
public:
    // Starts `ffmpeg` on a file beside `path`.
    VideoOutput(const std::string& ffmpeg, VideoCodec codec, int32_t width, int32_t height, int32_t fps,
                const std::string& path);
    // Without finish(): ffmpeg is ended and its file removed.
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // A writer for the next frame: its rows are kept, and its commit() hands the frame to a
    // thread that writes it to ffmpeg, waiting only while the frame before is still being
    // handed over; so the next frame is counted while ffmpeg reads and encodes this one.
    std::unique_ptr<PictureWriter> nextFrame();
    // After the last frame: waits for ffmpeg to end and puts the video in place. A failed
    // ffmpeg is a varirid::Error with the last line it wrote, or what it left undone.
    void finish();

private:
    friend class VideoFrame;
    void submit(std::vector<Pixel> frame);
    void feed();
    void waitForFeeder();
    // Closes its input, waits for it to end and says how it ended, as ChildProcess::finish.
    std::string endFfmpeg();
    // Throws the error of an ffmpeg that failed: how it ended, and `reason` or its last line.
    [[noreturn]] void fail(const std::string& reason = {});

    int32_t width_;
    int32_t height_;
    SafeFile file_;
    ChildProcess ffmpeg_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::vector<Pixel>> waiting_;  // handed over, not yet taken by the thread
    std::vector<Pixel> spare_;                   // a frame's memory, to be used again
    bool closing_ = false;
    bool broken_ = false;  // ffmpeg took no more
    bool fed_ = false;     // the thread has ended
    int64_t frames_ = 0;   // handed over
    bool finished_ = false;  // ffmpeg has ended
    std::thread feeder_;
};

}  // namespace varirid

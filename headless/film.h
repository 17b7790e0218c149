#pragma once

// A zoom film made with the pass of a single picture, frame by frame.

#include <cstdint>
#include <string>

#include "headless/render_job.h"
#include "core/render.h"
#include "core/view.h"

namespace varirid {

class ProgressBar;
class RenderPlatform;

// What every picture of a run is drawn on, and where its progress shows.
struct PictureRun {
    RenderPlatform& platform;
    ProgressBar& progress;
};

// The ffmpeg a video is made with, when the job makes one: its path, or a message for its
// absence. Checked before anything is computed.
struct VideoEncoder {
    std::string path;
    std::string missing;  // "" when found
};
VideoEncoder findVideoEncoder(const RenderJob& job);

// Makes the frames of the film of `job`: frame k is `start`, whose bounds are frame 0's,
// with frame k's bounds and depth, drawn as a single picture with those would be. Writes the list of the frames first, then the frames (or the video, with
// `encoder`) in order. A stop request ends it by PassStopped; the frames written by then stay.
void makeFilm(const RenderJob& job, const ViewRecord& start, const PictureRun& run, const VideoEncoder& encoder);

}  // namespace varirid

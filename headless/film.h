#pragma once

// A zoom film made with the pass of a single picture, frame by frame.

#include <cstdint>
#include <string>

#include "headless/options.h"
#include "core/render.h"
#include "core/view.h"

namespace varirid {

class ProgressBar;
class RenderPlatform;

// How every picture of a run is drawn.
struct PictureRun {
    RenderPlatform& platform;
    PassSwitches switches;
    int32_t band;
    ProgressBar& progress;
};

// The ffmpeg a video is made with, when -o names one: its path, or a message for its
// absence. Checked before anything is computed.
struct VideoEncoder {
    std::string path;
    std::string missing;  // "" when found
};
VideoEncoder findVideoEncoder(const Options& options);

// Makes the frames of the film `options` ask for (--frames): frame k is `start`, whose
// bounds are frame 0's, with frame k's bounds and depth, drawn as a single picture with
// those would be. Writes the list of the frames first, then the frames (or the video, with
// `encoder`) in order. A stop request ends it by PassStopped; the frames written by then stay.
void makeFilm(const Options& options, const ViewRecord& start, const PictureRun& run, const VideoEncoder& encoder);

}  // namespace varirid

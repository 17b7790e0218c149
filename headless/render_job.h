#pragma once

// What one run of varirid-render does, resolved once from its command line
// (parseArguments in options.h): what is
// drawn, one picture or a film with its frames; each output with its kind, format, path and
// how it is written; the list of a film's frames; the progress bar. main, the film and the
// band outputs carry it out and decide none of it again. Every run stops alike: the first
// stop signal ends the pass and keeps the old files (see stop_signals.h).

#include <cstdint>
#include <optional>
#include <string>

#include "core/render.h"
#include "core/view.h"
#include "headless/film_plan.h"
#include "headless/video_output.h"
#include "image/image_format.h"

namespace varirid {

// The frames a second of a video, by default.
constexpr int32_t kDefaultFps = 30;

// The view of each picture, as the window would draw it with these values.
struct Drawing {
    int32_t width = 0;
    int32_t height = 0;
    // --bounds as given; none: the base area.
    std::optional<Bounds> bounds;
    // Links and Rechts fitted to the picture's aspect ratio: the base area always, given
    // bounds with --fit.
    bool fit = true;
    std::optional<int32_t> depth;  // none: the window's, for these and for the ones below
    std::optional<double> param1;
    std::optional<double> param2;
    std::optional<int32_t> factor;
    PassSwitches switches;
    // Pixels are drawn only for a picture to write: the status and the numbers need none.
    bool drawsPixels = false;
    std::string decimal = ".";  // of the status text
    int32_t band = 1;           // rows drawn and written at a time
    int threads = 0;            // that count and compress; 0: one for each core
};

// Where an output's bytes go.
enum class Destination {
    // Written beside the file and renamed into place once the run has succeeded; a device
    // or a FIFO directly.
    File,
    // Standard output: through the program's own stream, as the bytes come.
    StandardOutput,
};

// --counts or --colours: little-endian signed 32-bit values, row by row; standard output
// under any of its names.
struct NumbersFile {
    std::string path;
    Destination destination = Destination::File;
};

// One picture, of the format its name's extension names.
struct PictureFile {
    std::string path;
    ImageFormat format = ImageFormat::Png;
};

// A film's frames as pictures, frame k named names.name(k).
struct FramePictures {
    FramePattern names;
    ImageFormat format = ImageFormat::Png;
    bool skipExisting = false;  // frames there already, whole, stay as they are
};

// A film as one video, encoded by ffmpeg from the frames in order.
struct VideoFile {
    std::string path;
    VideoCodec codec = VideoCodec::Ffv1;
    int32_t fps = kDefaultFps;
};

// The list of a film's frames. Only "-" is standard output here: another name of it is
// written as a device is, directly.
struct ManifestFile {
    std::string path;
    Destination destination = Destination::File;
};

// A zoom film: frame k of `frames` is the drawing's view scaled 1 / zoomFactor^k about
// `zoomTo`, its depth going to depthEnd (none: the start's depth throughout).
struct Film {
    int32_t frames = 1;
    PlanePoint zoomTo{};
    double zoomFactor = 2;
    std::optional<int32_t> depthEnd;
    // The frames this run makes: --frame-range, its end cut to the last frame, or all.
    int32_t first = 0;
    int32_t last = 0;
    // At most one of the two; neither for --compute-only.
    std::optional<FramePictures> pictures;
    std::optional<VideoFile> video;
    // --manifest, or frames.tsv beside the frames as pictures; a video has one only when asked.
    std::optional<ManifestFile> manifest;
};

// Where the status text goes: beside an output on standard output, it would end up among
// that output's bytes.
enum class StatusText { None, StandardOutput, StandardError };

struct RenderJob {
    Drawing drawing;
    // One picture's outputs: a film has none of these.
    std::optional<NumbersFile> counts;
    std::optional<NumbersFile> colours;
    std::optional<PictureFile> picture;
    StatusText status = StatusText::None;
    // A film of such pictures instead of one.
    std::optional<Film> film;
    // Shown only on a terminal, for a render of over a second; never with --quiet.
    bool progressBar = true;
};

}  // namespace varirid

#pragma once

// The command line of varirid-render: its usage text and what the arguments ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/defaults.h"
#include "core/view.h"
#include "headless/render_job.h"

namespace varirid {

// The text of --help.
std::string usage();

// An argument that cannot be taken; `message` names it, without the program's name.
struct BadArgument {
    std::string message;
};

// What a bad argument prints on standard error (tool::badArgument).
std::string badArgumentText(const BadArgument& bad);

// --help and --version win over every other argument, bad ones included: the first of
// the two on the command line, wherever it stands.
enum class Asked { Render, Help, Version };
Asked askedFor(int argc, const char* const* argv);

// The options as the command line gives them, each value read and checked by itself;
// unset options keep the window's defaults. What they ask for together is the job
// (render_job.h).
struct Options {
    int32_t width = defaults::kPictureWidth;
    int32_t height = defaults::kPictureHeight;
    std::optional<Bounds> bounds;
    bool fit = false;
    std::optional<int32_t> depth;
    std::optional<double> param1;
    std::optional<double> param2;
    std::optional<int32_t> factor;
    bool autoColour = false;
    bool julia = false;
    bool computeOnly = false;
    std::optional<std::string> countsFile;   // "-": standard output
    std::optional<std::string> coloursFile;  // "-": standard output
    std::optional<std::string> pictureFile;
    bool status = false;
    std::string decimal = ".";
    bool quiet = false;
    std::optional<int32_t> band;
    std::optional<int32_t> threads;
    // A zoom film: --frames views, each --zoom-factor times narrower than the one before, about
    // the point --zoom-to; -o is then a name with a frame number field, or a video.
    std::optional<int32_t> frames;
    std::optional<PlanePoint> zoomTo;
    std::optional<double> zoomFactor;
    std::optional<int32_t> depthEnd;
    std::optional<std::pair<int32_t, int32_t>> frameRange;  // the first and the last frame, as given
    bool skipExisting = false;
    std::optional<int32_t> fps;
    std::optional<std::string> manifestFile;  // "-": standard output
};

// The most frames a film has. Every run of a film, each part of one too, writes the list of
// all its frames first, about 100 bytes a frame: this keeps it within a gigabyte and a few
// seconds. At 30 frames a second, it is a film of over 90 hours.
constexpr int32_t kMaxFrames = 10'000'000;

// argv[1] to argv[argc - 1] as options (argv[0] is the program), each as the option table
// reads it: BadArgument for a value that cannot be read, a missing or unknown one. The
// last of an option given twice counts.
Options readOptions(int argc, const char* const* argv);

// The job the arguments ask for: readOptions, then BadArgument for options that exclude
// each other, two outputs into one file (the list of a film's frames included) and a size
// beyond what the picture's format holds.
RenderJob parseArguments(int argc, const char* const* argv);

}  // namespace varirid

#pragma once

// The command line of varirid-render: its usage text and what the arguments ask for.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/defaults.h"

namespace varirid {

// The text of --help.
std::string usage();

// An argument that cannot be taken; `message` names it, without the program's name.
struct BadArgument {
    std::string message;
};

// What a bad argument prints on standard error: the message after the program's name, and
// a line that points to --help; the usage itself would push the message off the screen.
std::string badArgumentText(const BadArgument& bad);

// --help and --version win over every other argument, bad ones included: the first of
// the two on the command line, wherever it stands.
enum class Asked { Render, Help, Version };
Asked askedFor(int argc, const char* const* argv);

// The render the arguments ask for; unset options keep the window's defaults.
struct Options {
    int32_t width = defaults::kPictureWidth;
    int32_t height = defaults::kPictureHeight;
    std::optional<std::vector<double>> bounds;  // Links, Rechts, Oben, Unten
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
    std::optional<std::vector<double>> zoomTo;  // x, y
    std::optional<double> zoomFactor;
    std::optional<int32_t> depthEnd;
    std::optional<std::pair<int32_t, int32_t>> frameRange;  // the first and the last frame, as given
    bool skipExisting = false;
    std::optional<int32_t> fps;
    std::optional<std::string> manifestFile;  // "-": standard output

    bool operator==(const Options&) const = default;
};

// What a film's -o names.
enum class FilmOutput { None, Pictures, Mkv, Mp4 };
FilmOutput filmOutputOf(const Options& options);

// The frames a film's run makes: --frame-range, its end cut to the last frame, or all.
std::pair<int32_t, int32_t> framesToMake(const Options& options);

// The list of a film's frames: --manifest, or for frames as pictures frames.tsv in their
// folder; none otherwise (a video has one only when asked).
std::optional<std::string> manifestPath(const Options& options);

// The most frames a film has. Every run of a film, each part of one too, writes the list of
// all its frames first, about 100 bytes a frame: this keeps it within a gigabyte and a few
// seconds. At 30 frames a second, it is a film of over 90 hours.
constexpr int32_t kMaxFrames = 10'000'000;

// The frames a second per second of video, by default.
constexpr int32_t kDefaultFps = 30;

// argv[1] to argv[argc - 1] as options (argv[0] is the program); BadArgument for a value
// that cannot be read, a missing or unknown one, options that exclude each other, two
// outputs into one file and a size beyond what the picture's format holds. The last of
// an option given twice counts.
Options parseArguments(int argc, const char* const* argv);

}  // namespace varirid

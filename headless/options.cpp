#include "headless/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "files/file_path.h"
#include "headless/film_plan.h"
#include "image/image_format.h"
#include "core/number_text.h"

namespace varirid {

std::string usage() {
    using namespace defaults;
    return std::string() +
    "usage: varirid-render [--size WxH] [--bounds L,R,O,U] [--fit] [--depth N] [--param1 X] [--param2 X]\n"
    "                      [--factor N] [--auto-colour] [--julia] [--compute-only]\n"
    "                      [--counts FILE] [--colours FILE] [-o FILE] [--status] [--decimal C]\n"
    "                      [--quiet] [--band N] [--threads N]\n"
    "       varirid-render --frames N --zoom-to X,Y --zoom-factor F [--depth-end N] [--frame-range A:B]\n"
    "                      [--skip-existing] [--fps N] [--manifest FILE] [-o FILE] [picture options]\n"
    "\n"
    "Draws one picture as the window would and writes it, or the numbers behind it; or a zoom film.\n"
    "  --size WxH       picture size in pixels (default " + std::to_string(kPictureWidth) + "x" +
        std::to_string(kPictureHeight) + ")\n"
    "  --bounds L,R,O,U Links, Rechts, Oben, Unten as given (default: the base area fitted to the size)\n"
    "  --fit            fit the given bounds to the picture's aspect ratio\n"
    "  --depth N        iteration depth (default " + std::to_string(kTiefe) + ")\n"
    "  --param1 X       factor on the cross term (default " + generalText(kParam1, ".") + ")\n"
    "  --param2 X       escape threshold (default " + generalText(kParam2, ".") + ")\n"
    "  --factor N       colour scale factor (default " + std::to_string(kSkalefaktor) + ")\n"
    "  --auto-colour    colour factor 16777216 div depth\n"
    "  --julia          the Julia set instead of the Mandelbrot-type set\n"
    "  --compute-only   compute every count but write no pixel\n"
    "  --counts FILE    the escape counts, little-endian signed 32-bit, row by row ('-': standard output)\n"
    "  --colours FILE   the colour values, in the same layout\n"
    "  -o FILE          the picture, as BMP, JPEG, PNG or GIF by the extension of FILE\n"
    "                   (.bmp, .jpg, .jpeg, .png, .gif, in any case)\n"
    "  --status         print the final status text (on standard error when an output goes to\n"
    "                   standard output)\n"
    "  --decimal C      decimal separator of the status text (default '.')\n"
    "  --quiet          no progress bar (it is shown only on a terminal, for a render of over a second)\n"
    "  --band N         rows drawn and written at a time (default: about 2 million pixels a band)\n"
    "  --threads N      threads that count and compress (default: one for each core)\n"
    "A zoom film, each frame the view that --bounds with the frame's bounds draws:\n"
    "  --frames N       the number of frames, at most " + std::to_string(kMaxFrames) + "; frame 0 is the view above\n"
    "  --zoom-to X,Y    the point zoomed into, in the coordinates of --bounds\n"
    "  --zoom-factor F  each frame F times narrower than the one before (F > 1)\n"
    "  --depth-end N    the depth of the last frame, in a straight line from --depth\n"
    "  -o FILE          the frames as pictures, FILE with a frame number field (frame%05d.png),\n"
    "                   or a video made by ffmpeg: .mkv (lossless FFV1) or .mp4 (H.264)\n"
    "  --fps N          a video's frames a second (default " + std::to_string(kDefaultFps) + ")\n"
    "  --manifest FILE  the list of every frame's bounds and depth ('-': standard output;\n"
    "                   default: frames.tsv beside the frames; none for a video)\n"
    "  --frame-range A:B  only frames A to B (counted from 0), for a film made in parts\n"
    "  --skip-existing  leave out frames whose file is there already, whole\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "Numbers are in C notation; hexadecimal floats are accepted.\n";
}

std::string badArgumentText(const BadArgument& bad) {
    return "varirid-render: " + bad.message + "\nTry 'varirid-render --help' for more information.\n";
}

Asked askedFor(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return Asked::Help;
        if (arg == "--version") return Asked::Version;
    }
    return Asked::Render;
}

namespace {

double parseDouble(std::string_view option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod reports ERANGE for subnormal results too; only an overflow is refused.
    if (text.empty() || end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(value))) {
        throw BadArgument{std::string(option) + ": not a number: '" + text + "'"};
    }
    return value;
}

int32_t parseInt(std::string_view option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN ||
        value > INT32_MAX) {
        throw BadArgument{std::string(option) + ": not a 32-bit integer: '" + text + "'"};
    }
    return static_cast<int32_t>(value);
}

// Whether two output names lead to one file: the same name, or two names of one file that
// is there already (a link, another spelling of the path). Every name of standard output
// is one output.
bool sameFile(const std::string& a, const std::string& b) {
    const bool aIsOut = isStandardOutput(a);
    const bool bIsOut = isStandardOutput(b);
    if (aIsOut || bIsOut) return aIsOut && bIsOut;
    std::error_code error;
    const auto full = [&](const std::string& name) {
        // Absolute first: the canonical form of a relative name that is not there yet
        // would stay relative, and "b.png" would differ from "./b.png".
        const auto path = std::filesystem::absolute(pathFromUtf8(name), error).lexically_normal();
        const auto canonical = std::filesystem::weakly_canonical(path, error);
        return error ? path : canonical;
    };
    const auto first = full(a);
    const auto second = full(b);
    if (first == second) return true;
    const bool equivalent = std::filesystem::equivalent(first, second, error);
    return !error && equivalent;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// The folder part of a name, with its last separator; "" for a name without one.
std::string folderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of(kFolderSeparators);
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// That folder as a path of its own: "." for none, without the separator at its end
// (except for a root such as "/" or "C:\\").
std::string folderPath(const std::string& folder) {
    if (folder.empty()) return ".";
    if (folder.size() == 1 || folder[folder.size() - 2] == ':') return folder;
    return folder.substr(0, folder.size() - 1);
}

// The frame of the film -o names by `pattern` that the file `name` is, if it is one: its
// folder is the frames' folder (any spelling of it) and its name a frame's.
std::optional<int32_t> frameNamed(std::string pattern, std::string name) {
    pattern = caseFoldedFileName(std::move(pattern));
    name = caseFoldedFileName(std::move(name));
    const FramePattern frames(pattern);
    const std::string framesFolder = folderOf(frames.firstName());
    const std::string folder = folderOf(name);
    if (!sameFile(folderPath(framesFolder), folderPath(folder))) return std::nullopt;
    return frames.frameOf(framesFolder + name.substr(folder.size()));
}

bool isVideoName(std::string_view name) {
    const std::string extension = lowerExtensionOf(name);
    return extension == ".mkv" || extension == ".mp4";
}

// What a film asks for beyond a picture's options.
void checkFilm(const Options& options) {
    const std::pair<const char*, bool> filmOnly[] = {
        {"--zoom-to", options.zoomTo.has_value()},       {"--zoom-factor", options.zoomFactor.has_value()},
        {"--depth-end", options.depthEnd.has_value()},   {"--frame-range", options.frameRange.has_value()},
        {"--skip-existing", options.skipExisting},       {"--fps", options.fps.has_value()},
        {"--manifest", options.manifestFile.has_value()}};
    if (!options.frames) {
        for (const auto& [name, given] : filmOnly) {
            if (given) throw BadArgument{std::string(name) + ": needs --frames"};
        }
        if (options.pictureFile && isVideoName(*options.pictureFile)) {
            throw BadArgument{"-o: a video is made of a film's frames, with --frames: '" + *options.pictureFile + "'"};
        }
        return;
    }
    if (!options.zoomTo) throw BadArgument{"--frames: needs --zoom-to"};
    if (!options.zoomFactor) throw BadArgument{"--frames: needs --zoom-factor"};
    const std::pair<const char*, bool> singleOnly[] = {
        {"--counts", options.countsFile.has_value()}, {"--colours", options.coloursFile.has_value()},
        {"--status", options.status}};
    for (const auto& [name, given] : singleOnly) {
        if (given) throw BadArgument{std::string(name) + ": one picture's output, not a film's"};
    }
    if (!options.pictureFile && !options.manifestFile && !options.computeOnly) {
        throw BadArgument{"--frames: needs -o, --manifest or --compute-only"};
    }
    const FilmOutput output = filmOutputOf(options);
    const bool video = output == FilmOutput::Mkv || output == FilmOutput::Mp4;
    if (options.pictureFile && !video) {
        try {
            const FramePattern pattern(*options.pictureFile);
            if (!pattern.hasField() && *options.frames > 1) {
                throw std::invalid_argument("a film of several frames needs a frame number such as %05d in the name");
            }
        } catch (const std::invalid_argument& reason) {
            throw BadArgument{std::string("-o: ") + reason.what() + ": '" + *options.pictureFile + "'"};
        }
    }
    if (video) {
        if (options.frameRange) throw BadArgument{"--frame-range: a video is made whole, in one run"};
        if (options.skipExisting) throw BadArgument{"--skip-existing: a video is made whole, in one run"};
        if (output == FilmOutput::Mp4 && (options.width % 2 != 0 || options.height % 2 != 0)) {
            throw BadArgument{"-o: an .mp4 video needs an even width and height: " + std::to_string(options.width) + "x" +
                              std::to_string(options.height)};
        }
    } else if (options.fps) {
        throw BadArgument{"--fps: only for a video (.mkv, .mp4)"};
    }
    if (options.frameRange && options.frameRange->first >= *options.frames) {
        throw BadArgument{"--frame-range: the film's frames are 0 to " + std::to_string(*options.frames - 1) + ": '" +
                          std::to_string(options.frameRange->first) + ":" +
                          std::to_string(options.frameRange->second) + "'"};
    }
    if (options.skipExisting && output != FilmOutput::Pictures) {
        throw BadArgument{"--skip-existing: needs frames written as pictures (-o)"};
    }
    // The list beside the frames must not be one of them: the frame would replace it.
    const auto manifest = manifestPath(options);
    if (manifest && options.pictureFile) {
        if (video || !FramePattern(*options.pictureFile).hasField()) {
            if (sameFile(*manifest, *options.pictureFile)) {
                throw BadArgument{"--manifest and -o: the same file: '" + *options.pictureFile + "'"};
            }
        } else if (const auto frame = frameNamed(*options.pictureFile, *manifest); frame && *frame < *options.frames) {
            throw BadArgument{"--manifest and -o: the same file as frame " + std::to_string(*frame) + ": '" +
                              *manifest + "'"};
        }
    }
}

// What the options ask for together: BadArgument when they exclude each other, when two
// outputs go into one file, or when the picture's format cannot hold its size.
void checkTogether(const Options& options) {
    if (options.fit && !options.bounds) throw BadArgument{"--fit: needs --bounds"};
    if (options.computeOnly && options.coloursFile) {
        throw BadArgument{"--colours: no colours are written with --compute-only"};
    }
    if (options.computeOnly && options.pictureFile) {
        throw BadArgument{"-o: no picture is drawn with --compute-only"};
    }
    // Two outputs into one file would leave only one of them, or a mixture.
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"--counts", &options.countsFile}, {"--colours", &options.coloursFile}, {"-o", &options.pictureFile}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
            const auto& first = *outputs[i].second;
            const auto& second = *outputs[j].second;
            if (first && second && sameFile(*first, *second)) {
                throw BadArgument{std::string(outputs[i].first) + " and " + outputs[j].first + ": the same file: '" +
                                  *second + "'"};
            }
        }
    }
    checkFilm(options);
    if (options.pictureFile && !isVideoName(*options.pictureFile)) {
        const ImageFormat format = *imageFormatOf(*options.pictureFile);
        if (!formatHolds(format, options.width, options.height)) {
            const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
            switch (format) {
                case ImageFormat::Gif: throw BadArgument{"-o: a GIF picture has at most 65535 pixels a side: " + size};
                case ImageFormat::Jpeg: throw BadArgument{"-o: a JPEG picture has at most 65500 pixels a side: " + size};
                default: throw BadArgument{"-o: a BMP file holds at most 4 GiB (width x height x 4 bytes): " + size};
            }
        }
    }
}

}  // namespace

FilmOutput filmOutputOf(const Options& options) {
    if (!options.frames || !options.pictureFile) return FilmOutput::None;
    const std::string extension = lowerExtensionOf(*options.pictureFile);
    if (extension == ".mkv") return FilmOutput::Mkv;
    if (extension == ".mp4") return FilmOutput::Mp4;
    return FilmOutput::Pictures;
}

std::pair<int32_t, int32_t> framesToMake(const Options& options) {
    const int32_t last = options.frames.value_or(1) - 1;
    if (!options.frameRange) return {0, last};
    return {options.frameRange->first, std::min(options.frameRange->second, last)};
}

std::optional<std::string> manifestPath(const Options& options) {
    if (options.manifestFile) return options.manifestFile;
    // A video is one file: a list beside it would be a second one, replacing whatever
    // list of another film is there.
    if (filmOutputOf(options) != FilmOutput::Pictures) return std::nullopt;
    // Beside the frames: in the folder of -o, where no frame number field is.
    return folderOf(FramePattern(*options.pictureFile).firstName()) + "frames.tsv";
}

Options parseArguments(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw BadArgument{std::string(arg) + ": missing value"};
            return argv[++i];
        };
        if (arg == "--size") {
            const std::string text = value();
            const auto parts = split(text, 'x');
            if (parts.size() != 2) throw BadArgument{"--size: expected WxH: '" + text + "'"};
            options.width = parseInt(arg, parts[0]);
            options.height = parseInt(arg, parts[1]);
            if (options.width < 0 || options.height < 0) {
                throw BadArgument{"--size: negative size: '" + text + "'"};
            }
        } else if (arg == "--bounds") {
            const std::string text = value();
            const auto parts = split(text, ',');
            if (parts.size() != 4) throw BadArgument{"--bounds: expected L,R,O,U: '" + text + "'"};
            std::vector<double> bounds;
            for (const auto& part : parts) bounds.push_back(parseDouble(arg, part));
            options.bounds = bounds;
        } else if (arg == "--fit") {
            options.fit = true;
        } else if (arg == "--depth") {
            options.depth = parseInt(arg, value());
        } else if (arg == "--param1") {
            options.param1 = parseDouble(arg, value());
        } else if (arg == "--param2") {
            options.param2 = parseDouble(arg, value());
        } else if (arg == "--factor") {
            options.factor = parseInt(arg, value());
        } else if (arg == "--auto-colour") {
            options.autoColour = true;
        } else if (arg == "--julia") {
            options.julia = true;
        } else if (arg == "--compute-only") {
            options.computeOnly = true;
        } else if (arg == "--counts") {
            options.countsFile = value();
        } else if (arg == "--colours") {
            options.coloursFile = value();
        } else if (arg == "-o") {
            options.pictureFile = value();
            if (!imageFormatOf(*options.pictureFile) && !isVideoName(*options.pictureFile)) {
                throw BadArgument{"-o: not a .bmp, .jpg, .jpeg, .png or .gif file (nor a film's .mkv or .mp4): '" +
                                  *options.pictureFile + "'"};
            }
        } else if (arg == "--status") {
            options.status = true;
        } else if (arg == "--decimal") {
            options.decimal = value();
            if (options.decimal.size() != 1) throw BadArgument{"--decimal: expected one character"};
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--band" || arg == "--threads") {
            const int32_t n = parseInt(arg, value());
            if (n < 1) throw BadArgument{std::string(arg) + ": expected a number of at least 1"};
            (arg == "--band" ? options.band : options.threads) = n;
        } else if (arg == "--frames") {
            const std::string text = value();
            const int32_t n = parseInt(arg, text);
            if (n < 1 || n > kMaxFrames) {
                throw BadArgument{"--frames: expected a number from 1 to " + std::to_string(kMaxFrames) + ": '" + text +
                                  "'"};
            }
            options.frames = n;
        } else if (arg == "--fps") {
            const int32_t n = parseInt(arg, value());
            if (n < 1) throw BadArgument{"--fps: expected a number of at least 1"};
            options.fps = n;
        } else if (arg == "--zoom-to") {
            const std::string text = value();
            const auto parts = split(text, ',');
            if (parts.size() != 2) throw BadArgument{"--zoom-to: expected X,Y: '" + text + "'"};
            options.zoomTo = std::vector<double>{parseDouble(arg, parts[0]), parseDouble(arg, parts[1])};
        } else if (arg == "--zoom-factor") {
            const std::string text = value();
            const double factor = parseDouble(arg, text);
            if (!(factor > 1) || std::isinf(factor)) {
                throw BadArgument{"--zoom-factor: expected a number above 1: '" + text + "'"};
            }
            options.zoomFactor = factor;
        } else if (arg == "--depth-end") {
            options.depthEnd = parseInt(arg, value());
        } else if (arg == "--frame-range") {
            const std::string text = value();
            const auto parts = split(text, ':');
            const auto bad = BadArgument{"--frame-range: expected A:B, frames counted from 0, A <= B: '" + text + "'"};
            if (parts.size() != 2) throw bad;
            int32_t first = 0;
            int32_t last = 0;
            try {
                first = parseInt(arg, parts[0]);
                last = parseInt(arg, parts[1]);
            } catch (const BadArgument&) {
                throw bad;
            }
            if (first < 0 || last < first) throw bad;
            options.frameRange = std::pair{first, last};
        } else if (arg == "--skip-existing") {
            options.skipExisting = true;
        } else if (arg == "--manifest") {
            options.manifestFile = value();
        } else {
            throw BadArgument{"unknown argument: '" + std::string(arg) + "'"};
        }
    }
    checkTogether(options);
    return options;
}

}  // namespace varirid

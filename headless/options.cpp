#include "headless/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_text.h"
#include "files/file_path.h"
#include "headless/band_outputs.h"
#include "headless/film_plan.h"
#include "headless/tool_messages.h"
#include "image/image_format.h"

namespace varirid {

namespace {

// Reads the whole text as one C number, so "1.5x" is refused because strtod stops before the x.
// The words "inf" and "nan" are numbers to strtod and pass here; a caller that cannot use them has
// to test for them itself, as --zoom-factor does.
double parseDouble(std::string_view option, const std::string& text) {
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so a value left over from an earlier
    // call would be taken for an overflow.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // strtod reports ERANGE for subnormal results too; only an overflow is refused.
    if (text.empty() || end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(value))) {
        // An empty text needs its own test: strtod leaves end at the start, which is also the end
        // of an empty text, so the comparison of the two pointers alone would let it pass as 0.
        throw BadArgument{std::string(option) + ": not a number: '" + text + "'"};
    }
    return value;
}

// Reads a whole text as a 32-bit integer. Base 0 lets the prefix choose the base: "0x10" is 16,
// "010" is 8 and "10" is 10.
int32_t parseInt(std::string_view option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    // Read into a wider type first, so that a value such as 3000000000 arrives intact and is
    // refused by the range test below, not cut to 32 bits. What does not fit even here is reported
    // as ERANGE.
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

// Cuts at every separator and keeps empty parts, so the caller can count them: "1,2," gives three
// parts, the last one empty. There is always at least one part, even for an empty text.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // After the last separator, at is npos and the length becomes huge; substr cuts it to the
        // end of the text, so the last part needs no case of its own.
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

std::optional<VideoCodec> videoCodecOf(std::string_view name) {
    const std::string extension = lowerExtensionOf(name);
    if (extension == ".mkv") return VideoCodec::Ffv1;
    if (extension == ".mp4") return VideoCodec::H264;
    return std::nullopt;
}

bool isVideoName(std::string_view name) { return videoCodecOf(name).has_value(); }

// One row of the option table: the option's name, what the usage calls its value ("" for a
// switch), its help (lines after the first are indented under it), and how it is read and
// checked into the options. A row without `read` is a line of the usage only: a heading
// (no name), the film's meaning of -o, --help and --version (which askedFor looks at).
struct OptionRow {
    std::string_view name;
    std::string_view value;
    std::string help;
    void (*read)(Options& options, std::string_view name, const std::string& value) = nullptr;
};

int32_t atLeastOne(std::string_view name, const std::string& text) {
    const int32_t n = parseInt(name, text);
    if (n < 1) throw BadArgument{std::string(name) + ": expected a number of at least 1"};
    return n;
}

// Every option in the order --help lists them.
const std::vector<OptionRow>& optionTable() {
    using namespace defaults;
    using O = Options&;
    using N = std::string_view;
    using V = const std::string&;
    static const std::vector<OptionRow> table = {
        {"--size", "WxH",
         "picture size in pixels (default " + std::to_string(kPictureWidth) + "x" + std::to_string(kPictureHeight) +
             ")",
         [](O o, N name, V text) {
             const auto parts = split(text, 'x');
             if (parts.size() != 2) throw BadArgument{"--size: expected WxH: '" + text + "'"};
             o.width = parseInt(name, parts[0]);
             o.height = parseInt(name, parts[1]);
             if (o.width < 0 || o.height < 0) throw BadArgument{"--size: negative size: '" + text + "'"};
         }},
        {"--bounds", "L,R,O,U", "Links, Rechts, Oben, Unten as given (default: the base area fitted to the size)",
         [](O o, N name, V text) {
             const auto parts = split(text, ',');
             if (parts.size() != 4) throw BadArgument{"--bounds: expected L,R,O,U: '" + text + "'"};
             // In the order the usage names them; each read before the next, so that the
             // first bad one is named.
             const double links = parseDouble(name, parts[0]);
             const double rechts = parseDouble(name, parts[1]);
             const double oben = parseDouble(name, parts[2]);
             const double unten = parseDouble(name, parts[3]);
             o.bounds = Bounds{.Links = links, .Rechts = rechts, .Oben = oben, .Unten = unten};
         }},
        {"--fit", "", "fit the given bounds to the picture's aspect ratio", [](O o, N, V) { o.fit = true; }},
        {"--depth", "N", "iteration depth (default " + std::to_string(kTiefe) + ")",
         [](O o, N name, V text) { o.depth = parseInt(name, text); }},
        {"--param1", "X", "factor on the cross term (default " + generalText(kParam1, ".") + ")",
         [](O o, N name, V text) { o.param1 = parseDouble(name, text); }},
        {"--param2", "X", "escape threshold (default " + generalText(kParam2, ".") + ")",
         [](O o, N name, V text) { o.param2 = parseDouble(name, text); }},
        {"--factor", "N", "colour scale factor (default " + std::to_string(kSkalefaktor) + ")",
         [](O o, N name, V text) { o.factor = parseInt(name, text); }},
        {"--auto-colour", "", "colour factor 16777216 div depth", [](O o, N, V) { o.autoColour = true; }},
        {"--julia", "", "the Julia set instead of the Mandelbrot-type set", [](O o, N, V) { o.julia = true; }},
        {"--compute-only", "", "compute every count but write no pixel", [](O o, N, V) { o.computeOnly = true; }},
        {"--counts", "FILE", "the escape counts, little-endian signed 32-bit, row by row ('-': standard output)",
         [](O o, N, V text) { o.countsFile = text; }},
        {"--colours", "FILE", "the colour values, in the same layout", [](O o, N, V text) { o.coloursFile = text; }},
        {"-o", "FILE",
         "the picture, as BMP, JPEG, PNG or GIF by the extension of FILE\n"
         "(.bmp, .jpg, .jpeg, .png, .gif, in any case)",
         [](O o, N, V text) {
             if (!imageFormatOf(text) && !isVideoName(text)) {
                 throw BadArgument{"-o: not a .bmp, .jpg, .jpeg, .png or .gif file (nor a film's .mkv or .mp4): '" +
                                   text + "'"};
             }
             o.pictureFile = text;
         }},
        {"--status", "",
         "print the final status text (on standard error when an output goes to\n"
         "standard output)",
         [](O o, N, V) { o.status = true; }},
        {"--decimal", "C", "decimal separator of the status text (default '.')",
         [](O o, N, V text) {
             if (text.size() != 1) throw BadArgument{"--decimal: expected one character"};
             o.decimal = text;
         }},
        {"--quiet", "", "no progress bar (it is shown only on a terminal, for a render of over a second)",
         [](O o, N, V) { o.quiet = true; }},
        {"--band", "N", "rows drawn and written at a time (default: about 2 million pixels a band)",
         [](O o, N name, V text) { o.band = atLeastOne(name, text); }},
        {"--threads", "N", "threads that count and compress (default: one for each core)",
         [](O o, N name, V text) { o.threads = atLeastOne(name, text); }},
        {"", "", "A zoom film, each frame the view that --bounds with the frame's bounds draws:"},
        {"--frames", "N", "the number of frames, at most " + std::to_string(kMaxFrames) + "; frame 0 is the view above",
         [](O o, N name, V text) {
             const int32_t n = parseInt(name, text);
             if (n < 1 || n > kMaxFrames) {
                 throw BadArgument{"--frames: expected a number from 1 to " + std::to_string(kMaxFrames) + ": '" +
                                   text + "'"};
             }
             o.frames = n;
         }},
        {"--zoom-to", "X,Y", "the point zoomed into, in the coordinates of --bounds",
         [](O o, N name, V text) {
             const auto parts = split(text, ',');
             if (parts.size() != 2) throw BadArgument{"--zoom-to: expected X,Y: '" + text + "'"};
             const double x = parseDouble(name, parts[0]);
             o.zoomTo = PlanePoint{x, parseDouble(name, parts[1])};
         }},
        {"--zoom-factor", "F", "each frame F times narrower than the one before (F > 1)",
         [](O o, N name, V text) {
             const double factor = parseDouble(name, text);
             if (!(factor > 1) || std::isinf(factor)) {
                 throw BadArgument{"--zoom-factor: expected a number above 1: '" + text + "'"};
             }
             o.zoomFactor = factor;
         }},
        {"--depth-end", "N", "the depth of the last frame, in a straight line from --depth",
         [](O o, N name, V text) { o.depthEnd = parseInt(name, text); }},
        {"-o", "FILE",
         "the frames as pictures, FILE with a frame number field (frame%05d.png),\n"
         "or a video made by ffmpeg: .mkv (lossless FFV1) or .mp4 (H.264)"},
        {"--fps", "N", "a video's frames a second (default " + std::to_string(kDefaultFps) + ")",
         [](O o, N name, V text) {
             const int32_t n = parseInt(name, text);
             if (n < 1) throw BadArgument{"--fps: expected a number of at least 1"};
             o.fps = n;
         }},
        {"--manifest", "FILE",
         "the list of every frame's bounds and depth ('-': standard output;\n"
         "default: frames.tsv beside the frames; none for a video)",
         [](O o, N, V text) { o.manifestFile = text; }},
        {"--frame-range", "A:B", "only frames A to B (counted from 0), for a film made in parts",
         [](O o, N name, V text) {
             const auto parts = split(text, ':');
             const auto bad = BadArgument{"--frame-range: expected A:B, frames counted from 0, A <= B: '" + text + "'"};
             if (parts.size() != 2) throw bad;
             int32_t first = 0;
             int32_t last = 0;
             try {
                 first = parseInt(name, parts[0]);
                 last = parseInt(name, parts[1]);
             } catch (const BadArgument&) {
                 throw bad;
             }
             if (first < 0 || last < first) throw bad;
             o.frameRange = std::pair{first, last};
         }},
        {"--skip-existing", "", "leave out frames whose file is there already, whole",
         [](O o, N, V) { o.skipExisting = true; }},
        {"--help", "", "print this text and exit"},
        {"--version", "", "print the version and exit"},
    };
    return table;
}

// The row that reads `name`, or null for an unknown argument.
const OptionRow* readerOf(std::string_view name) {
    for (const OptionRow& row : optionTable()) {
        if (row.read && row.name == name) return &row;
    }
    return nullptr;
}

// The two forms of the usage's synopsis, option by option: "[" marks one that may be left
// out, "" starts a line; an item that is no option is printed as it is. Each option takes
// its value's name from the table.
constexpr std::string_view kPictureForm[] = {
    "[--size]", "[--bounds]", "[--fit]", "[--depth]", "[--param1]", "[--param2]", "",
    "[--factor]", "[--auto-colour]", "[--julia]", "[--compute-only]", "",
    "[--counts]", "[--colours]", "[-o]", "[--status]", "[--decimal]", "",
    "[--quiet]", "[--band]", "[--threads]"};
constexpr std::string_view kFilmForm[] = {
    "--frames", "--zoom-to", "--zoom-factor", "[--depth-end]", "[--frame-range]", "",
    "[--skip-existing]", "[--fps]", "[--manifest]", "[-o]", "[picture options]"};

// The lines after the first are indented to stand under it, after "usage: varirid-render ".
template <std::size_t N>
std::string synopsis(const std::string_view (&form)[N]) {
    const std::string indent(std::string_view("usage: ").size() + tool::kProgram.size() + 1, ' ');
    std::string text;
    bool lineStart = true;
    for (const std::string_view item : form) {
        if (item.empty()) {
            text += "\n" + indent;
            lineStart = true;
            continue;
        }
        if (!lineStart) text += ' ';
        lineStart = false;
        const bool optional = item.front() == '[';
        const std::string_view name = optional ? item.substr(1, item.size() - 2) : item;
        const OptionRow* row = readerOf(name);
        if (!row) {
            // A name the table lacks would show an option that the parser does not take.
            if (name.starts_with('-')) throw std::logic_error(std::string(name).append(": not in the option table"));
            text += item;
            continue;
        }
        if (optional) text += '[';
        text += row->name;
        if (!row->value.empty()) text.append(" ").append(row->value);
        if (optional) text += ']';
    }
    return text + "\n";
}

}  // namespace

std::string usage() {
    std::string text = "usage: ";
    text.append(tool::kProgram).append(" ").append(synopsis(kPictureForm));
    text.append("       ").append(tool::kProgram).append(" ").append(synopsis(kFilmForm));
    text += "\nDraws one picture as the window would and writes it, or the numbers behind it; or a zoom film.\n";
    // Each option's help starts in one column; a term too long for it is set off by two spaces.
    constexpr std::size_t kTermWidth = 17;
    const std::string helpIndent(2 + kTermWidth, ' ');
    for (const OptionRow& row : optionTable()) {
        if (row.name.empty()) {
            text += row.help + "\n";
            continue;
        }
        std::string term(row.name);
        if (!row.value.empty()) term += " " + std::string(row.value);
        text += "  " + term + (term.size() < kTermWidth ? std::string(kTermWidth - term.size(), ' ') : "  ");
        for (const char c : row.help) {
            text += c;
            if (c == '\n') text += helpIndent;
        }
        text += "\n";
    }
    return text + "Numbers are in C notation; hexadecimal floats are accepted.\n";
}

std::string badArgumentText(const BadArgument& bad) { return tool::badArgument(bad.message); }

// Goes over every argument, the values of other options included, and reads none of them. So
// "--depth abc --help" asks for help, although parseArguments would refuse the depth.
Asked askedFor(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return Asked::Help;
        if (arg == "--version") return Asked::Version;
    }
    return Asked::Render;
}

Options readOptions(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const OptionRow* row = readerOf(arg);
        if (!row) throw BadArgument{"unknown argument: '" + std::string(arg) + "'"};
        std::string value;
        if (!row->value.empty()) {
            if (i + 1 >= argc) throw BadArgument{std::string(arg) + ": missing value"};
            value = argv[++i];
        }
        row->read(options, arg, value);
    }
    return options;
}

namespace {

// What a film asks for beyond a picture's options, up to the list of its frames, which
// checkManifest looks at once the job knows it.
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
    const std::optional<VideoCodec> codec = options.pictureFile ? videoCodecOf(*options.pictureFile) : std::nullopt;
    if (options.pictureFile && !codec) {
        try {
            const FramePattern pattern(*options.pictureFile);
            if (!pattern.hasField() && *options.frames > 1) {
                throw std::invalid_argument("a film of several frames needs a frame number such as %05d in the name");
            }
        } catch (const std::invalid_argument& reason) {
            throw BadArgument{std::string("-o: ") + reason.what() + ": '" + *options.pictureFile + "'"};
        }
    }
    if (codec) {
        if (options.frameRange) throw BadArgument{"--frame-range: a video is made whole, in one run"};
        if (options.skipExisting) throw BadArgument{"--skip-existing: a video is made whole, in one run"};
        if (codec == VideoCodec::H264 && (options.width % 2 != 0 || options.height % 2 != 0)) {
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
    if (options.skipExisting && (!options.pictureFile || codec)) {
        throw BadArgument{"--skip-existing: needs frames written as pictures (-o)"};
    }
}

// What the options ask for together, up to what the resolved outputs decide: BadArgument
// when they exclude each other or when two of one picture's outputs go into one file.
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
}

// The list beside a film's frames must not be one of them: the frame would replace it.
// `given` is -o as given, which the message names.
void checkManifest(const Film& film, const std::optional<std::string>& given) {
    if (!film.manifest || !given) return;
    const std::string& manifest = film.manifest->path;
    if (film.video || !film.pictures->names.hasField()) {
        if (sameFile(manifest, *given)) throw BadArgument{"--manifest and -o: the same file: '" + *given + "'"};
    } else if (const auto frame = frameNamed(*given, manifest); frame && *frame < film.frames) {
        throw BadArgument{"--manifest and -o: the same file as frame " + std::to_string(*frame) + ": '" + manifest +
                          "'"};
    }
}

// Whether one of the outputs goes to standard output, under any of its names.
bool writesStandardOutput(const Options& options) {
    for (const auto* name : {&options.countsFile, &options.coloursFile, &options.pictureFile}) {
        if (*name && isStandardOutput(**name)) return true;
    }
    return false;
}

Film filmOf(const Options& options) {
    Film film;
    film.frames = *options.frames;
    film.zoomTo = *options.zoomTo;
    film.zoomFactor = *options.zoomFactor;
    film.depthEnd = options.depthEnd;
    const int32_t last = film.frames - 1;
    film.first = options.frameRange ? options.frameRange->first : 0;
    film.last = options.frameRange ? std::min(options.frameRange->second, last) : last;
    if (options.pictureFile) {
        const std::string& name = *options.pictureFile;
        if (const auto codec = videoCodecOf(name)) {
            film.video = VideoFile{name, *codec, options.fps.value_or(kDefaultFps)};
        } else {
            film.pictures = FramePictures{FramePattern(name), *imageFormatOf(name), options.skipExisting};
        }
    }
    if (options.manifestFile) {
        const std::string& name = *options.manifestFile;
        film.manifest = ManifestFile{name, name == "-" ? Destination::StandardOutput : Destination::File};
    } else if (film.pictures) {
        // Beside the frames: in the folder of -o, where no frame number field is. A video is
        // one file: a list beside it would be a second one, replacing whatever list of
        // another film is there.
        film.manifest = ManifestFile{folderOf(film.pictures->names.firstName()) + "frames.tsv", Destination::File};
    }
    return film;
}

NumbersFile numbersFile(const std::string& name) {
    // Standard output under any of its names takes the values as they come, through the
    // program's own stream.
    return {name, isStandardOutput(name) ? Destination::StandardOutput : Destination::File};
}

// The job of options that checkTogether has taken.
RenderJob resolveJob(const Options& options) {
    RenderJob job;
    Drawing& drawing = job.drawing;
    drawing.width = options.width;
    drawing.height = options.height;
    drawing.bounds = options.bounds;
    drawing.fit = !options.bounds || options.fit;
    drawing.depth = options.depth;
    drawing.param1 = options.param1;
    drawing.param2 = options.param2;
    drawing.factor = options.factor;
    drawing.switches = PassSwitches{options.autoColour, options.julia};
    drawing.drawsPixels = !options.computeOnly && options.pictureFile;
    drawing.decimal = options.decimal;
    drawing.threads = options.threads.value_or(0);
    const bool writesRows = options.countsFile || options.coloursFile || options.pictureFile;
    drawing.band = bandRows(options.band, options.width, writesRows);
    if (options.countsFile) job.counts = numbersFile(*options.countsFile);
    if (options.coloursFile) job.colours = numbersFile(*options.coloursFile);
    if (options.frames) {
        job.film = filmOf(options);
    } else if (options.pictureFile) {
        job.picture = PictureFile{*options.pictureFile, *imageFormatOf(*options.pictureFile)};
    }
    if (options.status) {
        job.status = writesStandardOutput(options) ? StatusText::StandardError : StatusText::StandardOutput;
    }
    job.progressBar = !options.quiet;
    return job;
}

}  // namespace

RenderJob parseArguments(int argc, const char* const* argv) {
    const Options options = readOptions(argc, argv);
    checkTogether(options);
    const RenderJob job = resolveJob(options);
    if (job.film) checkManifest(*job.film, options.pictureFile);
    std::optional<ImageFormat> format;
    if (job.picture) format = job.picture->format;
    if (job.film && job.film->pictures) format = job.film->pictures->format;
    if (format && !formatHolds(*format, options.width, options.height)) {
        throw BadArgument{tool::tooLargeForFormat(*format, options.width, options.height)};
    }
    return job;
}

}  // namespace varirid

// varirid-render: draws one picture with the window's render pass into a plain buffer and
// writes the numbers behind it. See usage() below.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "buffer_platform.h"
#include "defaults.h"
#include "error.h"
#include "image_format.h"
#include "number_text.h"
#include "render.h"
#include "view.h"

namespace {

using namespace varirid;

std::string usage() {
    using namespace defaults;
    return std::string() +
    "usage: varirid-render [--size WxH] [--bounds L,R,O,U] [--fit] [--depth N] [--param1 X] [--param2 X]\n"
    "                      [--factor N] [--auto-colour] [--julia] [--compute-only]\n"
    "                      [--counts FILE] [--colours FILE] [-o FILE] [--status] [--decimal C]\n"
    "\n"
    "Draws one picture as the window would and writes it, or the numbers behind it.\n"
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
    "  --status         print the final status text\n"
    "  --decimal C      decimal separator of the status text (default '.')\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "Numbers are in C notation; hexadecimal floats are accepted.\n";
}

struct BadArgument {
    std::string message;
};

struct Options {
    int32_t width = defaults::kPictureWidth;
    int32_t height = defaults::kPictureHeight;
    std::optional<std::vector<double>> bounds;
    bool fit = false;
    std::optional<int32_t> depth;
    std::optional<double> param1;
    std::optional<double> param2;
    std::optional<int32_t> factor;
    bool autoColour = false;
    bool julia = false;
    bool computeOnly = false;
    std::optional<std::string> countsFile;
    std::optional<std::string> coloursFile;
    std::optional<std::string> pictureFile;
    bool status = false;
    std::string decimal = ".";
};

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

Options parseArguments(int argc, char** argv) {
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
            if (!imageFormatOf(*options.pictureFile)) {
                throw BadArgument{"-o: not a .bmp, .jpg, .jpeg, .png or .gif file: '" + *options.pictureFile + "'"};
            }
        } else if (arg == "--status") {
            options.status = true;
        } else if (arg == "--decimal") {
            options.decimal = value();
            if (options.decimal.size() != 1) throw BadArgument{"--decimal: expected one character"};
        } else {
            throw BadArgument{"unknown argument: '" + std::string(arg) + "'"};
        }
    }
    if (options.fit && !options.bounds) throw BadArgument{"--fit: needs --bounds"};
    if (options.computeOnly && options.coloursFile) {
        throw BadArgument{"--colours: no colours are written with --compute-only"};
    }
    if (options.computeOnly && options.pictureFile) {
        throw BadArgument{"-o: no picture is drawn with --compute-only"};
    }
    return options;
}

bool writeNumbers(const std::string& path, const std::vector<int32_t>& values) {
    std::vector<unsigned char> bytes;
    bytes.reserve(values.size() * 4);
    for (const int32_t v : values) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(u >> shift));
    }
    if (path == "-") {
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "varirid-render: cannot create '%s': %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int closeError = std::fclose(file);
    if (!written || closeError != 0) {
        std::fprintf(stderr, "varirid-render: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
        std::remove(path.c_str());
        return false;
    }
    return true;
}

int run(const Options& options) {
    ViewRecord view;
    setCreationValues(view);
    if (options.depth) view.Tiefe = *options.depth;
    if (options.param1) view.Param1 = *options.param1;
    if (options.param2) view.Param2 = *options.param2;
    if (options.factor) view.Skalefaktor = *options.factor;
    view.Onlycalc = options.computeOnly;

    BufferPlatform platform(options.width, options.height);
    platform.separator = options.decimal;
    const PassSwitches switches{options.autoColour, options.julia};

    PassNumbers numbers;
    try {
        if (options.bounds) {
            const auto& b = *options.bounds;
            view.Links = b[0];
            view.Rechts = b[1];
            view.Oben = b[2];
            view.Unten = b[3];
            if (options.fit) BreiteAnpassen(view, options.width, options.height);
        } else {
            BreiteAnpassen(view, options.width, options.height);
        }
        Zeichnen(view, switches, platform, view.Links, view.Rechts, view.Oben, view.Unten, numbers);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }

    numbers.counts.resize(static_cast<std::size_t>(numbers.done));
    if (options.countsFile && !writeNumbers(*options.countsFile, numbers.counts)) return 1;
    if (options.coloursFile) {
        std::vector<int32_t> colours(numbers.counts.size());
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = colourValue(numbers.counts[i], numbers.factor);
        if (!writeNumbers(*options.coloursFile, colours)) return 1;
    }
    if (options.pictureFile) {
        const PictureView picture{platform.pixels().data(), options.width, options.height, options.width};
        try {
            writePicture(*imageFormatOf(*options.pictureFile), picture, *options.pictureFile);
        } catch (const Error& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    if (options.status) std::printf("%s\n", platform.statusText().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("varirid-render %s\n", defaults::kVersion);
            return 0;
        }
    }
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const BadArgument& bad) {
        std::fprintf(stderr, "varirid-render: %s\n%s", bad.message.c_str(), usage().c_str());
        return 2;
    }
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s (%dx%d)\n", messages::kOutOfMemory, options.width, options.height);
        return 1;
    }
}

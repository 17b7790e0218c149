#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>

#include "file_path.h"
#include "image_format.h"
#include "number_text.h"

namespace varirid {

std::string usage() {
    using namespace defaults;
    return std::string() +
    "usage: varirid-render [--size WxH] [--bounds L,R,O,U] [--fit] [--depth N] [--param1 X] [--param2 X]\n"
    "                      [--factor N] [--auto-colour] [--julia] [--compute-only]\n"
    "                      [--counts FILE] [--colours FILE] [-o FILE] [--status] [--decimal C]\n"
    "                      [--quiet] [--band N] [--threads N]\n"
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
    "  --status         print the final status text (on standard error when counts or colours\n"
    "                   go to standard output)\n"
    "  --decimal C      decimal separator of the status text (default '.')\n"
    "  --quiet          no progress bar (it is shown only on a terminal, for a render of over a second)\n"
    "  --band N         rows drawn and written at a time (default: about 2 million pixels a band)\n"
    "  --threads N      threads that count and compress (default: one for each core)\n"
    "  --help           print this text and exit\n"
    "  --version        print the version and exit\n"
    "Numbers are in C notation; hexadecimal floats are accepted.\n";
}

std::string badArgumentText(const BadArgument& bad) { return "varirid-render: " + bad.message + "\n" + usage(); }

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
// is there already (a link, another spelling of the path).
bool sameFile(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    std::error_code error;
    const auto full = [&](const std::string& name) {
        const auto path = pathFromUtf8(name);
        const auto canonical = std::filesystem::weakly_canonical(path, error);
        return error ? std::filesystem::absolute(path, error).lexically_normal() : canonical;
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
    if (options.pictureFile) {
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
            if (!imageFormatOf(*options.pictureFile)) {
                throw BadArgument{"-o: not a .bmp, .jpg, .jpeg, .png or .gif file: '" + *options.pictureFile + "'"};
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
        } else {
            throw BadArgument{"unknown argument: '" + std::string(arg) + "'"};
        }
    }
    checkTogether(options);
    return options;
}

}  // namespace varirid

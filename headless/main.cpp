// varirid-render: draws one picture with the window's render pass and writes it, or the
// numbers behind it, band by band: memory does not grow with the picture's height. See
// usage() below.

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "available_memory.h"
#include "buffer_platform.h"
#include "command_line.h"
#include "defaults.h"
#include "engine/engine.h"
#include "error.h"
#include "file_path.h"
#include "image_format.h"
#include "number_text.h"
#include "progress_bar.h"
#include "render.h"
#include "safe_file.h"
#include "view.h"

namespace {

using namespace varirid;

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
    bool quiet = false;
    std::optional<int32_t> band;
    std::optional<int32_t> threads;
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
    return options;
}

// The pixels a band holds by default: a few megabytes of counts and pixels.
constexpr int64_t kBandPixels = int64_t{1} << 21;

// The signal that asked the render to stop, or 0.
std::atomic<int> stopSignal{0};

#ifdef _WIN32
// Ctrl-C asks the render to stop at the next band; Windows runs the handler on a thread of
// its own, so storing the signal is all it does. A second one ends the program at once,
// with the temporary files removed.
extern "C" void onStopSignal(int signal) {
    if (stopSignal.exchange(signal) != 0) {
        removeTemporaryFilesAtExit();
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    std::signal(signal, onStopSignal);  // the system took the handler back before calling it
}

void catchStopSignals() {
    for (const int signal : {SIGINT, SIGTERM}) std::signal(signal, onStopSignal);
}
#else
// Ends the process by `signal` as its default action would, once the temporary files are
// gone. Runs on the signal thread, where the signal is blocked until now.
[[noreturn]] void endBySignal(int signal) {
    removeTemporaryFilesAtExit();
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    _exit(128 + signal);  // not reached for a signal whose default is to end the process
}

// Ctrl-C, SIGTERM and SIGHUP (a closed terminal) are taken by a thread of their own, which
// asks the render to stop at the next band: no other thread ever sees them, so none of their
// waits is interrupted. A second one ends the program at once; so do the other signals whose
// default is to end it. Either way the temporary files go first. A signal that the program
// was started to ignore, or that something before main() took, is left as it is. A write
// into a closed pipe, or beyond the file size limit, fails with its error instead of ending
// the program. Called before any other thread starts, so that every thread inherits the
// blocked signals.
void catchStopSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t signals;
    sigset_t stops;
    sigemptyset(&signals);
    sigemptyset(&stops);
    const auto take = [&](int signal, bool stops_) {
        struct sigaction old{};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        sigaddset(&signals, signal);
        if (stops_) sigaddset(&stops, signal);
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) take(signal, true);
    for (const int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU}) take(signal, false);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, stops] {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) continue;
            int none = 0;
            if (sigismember(&stops, signal) == 1 && stopSignal.compare_exchange_strong(none, signal)) continue;
            endBySignal(signal);
        }
    }).detach();
}
#endif

struct Stopped {
    int signal;
};

// --counts or --colours: little-endian signed 32-bit values, written as the bands come;
// a file is put in place only when the pass has succeeded, standard output takes them at once.
class NumbersOutput {
public:
    explicit NumbersOutput(const std::string& path) {
        if (path != "-") file_ = std::make_unique<SafeFile>(path);
    }

    void write(const int32_t* values, int64_t count, int32_t factor, bool colours) {
        if (count == 0) return;  // a band that failed at its first pixel; `values` may be null
        bytes_.resize(static_cast<std::size_t>(count) * 4);
        unsigned char* out = bytes_.data();
        for (int64_t i = 0; i < count; ++i) {
            const auto u = static_cast<uint32_t>(colours ? colourValue(values[i], factor) : values[i]);
            for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<unsigned char>(u >> shift);
        }
        if (file_) {
            file_->write(bytes_.data(), bytes_.size());
        } else if (std::fwrite(bytes_.data(), 1, bytes_.size(), stdout) != bytes_.size()) {
            failStandardOutput();
        }
    }

    void commit() {
        if (file_) {
            file_->commit();
        } else if (std::fflush(stdout) != 0) {
            failStandardOutput();
        }
    }

private:
    [[noreturn]] static void failStandardOutput() {
        throw Error(std::string("varirid-render: cannot write standard output: ") + std::strerror(errno));
    }

    std::unique_ptr<SafeFile> file_;
    std::vector<unsigned char> bytes_;
};

// Everything a render writes, fed band by band.
class Outputs : public BandSink {
public:
    Outputs(const Options& options, int32_t height, int passes)
        : height_(height), passes_(passes), progress_(stderr, !options.quiet) {}

    std::unique_ptr<NumbersOutput> counts;
    std::unique_ptr<NumbersOutput> colours;
    std::unique_ptr<PictureWriter> picture;

    void startPass(int pass) { pass_ = pass; }

    void takeBand(const PassBand& band) override {
        if (pass_ == 0) {
            if (counts) counts->write(band.counts, band.computed, band.factor, false);
            if (colours) colours->write(band.counts, band.computed, band.factor, true);
        }
        // A band cut short by an error is never written: the pass raises right after it.
        const bool whole = band.computed == static_cast<int64_t>(band.rows) * band.width;
        if (picture && whole) picture->addRows({band.pixels, band.width, band.rows, band.stride});
        if (const int signal = stopSignal.load(); signal != 0) throw Stopped{signal};
        progress_.show(static_cast<double>(pass_) * height_ + band.firstRow + band.rows,
                       static_cast<double>(passes_) * height_);
    }

    void commit() {
        progress_.clear();
        if (counts) counts->commit();
        if (colours) colours->commit();
        if (picture) picture->commit();
    }

private:
    int32_t height_;
    int passes_;
    int pass_ = 0;
    ProgressBar progress_;
};

// The bytes a render holds at once, roughly: the plane coordinates of every column and row,
// and one band's counts, pixels and the bytes of each output. Counted in double, which
// does not overflow for any size.
double renderBytes(const Options& options, int32_t band) {
    const double width = options.width;
    const double bandPixels = width * std::min(band, options.height);
    double bytes = 8 * (width + 1) + 8 * (static_cast<double>(options.height) + 1);
    bytes += 4 * bandPixels;                            // counts
    if (!options.computeOnly) bytes += 4 * bandPixels;  // pixels
    if (options.countsFile) bytes += 4 * bandPixels;
    if (options.coloursFile) bytes += 4 * bandPixels;
    if (options.pictureFile) {
        switch (*imageFormatOf(*options.pictureFile)) {
            case ImageFormat::Bmp: bytes += 4 * bandPixels; break;  // the band in file order
            case ImageFormat::Gif: bytes += 32 * width; break;      // indices and error rows
            default: bytes += 3 * width; break;                     // one row of samples
        }
    }
    return bytes;
}

int run(const Options& options) {
    ViewRecord view;
    setCreationValues(view);
    if (options.depth) view.Tiefe = *options.depth;
    if (options.param1) view.Param1 = *options.param1;
    if (options.param2) view.Param2 = *options.param2;
    if (options.factor) view.Skalefaktor = *options.factor;
    view.Onlycalc = options.computeOnly;
    if (options.threads) setEngineThreads(*options.threads);

    // The platform keeps no picture: the pixels go from the pass to the writers a band at a time.
    BufferPlatform platform(options.width, options.height, false);
    platform.separator = options.decimal;
    const PassSwitches switches{options.autoColour, options.julia};
    const int32_t band = options.band ? *options.band
                                      : static_cast<int32_t>(std::clamp<int64_t>(
                                            kBandPixels / std::max(options.width, 1), 1, INT32_MAX));
    // Where the system hands out memory it may not have, a render that needs more than
    // there is would be killed half way; it ends here instead, before any file is opened.
    if (const auto available = availableMemory(); available && renderBytes(options, band) > *available) {
        throw std::bad_alloc();
    }

    catchStopSignals();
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
        // The files are opened first, so that a name that cannot be written fails before
        // the render rather than after it.
        std::unique_ptr<PictureWriter> picture;
        if (options.pictureFile) {
            picture = openPictureWriter(*imageFormatOf(*options.pictureFile), options.width, options.height,
                                        *options.pictureFile, options.threads.value_or(0));
        }
        Outputs outputs(options, options.height, picture ? picture->passes() : 1);
        outputs.picture = std::move(picture);
        if (options.countsFile) outputs.counts = std::make_unique<NumbersOutput>(*options.countsFile);
        if (options.coloursFile) outputs.colours = std::make_unique<NumbersOutput>(*options.coloursFile);

        const int passes = outputs.picture ? outputs.picture->passes() : 1;
        for (int pass = 0; pass < passes; ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, switches, platform, view.Links, view.Rechts, view.Oben, view.Unten, band, outputs);
        }
        outputs.commit();
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const Stopped& stopped) {
        return 128 + stopped.signal;
    }
    if (options.status) {
        // Beside counts or colours on standard output, the text would end up among their bytes.
        const bool numbersOut = options.countsFile == "-" || options.coloursFile == "-";
        std::fprintf(numbersOut ? stderr : stdout, "%s\n", platform.statusText().c_str());
    }
    return 0;
}

// Standard output as the program ends: what is still buffered is written, and a write that
// failed before (a full disk, a closed pipe) fails the program, with the system's reason.
// A program that failed already has said why.
int finishStandardOutput(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (status != 0 || (flushed && std::ferror(stdout) == 0)) return status;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "varirid-render: cannot write standard output: %s\n", std::strerror(error));
    return 1;
}

int render(int argc, char** argv) {
    argv = utf8Arguments(argc, argv);
    useBinaryStandardOutput();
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
    } catch (const std::exception& error) {
        // Not meant to happen; caught so that the files' destructors still take their
        // temporary files away.
        std::fprintf(stderr, "varirid-render: %s\n", error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return finishStandardOutput(render(argc, argv)); }

// varirid-render: draws one picture with the window's render pass and writes it, or the
// numbers behind it, band by band: memory does not grow with the picture's height; or a
// zoom film of such pictures. See usage() in options.cpp.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "headless/available_memory.h"
#include "headless/band_outputs.h"
#include "core/buffer_platform.h"
#include "core/defaults.h"
#include "core/engine/engine.h"
#include "core/error.h"
#include "files/file_path.h"
#include "headless/film.h"
#include "headless/options.h"
#include "headless/progress_bar.h"
#include "core/render.h"
#include "files/safe_file.h"
#include "files/system_error.h"
#include "headless/stop_signals.h"
#include "core/view.h"
#include "headless/windows_console.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using namespace varirid;

// The platform keeps no picture: the pixels go from the pass to the outputs a band at a
// time. Its passes stop on a stop signal.
class RenderToolPlatform : public BufferPlatform {
public:
    RenderToolPlatform(int32_t width, int32_t height) : BufferPlatform(width, height, false) {}
    PassControl* passControl() override { return &stopControl(); }
};

// Whether one of the outputs goes to standard output, under any of its names.
bool writesStandardOutput(const Options& options) {
    for (const auto* name : {&options.countsFile, &options.coloursFile, &options.pictureFile}) {
        if (*name && isStandardOutput(**name)) return true;
    }
    return false;
}

int run(const Options& options) {
    ViewRecord view;
    setCreationValues(view);
    if (options.depth) view.Tiefe = *options.depth;
    if (options.param1) view.Param1 = *options.param1;
    if (options.param2) view.Param2 = *options.param2;
    if (options.factor) view.Skalefaktor = *options.factor;
    // Pixels are drawn only for a picture file: the status and the numbers need none.
    view.Onlycalc = options.computeOnly || !options.pictureFile;
    if (options.threads) setEngineThreads(*options.threads);

    RenderToolPlatform platform(options.width, options.height);
    platform.separator = options.decimal;
    const PassSwitches switches{options.autoColour, options.julia};
    const int32_t band = bandRows(options);
    // Where the system hands out memory it may not have, a render that needs more than
    // there is would be killed half way; it ends here instead, before any file is opened.
    if (const auto available = availableMemory(); available && renderBytes(options, band) > *available) {
        throw std::bad_alloc();
    }

    // A video needs ffmpeg: without it, nothing is computed.
    const VideoEncoder encoder = findVideoEncoder(options);
    if (!encoder.missing.empty()) {
        std::fprintf(stderr, "%s\n", encoder.missing.c_str());
        return 2;
    }

    catchStopSignals();
    // A stop signal ends a wait of a file on another process too (a FIFO without its
    // reader), as it ends the pass.
    setWaitCheck(stopIfAsked);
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
        ProgressBar progress(stderr, !options.quiet);
        if (options.frames) {
            makeFilm(options, view, PictureRun{platform, switches, band, progress}, encoder);
            return 0;
        }
        BandOutputs outputs(options, stopControl(), RunProgress{progress, 0, 1, {}},
                            options.pictureFile ? openPicture(options, *options.pictureFile) : nullptr);
        for (int pass = 0; pass < outputs.passes(); ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, switches, platform, band, outputs);
        }
        progress.clear();
        outputs.commit();
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const PassStopped&) {
        return 128 + stopSignal();
    }
    if (options.status) {
        // Beside an output on standard output, the text would end up among its bytes.
        std::fprintf(writesStandardOutput(options) ? stderr : stdout, "%s\n", platform.statusText().c_str());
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
    std::fprintf(stderr, "varirid-render: cannot write standard output: %s\n", errorText(error).c_str());
    return 1;
}

int render(int argc, char** argv) {
    argv = utf8Arguments(argc, argv);
    useBinaryStandardOutput();
    switch (askedFor(argc, argv)) {
        case Asked::Help: std::fputs(usage().c_str(), stdout); return 0;
        case Asked::Version: std::printf("varirid-render %s\n", defaults::kVersion); return 0;
        case Asked::Render: break;
    }
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const BadArgument& bad) {
        std::fputs(badArgumentText(bad).c_str(), stderr);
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

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A band's buffers, and a film's frame after frame, are megabytes each, which the C
    // library would map fresh from the system at every allocation and unmap again: every
    // page of them a fault, and zeroed, each time. Kept in the heap instead, the next band
    // or frame takes the pages the last one left.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    return finishStandardOutput(render(argc, argv));
}

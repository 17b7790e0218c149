// varirid-render: draws one picture with the window's render pass and writes it, or the
// numbers behind it, band by band: memory does not grow with the picture's height; or a
// zoom film of such pictures. See usage() in options.cpp.

#include <cerrno>
#include <cstdio>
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
#include "headless/render_job.h"
#include "core/render.h"
#include "files/safe_file.h"
#include "headless/stop_signals.h"
#include "headless/tool_messages.h"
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

int run(const RenderJob& job) {
    const Drawing& drawing = job.drawing;
    ViewRecord view;
    setCreationValues(view);
    if (drawing.depth) view.Tiefe = *drawing.depth;
    if (drawing.param1) view.Param1 = *drawing.param1;
    if (drawing.param2) view.Param2 = *drawing.param2;
    if (drawing.factor) view.Skalefaktor = *drawing.factor;
    view.Onlycalc = !drawing.drawsPixels;
    if (drawing.threads > 0) setEngineThreads(drawing.threads);

    RenderToolPlatform platform(drawing.width, drawing.height);
    platform.separator = drawing.decimal;
    // Where the system hands out memory it may not have, a render that needs more than
    // there is would be killed half way; it ends here instead, before any file is opened.
    if (const auto available = availableMemory(); available && renderBytes(job) > *available) {
        throw std::bad_alloc();
    }

    // A video needs ffmpeg: without it, nothing is computed.
    const VideoEncoder encoder = findVideoEncoder(job);
    if (!encoder.missing.empty()) {
        std::fprintf(stderr, "%s\n", encoder.missing.c_str());
        return 2;
    }

    catchStopSignals();
    // A stop signal ends a wait of a file on another process too (a FIFO without its
    // reader), as it ends the pass.
    setWaitCheck(stopIfAsked);
    try {
        if (drawing.bounds) view.setBounds(*drawing.bounds);
        if (drawing.fit) BreiteAnpassen(view, drawing.width, drawing.height);
        ProgressBar progress(stderr, job.progressBar);
        if (job.film) {
            makeFilm(job, view, PictureRun{platform, progress}, encoder);
            return 0;
        }
        BandOutputs outputs(job, stopControl(), RunProgress{progress, 0, 1, {}},
                            job.picture ? openPicture(drawing, job.picture->format, job.picture->path) : nullptr);
        for (int pass = 0; pass < outputs.passes(); ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, drawing.switches, platform, drawing.band, outputs);
        }
        progress.clear();
        outputs.commit();
    } catch (const Error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const PassStopped&) {
        return 128 + stopSignal();
    }
    if (job.status != StatusText::None) {
        std::fprintf(job.status == StatusText::StandardError ? stderr : stdout, "%s\n", platform.statusText().c_str());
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
    std::fprintf(stderr, "%s\n", tool::cannotWriteStandardOutput(error).c_str());
    return 1;
}

int render(int argc, char** argv) {
    argv = utf8Arguments(argc, argv);
    useBinaryStandardOutput();
    switch (askedFor(argc, argv)) {
        case Asked::Help: std::fputs(usage().c_str(), stdout); return 0;
        case Asked::Version: std::fputs(tool::versionText().c_str(), stdout); return 0;
        case Asked::Render: break;
    }
    RenderJob job;
    try {
        job = parseArguments(argc, argv);
    } catch (const BadArgument& bad) {
        std::fputs(badArgumentText(bad).c_str(), stderr);
        return 2;
    }
    try {
        return run(job);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s (%dx%d)\n", messages::kOutOfMemory, job.drawing.width, job.drawing.height);
        return 1;
    } catch (const std::exception& error) {
        // Not meant to happen; caught so that the files' destructors still take their
        // temporary files away.
        std::fprintf(stderr, "%s\n", tool::prefixed(error.what()).c_str());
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

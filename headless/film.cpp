#include "headless/film.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "headless/band_outputs.h"
#include "headless/child_process.h"
#include "core/count_engine.h"
#include "core/error.h"
#include "files/file_path.h"
#include "headless/film_plan.h"
#include "core/messages.h"
#include "headless/progress_bar.h"
#include "files/safe_file.h"
#include "headless/stop_signals.h"
#include "headless/tool_messages.h"
#include "headless/video_output.h"

namespace varirid {

namespace {

// The list goes out line by line as the plan makes it, so that a film's length is not
// bounded by memory. A stop asked for while a long list is written ends it there.
void writeManifest(const ManifestFile& manifest, const FilmPlan& plan) {
    int32_t lines = 0;
    const auto checkStop = [&] {
        if ((++lines & 0xFFFF) == 0) stopIfAsked();
    };
    if (manifest.destination == Destination::StandardOutput) {
        plan.writeManifest([&](const std::string& line) {
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
                throw Error(tool::cannotWriteStandardOutput());
            }
            checkStop();
        });
        if (std::fflush(stdout) != 0) throw Error(tool::cannotWriteStandardOutput());
        return;
    }
    // Written whole under another name and renamed: parts of a film made at once on
    // several machines all write these same bytes, and a reader never sees half of them.
    SafeFile file(manifest.path);
    plan.writeManifest([&](const std::string& line) {
        file.write(line.data(), line.size());
        checkStop();
    });
    file.commit();
}

// A film's frames usually get a folder of their own: it is made when it is not there yet.
// One that cannot be made is named as the reason, rather than the first file in it.
void makeFolderFor(const std::string& path) {
    const auto folder = pathFromUtf8(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
    std::filesystem::create_directories(folder, error);
    if (!error) return;
    std::error_code absoluteError;
    const auto full = std::filesystem::absolute(folder, absoluteError);
    throw Error(messages::cannotCreateFolder(utf8FromPath(absoluteError ? folder : full), error.message()));
}

}  // namespace

VideoEncoder findVideoEncoder(const RenderJob& job) {
    if (!job.film || !job.film->video) return {};
    if (auto path = findProgram("ffmpeg")) return {*path, {}};
    return {{}, tool::noVideoEncoder()};
}

void makeFilm(const RenderJob& job, const ViewRecord& start, const PictureRun& run, const VideoEncoder& encoder) {
    const Film& film = *job.film;
    const Drawing& drawing = job.drawing;
    const FilmPlan plan(start.bounds(), film.zoomTo.x, film.zoomTo.y, film.zoomFactor, film.frames, start.Tiefe,
                        film.depthEnd.value_or(start.Tiefe));
    const FramePictures* pictures = film.pictures ? &*film.pictures : nullptr;

    const int32_t first = film.first;
    const int32_t last = film.last;
    // The frames of the range that are there already, whole, one bit each.
    std::vector<bool> kept;
    int32_t toMake = last - first + 1;
    if (pictures && pictures->skipExisting) {
        kept.resize(static_cast<std::size_t>(toMake));
        for (int32_t k = first; k <= last; ++k) {
            if (isWholePicture(pictures->names.name(k))) {
                kept[static_cast<std::size_t>(k - first)] = true;
                --toMake;
            }
        }
        std::fprintf(stderr, "%s\n", tool::framesKept(last - first + 1 - toMake, toMake).c_str());
    }
    if (pictures) makeFolderFor(pictures->names.firstName());
    if (film.video) makeFolderFor(film.video->path);
    if (film.manifest && film.manifest->destination == Destination::File) makeFolderFor(film.manifest->path);

    std::unique_ptr<VideoOutput> video;
    if (film.video) {
        video = std::make_unique<VideoOutput>(encoder.path, film.video->codec, drawing.width, drawing.height,
                                              film.video->fps, film.video->path);
    }
    if (film.manifest) writeManifest(*film.manifest, plan);

    const auto total = static_cast<double>(toMake);
    int32_t made = 0;
    for (FrameWalk walk(plan, first); walk.index() <= last; walk.next()) {
        const int32_t k = walk.index();
        if (!kept.empty() && kept[static_cast<std::size_t>(k - first)]) continue;
        const FrameView frame = walk.view();
        ViewRecord view = start;
        view.Tiefe = frame.depth;
        view.setBounds(frame.bounds);
        std::unique_ptr<PictureWriter> picture;
        if (pictures) picture = openPicture(drawing, pictures->format, pictures->names.name(k));
        if (video) picture = video->nextFrame();
        const std::string label = std::to_string(made) + "/" + std::to_string(toMake) + " frames";
        BandOutputs outputs(job, stopControl(), RunProgress{run.progress, static_cast<double>(made), total, label},
                            std::move(picture));
        for (int pass = 0; pass < outputs.passes(); ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, drawing.switches, run.platform, drawing.band, outputs);
        }
        outputs.commit();
        ++made;
    }
    run.progress.clear();
    if (video) video->finish();
}

}  // namespace varirid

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
#include "headless/video_output.h"

namespace varirid {

namespace {

// The list goes out line by line as the plan makes it, so that a film's length is not
// bounded by memory. A stop asked for while a long list is written ends it there.
void writeManifest(const std::string& path, const FilmPlan& plan) {
    int32_t lines = 0;
    const auto checkStop = [&] {
        if ((++lines & 0xFFFF) == 0) stopIfAsked();
    };
    if (path == "-") {
        plan.writeManifest([&](const std::string& line) {
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
                throw Error("varirid-render: cannot write standard output");
            }
            checkStop();
        });
        if (std::fflush(stdout) != 0) throw Error("varirid-render: cannot write standard output");
        return;
    }
    // Written whole under another name and renamed: parts of a film made at once on
    // several machines all write these same bytes, and a reader never sees half of them.
    SafeFile file(path);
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

VideoEncoder findVideoEncoder(const Options& options) {
    const FilmOutput output = filmOutputOf(options);
    if (output != FilmOutput::Mkv && output != FilmOutput::Mp4) return {};
    if (auto path = findProgram("ffmpeg")) return {*path, {}};
    return {{}, "varirid-render: -o: a video is encoded by the program ffmpeg, which is not on the PATH "
                "(on Debian: apt install ffmpeg); or make the frames as pictures"};
}

void makeFilm(const Options& options, const ViewRecord& start, const PictureRun& run, const VideoEncoder& encoder) {
    const FilmPlan plan({start.Links, start.Rechts, start.Oben, start.Unten}, (*options.zoomTo)[0],
                        (*options.zoomTo)[1], *options.zoomFactor, *options.frames, start.Tiefe,
                        options.depthEnd.value_or(start.Tiefe));
    const FilmOutput output = filmOutputOf(options);
    std::optional<FramePattern> pattern;
    if (output == FilmOutput::Pictures) pattern.emplace(*options.pictureFile);

    const auto [first, last] = framesToMake(options);
    // The frames of the range that are there already, whole, one bit each.
    std::vector<bool> kept;
    int32_t toMake = last - first + 1;
    if (options.skipExisting && pattern) {
        kept.resize(static_cast<std::size_t>(toMake));
        for (int32_t k = first; k <= last; ++k) {
            if (isWholePicture(pattern->name(k))) {
                kept[static_cast<std::size_t>(k - first)] = true;
                --toMake;
            }
        }
        const int32_t keptCount = last - first + 1 - toMake;
        std::fprintf(stderr, "varirid-render: %d %s kept, %d to make\n", keptCount, keptCount == 1 ? "frame" : "frames",
                     toMake);
    }
    if (pattern) makeFolderFor(pattern->firstName());
    if (options.pictureFile && !pattern) makeFolderFor(*options.pictureFile);
    const auto manifest = manifestPath(options);
    if (manifest && *manifest != "-") makeFolderFor(*manifest);

    std::unique_ptr<VideoOutput> video;
    if (output == FilmOutput::Mkv || output == FilmOutput::Mp4) {
        video = std::make_unique<VideoOutput>(encoder.path,
                                              output == FilmOutput::Mkv ? VideoCodec::Ffv1 : VideoCodec::H264,
                                              options.width, options.height, options.fps.value_or(kDefaultFps),
                                              *options.pictureFile);
    }
    if (manifest) writeManifest(*manifest, plan);

    const auto total = static_cast<double>(toMake);
    int32_t made = 0;
    for (FrameWalk walk(plan, first); walk.index() <= last; walk.next()) {
        const int32_t k = walk.index();
        if (!kept.empty() && kept[static_cast<std::size_t>(k - first)]) continue;
        const FrameView frame = walk.view();
        ViewRecord view = start;
        view.Tiefe = frame.depth;
        view.Links = frame.bounds[0];
        view.Rechts = frame.bounds[1];
        view.Oben = frame.bounds[2];
        view.Unten = frame.bounds[3];
        std::unique_ptr<PictureWriter> picture;
        if (pattern) picture = openPicture(options, pattern->name(k));
        if (video) picture = video->nextFrame();
        const std::string label = std::to_string(made) + "/" + std::to_string(toMake) + " frames";
        BandOutputs outputs(options, stopControl(), RunProgress{run.progress, static_cast<double>(made), total, label},
                            std::move(picture));
        for (int pass = 0; pass < outputs.passes(); ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, run.switches, run.platform, run.band, outputs);
        }
        outputs.commit();
        ++made;
    }
    run.progress.clear();
    if (video) video->finish();
}

}  // namespace varirid

/*
 * Turns the options of a film into a plan of views and draws them one after another, into numbered
 * pictures or into an encoder. makeFilm first settles which frames are to be made, creates the
 * folders, sets up the video if there is one and writes the list of frames; only then does it
 * draw. Each frame gets its own writer and its own BandOutputs, committed before the next frame
 * begins, so an exception in the middle leaves the earlier commits in place.
 */
#include "film.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "band_outputs.h"
#include "child_process.h"
#include "error.h"
#include "file_path.h"
#include "film_plan.h"
#include "progress_bar.h"
#include "safe_file.h"
#include "stop_signals.h"
#include "video_output.h"

namespace varirid {

namespace {

void writeManifest(const std::string& path, const std::string& text) {
    if (path == "-") {
        // Flushed here so that a failed write is noticed before the frames are computed.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            throw Error("varirid-render: cannot write standard output");
        }
        return;
    }
    // Written whole under another name and renamed: parts of a film made at once on
    // several machines all write these same bytes, and a reader never sees half of them.
    SafeFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

// A film's frames usually get a folder of their own: it is made when it is not there yet.
void makeFolderFor(const std::string& path) {
    const auto folder = pathFromUtf8(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return;
    std::filesystem::create_directories(folder, error);
    // A folder that cannot be made is reported by the file that cannot be created in it.
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(pathFromUtf8(path), error);
}

}  // namespace

VideoEncoder findVideoEncoder(const Options& options) {
    const FilmOutput output = filmOutputOf(options);
    // With both strings empty, an output that needs no encoder looks the same to the caller as one
    // whose encoder was found: only missing decides whether to go on.
    if (output != FilmOutput::Mkv && output != FilmOutput::Mp4) return {};
    if (auto path = findProgram("ffmpeg")) return {*path, {}};
    return {{}, "varirid-render: -o: a video is encoded by the program ffmpeg, which is not on the PATH "
                "(on Debian: apt install ffmpeg); or make the frames as pictures"};
}

void makeFilm(const Options& options, const ViewRecord& start, const PictureRun& run, const VideoEncoder& encoder) {
    // zoomTo, zoomFactor and frames are read unchecked and must be set. Without depthEnd the depth
    // stays that of the start.
    const FilmPlan plan({start.Links, start.Rechts, start.Oben, start.Unten}, (*options.zoomTo)[0],
                        (*options.zoomTo)[1], *options.zoomFactor, *options.frames, start.Tiefe,
                        options.depthEnd.value_or(start.Tiefe));
    const FilmOutput output = filmOutputOf(options);
    std::optional<FramePattern> pattern;
    if (output == FilmOutput::Pictures) pattern.emplace(*options.pictureFile);

    const auto [first, last] = framesToMake(options);
    std::vector<int32_t> frames;
    for (int32_t k = first; k <= last; ++k) {
        // Only numbered pictures can be skipped. With frames 0 to 4 asked for and 1 and 3 present,
        // 0, 2 and 4 remain.
        if (!(options.skipExisting && pattern && exists(pattern->name(k)))) frames.push_back(k);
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
    if (manifest) writeManifest(*manifest, plan.manifest());

    // Progress counts the frames made in this run, not those of the whole film: three remaining
    // frames run from "0/3 frames" to "2/3 frames".
    const auto total = static_cast<double>(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int32_t k = frames[i];
        // Worked out from k alone, so a frame has the same bounds as in the list, whichever others
        // are skipped or made elsewhere.
        const FrameView frame = plan.frame(k);
        // A fresh copy of the start, so that nothing set in view for one frame carries over to the
        // next.
        ViewRecord view = start;
        view.Tiefe = frame.depth;
        view.Links = frame.bounds[0];
        view.Rechts = frame.bounds[1];
        view.Oben = frame.bounds[2];
        view.Unten = frame.bounds[3];
        std::unique_ptr<PictureWriter> picture;
        if (pattern) picture = openPicture(options, pattern->name(k));
        if (video) picture = video->nextFrame();
        const std::string label = std::to_string(i) + "/" + std::to_string(frames.size()) + " frames";
        BandOutputs outputs(options, stopControl(), RunProgress{run.progress, static_cast<double>(i), total, label},
                            std::move(picture));
        for (int pass = 0; pass < outputs.passes(); ++pass) {
            outputs.startPass(pass);
            Zeichnen(view, run.switches, run.platform, view.Links, view.Rechts, view.Oben, view.Unten, run.band,
                     outputs);
        }
        outputs.commit();
    }
    run.progress.clear();
    // Reached only when the loop has run to its end; an exception passes it by.
    if (video) video->finish();
}

}  // namespace varirid

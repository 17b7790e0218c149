#pragma once

// Where varirid-render's bands go: the numbers files, the picture file and the progress
// bar, each fed a band at a time, so that memory does not grow with the picture's height.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/picture_writer.h"
#include "headless/progress_bar.h"
#include "headless/render_job.h"
#include "core/render.h"

namespace varirid {

class PassControl;
class SafeFile;

// The rows of a band of pictures `width` pixels wide: `given` (--band), or by default about
// 2 million pixels when the band's rows are written, and a band that stays in the cache
// when nothing but the status is.
int32_t bandRows(std::optional<int32_t> given, int32_t width, bool writesRows);

// The bytes a render of `job` holds at once, roughly: the plane coordinates of every column
// and of one band's rows, that band's counts, its pixels when there is a picture to write,
// and the bytes of each output. Counted in double, which does not overflow for any size.
double renderBytes(const RenderJob& job);

// --counts or --colours: little-endian signed 32-bit values, written as the bands come;
// a file is put in place only when the pass has succeeded, standard output (under any of
// its names) takes them at once.
class NumbersOutput {
public:
    explicit NumbersOutput(const NumbersFile& file);
    ~NumbersOutput();
    NumbersOutput(const NumbersOutput&) = delete;
    NumbersOutput& operator=(const NumbersOutput&) = delete;

    void write(const int32_t* values, int64_t count, int32_t factor, bool colours);
    void commit();

private:
    std::unique_ptr<SafeFile> file_;
    std::vector<unsigned char> bytes_;
};

// The writer of a picture file `path` in `format`, with the size and the threads of `drawing`.
std::unique_ptr<PictureWriter> openPicture(const Drawing& drawing, ImageFormat format, const std::string& path);

// Where a picture stands in a run of several, for the progress bar: `before` of `total`
// pictures are done, and `label` goes first on the line.
struct RunProgress {
    ProgressBar& bar;
    double before = 0;
    double total = 1;
    std::string label;
};

// Everything a render writes, fed band by band: `picture` (may be null) and the numbers
// files of `job`; the files are opened first, so that a name that cannot be written
// fails before the render rather than after it. A band after a stop request ends the pass
// by PassStopped, before the progress bar moves on.
class BandOutputs : public BandSink {
public:
    BandOutputs(const RenderJob& job, const PassControl& stop, RunProgress progress,
                std::unique_ptr<PictureWriter> picture);
    ~BandOutputs() override;

    // The passes a render makes over the picture: 2 for a GIF, which chooses its palette
    // from every pixel before it writes the first one, otherwise 1.
    int passes() const { return passes_; }
    void startPass(int pass) { pass_ = pass; }

    void takeBand(const PassBand& band) override;
    // After the last pass: completes every file, then puts them all in place; the progress
    // bar stays, for the caller to clear.
    void commit();

private:
    std::unique_ptr<PictureWriter> picture_;
    std::unique_ptr<NumbersOutput> counts_;
    std::unique_ptr<NumbersOutput> colours_;
    const PassControl& stop_;
    int32_t height_;
    int passes_;
    int pass_ = 0;
    RunProgress progress_;
};

}  // namespace varirid

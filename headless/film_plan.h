#pragma once

// A zoom film: a run of ordinary views, each the start view scaled about one point of the
// plane, frame by frame, and the names and the list its frames are written under.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/view.h"

namespace varirid {

// One frame: its four bounds and its depth.
struct FrameView {
    Bounds bounds;
    int32_t depth;
};

class FilmPlan {
public:
    // Frame 0 is `start` at `startDepth`; each frame is `factor` times narrower than the one
    // before, about the point (x, y); the depth goes linearly to `endDepth` at the last frame.
    FilmPlan(const Bounds& start, double x, double y, double factor, int32_t frames,
             int32_t startDepth, int32_t endDepth);

    int32_t frames() const { return frames_; }
    // Frame k's bounds are B_k = P + (B_0 - P) / F^k for each bound, with F^k the product of
    // k factors multiplied one at a time in doubles, so that every platform gets the same
    // bits (pow's last bit differs between C libraries). Frame 0 is the start itself. This
    // costs k multiplications; FrameWalk gives the frames in order at one each.
    FrameView frame(int32_t k) const;

    // The list of the frames, written as it goes: `write` takes the header line, then a
    // line a frame with its number, its bounds as hexadecimal floating point in the order
    // --bounds takes them (Links, Rechts, Oben, Unten) and its depth, separated by tabs; every line ends in '\n'. Nothing is kept: the list may
    // be far larger than memory.
    template <typename Write>
    void writeManifest(Write&& write) const;

private:
    friend class FrameWalk;

    FrameView scaled(int32_t k, double scale) const;

    Bounds start_;
    double x_;
    double y_;
    double factor_;
    int32_t frames_;
    int32_t startDepth_;
    int32_t endDepth_;
};

// The frames of a plan in order from `first` on, each with its factor product carried from
// the one before: one multiplication a frame, and `first` to start, with the same bits as
// FilmPlan::frame.
class FrameWalk {
public:
    FrameWalk(const FilmPlan& plan, int32_t first);

    int32_t index() const { return k_; }
    FrameView view() const { return plan_.scaled(k_, scale_); }
    void next() {
        ++k_;
        scale_ *= plan_.factor_;
    }

private:
    const FilmPlan& plan_;
    int32_t k_;
    double scale_ = 1;
};

// The first line of a film's list, and the line of frame k.
inline constexpr std::string_view kManifestHeader = "frame\tlinks\trechts\toben\tunten\tdepth\n";
std::string manifestLine(int32_t k, const FrameView& view);

template <typename Write>
void FilmPlan::writeManifest(Write&& write) const {
    write(std::string(kManifestHeader));
    for (FrameWalk walk(*this, 0); walk.index() < frames_; walk.next()) {
        write(manifestLine(walk.index(), walk.view()));
    }
}

// The depth of frame k of n, from `first` at frame 0 to `last` at frame n - 1 along a straight
// line, rounded to the nearest integer, halves away from zero; computed exactly.
int32_t interpolatedDepth(int32_t first, int32_t last, int32_t k, int32_t n);

// `value` as C's printf prints it with %a in the GNU C library ("0x1.8p+1", "-0x0p+0",
// "0x0.0000000000001p-1022", "inf", "nan"), on every platform; strtod reads it back exactly.
std::string hexFloat(double value);

// Whether `path` is a whole picture of the type its extension names, as a frame that may be
// kept: a regular file that starts with the type's signature and ends as the type ends (PNG:
// its IEND chunk; JPEG: the end-of-image marker; GIF: the trailer byte; BMP: as long as its
// header says). A file cut short, left empty or of another type, a folder, or no file at
// all is not one.
bool isWholePicture(const std::string& path);

// The name of each frame made from one containing a frame number field: %d, or with a width
// (%5d) or zeros in front (%05d); "%%" stands for one '%'.
class FramePattern {
public:
    // Throws std::invalid_argument with the reason for a '%' that starts no such field, a
    // second field, or a field in the name of a folder.
    explicit FramePattern(std::string pattern);

    bool hasField() const { return hasField_; }
    std::string name(int32_t frame) const;
    // The name with the field as frame 0 fills it: what the extension is read from.
    std::string firstName() const { return name(0); }
    // The frame whose name is `name` exactly, if there is one; without a field, 0 for the
    // one name.
    std::optional<int32_t> frameOf(std::string_view name) const;

private:
    std::string before_;
    std::string after_;
    bool hasField_ = false;
    bool zeros_ = false;
    int width_ = 0;
};

}  // namespace varirid

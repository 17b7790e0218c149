#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/messages.h"
#include "core/platform.h"
#include "core/view.h"

namespace varirid {

// The window's two menu switches as they stand when a pass starts; the pass reads them once.
struct PassSwitches {
    bool autoColour = false;  // colour factor 16777216 div Tiefe instead of Skalefaktor
    bool julia = false;       // JuliaIteration instead of MandelbrotIteration
};

// The render pass: one synchronous run over the picture that computes every pixel's
// escape count and writes count times the colour factor into it, timed into Dauer and
// reported in the status line. With Onlycalc it computes everything but writes no pixel.
// The bounds are the view's own, read once as the pass starts. Dauer takes the pass's
// seconds, measured on the platform's monotonic clock, once the pass has run to its end;
// a pass that fails or is stopped leaves it as it was.
//
// Errors are varirid::Error. One raised inside the loop ends the pass at that pixel with
// every earlier pixel written. Whatever ends the pass, the surface is unlocked and the busy
// cursor taken back; the status line keeps "Rechne...." after an error.
//
// A stop request through the platform's pass control ends the pass as an error would,
// Dauer alike, but with "Abgebrochen" in the status line, by PassStopped; it writes every
// pixel that was counted, wherever it lies, and leaves the others as they were.
void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform);

// The user stopped the pass. Not an error: there is nothing to report, the status line
// already says so. The calling command ends here all the same.
class PassStopped : public std::exception {
public:
    const char* what() const noexcept override { return messages::kStopped; }
};

// The plane coordinates of a row or column as the pass steps through them: sums[k] is start
// with step added k times, each addition rounded by itself, for k = 0 .. count (the pass
// takes the step after the last pixel too). Returns the first k whose sum overflowed, or 0.
int32_t runningSums(double start, double step, int32_t count, std::vector<double>& sums);

// The running sums of both axes of a picture of width by height pixels with the given
// bounds: xs from Links by (Rechts - Links) / width, ys from Unten by (Oben - Unten) / height,
// each one longer than its side. The pass itself makes the same sums, with the steps
// computed by arithmetic that raises its errors.
void planeCoordinates(const Bounds& bounds, int32_t width, int32_t height, std::vector<double>& xs,
                      std::vector<double>& ys);

// A band of finished rows as the pass hands it on. `counts` and `pixels` hold the band's
// rows one after another; a pass that ends inside the band hands on the pixels before
// the one that ended it (`computed` of them, in row order) and then raises its error.
// After a stop the later counts of the band are kUncounted where no count was made.
struct PassBand {
    int32_t firstRow = 0;
    int32_t rows = 0;
    int32_t width = 0;
    int64_t computed = 0;
    int32_t factor = 0;                // the colour factor of the pass
    const int32_t* counts = nullptr;   // width counts a row
    const Pixel* pixels = nullptr;     // the shown pixels; nullptr with Onlycalc
    std::ptrdiff_t stride = 0;         // of `pixels`, in pixels
};

// Takes the bands of a pass as they are finished, top band first.
class BandSink {
public:
    virtual ~BandSink() = default;
    virtual void takeBand(const PassBand& band) = 0;
};

// Zeichnen in bands of `bandHeight` rows (the last one may be lower), each handed to `sink`
// once finished, so that a picture's memory need not grow with its height. Counts,
// pixels, Dauer, the status text and the errors are those of the whole-picture pass: the
// plane coordinates are its running sums, the rows' made a band at a time from where the
// band before ended (so no memory grows with the height), and the first overflow in row
// order ends the pass. The pixels go to the platform's surface when
// it has memory; a platform without one (BufferPlatform without a picture) gets them only
// through the sink, a band at a time.
void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, int32_t bandHeight,
              BandSink& sink);

// What a pass computed, for callers that want the numbers behind the picture.
struct PassNumbers {
    std::vector<int32_t> counts;  // row order; valid up to `done`, after a stop each later
                                  // one is its count or kUncounted
    int64_t done = 0;             // pixels computed before the first one left out
    int32_t factor = 0;           // the colour factor used
};

// Zeichnen that also hands back its counts and colour factor; on an error, `numbers`
// holds what was computed before it.
void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, PassNumbers& numbers);

}  // namespace varirid

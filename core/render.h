#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "messages.h"
#include "platform.h"
#include "view.h"

namespace varirid {

// The window's two menu switches as they stand when a pass starts; the pass reads them once.
struct PassSwitches {
    bool autoColour = false;  // colour factor 16777216 div Tiefe instead of Skalefaktor
    bool julia = false;       // JuliaIteration instead of MandelbrotIteration
};

// The render pass: one synchronous run over the picture that computes every pixel's
// escape count and writes count times the colour factor into it, timed into Dauer and
// reported in the status line. With Onlycalc it computes everything but writes no pixel.
// The bounds come from the arguments alone, in the order Links, Rechts, Oben, Unten.
//
// Errors are varirid::Error. One raised inside the loop ends the pass at that pixel with
// every earlier pixel written. Whatever ends the pass, the surface is unlocked and the busy
// cursor taken back; the status line keeps "Rechne...." after an error.
//
// A stop request through the platform's pass control ends the pass as an error would,
// pixels and Dauer alike, but with "Abgebrochen" in the status line, by PassStopped.
void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
              double Rechts, double Oben, double Unten);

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

// What a pass computed, for callers that want the numbers behind the picture.
struct PassNumbers {
    std::vector<int32_t> counts;  // row order; valid up to `done`
    int64_t done = 0;             // pixels computed before the pass ended
    int32_t factor = 0;           // the colour factor used
};

// Zeichnen that also hands back its counts and colour factor; on an error, `numbers`
// holds what was computed before it.
void Zeichnen(ViewRecord& view, const PassSwitches& switches, RenderPlatform& platform, double Links,
              double Rechts, double Oben, double Unten, PassNumbers& numbers);

}  // namespace varirid

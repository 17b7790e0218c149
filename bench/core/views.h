#pragma once

#include <cstdint>

#include "iteration.h"
#include "view.h"

namespace varirid::bench {

struct BenchView {
    const char* name;
    int32_t width;
    int32_t height;
    ViewRecord view;
};

inline BenchView fittedBase(int32_t width, int32_t height, int32_t tiefe) {
    ViewRecord view;
    setCreationValues(view);
    view.Tiefe = tiefe;
    BreiteAnpassen(view, width, height);
    return {"base", width, height, view};
}

// A window on the set's boundary in the seahorse valley (mirrored, as the step subtracts
// the point) where most pixels run deep before they escape or reach the depth: at depth
// 5000 nearly all take 1000 to 2500 steps, about 1200 on average.
inline BenchView deepBoundary(int32_t width, int32_t height, int32_t tiefe) {
    ViewRecord view;
    setCreationValues(view);
    view.Tiefe = tiefe;
    const double cx = 0.743643887037151;
    const double cy = -0.131825904205330;
    const double halfHeight = 1e-8;
    view.Unten = cy + halfHeight;
    view.Oben = cy - halfHeight;
    view.Links = cx;
    view.Rechts = cx;
    BreiteAnpassen(view, width, height);
    return {"deep", width, height, view};
}

// The boundary of the seahorse valley at a width of 0.02, centred on the same point
// mirrored the other way: about a fifth of the pixels never escape, most of them settling
// on loops of 20 to a few hundred steps.
inline BenchView boundaryView(int32_t width, int32_t height, int32_t tiefe) {
    ViewRecord view;
    setCreationValues(view);
    view.Tiefe = tiefe;
    const double cx = 0.743643887037151;
    const double cy = 0.131825904205330;
    const double halfHeight = 0.01 * height / width;
    view.Unten = cy + halfHeight;
    view.Oben = cy - halfHeight;
    view.Links = cx;
    view.Rechts = cx;
    BreiteAnpassen(view, width, height);
    return {"boundary", width, height, view};
}

// How many iteration steps a whole picture makes with the Mandelbrot-type iteration.
inline int64_t stepsOfPicture(const BenchView& b) {
    const IterationParams p{b.view.Tiefe, b.view.Param1, b.view.Param2};
    const double dx = (b.view.Rechts - b.view.Links) / b.width;
    const double dy = (b.view.Oben - b.view.Unten) / b.height;
    int64_t steps = 0;
    double y = b.view.Unten;
    for (int32_t i = 0; i < b.height; ++i, y += dy) {
        double x = b.view.Links;
        for (int32_t j = 0; j < b.width; ++j, x += dx) {
            // An escape at test k took k + 1 tests; 0 means no escape within the depth, or
            // an escape at the first test.
            const int32_t count = MandelbrotIteration(p, x, y);
            if (count > 0) {
                steps += count + 1;
            } else {
                steps += (x * x + y * y > p.Param2) ? 1 : int64_t{p.Tiefe} + 1;
            }
        }
    }
    return steps;
}

}  // namespace varirid::bench

#pragma once

#include <cstdint>
#include <vector>

#include "core/count_engine.h"
#include "core/render.h"
#include "core/view.h"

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
inline BenchView seahorseView(const char* name, double cy, double halfHeight, int32_t width, int32_t height,
                              int32_t tiefe) {
    ViewRecord view;
    setCreationValues(view);
    view.Tiefe = tiefe;
    const double cx = 0.743643887037151;
    view.Unten = cy + halfHeight;
    view.Oben = cy - halfHeight;
    view.Links = cx;
    view.Rechts = cx;
    BreiteAnpassen(view, width, height);
    return {name, width, height, view};
}

inline BenchView deepBoundary(int32_t width, int32_t height, int32_t tiefe) {
    return seahorseView("deep", -0.131825904205330, 1e-8, width, height, tiefe);
}

// The plane coordinates of a view's columns and rows, as the render pass steps them.
struct BenchCoordinates {
    std::vector<double> xs;
    std::vector<double> ys;
    explicit BenchCoordinates(const BenchView& b) {
        planeCoordinates(b.view.bounds(), b.width, b.height, xs, ys);
    }
    CountJob job(const BenchView& b) const {
        return {{b.view.Tiefe, b.view.Param1, b.view.Param2}, false, xs.data(), ys.data(), b.width, b.height,
                int64_t{b.width} * b.height};
    }
};

// The boundary of the seahorse valley at a width of 0.02, centred on the same point
// mirrored the other way: about a fifth of the pixels never escape, most of them settling
// on loops of 20 to a few hundred steps.
inline BenchView boundaryView(int32_t width, int32_t height, int32_t tiefe) {
    return seahorseView("boundary", 0.131825904205330, 0.01 * height / width, width, height, tiefe);
}

// How many iteration steps a whole picture makes with the Mandelbrot-type iteration.
inline int64_t stepsOfPicture(const BenchView& b) {
    const BenchCoordinates at(b);
    std::vector<int32_t> counts(static_cast<std::size_t>(b.width) * b.height);
    countPixelsScalar(at.job(b), counts.data());
    int64_t steps = 0;
    for (int32_t i = 0; i < b.height; ++i) {
        const double y = at.ys[static_cast<std::size_t>(i)];
        for (int32_t j = 0; j < b.width; ++j) {
            const double x = at.xs[static_cast<std::size_t>(j)];
            // An escape at test k took k + 1 tests; 0 means no escape within the depth, or
            // an escape at the first test.
            const int32_t count = counts[static_cast<std::size_t>(i) * b.width + j];
            if (count > 0) {
                steps += count + 1;
            } else {
                steps += (x * x + y * y > b.view.Param2) ? 1 : int64_t{b.view.Tiefe} + 1;
            }
        }
    }
    return steps;
}

}  // namespace varirid::bench

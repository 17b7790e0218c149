/*
 * Maps an image to palette indices one row at a time, passing each pixel's colour error on to its
 * right and lower neighbours. Rows must come in top to bottom, since the sums kept between calls
 * belong to the next row.
 */
#include "error_diffusion.h"

#include <algorithm>

namespace varirid {

// One spare pixel at each end of a row takes the error spread past the edges, so mapRow needs no
// edge checks.
ErrorDiffusion::ErrorDiffusion(const std::vector<Pixel>& palette, int32_t width)
    : palette_(palette),
      nearest_(palette),
      width_(width),
      thisRow_(3 * (static_cast<std::size_t>(width) + 2), 0),
      nextRow_(thisRow_.size(), 0) {}

void ErrorDiffusion::mapRow(const Pixel* row, uint8_t* indices) {
    int32_t* here = thisRow_.data() + 3;  // pixel 0
    int32_t* below = nextRow_.data() + 3;
    for (int32_t x = 0; x < width_; ++x, here += 3, below += 3) {
        const Pixel p = row[x];
        int wanted[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                         static_cast<int>(p & 0xFF)};
        // Sums are in sixteenths, rounded here: an error of 16 adds 112 to the right neighbour,
        // and (112 + 8) >> 4 gives 7.
        for (int c = 0; c < 3; ++c) wanted[c] = std::clamp(wanted[c] + ((here[c] + 8) >> 4), 0, 255);
        const uint8_t index = nearest_.indexOf(static_cast<unsigned>(wanted[0]), static_cast<unsigned>(wanted[1]),
                                               static_cast<unsigned>(wanted[2]));
        indices[x] = index;
        const Pixel chosen = palette_[index];
        const int got[3] = {static_cast<int>((chosen >> 16) & 0xFF), static_cast<int>((chosen >> 8) & 0xFF),
                            static_cast<int>(chosen & 0xFF)};
        for (int c = 0; c < 3; ++c) {
            const int error = wanted[c] - got[c];
            here[3 + c] += 7 * error;
            below[-3 + c] += 3 * error;
            below[c] += 5 * error;
            below[3 + c] += error;
        }
    }
    thisRow_.swap(nextRow_);
    std::fill(nextRow_.begin(), nextRow_.end(), 0);
}

}  // namespace varirid

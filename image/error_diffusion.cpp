/*
 * Maps a picture to palette indices row by row, carrying each pixel's colour error onward. The two
 * error buffers swap roles after each row, so one object serves one picture, its rows in order.
 */
#include "image/error_diffusion.h"

#include <algorithm>

namespace varirid {

ErrorDiffusion::ErrorDiffusion(const std::vector<Pixel>& palette, int32_t width)
    : palette_(palette),
      nearest_(palette),
      width_(width),
      thisRow_(3 * (static_cast<std::size_t>(width) + 2), 0),
      nextRow_(thisRow_.size(), 0) {}

void ErrorDiffusion::mapRow(const Pixel* row, uint8_t* indices) {
    // Skipping the margin lets the edge pixels write to both neighbours without bounds checks.
    int32_t* here = thisRow_.data() + 3;  // pixel 0
    int32_t* below = nextRow_.data() + 3;
    // Neighbours often ask for the same colour (a run of one colour without error, or
    // with the same error): the last answer is kept.
    uint32_t lastWanted = UINT32_MAX;
    uint8_t lastIndex = 0;
    int lastError[3] = {0, 0, 0};
    for (int32_t x = 0; x < width_; ++x, here += 3, below += 3) {
        const Pixel p = row[x];
        // Adding 8 rounds sixteenths to the nearest whole: 24 gives 2, 23 gives 1.
        const int red = std::clamp(static_cast<int>((p >> 16) & 0xFF) + ((here[0] + 8) >> 4), 0, 255);
        const int green = std::clamp(static_cast<int>((p >> 8) & 0xFF) + ((here[1] + 8) >> 4), 0, 255);
        const int blue = std::clamp(static_cast<int>(p & 0xFF) + ((here[2] + 8) >> 4), 0, 255);
        const auto wanted = static_cast<uint32_t>((red << 16) | (green << 8) | blue);
        if (wanted != lastWanted) {
            lastWanted = wanted;
            lastIndex = nearest_.indexOf(static_cast<unsigned>(red), static_cast<unsigned>(green),
                                         static_cast<unsigned>(blue));
            const Pixel chosen = palette_[lastIndex];
            // Measured from the clamped colour, so whatever clamping cut off is not carried on.
            lastError[0] = red - static_cast<int>((chosen >> 16) & 0xFF);
            lastError[1] = green - static_cast<int>((chosen >> 8) & 0xFF);
            lastError[2] = blue - static_cast<int>(chosen & 0xFF);
        }
        indices[x] = lastIndex;
        if ((lastError[0] | lastError[1] | lastError[2]) == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const int error = lastError[c];
            // The weights add up to 16, so nothing is lost to division: an error of 10 adds 70,
            // 30, 50 and 10.
            here[3 + c] += 7 * error;
            below[-3 + c] += 3 * error;
            below[c] += 5 * error;
            below[3 + c] += error;
        }
    }
    // The errors gathered below become the current row's; the other buffer must then be zeroed,
    // since errors are added to it.
    thisRow_.swap(nextRow_);
    std::fill(nextRow_.begin(), nextRow_.end(), 0);
}

}  // namespace varirid

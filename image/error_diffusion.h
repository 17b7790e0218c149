#pragma once

#include <cstdint>
#include <vector>

#include "core/colour.h"
#include "image/nearest_colour.h"

namespace varirid {

// Floyd-Steinberg error diffusion onto a palette: each pixel, with the error carried to
// it, becomes its nearest palette colour, and the difference goes on to the pixels not yet
// done: 7/16 to the right, 3/16, 5/16 and 1/16 to the three below. Rows are taken from
// the top, each from left to right; only two rows of error are held.
class ErrorDiffusion {
public:
    ErrorDiffusion(const std::vector<Pixel>& palette, int32_t width);

    // The palette indices of the next row.
    void mapRow(const Pixel* row, uint8_t* indices);

private:
    std::vector<Pixel> palette_;
    NearestColour nearest_;
    int32_t width_;
    // Errors in sixteenths, three per pixel, with a pixel of margin on either side.
    std::vector<int32_t> thisRow_;
    std::vector<int32_t> nextRow_;
};

}  // namespace varirid

#pragma once

#include <cstddef>
#include <cstdint>

#include "core/colour.h"
#include "core/error.h"

namespace varirid {

// The picture as the writers read it: rows of 0xFFRRGGBB pixels, row 0 at the top.
struct PictureView {
    const Pixel* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::ptrdiff_t stride = 0;  // in pixels

    const Pixel* row(int32_t y) const { return pixels + y * stride; }
};

// Every writer refuses a picture without pixels before it creates a file.
inline void requirePixels(const PictureView& picture) {
    if (picture.width <= 0 || picture.height <= 0 || picture.pixels == nullptr) {
        throw Error(messages::kEmptyPicture);
    }
}

inline unsigned redOf(Pixel p) { return (p >> 16) & 0xFFu; }
inline unsigned greenOf(Pixel p) { return (p >> 8) & 0xFFu; }
inline unsigned blueOf(Pixel p) { return p & 0xFFu; }

}  // namespace varirid

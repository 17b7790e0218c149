#pragma once

#include <array>
#include <cstdint>

namespace varirid {

// A shown pixel is 0xFFRRGGBB, the layout of a 32-bit RGB picture in memory.
using Pixel = uint32_t;

// The 256 colours that negative colour values select by their low byte. The window takes
// them from the desktop's palette; the headless renderer uses defaultSystemColours().
using SystemColours = std::array<Pixel, 256>;

const SystemColours& defaultSystemColours();

// Count times factor modulo 2^32, read as a signed 32-bit value.
inline int32_t colourValue(int32_t count, int32_t factor) {
    return static_cast<int32_t>(static_cast<uint32_t>(count) * static_cast<uint32_t>(factor));
}

// The one rule from colour value to shown pixel:
//  - 0 to 0x00FFFFFF: red in bits 0-7, green in bits 8-15, blue in bits 16-23;
//  - negative: the system colour numbered by the low byte;
//  - 0x01000000 and above: the top byte (a colour kind on the original desktop) is
//    dropped and the low 24 bits are read as red, green and blue like any other value.
inline Pixel shownPixel(int32_t value, const SystemColours& system) {
    const auto v = static_cast<uint32_t>(value);
    if (value < 0) return system[v & 0xFFu];
    return 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

}  // namespace varirid

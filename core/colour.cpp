#include "core/colour.h"

namespace varirid {

namespace {

// The classic desktop's colours for the system colour numbers 0 to 30; every other
// number has no colour and shows black.
constexpr Pixel kClassic[] = {
    0xFFC8C8C8, 0xFF000000, 0xFF99B4D1, 0xFFBFCDDB, 0xFFF0F0F0, 0xFFFFFFFF, 0xFF646464,
    0xFF000000, 0xFF000000, 0xFF000000, 0xFFB4B4B4, 0xFFF4F7FC, 0xFFABABAB, 0xFF0078D7,
    0xFFFFFFFF, 0xFFF0F0F0, 0xFFA0A0A0, 0xFF6D6D6D, 0xFF000000, 0xFF000000, 0xFFFFFFFF,
    0xFF696969, 0xFFE3E3E3, 0xFF000000, 0xFFFFFFE1, 0xFF000000, 0xFF0066CC, 0xFFB9D1EA,
    0xFFD7E4F2, 0xFF0078D7, 0xFFF0F0F0,
};

SystemColours makeDefault() {
    SystemColours table{};
    table.fill(0xFF000000u);
    for (unsigned i = 0; i < sizeof kClassic / sizeof kClassic[0]; ++i) table[i] = kClassic[i];
    return table;
}

}  // namespace

const SystemColours& defaultSystemColours() {
    static const SystemColours table = makeDefault();
    return table;
}

}  // namespace varirid

#pragma once

#include <cstdint>
#include <vector>

#include "core/colour.h"

namespace varirid {

// The palette colour nearest to a given colour (squared distance in RGB; of equally near
// colours the first), found exactly without a scan of the whole palette: the colour cube
// is cut into cells, and for each cell that is asked about, the palette colours that can
// be nearest to some point of it are listed once.
class NearestColour {
public:
    explicit NearestColour(const std::vector<Pixel>& palette);  // 1 to 256 colours

    uint8_t indexOf(unsigned red, unsigned green, unsigned blue);

private:
    static constexpr unsigned kCellBits = 3;  // cells of 8 x 8 x 8 colours
    static constexpr unsigned kCellsPerSide = 256 >> kCellBits;

    void listCandidates(uint32_t cell);

    std::vector<uint8_t> red_, green_, blue_;
    // For each cell, where its candidates start in candidates_ and how many; count 0: not
    // listed yet (every cell has at least one).
    std::vector<uint32_t> firstCandidate_;
    std::vector<uint16_t> candidateCount_;
    std::vector<uint8_t> candidates_;
};

}  // namespace varirid

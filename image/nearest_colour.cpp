/*
 * Maps colours to palette indices by exact search over short lists made on demand. The constructor
 * splits the palette into channel arrays; indexOf() finds the colour's cell, has listCandidates()
 * fill its list on the first visit, and then compares only those entries. Because a lookup can
 * grow the shared lists, concurrent calls on one object need outside locking.
 */
#include "image/nearest_colour.h"

#include <algorithm>
#include <stdexcept>

namespace varirid {

NearestColour::NearestColour(const std::vector<Pixel>& palette)
    : firstCandidate_(std::size_t{kCellsPerSide} * kCellsPerSide * kCellsPerSide),
      candidateCount_(firstCandidate_.size(), 0) {
    if (palette.empty() || palette.size() > 256) throw std::invalid_argument("NearestColour: 1 to 256 colours");
    for (const Pixel p : palette) {
        red_.push_back(static_cast<uint8_t>(p >> 16));
        green_.push_back(static_cast<uint8_t>(p >> 8));
        blue_.push_back(static_cast<uint8_t>(p));
    }
}

uint8_t NearestColour::indexOf(unsigned red, unsigned green, unsigned blue) {
    // Each channel must be at most 255, or the cell number leaves the tables. For (255, 0, 9) the
    // parts are 31, 0 and 1, giving (31 * 32 + 0) * 32 + 1 = 31745.
    const uint32_t cell = (((red >> kCellBits) * kCellsPerSide) + (green >> kCellBits)) * kCellsPerSide + (blue >> kCellBits);
    if (candidateCount_[cell] == 0) listCandidates(cell);
    // Taken after listCandidates(), whose push_back may move the array.
    const uint8_t* candidate = candidates_.data() + firstCandidate_[cell];
    const uint8_t* const end = candidate + candidateCount_[cell];
    uint8_t best = *candidate;
    int bestDistance = INT32_MAX;
    for (; candidate != end; ++candidate) {
        const int dr = static_cast<int>(red) - red_[*candidate];
        const int dg = static_cast<int>(green) - green_[*candidate];
        const int db = static_cast<int>(blue) - blue_[*candidate];
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest palette index wins a tie; candidates are listed in
        // ascending order.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = *candidate;
        }
    }
    return best;
}

void NearestColour::listCandidates(uint32_t cell) {
    const unsigned side = 1u << kCellBits;
    const int low[3] = {static_cast<int>((cell / (kCellsPerSide * kCellsPerSide)) * side),
                        static_cast<int>(((cell / kCellsPerSide) % kCellsPerSide) * side),
                        static_cast<int>((cell % kCellsPerSide) * side)};
    const int high[3] = {low[0] + static_cast<int>(side) - 1, low[1] + static_cast<int>(side) - 1,
                         low[2] + static_cast<int>(side) - 1};
    // For each colour, the least and the greatest squared distance to a point of the cell.
    // The nearest colour of any point is no farther from it than the colour whose greatest
    // distance is least, so only colours whose least distance is within that can win.
    const std::size_t n = red_.size();
    std::vector<int> least(n);
    int bound = INT32_MAX;
    for (std::size_t i = 0; i < n; ++i) {
        const int value[3] = {red_[i], green_[i], blue_[i]};
        int near = 0;
        int far = 0;
        for (int c = 0; c < 3; ++c) {
            const int below = low[c] - value[c];
            const int above = value[c] - high[c];
            // For a cell side 8 to 15, value 20 has gap 5 and reach 12; value 10 lies inside, with
            // gap 0 and reach 5.
            const int gap = std::max({below, above, 0});
            const int reach = std::max(value[c] - low[c], high[c] - value[c]);
            near += gap * gap;
            far += reach * reach;
        }
        least[i] = near;
        bound = std::min(bound, far);
    }
    firstCandidate_[cell] = static_cast<uint32_t>(candidates_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Equality must stay in: it keeps ties, and the colour that set the bound always passes,
        // so no list ends up empty.
        if (least[i] <= bound) candidates_.push_back(static_cast<uint8_t>(i));
    }
    candidateCount_[cell] = static_cast<uint16_t>(candidates_.size() - firstCandidate_[cell]);
}

}  // namespace varirid

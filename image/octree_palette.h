#pragma once

#include <cstdint>
#include <vector>

#include "image/picture.h"

namespace varirid {

// At most 256 colours that stand for the picture's pixels, chosen by an octree over the
// six high bits of red, green and blue. While more than 256 leaves remain, the deepest
// nodes are folded into leaves, those with the fewest pixels first. Every colour is the
// mean (rounded) of the pixels its leaf stands for. The leaves are disjoint boxes of
// colour, so the colours are distinct.
std::vector<Pixel> octreePalette(const PictureView& picture);

// octreePalette() over a picture that comes in bands: the pixels are counted band by
// band into the boxes of full depth (2^18 of them at most), and the tree is built from
// those counts at the end. The palette is the same however the rows are cut.
class OctreeCounter {
public:
    OctreeCounter();

    void addRows(const PictureView& rows);
    std::vector<Pixel> palette() const;

private:
    struct Leaf {
        uint64_t count = 0;
        uint64_t red = 0;
        uint64_t green = 0;
        uint64_t blue = 0;
    };
    std::vector<int32_t> leafOfBox_;  // index into leaves_, or -1
    std::vector<Leaf> leaves_;
    std::vector<uint32_t> boxes_;     // box of each leaf
};

}  // namespace varirid

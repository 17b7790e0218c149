#pragma once

#include <vector>

#include "picture.h"

namespace varirid {

// At most 256 colours that stand for the picture's pixels, chosen by an octree over the
// six high bits of red, green and blue. While more than 256 leaves remain, the deepest
// nodes are folded into leaves, those with the fewest pixels first. Every colour is the
// mean (rounded) of the pixels its leaf stands for. The leaves are disjoint boxes of
// colour, so the colours are distinct.
std::vector<Pixel> octreePalette(const PictureView& picture);

}  // namespace varirid

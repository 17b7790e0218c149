#include "image/octree_palette.h"

#include <algorithm>
#include <cstdint>

namespace varirid {

namespace {

constexpr int kDepth = 6;
constexpr std::size_t kMaxColours = 256;

struct Node {
    uint64_t count = 0;
    uint64_t red = 0;
    uint64_t green = 0;
    uint64_t blue = 0;
    int32_t parent = -1;
    int32_t children = 0;
    int32_t level = kDepth;
    bool leaf = false;
};

// A node of level L is the box of colours whose top L bits of red, green and blue are
// (r, g, b); its number among that level's boxes is r, g and b side by side.
uint32_t boxAt(uint32_t boxAtDepth, int level) {
    const int drop = kDepth - level;
    const uint32_t mask = (1u << level) - 1;
    const uint32_t r = (boxAtDepth >> (2 * kDepth + drop)) & mask;
    const uint32_t g = (boxAtDepth >> (kDepth + drop)) & mask;
    const uint32_t b = (boxAtDepth >> drop) & mask;
    return (r << (2 * level)) | (g << level) | b;
}

Pixel meanColour(const Node& node) {
    const uint64_t half = node.count / 2;
    const auto mean = [&](uint64_t sum) { return static_cast<Pixel>((sum + half) / node.count); };
    return 0xFF000000u | (mean(node.red) << 16) | (mean(node.green) << 8) | mean(node.blue);
}

}  // namespace

OctreeCounter::OctreeCounter() : leafOfBox_(std::size_t{1} << (3 * kDepth), -1) {}

void OctreeCounter::addRows(const PictureView& rows) {
    // Pixels are counted in runs of one colour, which are long in a drawn picture.
    auto addRun = [&](Pixel p, uint64_t count) {
        const unsigned r = redOf(p);
        const unsigned g = greenOf(p);
        const unsigned b = blueOf(p);
        const uint32_t box = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
        int32_t& slot = leafOfBox_[box];
        if (slot < 0) {
            slot = static_cast<int32_t>(leaves_.size());
            leaves_.emplace_back();
            boxes_.push_back(box);
        }
        Leaf& leaf = leaves_[static_cast<std::size_t>(slot)];
        leaf.count += count;
        leaf.red += r * count;
        leaf.green += g * count;
        leaf.blue += b * count;
    };
    for (int32_t y = 0; y < rows.height; ++y) {
        const Pixel* row = rows.row(y);
        Pixel runColour = row[0];
        uint64_t runLength = 0;
        for (int32_t x = 0; x < rows.width; ++x) {
            if ((row[x] & 0xFFFFFFu) != (runColour & 0xFFFFFFu)) {
                addRun(runColour, runLength);
                runColour = row[x];
                runLength = 0;
            }
            ++runLength;
        }
        addRun(runColour, runLength);
    }
}

std::vector<Pixel> octreePalette(const PictureView& picture) {
    OctreeCounter counter;
    counter.addRows(picture);
    return counter.palette();
}

std::vector<Pixel> OctreeCounter::palette() const {
    // The leaves of full depth, in the order their colours first came, then the inner
    // levels above them.
    std::vector<Node> nodes;
    nodes.reserve(leaves_.size());
    for (const Leaf& leaf : leaves_) {
        Node node;
        node.count = leaf.count;
        node.red = leaf.red;
        node.green = leaf.green;
        node.blue = leaf.blue;
        nodes.push_back(node);
    }
    std::vector<uint32_t> boxes = boxes_;  // box at full depth of each node
    for (Node& leaf : nodes) leaf.leaf = true;
    std::size_t leaves = nodes.size();

    // The inner levels, bottom up; each node sums its children.
    std::vector<std::size_t> levelStart(kDepth + 1);
    levelStart[kDepth] = 0;
    std::size_t childStart = 0;
    std::size_t childEnd = nodes.size();
    for (int level = kDepth - 1; level >= 0; --level) {
        levelStart[static_cast<std::size_t>(level)] = nodes.size();
        std::vector<int32_t> nodeOfBox(std::size_t{1} << (3 * level), -1);
        for (std::size_t c = childStart; c < childEnd; ++c) {
            const uint32_t fullBox = boxes[c];
            const uint32_t box = boxAt(fullBox, level);
            int32_t& slot = nodeOfBox[box];
            if (slot < 0) {
                slot = static_cast<int32_t>(nodes.size());
                nodes.emplace_back();
                nodes.back().level = level;
                boxes.push_back(fullBox);
            }
            Node& parent = nodes[static_cast<std::size_t>(slot)];
            const Node& child = nodes[c];
            parent.count += child.count;
            parent.red += child.red;
            parent.green += child.green;
            parent.blue += child.blue;
            ++parent.children;
            nodes[c].parent = slot;
        }
        childStart = childEnd;
        childEnd = nodes.size();
    }

    // Fold the deepest inner nodes, those with the fewest pixels first, until few enough
    // leaves remain. At each level every child is a leaf by then.
    for (int level = kDepth - 1; level >= 0 && leaves > kMaxColours; --level) {
        const std::size_t begin = levelStart[static_cast<std::size_t>(level)];
        const std::size_t end = level == 0 ? nodes.size() : levelStart[static_cast<std::size_t>(level - 1)];
        std::vector<std::size_t> order;
        for (std::size_t i = begin; i < end; ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return nodes[a].count < nodes[b].count; });
        for (const std::size_t i : order) {
            if (leaves <= kMaxColours) break;
            nodes[i].leaf = true;
            leaves -= static_cast<std::size_t>(nodes[i].children) - 1;
        }
    }

    // A leaf counts when no ancestor of it was folded; parents come after their children.
    std::vector<bool> folded(nodes.size(), false);
    for (std::size_t i = nodes.size(); i-- > 0;) {
        const int32_t parent = nodes[i].parent;
        if (parent >= 0) {
            const auto p = static_cast<std::size_t>(parent);
            folded[i] = folded[p] || nodes[p].leaf;
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].leaf && !folded[i]) kept.push_back(i);
    }
    std::vector<Pixel> palette;
    palette.reserve(kept.size());
    for (const std::size_t i : kept) palette.push_back(meanColour(nodes[i]));
    return palette;
}

}  // namespace varirid

/*
 * Turns a finished hierarchy into text for a developer, either as log lines or as OBJ geometry.
 * Both forms decode child references the same way: a negative value is an inverted leaf position,
 * any other is a node index times four. The OBJ path picks a free file name, then walks the tree
 * breadth first from node 0 and emits one inset cuboid per usable child box.
 */
#include "geometry/bvh/BvhDump.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "base/Log.h"

namespace BvhDump
{
constexpr size_t listedEntries = 100;
constexpr int deepestLevel = 15;

std::string childText(const Bvh::VNode& node, int child)
{
    // The box is tested before the reference, because an absent child can still carry a leaf
    // reference: the fallback root's second child holds -1 but prints as null.
    if (Bvh::isUnusableBox(Bvh::childBox(node, child)))
        return " (null)";
    const int32_t reference = node.child[child];
    // For example, -1 prints as leaf 0, and 8 prints as node 2.
    if (reference < 0)
        return " [leaf @ " + std::to_string(~reference) + "]";
    return " [node @ " + std::to_string(reference / 4) + "]";
}

void logTree(const Bvh::Builder& builder)
{
    Log::info("BVH nodes\n---------");
    for (size_t a = 0; a < std::min(builder.nodes.size(), listedEntries); ++a)
    {
        const Bvh::VNode& node = builder.nodes[a];
        Log::infoText(juce::String("[" + std::to_string(a) + "]" + childText(node, 0) + childText(node, 1)));
    }
    Log::info("BVH IDs\n-------");
    for (size_t i = 0; i < std::min(builder.indices.size(), listedEntries); ++i)
        Log::infoText(juce::String("[" + std::to_string(i) + "]  " + std::to_string(builder.indices[i])));
}

void writeBox(std::ostream& out, const Aabb& box, float inset, int firstVertex)
{
    const float x0 = box.min.x + inset, y0 = box.min.y + inset, z0 = box.min.z + inset;
    const float x1 = box.max.x - inset, y1 = box.max.y - inset, z1 = box.max.z - inset;
    // The corner number is a bit pattern: bit 0 selects the far x, bit 1 the far y, bit 2 the far
    // z. The face table relies on this order.
    const float corners[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                                 {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
    for (const auto& corner : corners)
        out << "v " << double(corner[0]) << " " << double(corner[1]) << " " << double(corner[2]) << "\n";
    static const int faces[6][4] = {{0, 1, 3, 2}, {1, 0, 4, 5}, {6, 7, 5, 4}, {7, 6, 2, 3}, {3, 1, 5, 7}, {0, 2, 6, 4}};
    // The four texture points are written as a grid, so 1, 2, 4, 3 walks round the square just as
    // each face walks round its corners.
    static const int textures[4] = {1, 2, 4, 3};
    for (const auto& face : faces)
    {
        out << "f";
        for (int i = 0; i < 4; ++i)
            out << " " << firstVertex + face[i] << "/" << textures[i];
        out << "\n";
    }
}

void writeBoxes(const Bvh::Builder& builder, const char* caption, std::ostream& out)
{
    out << "# bvh tree dump\n# " << (caption ? caption : "") << "\nmtllib bvh.mtl\ns off\n";
    std::vector<size_t> level, next;
    if (!builder.nodes.empty())
        level.push_back(0);
    // OBJ counts vertices from 1 through the whole file, so this carries on across levels. Faces
    // can keep naming texture points 1 to 4, since every level repeats the same four.
    int firstVertex = 1;
    // The level limit also ends the walk if damaged references form a loop.
    for (int number = 1; number <= deepestLevel && !level.empty(); ++number)
    {
        out << "usemtl level-" << number << "\nvt 0 0\nvt 0 1\nvt 1 0\nvt 1 1\n";
        const float inset = float(number) * 0.0001f;
        next.clear();
        for (size_t index : level)
        {
            const Bvh::VNode& node = builder.nodes[index];
            for (int child = 0; child < 2; ++child)
            {
                const int32_t reference = node.child[child];
                // A reference past the end of nodes is dropped instead of followed. This comes
                // before the box test, so a child with an unusable box is still descended into.
                if (reference >= 0 && size_t(reference / 4) < builder.nodes.size())
                    next.push_back(size_t(reference / 4));
                const Aabb box = Bvh::childBox(node, child);
                if (Bvh::isUnusableBox(box))
                    continue;
                writeBox(out, box, inset, firstVertex);
                // Advances only for boxes really written; counting a skipped one would shift every
                // later face.
                firstVertex += 8;
            }
        }
        level.swap(next);
    }
}

void writeBoxDump(const Bvh::Builder& builder, const char* caption)
{
    const juce::File folder = juce::File::getCurrentWorkingDirectory();
    juce::File file;
    for (int n = 1;; ++n)
    {
        file = folder.getChildFile("bvh" + juce::String(n) + ".obj");
        if (!file.exists())
            break;
    }
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary);
    if (!out)
        return;
    // A new stream takes the global locale, which could write decimal commas or group digits; OBJ
    // needs plain numbers.
    out.imbue(std::locale::classic());
    writeBoxes(builder, caption, out);
}
} // namespace BvhDump

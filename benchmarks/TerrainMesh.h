#pragma once
// The height field the scene compile benchmarks compile: about the given number of triangles over
// a square of side 100, two a grid cell, without normals (the compile computes them).

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/scene/MeshAttributesTestSupport.h"

inline sceneTest::MeshAttributes terrainMesh(size_t count)
{
    const int side = std::max(1, int(std::sqrt(double(count) / 2.0)));
    std::vector<sceneTest::Vec3f> vertices;
    vertices.reserve(size_t(side + 1) * size_t(side + 1));
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
        {
            const float u = float(x) / float(side), v = float(y) / float(side);
            vertices.push_back({100.0f * u, 100.0f * v, 5.0f * std::sin(u * 23.0f) * std::cos(v * 17.0f)});
        }
    std::vector<int> indices;
    indices.reserve(size_t(6) * size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const int a = y * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    return sceneTest::MeshAttributes(vertices, indices);
}

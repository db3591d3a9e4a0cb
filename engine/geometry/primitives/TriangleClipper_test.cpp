/*
 * Holds the register clipper to the scalar clipped split by comparing the bytes of their boxes, so
 * a last-bit rounding difference or the sign of a zero is enough to fail. Hand-picked awkward
 * triangles and seeded random ones are each cut under three clip boxes, on three axes, at planes
 * on, beside and between the corners. The scalar boxes also serve as reference for the register
 * box's usability check and growth. A separate test covers which triangles hand out corners to
 * clip.
 */
#include "geometry/primitives/TriangleClipper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "contract/BvhNode.h"
#include "geometry/bvh/BvhBuilder.h"
#include "geometry/primitives/CompiledTriangle.h"
#include "geometry/primitives/PrimitiveTestSupport.h"

namespace
{
using primitiveTest::flatTriangle;

// Comparing bytes tells 0 from -0 and accepts identical NaNs; comparing with == would do the
// opposite on both counts.
bool sameBits(const Aabb& a, const Aabb& b)
{
    return std::memcmp(&a, &b, sizeof(Aabb)) == 0;
}

std::string text(const Aabb& box)
{
    char line[200];
    // Hexadecimal floats print exactly, so boxes that differ only in the last bit look different
    // in the failure message.
    std::snprintf(line, sizeof line, "(%a %a %a)-(%a %a %a)", box.min.x, box.min.y, box.min.z, box.max.x, box.max.y,
                  box.max.z);
    return line;
}

struct Corners
{
    const char* what;
    Float3 p[3];
};

// The shapes the split builder meets: box faces (axis-aligned, coplanar with planes), corners on
// the planes, signed zeros, slivers, a collinear triangle, large and tiny coordinates, and a NaN.
std::vector<Corners> triangles()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Corners> all = {
        {"box side face", {{5, 0, 0}, {5, 10, 0}, {5, 10, 10}}},
        {"box top face", {{0, 0, 10}, {10, 0, 10}, {10, 10, 10}}},
        {"signed zeros", {{-0.0f, 0, -0.0f}, {0, -0.0f, 1}, {1, -0.0f, 0}}},
        {"sliver", {{0, 0, 0}, {1e-6f, 100, 0}, {2e-6f, 0, 1e-7f}}},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
        {"large", {{-3e7f, 1e6f, 4e7f}, {2.5e7f, -1e6f, 3e7f}, {1e7f, 7e6f, -4e7f}}},
        {"tiny", {{1e-30f, 2e-30f, 0}, {3e-30f, -1e-30f, 1e-30f}, {0, 0, 2e-30f}}},
        {"NaN corner", {{0, 0, 0}, {1, nan, 0}, {0, 1, 1}}},
    };
    // The fixed seed repeats the same triangles on every run. They share one label, so a failure
    // is told apart by the position and boxes in its message.
    std::mt19937 random(105);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    for (int i = 0; i < 40; ++i)
    {
        Corners c{"random", {}};
        for (Float3& p : c.p)
            p = {coordinate(random), coordinate(random), coordinate(random)};
        all.push_back(c);
    }
    return all;
}

// Planes through the corners, just beside them and across the triangle's span.
std::vector<float> planesOf(const Aabb& box, int axis, const Float3* corners)
{
    std::vector<float> planes;
    for (int i = 0; i < 3; ++i)
    {
        const float c = corners[i][axis];
        // The neighbouring floats on each side show up a wrong choice between < and <=: a corner
        // at 5 counts as above a plane at 5, but as below the next float up. A NaN coordinate
        // yields NaN planes, which are tried as well.
        planes.insert(planes.end(), {c, std::nextafter(c, -1e30f), std::nextafter(c, 1e30f)});
    }
    const float low = box.min[axis], extent = box.max[axis] - low;
    // Fifteen evenly spaced planes; on an axis where the triangle is flat they all fall on its own
    // plane.
    for (int p = 1; p < 16; ++p)
        planes.push_back(float(p) * extent / 16.0f + low);
    return planes;
}
} // namespace

// The clipper gives the virtual clipped split's boxes to the bit, whatever the clip box, and its
// register boxes check and grow as the builder's boxes do.
TEST(TriangleClipper, MatchesTheClippedSplitBitForBit)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> shrink(0.0f, 0.4f);
    int compared = 0;
    for (const Corners& c : triangles())
    {
        const CompiledTriangle triangle(flatTriangle(c.p[0], c.p[1], c.p[2]));
        const Float3* corners = triangle.fixedTriangleCorners();
        ASSERT_NE(corners, nullptr) << c.what;
        const TriangleClipper clipper(corners);
        Aabb own;
        triangle.bounds(own);
        // The triangle's own box, a part of it, and one with signed-zero faces.
        Aabb part = own;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float extent = own.max[axis] - own.min[axis];
            // Each face moves in by at most 0.4 of the extent, so about a fifth or more is left
            // and the box does not turn inside out.
            part.min[axis] += shrink(random) * extent;
            part.max[axis] -= shrink(random) * extent;
        }
        Aabb zeroFaced = own;
        // For zeros of opposite sign, the operand order of min and max decides which one is
        // returned, so a swapped operand would show in the sign bit.
        zeroFaced.min.x = -0.0f;
        zeroFaced.max.y = 0.0f;
        for (const Aabb& clip : {own, part, zeroFaced})
            for (int axis = 0; axis < 3; ++axis)
                for (float position : planesOf(own, axis, corners))
                {
                    Aabb below, above, fastBelow, fastAbove;
                    // The qualified name bypasses virtual dispatch, so the base class's scalar
                    // version is the reference. It takes the output boxes before the position, the
                    // clipper after it.
                    triangle.GeoPrimitive::clippedSplit(clip, axis, below, above, position);
                    clipper.clip(clip, axis, position, fastBelow, fastAbove);
                    ASSERT_TRUE(sameBits(below, fastBelow))
                        << c.what << " axis " << axis << " at " << position << ": " << text(below) << " against "
                        << text(fastBelow);
                    ASSERT_TRUE(sameBits(above, fastAbove))
                        << c.what << " axis " << axis << " at " << position << ": " << text(above) << " against "
                        << text(fastAbove);
                    TriangleClipper::Box lower, upper;
                    clipper.clip(TriangleClipper::Box::of(clip), axis, position, lower, upper);
                    EXPECT_EQ(lower.isUnusable(), Bvh::isUnusableBox(below)) << c.what;
                    EXPECT_EQ(upper.isUnusable(), Bvh::isUnusableBox(above)) << c.what;
                    // growInto adds both corners as points, so an empty box, with its corners at
                    // FLT_MAX and -FLT_MAX, would stretch the target to the limits.
                    if (!below.isEmpty())
                    {
                        Aabb grown = part, fastGrown = part;
                        Bvh::growBox(grown, below);
                        lower.growInto(fastGrown);
                        EXPECT_TRUE(sameBits(grown, fastGrown)) << c.what << ": " << text(grown);
                    }
                    ++compared;
                }
    }
    // Guards against the loops covering too little: 48 triangles, 3 clip boxes, 3 axes and 24
    // planes make 10368 comparisons.
    EXPECT_GT(compared, 5000);
}

TEST(TriangleClipper, OnlyStaticTrianglesHandOutTheirCorners)
{
    SourceTriangle moving = flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    for (auto& end : moving.endPositions)
        end = {0, 0, 1};
    EXPECT_EQ(CompiledTriangle(moving).fixedTriangleCorners(), nullptr);
    const CompiledTriangle still(flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    ASSERT_NE(still.fixedTriangleCorners(), nullptr);
    Aabb box;
    // A box grown from the corners must equal the triangle's own bounds to the bit, which ties the
    // corners handed out to the geometry bounds reports.
    for (int i = 0; i < 3; ++i)
        box.grow(still.fixedTriangleCorners()[i]);
    Aabb bounds;
    still.bounds(bounds);
    EXPECT_TRUE(sameBits(box, bounds));
}

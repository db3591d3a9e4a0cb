#pragma once
// GeoPrimitive::clippedSplit of a static triangle, to the bit, in SSE registers: the split builder
// clips a triangle at every plane its reference spans on every axis of every range it passes
// through, and boxes of equal-sized objects side by side span every plane of a range on their
// short axis at level after level. The triangle's corners and edges are loaded once for all of
// its planes.
//
// Each operation is the scalar one lane by lane: the crossing is p1 + t·(p2 − p1) with t as
// splitPointsAndSegments divides it, the boxes grow in the same order, and every min and max is
// the instruction whose operand order gives the scalar comparison's answer for NaN and signed
// zeros (x < m ? x : m is minps(x, m); std::max(a, b), which is a < b ? b : a, is maxps(b, a)).

#include <cfloat>
#include <cstring>

#include <xmmintrin.h>

#include "contract/GeometryTypes.h"

class TriangleClipper
{
public:
    // A box in two registers, lane 3 unused. Loads and stores touch only the Aabb's own bytes.
    struct Box
    {
        __m128 min, max;

        static Box of(const Aabb& box)
        {
            // min.x .. max.x and min.z .. max.z: both loads lie within the Aabb.
            const __m128 low = _mm_loadu_ps(&box.min.x), high = _mm_loadu_ps(&box.min.z);
            return {low, _mm_shuffle_ps(high, high, _MM_SHUFFLE(0, 3, 2, 1))};
        }
        void storeTo(Aabb& box) const
        {
            float lanes[8];
            _mm_storeu_ps(lanes, min);
            _mm_storeu_ps(lanes + 4, max);
            std::memcpy(&box.min, lanes, sizeof(Float3));
            std::memcpy(&box.max, lanes + 4, sizeof(Float3));
        }
        // Bvh::isUnusableBox: empty, or a point.
        bool isUnusable() const
        {
            const int empty = _mm_movemask_ps(_mm_cmpgt_ps(min, max)) & 7;
            const int point = _mm_movemask_ps(_mm_cmpeq_ps(min, max)) & 7;
            return empty != 0 || point == 7;
        }
        // Bvh::growBox(into, *this) of a box that is not empty.
        void growInto(Aabb& into) const
        {
            Box grown = of(into);
            grown.grow(min);
            grown.grow(max);
            grown.storeTo(into);
        }
        // Aabb::grow: p < min ? p : min and p > max ? p : max.
        void grow(__m128 p)
        {
            min = _mm_min_ps(p, min);
            max = _mm_max_ps(p, max);
        }
        // Bvh::growBox(*this, other): an empty other adds nothing.
        void grow(const Box& other)
        {
            min = _mm_min_ps(other.min, min);
            max = _mm_max_ps(other.max, max);
        }
        // The empty box: lower corner +FLT_MAX, upper -FLT_MAX.
        static Box empty() { return {_mm_set1_ps(FLT_MAX), _mm_set1_ps(-FLT_MAX)}; }
    };

    // corners: the triangle's three corners, as fixedTriangleCorners gives them.
    explicit TriangleClipper(const Float3* corners)
    {
        for (int i = 0; i < 3; ++i)
        {
            std::memcpy(coordinates[i], &corners[i], sizeof(Float3));
            point[i] = _mm_setr_ps(corners[i].x, corners[i].y, corners[i].z, 0.0f);
        }
        for (int s = 0; s < 3; ++s)
            edge[s] = _mm_sub_ps(point[s == 2 ? 0 : s + 1], point[s]);
    }

    // The parts below and above position on axis, each cut to clip.
    void clip(const Box& clip, int axis, float position, Box& below, Box& above) const
    {
        below = above = {_mm_set1_ps(FLT_MAX), _mm_set1_ps(-FLT_MAX)};
        for (int i = 0; i < 3; ++i)
            (coordinates[i][axis] >= position ? above : below).grow(point[i]);
        for (int s = 0; s < 3; ++s)
        {
            const int next = s == 2 ? 0 : s + 1;
            const float c1 = coordinates[s][axis], c2 = coordinates[next][axis];
            if ((c1 < position) == (c2 < position))
                continue;
            const float t = (position - c1) / (c2 - c1);
            const __m128 crossing = _mm_add_ps(point[s], _mm_mul_ps(_mm_set1_ps(t), edge[s]));
            below.grow(crossing);
            above.grow(crossing);
        }
        cut(below, clip);
        cut(above, clip);
    }
    // The triangle cut by count planes at once, at ascending positions on axis: parts[0] below
    // the first, parts[i] between planes i - 1 and i, parts[count] above the last, each cut to
    // clip. Parts 0 .. i together hold clip()'s part below plane i, and parts i + 1 .. count its
    // part above: the same corners and crossings, each worked out once, where clip() at every
    // plane would find each crossing twice and test every corner again.
    void clipAtPlanes(const Box& clip, int axis, const float* positions, int count, Box* parts) const
    {
        for (int i = 0; i <= count; ++i)
            parts[i] = Box::empty();
        for (int v = 0; v < 3; ++v)
        {
            // Above plane k exactly when at or past it, as clip() sorts a corner.
            const float c = coordinates[v][axis];
            int k = 0;
            while (k < count && c >= positions[k])
                ++k;
            parts[k].grow(point[v]);
        }
        for (int s = 0; s < 3; ++s)
        {
            const int next = s == 2 ? 0 : s + 1;
            const float c1 = coordinates[s][axis], c2 = coordinates[next][axis];
            for (int k = 0; k < count; ++k)
            {
                const float position = positions[k];
                if ((c1 < position) == (c2 < position))
                    continue;
                const float t = (position - c1) / (c2 - c1);
                const __m128 crossing = _mm_add_ps(point[s], _mm_mul_ps(_mm_set1_ps(t), edge[s]));
                parts[k].grow(crossing);
                parts[k + 1].grow(crossing);
            }
        }
        for (int i = 0; i <= count; ++i)
            cut(parts[i], clip);
    }
    void clip(const Aabb& clip, int axis, float position, Aabb& below, Aabb& above) const
    {
        Box lower, upper;
        this->clip(Box::of(clip), axis, position, lower, upper);
        lower.storeTo(below);
        upper.storeTo(above);
    }

private:
    // intersect(box, clip): std::max(box.min, clip.min) and std::min(box.max, clip.max).
    static void cut(Box& box, const Box& clip)
    {
        box.min = _mm_max_ps(clip.min, box.min);
        box.max = _mm_min_ps(clip.max, box.max);
    }

    float coordinates[3][3];
    __m128 point[3];
    __m128 edge[3];
};

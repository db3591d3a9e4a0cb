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
            grown.growBy(*this);
            grown.storeTo(into);
        }
        // Aabb::grow: p < min ? p : min and p > max ? p : max.
        void grow(__m128 p)
        {
            min = _mm_min_ps(p, min);
            max = _mm_max_ps(p, max);
        }
        // Bvh::growBox(*this, other) of a box that is not empty, in registers.
        void growBy(const Box& other)
        {
            grow(other.min);
            grow(other.max);
        }
        // Aabb::isEmpty.
        bool isEmpty() const { return (_mm_movemask_ps(_mm_cmpgt_ps(min, max)) & 7) != 0; }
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
        {
            edge[s] = _mm_sub_ps(point[s == 2 ? 0 : s + 1], point[s]);
            _mm_storeu_ps(edgeOf[s], edge[s]);
        }
    }

    // The parts below and above position on axis, each cut to clip.
    void clip(const Box& clip, int axis, float position, Box& below, Box& above) const
    {
        below = above = Box::empty();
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
    void clip(const Aabb& clip, int axis, float position, Aabb& below, Aabb& above) const
    {
        Box lower, upper;
        this->clip(Box::of(clip), axis, position, lower, upper);
        lower.storeTo(below);
        upper.storeTo(above);
    }

    // Four boxes side by side, one a lane: lane i of min[a] is the lower corner's coordinate a
    // of the i-th box.
    struct Boxes4
    {
        __m128 min[3], max[3];

        // Bits of the lanes whose box is empty or a point, as Box::isUnusable.
        int unusable() const
        {
            __m128 empty = _mm_cmpgt_ps(min[0], max[0]), point = _mm_cmpeq_ps(min[0], max[0]);
            for (int a = 1; a < 3; ++a)
            {
                empty = _mm_or_ps(empty, _mm_cmpgt_ps(min[a], max[a]));
                point = _mm_and_ps(point, _mm_cmpeq_ps(min[a], max[a]));
            }
            return _mm_movemask_ps(_mm_or_ps(empty, point));
        }
        Box lane(int i) const
        {
            float lanes[2][3][4];
            for (int a = 0; a < 3; ++a)
            {
                _mm_storeu_ps(lanes[0][a], min[a]);
                _mm_storeu_ps(lanes[1][a], max[a]);
            }
            return {_mm_setr_ps(lanes[0][0][i], lanes[0][1][i], lanes[0][2][i], 0.0f),
                    _mm_setr_ps(lanes[1][0][i], lanes[1][1][i], lanes[1][2][i], 0.0f)};
        }
    };

    // clip at positions[0 .. count) four planes at a time: visit(first, lanes, below, above)
    // gets the parts at positions[first .. first + lanes) in the lanes of below and above, each
    // lane clip's boxes to the bit (the other lanes hold nothing), and returns false to stop.
    // The corners' sides and the edges that cross change only where a plane passes a corner, so
    // the planes go in runs between two corners, each run's corner boxes and crossing edges set
    // up once: a reference that spans many planes of a range (a box's side face spans every
    // plane of its short axis) costs a few instructions a plane. positions must be readable
    // three entries past count.
    template <class Visit>
    void sweep(const Box& clip, int axis, const float* positions, int count, Visit&& visit) const
    {
        if (count <= 0)
            return;
        Run run(*this, clip, axis, _mm_loadu_ps(positions));
        for (int first = 0; first < count;)
        {
            const __m128 position = _mm_loadu_ps(positions + first);
            const int lanes = run.lanesAlike(position, count - first);
            Boxes4 below, above;
            run.clip(position, below, above);
            if (!visit(first, lanes, below, above))
                return;
            first += lanes;
        }
    }

private:
    // The sweep's state over one axis: the constants of the clip box and of the corners' sides
    // and crossing edges of the current run, broadcast over the lanes.
    class Run
    {
    public:
        // first: lane 0 the first plane, whose sides the run starts with.
        Run(const TriangleClipper& triangle, const Box& clip, int axis, __m128 first) : triangle(triangle), axis(axis)
        {
            float bounds[2][4];
            _mm_storeu_ps(bounds[0], clip.min);
            _mm_storeu_ps(bounds[1], clip.max);
            for (int a = 0; a < 3; ++a)
            {
                clipMin[a] = _mm_set1_ps(bounds[0][a]);
                clipMax[a] = _mm_set1_ps(bounds[1][a]);
                along[a] = _mm_set1_ps(triangle.coordinates[a][axis]);
            }
            setUp(compare(first).key);
        }

        // How many of the (at most available) leading lanes share lane 0's sides, which become
        // the run's. A corner is below unless it is at or above the plane (as clip sorts it);
        // an edge crosses when its ends differ in lying below it: the two differ for NaN.
        int lanesAlike(__m128 position, int available)
        {
            const Sides at = compare(position);
            if (at.key != sides)
                setUp(at.key);
            int lanes = 1;
            while (lanes < 4 && lanes < available && (at.alike >> lanes & 1))
                ++lanes;
            return lanes;
        }

        // clip at the four positions, all with the run's sides: the corners in order, then the
        // crossings in edge order, each grown as clip grows it, then both parts cut.
        void clip(__m128 position, Boxes4& below, Boxes4& above) const
        {
            below = belowCorners;
            above = aboveCorners;
            for (int k = 0; k < crossings; ++k)
            {
                const Crossing& edge = crossing[k];
                const __m128 t = _mm_div_ps(_mm_sub_ps(position, edge.start), edge.span);
                for (int a = 0; a < 3; ++a)
                {
                    const __m128 at = _mm_add_ps(edge.point[a], _mm_mul_ps(t, edge.direction[a]));
                    below.min[a] = _mm_min_ps(at, below.min[a]);
                    below.max[a] = _mm_max_ps(at, below.max[a]);
                    above.min[a] = _mm_min_ps(at, above.min[a]);
                    above.max[a] = _mm_max_ps(at, above.max[a]);
                }
            }
            for (int a = 0; a < 3; ++a)
            {
                below.min[a] = _mm_max_ps(clipMin[a], below.min[a]);
                below.max[a] = _mm_min_ps(clipMax[a], below.max[a]);
                above.min[a] = _mm_max_ps(clipMin[a], above.min[a]);
                above.max[a] = _mm_min_ps(clipMax[a], above.max[a]);
            }
        }

    private:
        // key: lane 0's sides; alike: bits of the lanes with the same sides.
        struct Sides
        {
            int key, alike;
        };
        Sides compare(__m128 position) const
        {
            Sides at{0, 15};
            for (int c = 0; c < 3; ++c)
            {
                const int below = _mm_movemask_ps(_mm_cmpnge_ps(along[c], position));
                const int under = _mm_movemask_ps(_mm_cmplt_ps(along[c], position));
                at.alike &= ~(below ^ -(below & 1)) & ~(under ^ -(under & 1));
                at.key |= (below & 1) << c | (under & 1) << (c + 3);
            }
            return at;
        }

        struct Crossing
        {
            __m128 start, span, point[3], direction[3];
        };

        // key: bits 0 to 2 the corners below, 3 to 5 the corners under (for the edges).
        void setUp(int key)
        {
            sides = key;
            Box lower = Box::empty(), upper = Box::empty();
            for (int i = 0; i < 3; ++i)
                (key >> i & 1 ? lower : upper).grow(triangle.point[i]);
            spread(lower, belowCorners);
            spread(upper, aboveCorners);
            crossings = 0;
            for (int s = 0; s < 3; ++s)
            {
                const int next = s == 2 ? 0 : s + 1;
                if ((key >> (3 + s) & 1) == (key >> (3 + next) & 1))
                    continue;
                Crossing& edge = crossing[crossings++];
                const float c1 = triangle.coordinates[s][axis], c2 = triangle.coordinates[next][axis];
                edge.start = _mm_set1_ps(c1);
                edge.span = _mm_set1_ps(c2 - c1);
                for (int a = 0; a < 3; ++a)
                {
                    edge.point[a] = _mm_set1_ps(triangle.coordinates[s][a]);
                    edge.direction[a] = _mm_set1_ps(triangle.edgeOf[s][a]);
                }
            }
        }
        static void spread(const Box& box, Boxes4& lanes)
        {
            float corner[2][4];
            _mm_storeu_ps(corner[0], box.min);
            _mm_storeu_ps(corner[1], box.max);
            for (int a = 0; a < 3; ++a)
            {
                lanes.min[a] = _mm_set1_ps(corner[0][a]);
                lanes.max[a] = _mm_set1_ps(corner[1][a]);
            }
        }

        const TriangleClipper& triangle;
        const int axis;
        __m128 clipMin[3], clipMax[3], along[3];
        int sides = -1;
        Boxes4 belowCorners, aboveCorners;
        // Two edges cross a plane that has corners on both sides, none one that has not.
        Crossing crossing[2];
        int crossings = 0;
    };

    // intersect(box, clip): std::max(box.min, clip.min) and std::min(box.max, clip.max).
    static void cut(Box& box, const Box& clip)
    {
        box.min = _mm_max_ps(clip.min, box.min);
        box.max = _mm_min_ps(clip.max, box.max);
    }

    float coordinates[3][3];
    __m128 point[3];
    __m128 edge[3];
    float edgeOf[3][4];
};

#include "cuda/standin/kernels/WideTraversal.h"

#include <immintrin.h>
#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstddef>

#include "contract/BvhNode.h"

namespace cudaStandIn {

namespace wideTraversalDetail {

// Eight binary levels of pending children fit where the binary walk keeps one.
constexpr int stackSize = 2048;
// The reference walk's slab margin: the same boxes pass, so the same hits come back.
constexpr float slabMargin = 1e-5f;
// The widened test's factors on the inverse direction (RayWords::widened): the margin and some
// more, above the few roundings by which the two tests' distances part.
constexpr float entryWidening = 1.0f - (slabMargin + 2e-6f), exitWidening = 1.0f + (slabMargin + 2e-6f);
// Below this a direction's inverse times a bound's offset stays finite in any scene whose
// coordinates do (2^64).
constexpr float largestWidenedInverse = 18446744073709551616.0f;
constexpr int halfWidth = WideBvh::width / 2;

// Whether this processor (and its system, which must save the wide registers) runs AVX, and the
// population count the AVX ordering uses: the build's baseline is SSE2, so the AVX tests below are
// chosen at run time.
bool avxAvailable()
{
    static const bool available = __builtin_cpu_supports("avx") && __builtin_cpu_supports("popcnt");
    return available;
}

// And the fused multiply-adds of the fused box test.
bool fmaAvailable()
{
    static const bool available = avxAvailable() && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
}

// The fused box test's slack on the ray's origin term of an axis, relative (8 units of 2^-24, twice
// the roundings it covers: FusedRay) and absolute (the smallest normal float, above any rounding
// of a distance below it), and the origin terms up to which it holds.
constexpr float fusedSlack = 4.76837158203125e-7f, fusedAbsoluteSlack = FLT_MIN;
constexpr float largestFusedOffset = 1.2676506e30f; // 2^100

inline __m128 load(const float* lanes) { return _mm_load_ps(lanes); }

// Asks for every cache line of a record ahead of its use.
template <typename Record>
inline void prefetch(const Record& record)
{
    const char* bytes = reinterpret_cast<const char*>(&record);
    for (size_t line = 0; line < sizeof(Record); line += 64)
        _mm_prefetch(bytes + line, _MM_HINT_T0);
}

// The packs of a node's run that hold places entered (bit p of `places` for place p, lane p % 8
// of the run's pack p / 8), in order, with the lanes entered in each.
struct PacksEntered
{
    uint64_t rest;
    uint32_t pack;

    PacksEntered(uint64_t places, int32_t firstPack) : rest(places), pack(uint32_t(firstPack)) { skipEmpty(); }
    bool done() const { return rest == 0; }
    unsigned lanes() const { return unsigned(rest & WideBvh::allLanes); }
    void next()
    {
        rest >>= WideBvh::width;
        ++pack;
        skipEmpty();
    }

private:
    void skipEmpty()
    {
        if (rest == 0)
            return;
        const unsigned empty = unsigned(__builtin_ctzll(rest)) / WideBvh::width;
        rest >>= empty * WideBvh::width;
        pack += empty;
    }
};

// The lanes of the box test: the first child whose entry is nearest first, ties in lane order.
inline int nearestFirst(unsigned hits, const float entries[WideBvh::width], int order[WideBvh::width])
{
    int count = 0;
    for (unsigned bits = hits; bits != 0; bits &= bits - 1)
    {
        const int lane = __builtin_ctz(bits);
        int at = count++;
        for (; at > 0 && entries[lane] < entries[order[at - 1]]; --at)
            order[at] = order[at - 1];
        order[at] = lane;
    }
    return count;
}

// A ray's words as the AVX tests broadcast them into their lanes. Along an axis the ray enters a
// box at the slab of the bound its direction meets first: the lower one where the inverse is
// positive (its sign bit clear, +inf for a direction of +0), else the upper one. The reference
// walk takes the smaller and the larger of the two distances instead; they are the same numbers,
// and where a distance is NaN (a bound in the ray's origin, which it runs along) the reference
// leaves the axis out and the slab tests here leave that distance out: the other one then adds
// no limit either, for a box whose bounds are in order. So each lane enters and leaves where the
// reference's test has it, to the bit.
//
// Where the ray starts at a distance of 0 or more and runs along no axis, the walk takes a wider
// test of fewer steps, which the walk waits on at every node: the margin folds into the inverse
// direction (entryInverse, exitInverse), so each box is entered no later and left no earlier than
// in the reference's test, and every box that one meets is met. Distances below 0 matter to
// neither test, whose window starts at tMin. A box that only the wider test meets costs a visit,
// never a hit: the triangles' own test decides.
struct RayWords
{
    float origin[3], direction[3], inverse[3], tMin;
    float entryInverse[3], exitInverse[3];
    bool widened = true;
    // Float offsets of the entering and leaving rows of an axis in a node's lower and upper
    // rows (lower[axis] at 8 axis, upper[axis] at 24 + 8 axis).
    unsigned nearRow[3], farRow[3];

    explicit RayWords(const TraversalRay& ray) : tMin(ray.tMin)
    {
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            origin[axis] = ray.origin[axis];
            direction[axis] = ray.direction[axis];
            inverse[axis] = 1.0f / ray.direction[axis];
            entryInverse[axis] = inverse[axis] * entryWidening;
            exitInverse[axis] = inverse[axis] * exitWidening;
            widened = widened && std::fabs(inverse[axis]) <= largestWidenedInverse;
            const bool negative = std::signbit(inverse[axis]);
            nearRow[axis] = (negative ? 3 * WideBvh::width : 0) + axis * WideBvh::width;
            farRow[axis] = (negative ? 0 : 3 * WideBvh::width) + axis * WideBvh::width;
        }
        widened = widened && tMin >= 0.0f;
    }
};

static_assert(offsetof(WideBvh::Node, upper) == 3 * WideBvh::width * sizeof(float), "upper rows follow the lower");

inline const float* nodeRow(const WideBvh::Node& node, unsigned offset)
{
    return &node.lower[0][0] + offset;
}

// The AVX forms of the SSE tests of RayLanes below: the same operations lane for lane (and no
// fused multiply-adds, which would round otherwise), so both answer alike to the bit, in the
// reference's box test and in its widened form alike.
__attribute__((target("avx"))) unsigned boxesMetAvx(const WideBvh::Node& node, const RayWords& ray, float tMax,
                                                    float entries[WideBvh::width])
{
    __m256 nearT = _mm256_set1_ps(ray.tMin), farT = _mm256_set1_ps(tMax);
    if (ray.widened)
    {
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            const __m256 origin = _mm256_broadcast_ss(&ray.origin[axis]);
            const __m256 entry = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(nodeRow(node, ray.nearRow[axis])), origin),
                                               _mm256_broadcast_ss(&ray.entryInverse[axis]));
            const __m256 exit = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(nodeRow(node, ray.farRow[axis])), origin),
                                              _mm256_broadcast_ss(&ray.exitInverse[axis]));
            nearT = _mm256_max_ps(entry, nearT);
            farT = _mm256_min_ps(exit, farT);
        }
    }
    else
    {
        const __m256 signBit = _mm256_set1_ps(-0.0f), margin = _mm256_set1_ps(slabMargin);
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            const __m256 origin = _mm256_broadcast_ss(&ray.origin[axis]), inverse = _mm256_broadcast_ss(&ray.inverse[axis]);
            __m256 entry = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(nodeRow(node, ray.nearRow[axis])), origin), inverse);
            __m256 exit = _mm256_mul_ps(_mm256_sub_ps(_mm256_load_ps(nodeRow(node, ray.farRow[axis])), origin), inverse);
            entry = _mm256_sub_ps(entry, _mm256_mul_ps(_mm256_andnot_ps(signBit, entry), margin));
            exit = _mm256_add_ps(exit, _mm256_mul_ps(_mm256_andnot_ps(signBit, exit), margin));
            nearT = _mm256_max_ps(entry, nearT);
            farT = _mm256_min_ps(exit, farT);
        }
    }
    const unsigned met = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(nearT, farT, _CMP_LE_OS))) & node.lanes;
    if (met != 0)
        _mm256_storeu_ps(entries, nearT);
    return met;
}

// The widened test in one fused step a slab, the widening folded into the ray's words: a slab's
// distance D = (bound - origin) x inverse is taken as bound x inverse' - offset', rounded once,
// with an entering slab's inverse' = inverse x entryWidening and offset' = origin x inverse x
// entryWidening + slack, a leaving slab's with exitWidening and - slack (each word rounded). The
// words' roundings (2^-24 each, relative) move that distance by at most 2^-24 |D| and 4 x 2^-24 of
// the axis's origin term |origin x inverse|, which the slack (fusedSlack, twice that, and
// fusedAbsoluteSlack) covers; the widening covers the 2^-24 |D| and the reference's own roundings
// with room to spare. So where D >= 0 an entry is no later than the reference's and an exit no
// earlier; where D < 0 the entry stays below 0, so below tMin (the window starts at 0 or more,
// and an entry never precedes it), and the reference leaves the box out (its exit precedes tMin).
// Every box the reference's test meets is met, entering no later, in one step a slab, where a
// widening after the slabs (one more step in each of the node's chains) would wait on all of them.
struct FusedRay
{
    // Named one by one rather than in arrays, so that the walk keeps them in registers.
    __m256 entryInverseX, entryInverseY, entryInverseZ, entryOffsetX, entryOffsetY, entryOffsetZ;
    __m256 exitInverseX, exitInverseY, exitInverseZ, exitOffsetX, exitOffsetY, exitOffsetZ;
    // Byte offsets of the entering and leaving rows of each axis in a node.
    unsigned nearX, nearY, nearZ, farX, farY, farZ;
    // False where the widened test does not hold, or the offsets are too large for the slack.
    bool usable;
};

// The byte offsets of the rows a ray enters and leaves a node's boxes by along each axis, for each
// set of backward axes (bit a for axis a): a backward axis enters at its upper row.
struct RowBytes
{
    unsigned nearX, nearY, nearZ, farX, farY, farZ;
};
constexpr unsigned rowBytes = WideBvh::width * unsigned(sizeof(float)), upperBytes = 3 * rowBytes;
constexpr RowBytes rowBytesOf(unsigned backward)
{
    const auto entering = [backward](unsigned axis) { return axis * rowBytes + (backward >> axis & 1u) * upperBytes; };
    const auto leaving = [backward](unsigned axis) { return axis * rowBytes + (~backward >> axis & 1u) * upperBytes; };
    return {entering(0), entering(1), entering(2), leaving(0), leaving(1), leaving(2)};
}
constexpr RowBytes rowBytesBySign[8] = {rowBytesOf(0), rowBytesOf(1), rowBytesOf(2), rowBytesOf(3),
                                        rowBytesOf(4), rowBytesOf(5), rowBytesOf(6), rowBytesOf(7)};
static_assert(rowBytesBySign[5].nearZ == 2 * rowBytes + upperBytes && rowBytesBySign[5].farY == rowBytes + upperBytes,
              "a backward axis enters at its upper row");

// The fused ray's words worked out for the three axes at once, in the lanes of SSE registers (the
// set-up is paid once a ray, as often as a node's test).
__attribute__((target("avx2,fma"))) inline FusedRay fusedRay(const TraversalRay& ray)
{
    // Each word read on its own and the lanes put together in registers: the callers write a ray
    // field by field right before they trace it, and a load of four words at once would wait for
    // those stores. Lane 3 is zero (only the axes' lanes are read). Plain SSE steps, as a lambda
    // does not share this function's instruction set.
    const auto lanesOf = [](const Float3& v) {
        return _mm_movelh_ps(_mm_unpacklo_ps(_mm_set_ss(v.x), _mm_set_ss(v.y)), _mm_set_ss(v.z));
    };
    const __m128 origin = lanesOf(ray.origin), direction = lanesOf(ray.direction);
    const __m128 absolute = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), direction);
    const __m128 offset = _mm_mul_ps(origin, inverse);
    const __m128 magnitude = _mm_and_ps(offset, absolute);
    // False for a NaN, as the scalar comparisons are.
    const __m128 holds =
        _mm_and_ps(_mm_cmp_ps(_mm_and_ps(inverse, absolute), _mm_set1_ps(largestWidenedInverse), _CMP_LE_OQ),
                   _mm_cmp_ps(magnitude, _mm_set1_ps(largestFusedOffset), _CMP_LE_OQ));
    const __m128 slack = _mm_add_ps(_mm_mul_ps(magnitude, _mm_set1_ps(fusedSlack)), _mm_set1_ps(fusedAbsoluteSlack));
    const __m128 entering = _mm_set1_ps(entryWidening), leaving = _mm_set1_ps(exitWidening);
    const __m128 entryInverse = _mm_mul_ps(inverse, entering), exitInverse = _mm_mul_ps(inverse, leaving);
    const __m128 entryOffset = _mm_fmadd_ps(offset, entering, slack), exitOffset = _mm_fmsub_ps(offset, leaving, slack);
    FusedRay fused;
    fused.usable = (_mm_movemask_ps(holds) & 7) == 7 && ray.tMin >= 0.0f;
#define axisLanes(lanes, axis) _mm256_broadcastss_ps(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(axis, axis, axis, axis)))
    fused.entryInverseX = axisLanes(entryInverse, 0), fused.entryInverseY = axisLanes(entryInverse, 1);
    fused.entryInverseZ = axisLanes(entryInverse, 2), fused.entryOffsetX = axisLanes(entryOffset, 0);
    fused.entryOffsetY = axisLanes(entryOffset, 1), fused.entryOffsetZ = axisLanes(entryOffset, 2);
    fused.exitInverseX = axisLanes(exitInverse, 0), fused.exitInverseY = axisLanes(exitInverse, 1);
    fused.exitInverseZ = axisLanes(exitInverse, 2), fused.exitOffsetX = axisLanes(exitOffset, 0);
    fused.exitOffsetY = axisLanes(exitOffset, 1), fused.exitOffsetZ = axisLanes(exitOffset, 2);
#undef axisLanes
    const RowBytes& rows = rowBytesBySign[unsigned(_mm_movemask_ps(inverse)) & 7u];
    fused.nearX = rows.nearX, fused.nearY = rows.nearY, fused.nearZ = rows.nearZ;
    fused.farX = rows.farX, fused.farY = rows.farY, fused.farZ = rows.farZ;
    return fused;
}

// The fused widened slab test in lanes: boxes' bounds against one ray's words, or one box's bounds
// against the rays of a packet. Gives each lane's widened entry in `entries` and the lanes whose
// entry is no farther than their widened exit. One function for both walks, so that a ray of a
// packet meets a box exactly where its own walk does.
template <typename Rays>
__attribute__((target("avx2,fma"), always_inline)) inline unsigned fusedSlabs(const Rays& rays, __m256 nearX,
                                                                             __m256 nearY, __m256 nearZ, __m256 farX,
                                                                             __m256 farY, __m256 farZ, __m256 tMin,
                                                                             __m256 limits, __m256& entries)
{
    const __m256 entryX = _mm256_fmsub_ps(nearX, rays.entryInverseX, rays.entryOffsetX);
    const __m256 entryY = _mm256_fmsub_ps(nearY, rays.entryInverseY, rays.entryOffsetY);
    const __m256 entryZ = _mm256_fmsub_ps(nearZ, rays.entryInverseZ, rays.entryOffsetZ);
    const __m256 exitX = _mm256_fmsub_ps(farX, rays.exitInverseX, rays.exitOffsetX);
    const __m256 exitY = _mm256_fmsub_ps(farY, rays.exitInverseY, rays.exitOffsetY);
    const __m256 exitZ = _mm256_fmsub_ps(farZ, rays.exitInverseZ, rays.exitOffsetZ);
    entries = _mm256_max_ps(_mm256_max_ps(entryX, entryY), _mm256_max_ps(entryZ, tMin));
    const __m256 farT = _mm256_min_ps(_mm256_min_ps(exitX, exitY), _mm256_min_ps(exitZ, limits));
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(entries, farT, _CMP_LE_OS)));
}

__attribute__((target("avx2,fma"))) inline unsigned boxesMetFused(const WideBvh::Node& node, const FusedRay& ray,
                                                                   __m256 tMin, float tMax,
                                                                   float entries[WideBvh::width])
{
    // A macro, not a lambda: a lambda would not share this function's instruction set.
    const char* rows = reinterpret_cast<const char*>(&node);
#define row(bytes) _mm256_load_ps(reinterpret_cast<const float*>(rows + (bytes)))
    __m256 nearT;
    const unsigned met = fusedSlabs(ray, row(ray.nearX), row(ray.nearY), row(ray.nearZ), row(ray.farX),
                                    row(ray.farY), row(ray.farZ), tMin, _mm256_set1_ps(tMax), nearT);
#undef row
    // Stored whether or not a box is met: a branch would cost more than the store.
    _mm256_storeu_ps(entries, nearT);
    // No lane without a child passes, so the met lanes need no mask (one step fewer before the
    // next node's address): its empty box, lower bounds FLT_MAX and upper ones -FLT_MAX, is
    // entered along every axis past where it is left, by about 2 FLT_MAX |inverse| (1 or more, as
    // |inverse| >= 1 / FLT_MAX). The offsets' widening and slack, small parts of |origin x
    // inverse| <= FLT_MAX |inverse| (and FLT_MIN), and the one rounding of each distance (or its
    // overflow to an infinity of its sign) do not close that gap.
    return met;
}

// nearestFirst without its branches on the distances, which a walk cannot foretell: each lane's
// place is the number of lanes met that come before it (nearer, or as near in a lower lane).
__attribute__((target("avx,popcnt"))) int nearestFirstAvx(unsigned hits, const float entries[WideBvh::width],
                                                          int order[WideBvh::width])
{
    const __m256 all = _mm256_loadu_ps(entries);
    int count = 0;
    for (unsigned bits = hits; bits != 0; bits &= bits - 1, ++count)
    {
        const int lane = __builtin_ctz(bits);
        const __m256 mine = _mm256_broadcast_ss(entries + lane);
        const unsigned nearer = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(all, mine, _CMP_LT_OQ)));
        const unsigned asNear = unsigned(_mm256_movemask_ps(_mm256_cmp_ps(all, mine, _CMP_EQ_OQ))) & ((1u << lane) - 1u);
        order[__builtin_popcount((nearer | asNear) & hits)] = lane;
    }
    return count;
}

// The lanes whose entry lies beyond the limit, as the comparison entry > limit has them (false for
// a NaN): the lanes outside `hits` hold whatever the box test left there.
__attribute__((target("avx"))) inline unsigned beyondAvx(unsigned hits, const float entries[WideBvh::width],
                                                         float limit)
{
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(entries), _mm256_set1_ps(limit), _CMP_GT_OQ))) &
           hits;
}

__attribute__((target("avx"))) unsigned trianglesMetAvx(const WideBvh::TrianglePack& pack, const TraversalRay& ray,
                                                        float tMax, float hits[WideBvh::width])
{
    const __m256 e1x = _mm256_load_ps(pack.edge1[0]), e1y = _mm256_load_ps(pack.edge1[1]),
                 e1z = _mm256_load_ps(pack.edge1[2]);
    const __m256 e2x = _mm256_load_ps(pack.edge2[0]), e2y = _mm256_load_ps(pack.edge2[1]),
                 e2z = _mm256_load_ps(pack.edge2[2]);
    const __m256 dx = _mm256_broadcast_ss(&ray.direction[0]), dy = _mm256_broadcast_ss(&ray.direction[1]),
                 dz = _mm256_broadcast_ss(&ray.direction[2]);
    const __m256 px = _mm256_sub_ps(_mm256_mul_ps(dy, e2z), _mm256_mul_ps(dz, e2y));
    const __m256 py = _mm256_sub_ps(_mm256_mul_ps(dz, e2x), _mm256_mul_ps(dx, e2z));
    const __m256 pz = _mm256_sub_ps(_mm256_mul_ps(dx, e2y), _mm256_mul_ps(dy, e2x));
    const __m256 det =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e1x, px), _mm256_mul_ps(e1y, py)), _mm256_mul_ps(e1z, pz));
    const __m256 signBit = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // No way out here when no determinant passes: the lanes a walk tests fail together only for
    // triangles without area, too rarely to pay for the test at every pack.
    __m256 met = _mm256_and_ps(_mm256_cmp_ps(det, zero, _CMP_NEQ_UQ),
                               _mm256_cmp_ps(_mm256_andnot_ps(signBit, det), _mm256_set1_ps(INFINITY), _CMP_LT_OS));
    const __m256 inverseDet = _mm256_div_ps(one, det);
    const __m256 sx = _mm256_sub_ps(_mm256_broadcast_ss(&ray.origin[0]), _mm256_load_ps(pack.a[0]));
    const __m256 sy = _mm256_sub_ps(_mm256_broadcast_ss(&ray.origin[1]), _mm256_load_ps(pack.a[1]));
    const __m256 sz = _mm256_sub_ps(_mm256_broadcast_ss(&ray.origin[2]), _mm256_load_ps(pack.a[2]));
    const __m256 u = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(sx, px), _mm256_mul_ps(sy, py)), _mm256_mul_ps(sz, pz)), inverseDet);
    const __m256 qx = _mm256_sub_ps(_mm256_mul_ps(sy, e1z), _mm256_mul_ps(sz, e1y));
    const __m256 qy = _mm256_sub_ps(_mm256_mul_ps(sz, e1x), _mm256_mul_ps(sx, e1z));
    const __m256 qz = _mm256_sub_ps(_mm256_mul_ps(sx, e1y), _mm256_mul_ps(sy, e1x));
    const __m256 v = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, qx), _mm256_mul_ps(dy, qy)), _mm256_mul_ps(dz, qz)), inverseDet);
    const __m256 t = _mm256_mul_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(e2x, qx), _mm256_mul_ps(e2y, qy)), _mm256_mul_ps(e2z, qz)),
        inverseDet);
    const __m256 outsideU = _mm256_or_ps(_mm256_cmp_ps(u, zero, _CMP_LT_OS), _mm256_cmp_ps(u, one, _CMP_GT_OS));
    const __m256 outsideV =
        _mm256_or_ps(_mm256_cmp_ps(v, zero, _CMP_LT_OS), _mm256_cmp_ps(_mm256_add_ps(u, v), one, _CMP_GT_OS));
    const __m256 outside = _mm256_or_ps(outsideU, outsideV);
    met = _mm256_andnot_ps(outside, met);
    met = _mm256_and_ps(met, _mm256_and_ps(_mm256_cmp_ps(t, _mm256_broadcast_ss(&ray.tMin), _CMP_GE_OS),
                                           _mm256_cmp_ps(t, _mm256_set1_ps(tMax), _CMP_LE_OS)));
    _mm256_storeu_ps(hits, t);
    return unsigned(_mm256_movemask_ps(met));
}

} // namespace wideTraversalDetail

using namespace wideTraversalDetail;

// A ray of one space in every lane, for the tests of a node's boxes and a pack's triangles: with
// AVX, eight lanes at once from the ray's words; else four at a time from SSE registers that hold
// the ray over the whole walk of its space.
// (The parameter is not named isa: the class's member of that name would hide it here.)
template <WideTraversal::Isa laneIsa>
struct WideTraversal::RayLanes
{
    static constexpr bool withAvx = laneIsa == Isa::Avx;
    const TraversalRay& ray;
    RayWords words;
    __m128 origin[3], direction[3], inverse[3];
    __m128 tMin, signBit = _mm_set1_ps(-0.0f), margin = _mm_set1_ps(slabMargin);

    explicit RayLanes(const TraversalRay& ray) : ray(ray), words(ray), tMin(_mm_set1_ps(ray.tMin))
    {
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            origin[axis] = _mm_set1_ps(words.origin[axis]);
            direction[axis] = _mm_set1_ps(words.direction[axis]);
            inverse[axis] = _mm_set1_ps(words.inverse[axis]);
        }
    }

    // Bit c is set when lane c's box is met within [tMin, tMax], entering at entries[c].
    unsigned boxesMet(const WideBvh::Node& node, float tMax, float entries[WideBvh::width]) const
    {
        if (withAvx)
            return boxesMetAvx(node, words, tMax, entries);
        unsigned met = 0;
        for (int half = 0; half < WideBvh::width; half += halfWidth)
            if ((node.lanes >> half) & 15u)
                met |= boxesMet(node, half, tMax, entries + half) << half;
        return met;
    }

    // The lanes of `hits`, nearest entry first.
    int nearestFirst(unsigned hits, const float entries[WideBvh::width], int order[WideBvh::width]) const
    {
        return withAvx ? nearestFirstAvx(hits, entries, order) : wideTraversalDetail::nearestFirst(hits, entries, order);
    }

    // The lanes of `hits` entered beyond `limit`.
    unsigned beyond(unsigned hits, const float entries[WideBvh::width], float limit) const
    {
        if (withAvx)
            return beyondAvx(hits, entries, limit);
        unsigned far = 0;
        for (unsigned rest = hits; rest != 0; rest &= rest - 1)
            if (entries[__builtin_ctz(rest)] > limit)
                far |= 1u << __builtin_ctz(rest);
        return far;
    }

    // Bit c is set when lane c of `mask` holds a triangle met within [tMin, tMax], at hits[c].
    unsigned trianglesMet(const WideBvh::TrianglePack& pack, unsigned mask, float tMax,
                          float hits[WideBvh::width]) const
    {
        if (withAvx)
            return trianglesMetAvx(pack, ray, tMax, hits) & mask;
        unsigned met = 0;
        for (int half = 0; half < WideBvh::width; half += halfWidth)
            if ((mask >> half) & 15u)
                met |= trianglesMet(pack, half, tMax, hits + half) << half;
        return met & mask;
    }

private:
    // ReferenceTraversal::hitsBox in the four lanes from `first`, rounding for rounding, with the
    // entering and leaving slabs the ray's direction picks (RayWords), or its widened form. A slab distance 0 × inf
    // (the ray runs in the slab's plane) is NaN, and max(NaN, near) keeps near as
    // std::max(near, NaN) does (min likewise far), so that distance does not limit the span.
    unsigned boxesMet(const WideBvh::Node& node, int first, float tMax, float entries[halfWidth]) const
    {
        __m128 nearT = tMin, farT = _mm_set1_ps(tMax);
        for (unsigned axis = 0; axis < 3; ++axis)
        {
            const __m128 nearOffset = _mm_sub_ps(load(nodeRow(node, words.nearRow[axis]) + first), origin[axis]);
            const __m128 farOffset = _mm_sub_ps(load(nodeRow(node, words.farRow[axis]) + first), origin[axis]);
            __m128 entry, exit;
            if (words.widened)
            {
                entry = _mm_mul_ps(nearOffset, _mm_set1_ps(words.entryInverse[axis]));
                exit = _mm_mul_ps(farOffset, _mm_set1_ps(words.exitInverse[axis]));
            }
            else
            {
                entry = _mm_mul_ps(nearOffset, inverse[axis]);
                exit = _mm_mul_ps(farOffset, inverse[axis]);
                entry = _mm_sub_ps(entry, _mm_mul_ps(_mm_andnot_ps(signBit, entry), margin));
                exit = _mm_add_ps(exit, _mm_mul_ps(_mm_andnot_ps(signBit, exit), margin));
            }
            nearT = _mm_max_ps(entry, nearT);
            farT = _mm_min_ps(exit, farT);
        }
        const unsigned met = unsigned(_mm_movemask_ps(_mm_cmple_ps(nearT, farT))) & (unsigned(node.lanes) >> first);
        if (met != 0)
            _mm_storeu_ps(entries, nearT);
        return met & 15u;
    }

    // primitiveRecord::intersectTriangle in the four lanes from `first` with its roundings in its
    // order (each dot product as (x + y) + z).
    unsigned trianglesMet(const WideBvh::TrianglePack& pack, int first, float tMax, float hits[halfWidth]) const
    {
        const __m128 e1x = load(pack.edge1[0] + first), e1y = load(pack.edge1[1] + first),
                     e1z = load(pack.edge1[2] + first);
        const __m128 e2x = load(pack.edge2[0] + first), e2y = load(pack.edge2[1] + first),
                     e2z = load(pack.edge2[2] + first);
        const __m128 &dx = direction[0], &dy = direction[1], &dz = direction[2];
        const __m128 px = _mm_sub_ps(_mm_mul_ps(dy, e2z), _mm_mul_ps(dz, e2y));
        const __m128 py = _mm_sub_ps(_mm_mul_ps(dz, e2x), _mm_mul_ps(dx, e2z));
        const __m128 pz = _mm_sub_ps(_mm_mul_ps(dx, e2y), _mm_mul_ps(dy, e2x));
        const __m128 det = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e1x, px), _mm_mul_ps(e1y, py)), _mm_mul_ps(e1z, pz));
        // Neither zero nor infinite nor NaN.
        __m128 met = _mm_and_ps(_mm_cmpneq_ps(det, _mm_setzero_ps()),
                                _mm_cmplt_ps(_mm_andnot_ps(signBit, det), _mm_set1_ps(INFINITY)));
        if (_mm_movemask_ps(met) == 0)
            return 0;
        const __m128 inverseDet = _mm_div_ps(_mm_set1_ps(1.0f), det);
        const __m128 sx = _mm_sub_ps(origin[0], load(pack.a[0] + first)),
                     sy = _mm_sub_ps(origin[1], load(pack.a[1] + first)),
                     sz = _mm_sub_ps(origin[2], load(pack.a[2] + first));
        const __m128 u = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, px), _mm_mul_ps(sy, py)), _mm_mul_ps(sz, pz)), inverseDet);
        const __m128 qx = _mm_sub_ps(_mm_mul_ps(sy, e1z), _mm_mul_ps(sz, e1y));
        const __m128 qy = _mm_sub_ps(_mm_mul_ps(sz, e1x), _mm_mul_ps(sx, e1z));
        const __m128 qz = _mm_sub_ps(_mm_mul_ps(sx, e1y), _mm_mul_ps(sy, e1x));
        const __m128 v = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, qx), _mm_mul_ps(dy, qy)), _mm_mul_ps(dz, qz)), inverseDet);
        const __m128 t = _mm_mul_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(e2x, qx), _mm_mul_ps(e2y, qy)), _mm_mul_ps(e2z, qz)), inverseDet);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        // The scalar test's rejections, each false for a NaN as there.
        const __m128 outside = _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(u, zero), _mm_cmpgt_ps(u, one)),
                                         _mm_or_ps(_mm_cmplt_ps(v, zero), _mm_cmpgt_ps(_mm_add_ps(u, v), one)));
        met = _mm_andnot_ps(outside, met);
        met = _mm_and_ps(met, _mm_and_ps(_mm_cmpge_ps(t, tMin), _mm_cmple_ps(t, _mm_set1_ps(tMax))));
        const unsigned bits = unsigned(_mm_movemask_ps(met));
        if (bits != 0)
            _mm_storeu_ps(hits, t);
        return bits;
    }
};

// With fused multiply-adds, the widened box test in one fused step a slab (boxesMetFused) where
// it holds (the walk takes the AVX tests for the other rays); the triangles as with AVX (this
// file is compiled without contractions, so the AVX tests round here as they do there).
template <>
struct WideTraversal::RayLanes<WideTraversal::Isa::Fma>
{
    const TraversalRay& ray;
    FusedRay fused;
    __m256 tMin;

    __attribute__((target("avx2,fma"))) explicit RayLanes(const TraversalRay& ray)
        : ray(ray), fused(fusedRay(ray)), tMin(_mm256_set1_ps(ray.tMin))
    {
    }

    // Only for a ray the fused test holds for (fused.usable): the walk hands the others to the
    // AVX tests.
    __attribute__((target("avx2,fma"))) unsigned boxesMet(const WideBvh::Node& node, float tMax,
                                                          float entries[WideBvh::width]) const
    {
        return boxesMetFused(node, fused, tMin, tMax, entries);
    }

    __attribute__((target("avx2,fma,popcnt"))) int nearestFirst(unsigned hits, const float entries[WideBvh::width],
                                                                int order[WideBvh::width]) const
    {
        return nearestFirstAvx(hits, entries, order);
    }

    __attribute__((target("avx2,fma"))) unsigned beyond(unsigned hits, const float entries[WideBvh::width],
                                                        float limit) const
    {
        return beyondAvx(hits, entries, limit);
    }

    __attribute__((target("avx2,fma"))) unsigned trianglesMet(const WideBvh::TrianglePack& pack, unsigned mask,
                                                              float tMax, float hits[WideBvh::width]) const
    {
        return trianglesMetAvx(pack, ray, tMax, hits) & mask;
    }
};

// The farther children waiting to be walked; a walk of one space pops no deeper than where it
// started.
struct WideTraversal::Stack
{
    Pending entries[stackSize];
    int depth = 0;
};

WideTraversal::WideTraversal(const ReferenceTraversal::Arrays& arrays, const WideBvh* layout, Lanes lanes)
    : arrays(arrays), reference(arrays), binary(arrays),
      isa(lanes == Lanes::Sse || !avxAvailable() ? Isa::Sse
          : lanes == Lanes::Fastest && fmaAvailable() ? Isa::Fma
                                                      : Isa::Avx),
      // The displaced march's steps follow the span up to the nearest hit so far, so only the
      // binary walk's order gives the reference walk's hits.
      layout(layout != nullptr && arrays.nodeCount > 0 && !arrays.displacement.isPresent() &&
                     layout->madeFrom(arrays) && !layout->isEmpty()
                 ? layout
                 : nullptr),
      fetchAhead(this->layout != nullptr && !this->layout->fitsInCache())
{
}

template <WideTraversal::Isa isa, bool instanceRoots, bool fetchAhead, typename Visitor>
WideTraversal::Outcome WideTraversal::walkFrom(Pending current, const TraversalRay& traced, uint32_t instance,
                                               Stack& stack, float& tMax, Visitor& visitor) const
{
    // With the fused test, only for a ray it holds for: the callers hand the others to the AVX
    // tests.
    const RayLanes<isa> lanes(traced);
    const WideBvh& wide = *layout;
    // The stack's depth and the nearest hit so far are kept here, in registers, over the walk of
    // this space: a stacked distance might be the caller's tMax for all the compiler knows, so
    // it would reload both after every push. They are handed back on every way out.
    const int floor = stack.depth;
    int depth = floor;
    float limit = tMax;
    const auto leave = [&](Outcome outcome) {
        stack.depth = depth;
        tMax = limit;
        return outcome;
    };
    for (;;)
    {
        if (current.reference < 0)
        {
            const WideBvh::Leaf& leaf = wide.leaf(uint32_t(~current.reference));
            if (instanceRoots && __builtin_expect(leaf.ofInstance != 0, 0))
            {
                // An instance's triangles: met with the ray in the mesh's space, as the walk of an
                // instance root's subtree meets them (which finds the leaf and nothing below it).
                TraversalRay local;
                if (reference.instanceRay(uint32_t(leaf.instanceSlot()), leaf.interpolates != 0, traced, local))
                {
                    stack.depth = depth;
                    float innerLimit = limit;
                    const Outcome outcome = walkInstance<isa, fetchAhead>(
                        current, local, uint32_t(leaf.instanceSlot()), stack, innerLimit, visitor);
                    limit = innerLimit;
                    if (outcome != Outcome::Finished)
                        return leave(outcome);
                }
            }
            else if (visitor.leaf(leaf, lanes, instance, limit))
                return leave(Outcome::Ended);
        }
        else
        {
            const WideBvh::Node& node = wide.nodeAt(current.reference);
            if (instanceRoots && __builtin_expect(node.instanceSlot >= 0, 0))
            {
                // An instance root: its subtree is walked with the ray in the mesh's space, on the
                // same stack, and the world walk goes on where that walk falls back to it.
                TraversalRay local;
                if (reference.instanceRay(uint32_t(node.instanceSlot), node.instanceFlag == 1, traced, local))
                {
                    // Handed over by copy, so that this walk's own stay unaliased.
                    stack.depth = depth;
                    float innerLimit = limit;
                    const Outcome outcome = walkInstance<isa, fetchAhead>(
                        current, local, uint32_t(node.instanceSlot), stack, innerLimit, visitor);
                    limit = innerLimit;
                    if (outcome != Outcome::Finished)
                        return leave(outcome);
                }
            }
            else
            {
                float entries[WideBvh::width];
                unsigned hits = lanes.boxesMet(node, limit, entries);
                // One box entered, not an inlined leaf's: the most common case goes on at once,
                // past the work the others take (nothing to ask for ahead, nothing to order), and
                // laid out in the loop's line rather than jumped to.
                if (__builtin_expect((hits & node.inlineLeaves) == 0 && __builtin_popcount(hits) == 1, 1))
                {
                    const unsigned only = unsigned(__builtin_ctz(hits));
                    current = {node.child[only], entries[only]};
                    continue;
                }
                // The nodes entered next are asked for now: their misses overlap with this
                // node's triangle tests, and a stacked one's with the walk until it is popped.
                // A lone child node with no triangles before it is loaded at once, which the
                // request would only delay.
                const unsigned childNodes = hits & ~node.inlineLeaves;
                if (fetchAhead && ((childNodes & (childNodes - 1)) != 0 || childNodes != hits))
                    for (unsigned rest = childNodes; rest != 0; rest &= rest - 1)
                        if (const int32_t child = node.child[__builtin_ctz(rest)]; child >= 0)
                            prefetch(wide.nodeAt(child));
                if (const unsigned inlined = hits & node.inlineLeaves; inlined != 0)
                {
                    // The places of the entered leaves' triangles in the node's run, met pack by pack.
                    uint64_t places = 0;
                    for (unsigned rest = inlined; rest != 0; rest &= rest - 1)
                    {
                        const int lane = __builtin_ctz(rest);
                        const unsigned count = node.leafCount[lane];
                        places |= (count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1) << node.leafFirst[lane];
                    }
                    // All the packs asked for at once, so that their misses overlap (one alone is
                    // loaded at once). Both loops pass over the packs without a place entered in
                    // one step: the leaves the ray enters often lie packs apart in the run.
                    if (fetchAhead && (places >> WideBvh::width) != 0)
                        for (PacksEntered packs(places, node.pack); !packs.done(); packs.next())
                            prefetch(wide.pack(packs.pack));
                    for (PacksEntered packs(places, node.pack); !packs.done(); packs.next())
                        if (visitor.triangles(wide.pack(packs.pack), packs.lanes(), lanes, instance, limit))
                            return leave(Outcome::Ended);
                    // What is left to enter, of the boxes that still begin within the nearest hit.
                    hits &= ~inlined;
                    hits &= ~lanes.beyond(hits, entries, limit);
                }
                if (hits != 0)
                {
                    const unsigned second = hits & (hits - 1);
                    if (second == 0)
                    {
                        const unsigned only = unsigned(__builtin_ctz(hits));
                        current = {node.child[only], entries[only]};
                        continue;
                    }
                    if ((second & (second - 1)) == 0)
                    {
                        // Two, the most common count past one: ordered without the sort's
                        // set-up, the lower lane first where they tie, as the sort has them.
                        const int low = __builtin_ctz(hits), high = __builtin_ctz(second);
                        const bool swapped = entries[high] < entries[low];
                        const int nearer = swapped ? high : low, farther = swapped ? low : high;
                        if (depth < stackSize)
                            stack.entries[depth++] = {node.child[farther], entries[farther]};
                        current = {node.child[nearer], entries[nearer]};
                        continue;
                    }
                    int order[WideBvh::width];
                    const int count = lanes.nearestFirst(hits, entries, order);
                    // The nearest goes on at once; the others wait, nearer ones on top.
                    for (int i = count - 1; i > 0; --i)
                        if (depth < stackSize)
                            stack.entries[depth++] = {node.child[order[i]], entries[order[i]]};
                    current = {node.child[order[0]], entries[order[0]]};
                    continue;
                }
            }
        }
        // A box that the ray now enters beyond its nearest hit so far would fail the box test
        // the walk made when it stacked it: nothing in it can be nearer.
        do
        {
            if (depth == floor)
                return leave(Outcome::Finished);
            current = stack.entries[--depth];
        } while (current.entry > limit);
    }
}

template <WideTraversal::Isa isa, bool fetchAhead, typename Visitor>
inline WideTraversal::Outcome WideTraversal::walkInstance(Pending current, const TraversalRay& local,
                                                          uint32_t instance, Stack& stack, float& tMax,
                                                          Visitor& visitor) const
{
    if constexpr (isa == Isa::Fma)
        return walkInstanceWithFma<fetchAhead>(current, local, instance, stack, tMax, visitor);
    else if constexpr (isa == Isa::Avx)
        return walkInstanceWithAvx<fetchAhead>(current, local, instance, stack, tMax, visitor);
    else
        return walkInstanceWithSse<fetchAhead>(current, local, instance, stack, tMax, visitor);
}

template <bool fetchAhead, typename Visitor>
__attribute__((target("avx"), flatten, noinline)) WideTraversal::Outcome
WideTraversal::walkInstanceWithAvx(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                   float& tMax, Visitor& visitor) const
{
    return walkFrom<Isa::Avx, false, fetchAhead>(current, local, instance, stack, tMax, visitor);
}

template <bool fetchAhead, typename Visitor>
__attribute__((target("avx2,fma,popcnt"), flatten, noinline)) WideTraversal::Outcome
WideTraversal::walkInstanceWithFma(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                   float& tMax, Visitor& visitor) const
{
    // The fused test does not hold for this ray: the AVX tests walk the instance's space (a world
    // ray the walk of the world hands over before it starts).
    if (!fusedRay(local).usable)
        return walkInstanceWithAvx<fetchAhead>(current, local, instance, stack, tMax, visitor);
    return walkFrom<Isa::Fma, false, fetchAhead>(current, local, instance, stack, tMax, visitor);
}

template <bool fetchAhead, typename Visitor>
__attribute__((noinline)) WideTraversal::Outcome
WideTraversal::walkInstanceWithSse(Pending current, const TraversalRay& local, uint32_t instance, Stack& stack,
                                   float& tMax, Visitor& visitor) const
{
    return walkFrom<Isa::Sse, false, fetchAhead>(current, local, instance, stack, tMax, visitor);
}

// The walk of the world, from the visitor's start to its answer: the stack and the visitor are
// this function's own, so that the member that dispatches to it keeps no frame.
template <WideTraversal::Isa isa, bool fetchAhead, typename Visitor>
inline typename Visitor::Answer WideTraversal::walkWorld(const TraversalRay& ray) const
{
    Visitor visitor{*layout, reference};
    Stack stack;
    float tMax = ray.tMax;
    // Without instance roots in the layout the walk need not look for them at every node.
    const Outcome outcome =
        layout->holdsInstanceRoots()
            ? walkFrom<isa, true, fetchAhead>({0, -FLT_MAX}, ray, 0xFFFFFFFFu, stack, tMax, visitor)
            : walkFrom<isa, false, fetchAhead>({0, -FLT_MAX}, ray, 0xFFFFFFFFu, stack, tMax, visitor);
    return visitor.answer(outcome);
}

// With the AVX tests, the whole of it (and of the instances it enters) compiled for AVX, so that
// the tests are inlined into it.
template <bool fetchAhead, typename Visitor>
__attribute__((target("avx"), flatten, noinline)) typename Visitor::Answer
WideTraversal::walkWithAvx(const TraversalRay& ray) const
{
    return walkWorld<Isa::Avx, fetchAhead, Visitor>(ray);
}

// And with the fused box test, where it holds for the ray. The AVX walk of the other rays is out
// of this one's line, where its loop does not take the registers this one keeps its ray in.
template <bool fetchAhead, typename Visitor>
__attribute__((target("avx2,fma,popcnt"), flatten)) typename Visitor::Answer
WideTraversal::walkWithFma(const TraversalRay& ray) const
{
    if (!fusedRay(ray).usable)
        return walkWithAvx<fetchAhead, Visitor>(ray);
    return walkWorld<Isa::Fma, fetchAhead, Visitor>(ray);
}

// And with the SSE tests, out of line like the others, so that the member that dispatches keeps
// no frame of its own.
template <bool fetchAhead, typename Visitor>
__attribute__((noinline)) typename Visitor::Answer WideTraversal::walkWithSse(const TraversalRay& ray) const
{
    return walkWorld<Isa::Sse, fetchAhead, Visitor>(ray);
}

// Inlined into its callers: a member of an exported class is otherwise called through the
// library's procedure linkage table, once per ray.
template <typename Visitor>
__attribute__((always_inline)) inline typename Visitor::Answer WideTraversal::walk(const TraversalRay& ray) const
{
    switch (isa)
    {
    case Isa::Fma: return fetchAhead ? walkWithFma<true, Visitor>(ray) : walkWithFma<false, Visitor>(ray);
    case Isa::Avx: return fetchAhead ? walkWithAvx<true, Visitor>(ray) : walkWithAvx<false, Visitor>(ray);
    case Isa::Sse: break;
    }
    return fetchAhead ? walkWithSse<true, Visitor>(ray) : walkWithSse<false, Visitor>(ray);
}

// What the closest-hit walk does with the primitives it meets: it keeps the best hit and cuts the
// ray's window to it.
struct WideTraversal::ClosestVisitor
{
    using Answer = TraversalHit;
    const WideBvh& wide;
    const ReferenceTraversal& reference;
    TraversalHit best{};

    TraversalHit answer(Outcome) const { return best; }

    // The triangles of the lanes in `mask`.
    template <typename Lanes>
    bool triangles(const WideBvh::TrianglePack& pack, unsigned mask, const Lanes& lanes, uint32_t instance,
                   float& tMax)
    {
        float hits[WideBvh::width];
        for (unsigned met = lanes.trianglesMet(pack, mask, tMax, hits); met != 0; met &= met - 1)
        {
            const int lane = __builtin_ctz(met);
            if (best.take(hits[lane], pack.primitive[lane], instance))
                tMax = hits[lane];
        }
        return false;
    }
    template <typename Lanes>
    bool leaf(const WideBvh::Leaf& leaf, const Lanes& lanes, uint32_t instance, float& tMax)
    {
        for (uint32_t p = 0; p < WideBvh::packCount(leaf); ++p)
            triangles(wide.pack(leaf.firstPack + p), WideBvh::packLanes(leaf, p), lanes, instance, tMax);
        for (uint32_t i = 0; i < leaf.otherCount; ++i)
        {
            const uint32_t primitive = wide.other(leaf.firstOther + i);
            float t;
            if (reference.intersect(primitive, lanes.ray, instance, tMax, t) && best.take(t, primitive, instance))
                tMax = t;
        }
        return false;
    }
};

// The any-hit walk ends at the first primitive it meets.
struct WideTraversal::AnyVisitor
{
    using Answer = bool;
    const WideBvh& wide;
    const ReferenceTraversal& reference;

    bool answer(Outcome outcome) const { return outcome == Outcome::Ended; }

    template <typename Lanes>
    bool triangles(const WideBvh::TrianglePack& pack, unsigned mask, const Lanes& lanes, uint32_t, float& tMax)
    {
        float hits[WideBvh::width];
        return lanes.trianglesMet(pack, mask, tMax, hits) != 0;
    }
    template <typename Lanes>
    bool leaf(const WideBvh::Leaf& leaf, const Lanes& lanes, uint32_t instance, float& tMax)
    {
        for (uint32_t p = 0; p < WideBvh::packCount(leaf); ++p)
            if (triangles(wide.pack(leaf.firstPack + p), WideBvh::packLanes(leaf, p), lanes, instance, tMax))
                return true;
        float t;
        for (uint32_t i = 0; i < leaf.otherCount; ++i)
            if (reference.intersect(wide.other(leaf.firstOther + i), lanes.ray, instance, tMax, t))
                return true;
        return false;
    }
};

// ---- the walk of a packet -------------------------------------------------------------------

// The fused box test's words of eight rays, ray r in lane r (a packet of fewer rays repeats its
// first in the lanes it leaves empty, which the walk never reads): the box of one child is then
// tested for all the rays at once, each lane with the very steps of boxesMetFused for that ray.
// The rays share the rows they enter and leave by (their directions lie in one octant). Only the
// window starts are a packet's own: one ray's walk is handed its start apart.
struct WideTraversal::PacketRays : wideTraversalDetail::FusedRay
{
    __m256 tMin;
};

// A child waiting to be walked by the rays of `rays`, entering its box at entries' lane of each.
struct alignas(32) WideTraversal::PacketPending
{
    __m256 entries;
    int32_t reference;
    unsigned rays;
};

namespace wideTraversalDetail {

// Room for the farther children of a packet's walk; where it is full a child is walked ray by ray
// at once instead.
constexpr int packetStackSize = 512;
// A subtree entered by no more rays than this is walked ray by ray: the packet's test of a box
// costs as much as eight rays' tests, whichever of them enter it.
constexpr int fewestPacketRays = 1;

__attribute__((target("avx2,fma"))) inline float lane(__m256 lanes, int index)
{
    alignas(32) float words[WideBvh::width];
    _mm256_store_ps(words, lanes);
    return words[index];
}

// The packet's rays that meet child `c`'s box within their limits, entering at `entries`' lanes:
// the slab test of fusedSlabs, with the child's bounds broadcast and the rays in lanes.
template <typename Packet>
__attribute__((target("avx2,fma"), always_inline)) inline unsigned raysMeetingBox(const WideBvh::Node& node, int c,
                                                                                 const Packet& rays, __m256 limits,
                                                                                 __m256& entries)
{
    const char* rows = reinterpret_cast<const char*>(&node) + c * int(sizeof(float));
#define bound(bytes) _mm256_broadcast_ss(reinterpret_cast<const float*>(rows + (bytes)))
    const unsigned met = fusedSlabs(rays, bound(rays.nearX), bound(rays.nearY), bound(rays.nearZ), bound(rays.farX),
                                    bound(rays.farY), bound(rays.farZ), rays.tMin, limits, entries);
#undef bound
    return met;
}

// The rays whose entry lies beyond their limit, as the single walk's entry > limit has them.
__attribute__((target("avx2,fma"))) inline unsigned raysBeyond(__m256 entries, __m256 limits)
{
    return unsigned(_mm256_movemask_ps(_mm256_cmp_ps(entries, limits, _CMP_GT_OQ)));
}

} // namespace wideTraversalDetail

template <bool fetchAhead, typename Visitor>
__attribute__((target("avx2,fma,popcnt"), flatten, noinline)) WideTraversal::Outcome
WideTraversal::walkWorldAlone(Pending current, const TraversalRay& ray, Stack& stack, float& tMax,
                              Visitor& visitor) const
{
    return layout->holdsInstanceRoots()
               ? walkFrom<Isa::Fma, true, fetchAhead>(current, ray, 0xFFFFFFFFu, stack, tMax, visitor)
               : walkFrom<Isa::Fma, false, fetchAhead>(current, ray, 0xFFFFFFFFu, stack, tMax, visitor);
}

template <bool fetchAhead>
__attribute__((target("avx2,fma,popcnt"), flatten)) bool
WideTraversal::walkPacket(const TraversalRay* rays, unsigned count, TraversalHit* hits) const
{
    PacketRays packet;
    // The rays' entering and leaving inverses and offsets by axis and their window starts, a lane each.
    alignas(32) float words[13][WideBvh::width];
    alignas(32) float limits[WideBvh::width];
    for (unsigned r = 0; r < unsigned(WideBvh::width); ++r)
    {
        const TraversalRay& ray = rays[r < count ? r : 0];
        const FusedRay fused = fusedRay(ray);
        if (!fused.usable)
            return false;
        if (r == 0)
        {
            packet.nearX = fused.nearX, packet.nearY = fused.nearY, packet.nearZ = fused.nearZ;
            packet.farX = fused.farX, packet.farY = fused.farY, packet.farZ = fused.farZ;
        }
        else if (fused.nearX != packet.nearX || fused.nearY != packet.nearY || fused.nearZ != packet.nearZ)
            return false; // another octant (the leaving rows follow from the entering ones)
        words[0][r] = _mm256_cvtss_f32(fused.entryInverseX), words[1][r] = _mm256_cvtss_f32(fused.entryInverseY);
        words[2][r] = _mm256_cvtss_f32(fused.entryInverseZ), words[3][r] = _mm256_cvtss_f32(fused.entryOffsetX);
        words[4][r] = _mm256_cvtss_f32(fused.entryOffsetY), words[5][r] = _mm256_cvtss_f32(fused.entryOffsetZ);
        words[6][r] = _mm256_cvtss_f32(fused.exitInverseX), words[7][r] = _mm256_cvtss_f32(fused.exitInverseY);
        words[8][r] = _mm256_cvtss_f32(fused.exitInverseZ), words[9][r] = _mm256_cvtss_f32(fused.exitOffsetX);
        words[10][r] = _mm256_cvtss_f32(fused.exitOffsetY), words[11][r] = _mm256_cvtss_f32(fused.exitOffsetZ);
        words[12][r] = ray.tMin;
        limits[r] = ray.tMax;
    }
    packet.entryInverseX = _mm256_load_ps(words[0]), packet.entryInverseY = _mm256_load_ps(words[1]);
    packet.entryInverseZ = _mm256_load_ps(words[2]), packet.entryOffsetX = _mm256_load_ps(words[3]);
    packet.entryOffsetY = _mm256_load_ps(words[4]), packet.entryOffsetZ = _mm256_load_ps(words[5]);
    packet.exitInverseX = _mm256_load_ps(words[6]), packet.exitInverseY = _mm256_load_ps(words[7]);
    packet.exitInverseZ = _mm256_load_ps(words[8]), packet.exitOffsetX = _mm256_load_ps(words[9]);
    packet.exitOffsetY = _mm256_load_ps(words[10]), packet.exitOffsetZ = _mm256_load_ps(words[11]);
    packet.tMin = _mm256_load_ps(words[12]);

    const WideBvh& wide = *layout;
    TraversalHit best[WideBvh::width];
    __m256 limitLanes = _mm256_load_ps(limits);
    // Ray r's hit at t on a triangle of the world, kept (and its limit cut to it) when it improves
    // on the ray's best.
    const auto take = [&](unsigned r, float t, uint32_t primitive) {
        if (best[r].take(t, primitive, 0xFFFFFFFFu))
            limits[r] = t;
    };
    // The subtree at `reference` walked by ray r alone, on the single walk's own stack.
    Stack alone;
    const auto walkAlone = [&](unsigned r, int32_t reference, float entry) {
        ClosestVisitor visitor{wide, this->reference, best[r]};
        walkWorldAlone<fetchAhead>({reference, entry}, rays[r], alone, limits[r], visitor);
        best[r] = visitor.best;
    };
    alignas(32) PacketPending stack[packetStackSize];
    int depth = 0;
    PacketPending current{_mm256_set1_ps(-FLT_MAX), 0, (1u << count) - 1u};
    for (;;)
    {
        if (__builtin_popcount(current.rays) <= fewestPacketRays)
        {
            for (unsigned rest = current.rays; rest != 0; rest &= rest - 1)
            {
                const unsigned r = unsigned(__builtin_ctz(rest));
                walkAlone(r, current.reference, lane(current.entries, int(r)));
            }
            limitLanes = _mm256_load_ps(limits);
        }
        else if (current.reference < 0)
        {
            const WideBvh::Leaf& leaf = wide.leaf(uint32_t(~current.reference));
            for (unsigned rest = current.rays; rest != 0; rest &= rest - 1)
            {
                const unsigned r = unsigned(__builtin_ctz(rest));
                ClosestVisitor visitor{wide, reference, best[r]};
                TraversalRay local;
                // An instance's leaf: each ray meets its triangles in the mesh's space as its own
                // walk does.
                if (leaf.ofInstance == 0)
                    visitor.leaf(leaf, RayLanes<Isa::Fma>(rays[r]), 0xFFFFFFFFu, limits[r]);
                else if (reference.instanceRay(uint32_t(leaf.instanceSlot()), leaf.interpolates != 0, rays[r], local))
                    walkInstanceWithFma<fetchAhead>({current.reference, lane(current.entries, int(r))}, local,
                                                    uint32_t(leaf.instanceSlot()), alone, limits[r], visitor);
                best[r] = visitor.best;
            }
            limitLanes = _mm256_load_ps(limits);
        }
        else if (const WideBvh::Node& root = wide.nodeAt(current.reference);
                 __builtin_expect(root.instanceSlot >= 0, 0))
        {
            // An instance root: each ray walks its subtree in the mesh's space as its own walk
            // does.
            for (unsigned rest = current.rays; rest != 0; rest &= rest - 1)
            {
                const unsigned r = unsigned(__builtin_ctz(rest));
                TraversalRay local;
                if (!reference.instanceRay(uint32_t(root.instanceSlot), root.instanceFlag == 1, rays[r], local))
                    continue;
                ClosestVisitor visitor{wide, reference, best[r]};
                walkInstanceWithFma<fetchAhead>({current.reference, lane(current.entries, int(r))}, local,
                                                uint32_t(root.instanceSlot), alone, limits[r], visitor);
                best[r] = visitor.best;
            }
            limitLanes = _mm256_load_ps(limits);
        }
        else
        {
            const WideBvh::Node& node = wide.nodeAt(current.reference);
            alignas(32) float entries[WideBvh::width][WideBvh::width];
            unsigned met[WideBvh::width];
            unsigned children = 0;
            for (unsigned rest = node.lanes; rest != 0; rest &= rest - 1)
            {
                const int c = __builtin_ctz(rest);
                __m256 entered;
                met[c] = raysMeetingBox(node, c, packet, limitLanes, entered) & current.rays;
                _mm256_store_ps(entries[c], entered);
                children |= met[c] != 0 ? 1u << c : 0u;
            }
            const unsigned childNodes = children & ~node.inlineLeaves;
            if (fetchAhead && ((childNodes & (childNodes - 1)) != 0 || childNodes != children))
                for (unsigned rest = childNodes; rest != 0; rest &= rest - 1)
                    if (const int32_t child = node.child[__builtin_ctz(rest)]; child >= 0)
                        prefetch(wide.nodeAt(child));
            if (const unsigned inlined = children & node.inlineLeaves; inlined != 0)
            {
                // Each ray meets the triangles of the leaves it entered, as its own walk would.
                uint64_t places[WideBvh::width] = {};
                unsigned withTriangles = 0;
                for (unsigned rest = inlined; rest != 0; rest &= rest - 1)
                {
                    const int c = __builtin_ctz(rest);
                    const unsigned size = node.leafCount[c];
                    const uint64_t run = (size >= 64 ? ~uint64_t(0) : (uint64_t(1) << size) - 1) << node.leafFirst[c];
                    withTriangles |= met[c];
                    for (unsigned entering = met[c]; entering != 0; entering &= entering - 1)
                        places[__builtin_ctz(entering)] |= run;
                }
                for (unsigned rest = withTriangles; rest != 0; rest &= rest - 1)
                {
                    const unsigned r = unsigned(__builtin_ctz(rest));
                    for (PacksEntered packs(places[r], node.pack); !packs.done(); packs.next())
                    {
                        const WideBvh::TrianglePack& pack = wide.pack(packs.pack);
                        float t[WideBvh::width];
                        for (unsigned found = trianglesMetAvx(pack, rays[r], limits[r], t) & packs.lanes(); found != 0;
                             found &= found - 1)
                        {
                            const int at = __builtin_ctz(found);
                            take(r, t[at], pack.primitive[at]);
                        }
                    }
                }
                limitLanes = _mm256_load_ps(limits);
                children &= ~inlined;
                for (unsigned rest = children; rest != 0; rest &= rest - 1)
                {
                    const int c = __builtin_ctz(rest);
                    met[c] &= ~raysBeyond(_mm256_load_ps(entries[c]), limitLanes);
                    if (met[c] == 0)
                        children &= ~(1u << c);
                }
            }
            if (children != 0)
            {
                // Nearest first by the entry of the lowest ray that enters each box.
                int order[WideBvh::width];
                float keys[WideBvh::width];
                int n = 0;
                for (unsigned rest = children; rest != 0; rest &= rest - 1, ++n)
                {
                    const int c = __builtin_ctz(rest);
                    keys[c] = entries[c][__builtin_ctz(met[c])];
                    int at = n;
                    for (; at > 0 && keys[c] < keys[order[at - 1]]; --at)
                        order[at] = order[at - 1];
                    order[at] = c;
                }
                for (int i = n - 1; i > 0; --i)
                {
                    const int c = order[i];
                    if (depth < packetStackSize)
                        stack[depth++] = {_mm256_load_ps(entries[c]), node.child[c], met[c]};
                    else
                    {
                        for (unsigned rest = met[c]; rest != 0; rest &= rest - 1)
                        {
                            const unsigned r = unsigned(__builtin_ctz(rest));
                            walkAlone(r, node.child[c], entries[c][r]);
                        }
                        limitLanes = _mm256_load_ps(limits);
                    }
                }
                const int c = order[0];
                current = {_mm256_load_ps(entries[c]), node.child[c], met[c]};
                continue;
            }
        }
        // The rays that now enter a waiting box beyond their nearest hit so far leave it out.
        do
        {
            if (depth == 0)
            {
                for (unsigned r = 0; r < count; ++r)
                    hits[r] = best[r];
                return true;
            }
            current = stack[--depth];
            current.rays &= ~raysBeyond(current.entries, limitLanes);
        } while (current.rays == 0);
    }
}

void WideTraversal::closestHits(const TraversalRay* rays, unsigned count, TraversalHit* hits) const
{
    for (unsigned first = 0; first < count; first += WideBvh::width)
    {
        const unsigned size = std::min(count - first, unsigned(WideBvh::width));
        // The packet's walk takes the fused box test.
        const bool together = size > 1 && layout != nullptr && isa == Isa::Fma;
        if (together && (fetchAhead ? walkPacket<true>(rays + first, size, hits + first)
                                    : walkPacket<false>(rays + first, size, hits + first)))
            continue;
        for (unsigned i = first; i < first + size; ++i)
            hits[i] = closestHit(rays[i]);
    }
}

TraversalHit WideTraversal::closestHit(const TraversalRay& ray) const
{
    if (layout == nullptr)
        return binary.closestHit(ray);
    return walk<ClosestVisitor>(ray);
}

bool WideTraversal::anyHit(const TraversalRay& ray) const
{
    if (layout == nullptr)
        return binary.anyHit(ray);
    return walk<AnyVisitor>(ray);
}

} // namespace cudaStandIn

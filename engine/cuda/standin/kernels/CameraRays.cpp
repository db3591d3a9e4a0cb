/*
 * Turns film samples into primary rays from a camera block copied out of raw bytes, and maps world
 * points back onto the film. A sample first becomes an eye and a position within that eye's image,
 * then takes the panoramic or the thin lens path, and finish adds what both share. Frames and ray
 * set-ups come in shutter-open and shutter-close pairs, blended by time when the camera moves; for
 * a lens camera at rest the constructor works out one view per eye. The four-ray path repeats the
 * scalar lens arithmetic in SSE lanes, so a change to one must be made in the other.
 */
#include "cuda/standin/kernels/CameraRays.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "contract/GeoMath.h"

namespace cudaStandIn {

namespace cameraRaysDetail {

using namespace geomath;

constexpr float pi = 3.14159265358979f;

Float3 toFloat3(const CameraBlock::Vec3& v) { return {v.x, v.y, v.z}; }
CameraBlock::Vec3 toVec3(const Float3& v) { return {v.x, v.y, v.z}; }

// Blends component by component, so a blended axis can come out shorter than unit length: halfway
// between two perpendicular unit axes it is about 0.707 long. Code that needs a unit axis has to
// normalize the result.
CameraBlock::Frame lerpFrame(const CameraBlock::Frame& open, const CameraBlock::Frame& close, float time)
{
    auto mix = [time](const CameraBlock::Vec3& a, const CameraBlock::Vec3& b) {
        return toVec3(lerp(toFloat3(a), toFloat3(b), time));
    };
    return {mix(open.position, close.position), mix(open.a, close.a), mix(open.b, close.b), mix(open.c, close.c)};
}

Float3 normalizeOr(const Float3& v, const Float3& fallback)
{
    const float l = length(v);
    // A NaN length fails the first test and an overflowed one the second: a component of 1e30
    // squares past the float range, so the length is infinite and the fallback is returned.
    return l > 0.0f && std::isfinite(l) ? scale(v, 1.0f / l) : fallback;
}

// A direction of a cube face at face coordinates s, t in [-1, 1] (t downward), in the cube
// map's own axes (x, y, z), the faces in the order +x, -x, +y, -y, +z, -z.
Float3 cubeFaceDirection(int face, float s, float t)
{
    switch (face)
    {
    // The result is not unit length: the face centre s = t = 0 gives (1, 0, 0), but the corner s =
    // t = -1 gives (1, 1, 1). panoramicRay normalizes it.
    case 0: return {1.0f, -t, -s};
    case 1: return {-1.0f, -t, s};
    case 2: return {s, 1.0f, t};
    case 3: return {s, -1.0f, -t};
    case 4: return {s, -t, 1.0f};
    default: return {-s, -t, -1.0f};
    }
}

// How much of the eye distance a panoramic direction keeps: all of it at the horizon, falling
// off towards the cut-off latitude and none beyond it.
float eyeDistanceShare(float sinLatitude, float sinCutoff, float falloff)
{
    // Written as a negation so that a NaN cut-off also lands here, along with zero and negative
    // ones; the eye distance is then kept in full at every latitude.
    if (!(sinCutoff > 0.0f))
        return 1.0f;
    // With sinCutoff 0.8 and sinLatitude 0.4 the share is 0.5, and a falloff of 2 makes it 0.25.
    // Without a positive falloff the full distance holds right up to the cut-off.
    const float share = 1.0f - std::fabs(sinLatitude) / sinCutoff;
    if (share <= 0.0f)
        return 0.0f;
    return falloff > 0.0f ? std::pow(share, falloff) : 1.0f;
}

} // namespace cameraRaysDetail

using namespace cameraRaysDetail;

CameraRays::CameraRays(const unsigned char* blockBytes)
{
    // Has to come first, since everything below reads camera. The bytes are copied and the pointer
    // is not kept, so the buffer need not outlive this call.
    std::memcpy(static_cast<void*>(&camera), blockBytes, CameraBlock::kernelImageSize);
    // Filled before restingViews because lensViewAt takes its axis from viewAxis, which reads
    // restingAxes for a camera at rest.
    for (int eye = 0; eye < 2; ++eye)
        restingAxes[eye] = normalizeOr(toFloat3(camera.frames[eye].a), {0, 0, 1});
    // Panoramic and moving cameras leave restingViews unfilled, so their paths must not read it.
    // The time passed here has no effect, as nothing is blended while the camera rests.
    if (!camera.isPanoramic() && !camera.moving)
        for (int eye = 0; eye < 2; ++eye)
            restingViews[eye] = lensViewAt(eye, 0.0f);
    // Edge 0 gives exponent 1 and edge 1 gives 0.5, so the radius becomes the square root of u.
    // Negative edges count as 0.
    lensExponent = 1.0f / (1.0f + std::max(camera.apertureEdge, 0.0f));
}

CameraRays::LensView CameraRays::lensViewAt(int eye, float time) const
{
    const CameraBlock::RaySetup setup = setupAt(eye, time);
    const CameraBlock::Frame frame = frameAt(eye, time);
    // The braces fill LensView by position and its seven members share one type, so two swapped
    // entries would still compile.
    return {toFloat3(frame.position), toFloat3(frame.b),       toFloat3(frame.c),      viewAxis(frame, eye),
            toFloat3(setup.origin),  toFloat3(setup.xStep), toFloat3(setup.yStep)};
}

Float3 CameraRays::viewAxis(const CameraBlock::Frame& frame, int eye) const
{
    // A blended axis has lost its unit length, so it is normalized for each time. A camera at rest
    // ignores the frame argument and uses the axis stored by the constructor.
    if (camera.moving)
        return normalizeOr(toFloat3(frame.a), {0, 0, 1});
    // The frame a resting camera gives an eye, as frameAt picks it.
    return restingAxes[camera.isPanoramic() || camera.stereoOutput == CameraBlock::DISABLED ? 0 : eye];
}

CameraBlock::Frame CameraRays::frameAt(int eye, float time) const
{
    // Entries 0 and 1 of frames are the eyes at shutter open, 2 and 3 the same eyes at shutter
    // close. Panoramic cameras use entry 0 for both eyes because panoramicRay offsets the eyes
    // itself.
    const int open = camera.isPanoramic() || camera.stereoOutput == CameraBlock::DISABLED ? 0 : eye;
    if (!camera.moving)
        return camera.frames[open];
    return lerpFrame(camera.frames[open], camera.frames[open + 2], time);
}

float CameraRays::depthOf(const Float3& point, int eye, float time) const
{
    const CameraBlock::Frame frame = frameAt(eye, time);
    const Float3 axis = normalizeOr(toFloat3(frame.a), {0, 0, 1});
    // Signed, and measured along the axis rather than along the line of sight: a point 3 ahead and
    // 4 to the side has depth 3, and a point behind the eye a negative depth.
    return dot(sub(point, toFloat3(frame.position)), axis);
}

CameraRays::EyePoint CameraRays::eyePoint(const CameraSample& sample) const
{
    const float width = float(camera.filmWidth), height = float(camera.filmHeight);
    // An empty film does not stop the computation; the flag travels with the point until finish
    // clears the ray's valid with it.
    EyePoint point{0, sample.filmX, sample.filmY, width > 0.0f && height > 0.0f};
    switch (camera.stereoOutput)
    {
    case CameraBlock::RIGHT_EYE:
        point.eye = 1;
        break;
    case CameraBlock::ANAGLYPHIC:
        point.eye = int(sample.eyeChoice & 1u);
        break;
    // Each eye's image fills one half; the ray set-up spans the whole film, so the half is
    // stretched back over it.
    case CameraBlock::SIDE_BY_SIDE:
        // On a film 40 wide, filmX 30 gives eye 1 and x = 2 * (30 - 20) = 20, the middle of the
        // right image. The dividing column itself, 20, belongs to the right eye and maps to x = 0.
        point.eye = sample.filmX >= 0.5f * width ? 1 : 0;
        point.x = 2.0f * (sample.filmX - float(point.eye) * 0.5f * width);
        break;
    case CameraBlock::OVER_UNDER:
        point.eye = sample.filmY >= 0.5f * height ? 1 : 0;
        point.y = 2.0f * (sample.filmY - float(point.eye) * 0.5f * height);
        break;
    default:
        break;
    }
    return point;
}

CameraRay CameraRays::ray(const CameraSample& sample) const
{
    const EyePoint point = eyePoint(sample);
    CameraRay result = camera.isPanoramic() ? panoramicRay(point, sample) : thinLensRay(point, sample);
    finish(point, sample, result);
    return result;
}

void CameraRays::finish(const EyePoint& point, const CameraSample& sample, CameraRay& ray) const
{
    ray.time = sample.time;
    ray.eye = point.eye;
    // Combines two independent failures, a panoramic point without a direction and an empty film,
    // so neither may overwrite the other.
    ray.valid = ray.valid && point.valid;
    if (camera.stereoOutput == CameraBlock::ANAGLYPHIC)
        ray.filter = toFloat3(point.eye == 0 ? camera.leftFilter : camera.rightFilter);
}

void CameraRays::rays(const CameraSample samples[together], CameraRay out[together]) const
{
    CameraRay* const places[together] = {&out[0], &out[1], &out[2], &out[3]};
    rays(samples, places);
}

void CameraRays::rays(const CameraSample samples[together], CameraRay* const out[together]) const
{
    static_assert(together == 4, "a place for each ray");
    EyePoint points[together];
    bool oneEye = true;
    // The eyes are needed before the path is chosen, because the lanes read a single LensView for
    // all four rays. On a side-by-side film 40 wide, samples at x = 3 and x = 33 fall to different
    // eyes and go one by one.
    for (unsigned i = 0; i < together; ++i)
    {
        points[i] = eyePoint(samples[i]);
        oneEye = oneEye && points[i].eye == points[0].eye;
    }
    const bool inLanes =
        !camera.isPanoramic() && !camera.moving && !camera.orthographic && camera.distortion == 0.0f && oneEye;
    if (!inLanes)
    {
        for (unsigned i = 0; i < together; ++i)
            *out[i] = ray(samples[i]);
        return;
    }
    const int view = camera.stereoOutput == CameraBlock::DISABLED ? 0 : points[0].eye;
    thinLensRays(points, samples, restingViews[view], out);
    // Must follow thinLensRays, which resets every output ray and would wipe the time, eye and
    // filter set here.
    for (unsigned i = 0; i < together; ++i)
        finish(points[i], samples[i], *out[i]);
}

CameraBlock::RaySetup CameraRays::setupAt(int eye, float time) const
{
    const int open = camera.stereoOutput == CameraBlock::DISABLED ? 0 : eye;
    CameraBlock::RaySetup setup = camera.raySetups[open];
    if (camera.moving)
    {
        const CameraBlock::RaySetup& close = camera.raySetups[open + 2];
        // The braced value is complete before it is assigned, so each setup member read on the
        // right is still the shutter-open one.
        setup = {toVec3(lerp(toFloat3(setup.origin), toFloat3(close.origin), time)),
                 toVec3(lerp(toFloat3(setup.xStep), toFloat3(close.xStep), time)),
                 toVec3(lerp(toFloat3(setup.yStep), toFloat3(close.yStep), time))};
    }
    return setup;
}

// Inverts the lens-centre ray by solving a 3 by 3 linear system with Cramer's rule. The film point
// is not checked against the film's bounds, and the early failures leave filmX and filmY
// unwritten.
bool CameraRays::project(const Float3& point, int eye, float time, float& filmX, float& filmY) const
{
    if (camera.isPanoramic())
        return false;
    const CameraBlock::RaySetup setup = setupAt(eye, time);
    const CameraBlock::Frame frame = frameAt(eye, time);
    const Float3 xs = toFloat3(setup.xStep), ys = toFloat3(setup.yStep);
    // The film point (fx, fy) lies at corner + fx xs + fy ys, corner being pixel (0, 0)'s corner.
    const Float3 corner = sub(toFloat3(setup.origin), scale(add(xs, ys), 0.5f));
    float eyeX, eyeY;
    if (camera.orthographic)
    {
        // point = corner + fx xs + fy ys + depth axis.
        const Float3 q = sub(point, corner), axis = toFloat3(frame.a);
        // Zero when the axis lies in the plane of the two steps, where no unique film point
        // exists. The axis needs no normalizing, since its length cancels in the divisions below.
        const float det = dot(axis, cross(xs, ys));
        if (det == 0.0f)
            return false;
        eyeX = dot(axis, cross(q, ys)) / det;
        eyeY = dot(axis, cross(xs, q)) / det;
    }
    else
    {
        // point - position = l (corner + fx xs + fy ys), solved for l, l fx and l fy.
        const Float3 q = sub(point, toFloat3(frame.position));
        // For a perspective camera the set-up's origin is an offset from the eye, so corner is
        // used as a direction here; for an orthographic one it is a point in world space.
        const float det = dot(corner, cross(xs, ys));
        if (det == 0.0f)
            return false;
        const float l = dot(q, cross(xs, ys)) / det;
        // Rejects points behind the eye, the eye position itself, where l is 0, and a NaN l.
        if (!(l > 0.0f))
            return false;
        eyeX = dot(corner, cross(q, ys)) / det / l;
        eyeY = dot(corner, cross(xs, q)) / det / l;
    }
    const float width = float(camera.filmWidth), height = float(camera.filmHeight);
    filmX = eyeX;
    filmY = eyeY;
    // Undoes the stretch of eyePoint: on a film 40 wide, eye 1 with eyeX 20 gives 0.5 * 20 + 20 =
    // 30.
    if (camera.stereoOutput == CameraBlock::SIDE_BY_SIDE)
        filmX = 0.5f * eyeX + float(eye) * 0.5f * width;
    else if (camera.stereoOutput == CameraBlock::OVER_UNDER)
        filmY = 0.5f * eyeY + float(eye) * 0.5f * height;
    return std::isfinite(filmX) && std::isfinite(filmY);
}

CameraRay CameraRays::thinLensRay(const EyePoint& point, const CameraSample& sample) const
{
    // A moving camera needs a fresh view for each sample, since every sample may carry its own
    // time.
    if (camera.moving)
        return thinLensRay(point, sample, lensViewAt(point.eye, sample.time));
    return thinLensRay(point, sample, restingViews[camera.stereoOutput == CameraBlock::DISABLED ? 0 : point.eye]);
}

CameraRay CameraRays::thinLensRay(const EyePoint& point, const CameraSample& sample, const LensView& view) const
{
    const Float3& axis = view.axis;
    // The set-up names the centre of pixel (0, 0), half a step inside the film's corner.
    const Float3 onFilm =
        add(view.origin, add(scale(view.xStep, point.x - 0.5f), scale(view.yStep, point.y - 0.5f)));
    CameraRay ray;
    if (camera.orthographic)
    {
        ray.origin = onFilm;
        ray.direction = axis;
        // The direction is the unit view axis itself, so the clip depth already is the distance
        // along the ray.
        ray.tMin = std::max(0.0f, camera.nearClipDepth);
        return ray;
    }
    Float3 direction = onFilm;
    if (camera.distortion != 0.0f)
    {
        // Radial distortion in the image plane at unit distance.
        const Float3 offset = sub(direction, scale(axis, dot(direction, axis)));
        // Only the part perpendicular to the axis is scaled, so the film centre stays put: with
        // distortion 0.3 an offset of length 1 grows to 1.3.
        direction = add(scale(axis, dot(direction, axis)), scale(offset, 1.0f + camera.distortion * dot(offset, offset)));
    }
    ray.origin = view.position;
    ray.direction = normalizeOr(direction, axis);
    if (camera.aperture > 0.0f && camera.focalDepth > 0.0f)
    {
        // Every lens point sees the pinhole ray's point on the focal plane.
        const float along = dot(ray.direction, axis);
        // focalDepth is measured along the axis, so a slanted ray travels farther: depth 4 with
        // along 0.8 gives a distance of 5.
        const Float3 focus = add(ray.origin, scale(ray.direction, camera.focalDepth / along));
        // An edge of 1 spreads the lens points evenly over the disc; larger values push them outward.
        const float u = std::clamp(sample.lensU, 0.0f, 1.0f);
        const float radius = lensExponent == 1.0f ? u : std::pow(u, lensExponent); // pow(u, 1) is u
        const float angle = 2.0f * pi * sample.lensV;
        const Float3 lens = add(ray.origin, add(scale(view.c, radius * std::cos(angle) * camera.aperture),
                                                scale(view.b, radius * std::sin(angle) * camera.apertureScaled)));
        ray.origin = lens;
        ray.direction = normalizeOr(sub(focus, lens), ray.direction);
    }
    // Taken again because the lens step may have turned the ray. Near clip 2 with along 0.8 starts
    // the ray at 2.5, while a ray that does not advance along the axis starts at 0.
    const float along = dot(ray.direction, axis);
    ray.tMin = camera.nearClipDepth > 0.0f && along > 0.0f ? camera.nearClipDepth / along : 0.0f;
    return ray;
}

namespace cameraRaysDetail::lanes {

// Three coordinates of four vectors, a lane each: what the lane code of thinLensRays works on.
struct Lanes3
{
    __m128 x, y, z;
};

inline __m128 splat(float v) { return _mm_set1_ps(v); }

inline Lanes3 splat(const Float3& v) { return {splat(v.x), splat(v.y), splat(v.z)}; }

// The geomath operations lane by lane, each rounding as its scalar form does.
inline Lanes3 add(const Lanes3& a, const Lanes3& b)
{
    return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}

inline Lanes3 sub(const Lanes3& a, const Lanes3& b)
{
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}

inline Lanes3 scale(const Lanes3& a, __m128 s) { return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)}; }

inline __m128 dot(const Lanes3& a, const Lanes3& b)
{
    // The grouping (x + y) + z matters: another order could round differently and break the
    // bit-for-bit match with the one-sample rays.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}

inline __m128 select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    // Each mask lane must be all ones or all zeros, as the SSE comparisons produce; a mixed mask
    // would blend the bits of both values.
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

inline Lanes3 select(__m128 mask, const Lanes3& whenSet, const Lanes3& otherwise)
{
    return {select(mask, whenSet.x, otherwise.x), select(mask, whenSet.y, otherwise.y),
            select(mask, whenSet.z, otherwise.z)};
}

// normalizeOr: the length's reciprocal where it is positive and finite (false for NaN too).
inline Lanes3 normalizeOr(const Lanes3& v, const Lanes3& fallback)
{
    const __m128 l = _mm_sqrt_ps(dot(v, v));
    const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(l, _mm_setzero_ps()), _mm_cmplt_ps(l, splat(INFINITY)));
    // The division runs in every lane, even for a zero length, and select then drops the useless
    // result. Multiplying by the reciprocal, as the scalar form does, keeps the rounding equal.
    return select(usable, scale(v, _mm_div_ps(splat(1.0f), l)), fallback);
}

// Lane i of v into member of *rays[i].
inline void store(const Lanes3& v, Float3 CameraRay::*member, CameraRay* const rays[4])
{
    // _mm_store_ps requires 16-byte aligned addresses.
    alignas(16) float x[4], y[4], z[4];
    _mm_store_ps(x, v.x);
    _mm_store_ps(y, v.y);
    _mm_store_ps(z, v.z);
    for (int i = 0; i < 4; ++i)
        rays[i]->*member = {x[i], y[i], z[i]};
}

} // namespace cameraRaysDetail::lanes

void CameraRays::thinLensRays(const EyePoint points[together], const CameraSample samples[together],
                              const LensView& view, CameraRay* const out[together]) const
{
    static_assert(together == 4, "one SSE lane a ray");
    using lanes::Lanes3;
    // The steps of thinLensRay, in its order.
    const Lanes3 axis = lanes::splat(view.axis);
    const __m128 half = lanes::splat(0.5f);
    // _mm_set_ps takes the highest lane first, so the reversed order puts point 0 in lane 0, where
    // the loads and stores expect it.
    const __m128 x = _mm_set_ps(points[3].x, points[2].x, points[1].x, points[0].x);
    const __m128 y = _mm_set_ps(points[3].y, points[2].y, points[1].y, points[0].y);
    const Lanes3 onFilm =
        lanes::add(lanes::splat(view.origin), lanes::add(lanes::scale(lanes::splat(view.xStep), _mm_sub_ps(x, half)),
                                                         lanes::scale(lanes::splat(view.yStep), _mm_sub_ps(y, half))));
    Lanes3 origin = lanes::splat(view.position);
    Lanes3 direction = lanes::normalizeOr(onFilm, axis);
    if (camera.aperture > 0.0f && camera.focalDepth > 0.0f)
    {
        const __m128 toFocus = _mm_div_ps(lanes::splat(camera.focalDepth), lanes::dot(direction, axis));
        const Lanes3 focus = lanes::add(origin, lanes::scale(direction, toFocus));
        alignas(16) float alongC[together], alongB[together];
        // The power, sine and cosine go through the same scalar calls as thinLensRay, which keeps
        // their bits equal.
        for (unsigned i = 0; i < together; ++i)
        {
            const float u = std::clamp(samples[i].lensU, 0.0f, 1.0f);
            const float radius = lensExponent == 1.0f ? u : std::pow(u, lensExponent);
            const float angle = 2.0f * pi * samples[i].lensV;
            alongC[i] = radius * std::cos(angle) * camera.aperture;
            alongB[i] = radius * std::sin(angle) * camera.apertureScaled;
        }
        const Lanes3 lens = lanes::add(origin, lanes::add(lanes::scale(lanes::splat(view.c), _mm_load_ps(alongC)),
                                                          lanes::scale(lanes::splat(view.b), _mm_load_ps(alongB))));
        origin = lens;
        direction = lanes::normalizeOr(lanes::sub(focus, lens), direction);
    }
    const __m128 along = lanes::dot(direction, axis);
    const __m128 nearClip = lanes::splat(camera.nearClipDepth), zero = _mm_setzero_ps();
    const __m128 clipped = _mm_and_ps(_mm_cmpgt_ps(nearClip, zero), _mm_cmpgt_ps(along, zero));
    alignas(16) float tMin[together];
    // Masking with zero bits yields +0.0, the value the scalar code picks for an unclipped ray,
    // and discards the quotient where along is 0.
    _mm_store_ps(tMin, _mm_and_ps(clipped, _mm_div_ps(nearClip, along)));
    // Resets rays the caller may be reusing, so no old filter or valid flag survives; the stores
    // of origin and direction must come after it.
    for (unsigned i = 0; i < together; ++i)
    {
        *out[i] = CameraRay();
        out[i]->tMin = tMin[i];
    }
    lanes::store(origin, &CameraRay::origin, out);
    lanes::store(direction, &CameraRay::direction, out);
}

bool CameraRays::panoramicDirection(float x, float y, Float3& local) const
{
    const CameraBlock::PanoramicFields& p = camera.panoramic;
    const float width = float(camera.filmWidth), height = float(camera.filmHeight);
    const int mode = p.mode;
    if (mode == 0 || mode == 1)
    {
        // local: (right, up, forward); longitude runs from the left edge to the right.
        const float longitude = p.horizontalStart - x * p.horizontalStep;
        if (mode == 0)
        {
            // The polar angle is counted from straight up: 0 gives (0, 1, 0), and a quarter turn
            // with longitude also a quarter turn gives (0, 0, 1), straight ahead.
            const float polar = p.verticalStart + y * p.verticalStep;
            local = {std::sin(polar) * std::cos(longitude), std::cos(polar), std::sin(polar) * std::sin(longitude)};
        }
        else
            local = {std::cos(longitude), p.cylinderTop + y * p.cylinderStep, std::sin(longitude)};
        return true;
    }
    // Cube maps: six square faces side by side, or one face over the whole film.
    const bool allFaces = mode == 2;
    const float faceWidth = allFaces ? width / 6.0f : width;
    // On a film 60 wide, x = 25 falls on face 2. The minimum keeps x = 60, the right edge, on face
    // 5. Modes 3 to 8 name a single face, so mode 7 is face 4.
    int face = allFaces ? std::min(5, int(x / faceWidth)) : mode - 3;
    if (face < 0 || face > 5)
        return false;
    const float s = 2.0f * (x - float(allFaces ? face : 0) * faceWidth) / faceWidth - 1.0f;
    const float t = 2.0f * y / height - 1.0f;
    const Float3 cube = cubeFaceDirection(face, s, t);
    // The cube map frame keeps its own axes in the frame slots a, b, c as z, y, x.
    local = {cube.x, cube.y, cube.z};
    return true;
}

CameraRay CameraRays::panoramicRay(const EyePoint& point, const CameraSample& sample) const
{
    CameraRay ray;
    Float3 local;
    if (!panoramicDirection(point.x, point.y, local))
    {
        ray.valid = false;
        return ray;
    }
    const CameraBlock::Frame frame = frameAt(point.eye, sample.time);
    const Float3 a = toFloat3(frame.a), b = toFloat3(frame.b), c = toFloat3(frame.c);
    ray.origin = toFloat3(frame.position);
    ray.direction = normalizeOr(add(add(scale(c, local.x), scale(b, local.y)), scale(a, local.z)), a);
    if (camera.stereoOutput != CameraBlock::DISABLED && camera.panoramic.halfEyeDistance != 0.0f)
    {
        // The eyes sit beside the viewer's head turned towards the ray, closer together towards the poles.
        const Float3 up = normalizeOr(b, {0, 1, 0});
        // Looking straight up or down makes the cross product vanish, so the frame's c axis stands
        // in for it.
        const Float3 right = normalizeOr(cross(ray.direction, up), normalizeOr(c, {1, 0, 0}));
        const float share = eyeDistanceShare(dot(ray.direction, up), camera.panoramic.sinCutoffLatitude,
                                             camera.panoramic.eyeDistanceFalloff);
        const float offset = (point.eye == 0 ? -1.0f : 1.0f) * camera.panoramic.halfEyeDistance * share;
        ray.origin = add(ray.origin, scale(right, offset));
    }
    // Used as a distance along the ray, not as a depth along one axis as in the thin lens path.
    ray.tMin = std::max(0.0f, camera.nearClipDepth);
    return ray;
}

} // namespace cudaStandIn

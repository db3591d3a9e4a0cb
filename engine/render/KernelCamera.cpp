#include "render/KernelCamera.h"

#include <cmath>
#include <cstring>

#include <Imath/ImathVec.h>

#include "base/Log.h"
#include "nodes/NodeTypes.h"
#include "nodes/RotationOrder.h"
#include "render/CameraSettingsData.h"

static_assert(offsetof(KernelCamera, motion) == 8, "layout");
static_assert(offsetof(KernelCamera, nearClipDepth) == 104, "layout");
static_assert(offsetof(KernelCamera, frames) == 108, "layout");
static_assert(offsetof(KernelCamera, raySetups) == 300, "layout");
static_assert(offsetof(KernelCamera, panoramic) + offsetof(KernelCamera::PanoramicFields, mode) == 324, "layout");
static_assert(offsetof(KernelCamera, moving) == 444, "layout");
static_assert(offsetof(KernelCamera, focalDepth) == 448, "layout");
static_assert(offsetof(KernelCamera, stereoOutput) == 468, "layout");
static_assert(offsetof(KernelCamera, filmWidth) == 496, "layout");
static_assert(offsetof(KernelCamera, storedResolution) == KernelCamera::kernelImageSize, "layout");
static_assert(offsetof(KernelCamera, offAxisShift) == 548, "layout");

namespace kernelCameraDetail
{

using V3 = Imath::V3f;

constexpr double halfPi = 1.5707963267948966;
// Squared lengths below this have no usable direction.
constexpr float minimumDirectionLength2 = 1e-8f;

V3 v3(const KernelCamera::Vec3& v)
{
    return V3(v.x, v.y, v.z);
}

KernelCamera::Vec3 vec(const V3& v)
{
    return {v.x, v.y, v.z};
}

bool isUsable(const V3& v)
{
    const float length2 = v.length2();
    return std::isfinite(length2) && length2 >= minimumDirectionLength2;
}

// An up vector that is not parallel to the view direction d: the axis of (0, 1, 0) and
// (0, 0, 1) that lies further from d, made perpendicular to it (the navigators' fallback).
V3 fallbackUp(const V3& d)
{
    const V3 candidate = d.y * d.y < d.z * d.z ? V3(0, 1, 0) : V3(0, 0, 1);
    return candidate - (candidate ^ d) * d;
}

struct CameraAxes
{
    V3 d, r, u;
};

// The view, right and up axes of one camera position; degenerate inputs fall back to a looking
// direction of -z and a perpendicular up, so that every frame is a proper basis.
CameraAxes cameraAxes(const V3& position, const V3& target, const V3& up, bool keepUp, bool& degenerate)
{
    CameraAxes axes;
    const V3 view = target - position;
    degenerate = !isUsable(view);
    axes.d = degenerate ? V3(0, 0, -1) : view.normalized();
    V3 upUsed = up;
    if (!isUsable(axes.d % up))
    {
        degenerate = true;
        upUsed = fallbackUp(axes.d);
    }
    axes.r = (axes.d % upUsed).normalized();
    axes.u = keepUp ? upUsed : (axes.r % axes.d).normalized();
    return axes;
}

// One row of the world-to-camera matrix: (p × q) / ((p × q) · s), then its translation.
void matrixRow(const V3& p, const V3& q, const V3& s, const V3& position, float* row)
{
    const V3 n = p % q;
    const float scale = n ^ s;
    const V3 coefficients = scale != 0.0f ? (1.0f / scale) * n : V3(0, 0, 0);
    row[0] = coefficients.x;
    row[1] = coefficients.y;
    row[2] = coefficients.z;
    row[3] = -(coefficients ^ position);
}

void worldToCamera(const KernelCamera::Frame& f, float* matrix)
{
    matrixRow(v3(f.a), v3(f.b), v3(f.c), v3(f.position), matrix);
    matrixRow(v3(f.c), v3(f.a), v3(f.b), v3(f.position), matrix + 4);
    matrixRow(v3(f.b), v3(f.c), v3(f.a), v3(f.position), matrix + 8);
}

bool isCubeMap(int32_t mode)
{
    return mode >= 2 && mode <= 8;
}

} // namespace kernelCameraDetail


KernelCamera::KernelCamera()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    reset();
}

void KernelCamera::reset()
{
    const bool keepDegenerate = degenerateReported, keepEmpty = emptyFilmReported;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    degenerateReported = keepDegenerate;
    emptyFilmReported = keepEmpty;
    kind = THIN_LENS;
    for (Frame& frame : frames)
        frame = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    focalDepth = 1.0f;
    apertureEdge = 1.0f;
    leftFilter = {1.0f, 0.0f, 0.812f};
    rightFilter = {0.0f, 1.0f, 0.188f};
    constant68 = 68.0f;
    constant72 = 72.0f;
    orthographicWidth = 1.0f;
    stereoMode = OFF_AXIS;
}

void KernelCamera::setFromSettings(const CameraSettingsData& s)
{
    using namespace kernelCameraDetail;
    reset();
    eyeDistance = s.stereoDist;
    if (s.nodeType == NT_CAM_PANORAMIC)
    {
        kind = PANORAMIC;
        panoramic.halfEyeDistance = s.stereoDist * 0.5f;
        panoramic.eyeDistanceFalloff = s.stereoDistFalloff;
        panoramic.sinCutoffLatitude = std::sin(s.stereoCutoffLatitude * degreesToRadians);
    }
    else
    {
        if (s.nodeType != NT_CAM_THINLENS)
            reportError("Invalid camera node type");
        kind = THIN_LENS;
        stereoMode = s.stereoMode;
    }
    stereoOutput = s.stereoOutput;
    buildFrames(s);

    halfFov = s.fov * degreesToRadians * 0.5f;
    distortion = s.distortion;
    aperture = s.aperture;
    // A zero pixel aspect ratio would make the lens infinitely wide; the lens stays closed.
    apertureScaled = s.pixelAspectRatio != 0.0f ? s.aperture * s.apertureAspectRatio / s.pixelAspectRatio : 0.0f;
    if (!std::isfinite(apertureScaled))
        apertureScaled = 0.0f;
    apertureEdge = s.apertureEdge;
    focalDepth = s.focalDepth;
    lensShiftX = s.lensShift.x;
    lensShiftY = s.lensShift.y;
    halfFovY = s.fovy * degreesToRadians * 0.5f;
    nearClipDepth = s.nearClipDepth;
    orthographic = s.orthographic;
    orthographicWidth = s.scale;
    if (isPanoramic())
        panoramic.mode = s.cameraMode;
    if (stereoOutput != DISABLED)
    {
        leftFilter = s.leftFilter;
        rightFilter = s.rightFilter;
        if (!isPanoramic())
            offAxisShift = s.focalDepth != 0.0f ? eyeDistance * 0.5f / s.focalDepth : 0.0f;
    }
    if (moving)
        buildMotionMatrices();
    storedResolution[0] = storedResolution[1] = 0;
}

void KernelCamera::buildFrames(const CameraSettingsData& s)
{
    using namespace kernelCameraDetail;
    const float k = isPanoramic() ? 1.0f : s.pixelAspectRatio;
    const bool stereo = !isPanoramic() && stereoOutput != DISABLED;
    const float halfEye = eyeDistance * 0.5f;
    auto build = [&](const Vec3& at, const Vec3& target, const Vec3& up, int first) {
        bool degenerate = false;
        const V3 position = v3(at);
        const CameraAxes axes = cameraAxes(position, v3(target), v3(up), s.perspectiveCorrection != 0, degenerate);
        if (degenerate && !degenerateReported)
        {
            Log::error("Camera at (%g, %g, %g) has no view direction or up vector; using a fallback",
                       double(position.x), double(position.y), double(position.z));
            degenerateReported = true;
        }
        const Vec3 u = vec(k * axes.u), d = vec(axes.d), r = vec(axes.r);
        if (isPanoramic())
            frames[first] = isCubeMap(s.cameraMode) ? Frame{at, r, u, vec(-axes.d)} : Frame{at, d, u, r};
        else if (!stereo)
            frames[first] = {at, d, u, r};
        else
        {
            frames[first] = {vec(position - halfEye * axes.r), d, u, r};
            frames[first + 1] = {vec(position + halfEye * axes.r), d, u, r};
        }
    };
    build(s.position, s.target, s.up, 0);
    moving = s.moving;
    if (!moving)
        return;
    halfFovClose = s.fovClose * degreesToRadians * 0.5f;
    build(s.positionClose, s.targetClose, s.upClose, 2);
}

void KernelCamera::buildMotionMatrices()
{
    using namespace kernelCameraDetail;
    for (int eye = 0; eye < 2; ++eye)
    {
        float open[12], close[12];
        worldToCamera(frames[eye], open);
        worldToCamera(frames[eye + 2], close);
        for (int i = 0; i < 12; ++i)
            motion[eye][i] = close[i] - open[i];
    }
}

bool KernelCamera::frameInUse(int index) const
{
    if (index >= 2 && !moving)
        return false;
    return index % 2 == 0 || stereoOutput != DISABLED;
}

void KernelCamera::setResolution(uint32_t width, uint32_t height)
{
    if (width == storedResolution[0] && height == storedResolution[1])
        return;
    filmWidth = width;
    filmHeight = height;
    if (width == 0 || height == 0)
    {
        if (!emptyFilmReported)
            Log::error("Camera film size %u x %u is empty; no rays are set up", width, height);
        emptyFilmReported = true;
    }
    else if (isPanoramic())
        setPanoramicFields(float(width), float(height));
    else
        setThinLensRays(float(width), float(height));
    storedResolution[0] = width;
    storedResolution[1] = height;
}

void KernelCamera::setThinLensRays(float widthF, float heightF)
{
    using namespace kernelCameraDetail;
    const float eyeWidth = stereoOutput == OVER_UNDER ? 2.0f * widthF
                           : stereoOutput == SIDE_BY_SIDE ? widthF * 0.5f
                                                          : widthF;
    for (int i = 0; i < 4; ++i)
    {
        if (!frameInUse(i))
            continue;
        const V3 b = v3(frames[i].b), c = v3(frames[i].c);
        const float t = orthographic ? orthographicWidth * 0.5f : std::tan(i < 2 ? halfFov : halfFovClose);
        const float tv = t / (eyeWidth / heightF);
        const V3 base = v3(orthographic ? frames[i].position : frames[i].a);
        const V3 xStep = (2.0f * t / widthF) * c;
        const V3 yStep = -(2.0f * tv / heightF) * b;
        V3 origin = base - (t * (1.0f - 2.0f * lensShiftX)) * c + (tv * (1.0f + 2.0f * lensShiftY)) * b +
                    0.5f * xStep + 0.5f * yStep;
        if (stereoOutput != DISABLED && stereoMode == OFF_AXIS)
            origin += (i % 2 == 0 ? offAxisShift : -offAxisShift) * c;
        raySetups[i] = {vec(origin), vec(xStep), vec(yStep)};
    }
}

void KernelCamera::setPanoramicFields(float widthF, float heightF)
{
    using namespace kernelCameraDetail;
    if (panoramic.mode == 0)
    {
        panoramic.horizontalStart = float(double(halfFov) + halfPi);
        panoramic.verticalStart = float(halfPi - double(halfFovY));
        panoramic.horizontalStep = 2.0f * halfFov / widthF;
        panoramic.verticalStep = 2.0f * halfFovY / heightF;
    }
    else if (panoramic.mode == 1)
    {
        panoramic.horizontalStart = float(double(halfFov) + halfPi);
        panoramic.horizontalStep = 2.0f * halfFov / widthF;
        panoramic.cylinderTop = std::tan(halfFovY);
        panoramic.cylinderStep = -2.0f * std::tan(halfFovY) / heightF;
    }
}

#pragma once
// The kernels' cu_cam, 512 bytes: up to four camera frames (two eyes at shutter open and close),
// the per-pixel ray set-up of each for the film size, the motion of the world-to-camera
// transform, lens and stereo values. The render thread's camera fills it; the camera kernels
// read a copy of its bytes.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"

struct CameraBlock
{
    using Vec3 = Zizuza::Vec3<float>;

    enum Kind : int32_t { PANORAMIC = 0, THIN_LENS = 1 };
    enum StereoOutput : int32_t { DISABLED = 0, LEFT_EYE = 1, RIGHT_EYE = 2, SIDE_BY_SIDE = 3, ANAGLYPHIC = 4, OVER_UNDER = 5 };
    enum StereoMode : int32_t { OFF_AXIS = 1, PARALLEL = 2 };

    static constexpr size_t kernelImageSize = 512;

    // Maps camera coordinates (x, y, z) to the world point position + x c + y b + z a.
    struct Frame
    {
        Vec3 position, a, b, c;
    };
    // The ray direction (or, orthographic, the world point) of the top-left pixel centre and the
    // steps one pixel right and one pixel down.
    struct RaySetup
    {
        Vec3 origin, xStep, yStep;
    };
    struct PanoramicFields
    {
        float horizontalStart;   // spherical and cylindrical: half horizontal field of view + pi/2
        float verticalStart;     // spherical: pi/2 - half vertical field of view
        float horizontalStep;    // spherical and cylindrical
        float verticalStep;      // spherical
        float cylinderTop;       // cylindrical: tan(half vertical field of view)
        float cylinderStep;      // cylindrical
        int32_t mode;
        float halfEyeDistance;
        float eyeDistanceFalloff;
        float sinCutoffLatitude;
    };

    bool isPanoramic() const { return kind != THIN_LENS; }

    int32_t kind;
    float halfFov;
    float motion[2][12];
    float nearClipDepth;
    Frame frames[4];
    union
    {
        RaySetup raySetups[4];
        PanoramicFields panoramic;
    };
    uint8_t moving;
    uint8_t orthographic;
    uint8_t reserved446[2];
    float focalDepth;
    float distortion;
    float aperture;
    float apertureScaled;
    float apertureEdge;
    int32_t stereoOutput;
    Vec3 leftFilter;
    Vec3 rightFilter;
    uint32_t filmWidth;
    uint32_t filmHeight;
    float constant68;
    float constant72;
};
static_assert(sizeof(CameraBlock) == CameraBlock::kernelImageSize, "the module global cu_cam holds 512 bytes");

#pragma once
// Primary rays from the kernels' camera block: thin lens (perspective with depth of field,
// distortion and near clipping, or orthographic) and panoramic (spherical, cylindrical, cube
// map), both with stereo layouts and with the camera's motion over the shutter interval. Pure:
// the kernels build it from the bytes of their camera global.

#include <cstddef>
#include <cstdint>

#include "contract/CameraBlock.h"
#include "contract/GeometryTypes.h"

namespace cudaStandIn {

struct CameraSample
{
    // Continuous film coordinates: pixel (x, y) covers [x, x + 1) × [y, y + 1), rows downward.
    float filmX = 0.5f;
    float filmY = 0.5f;
    // 0 at shutter open, 1 at shutter close.
    float time = 0.0f;
    // A point of the unit square, mapped onto the aperture.
    float lensU = 0.5f;
    float lensV = 0.5f;
    // Anaglyphic stereo shows both eyes on every pixel: the low bit picks the eye of this sample.
    unsigned eyeChoice = 0;
};

struct CameraRay
{
    Float3 origin{0, 0, 0};
    // Unit length.
    Float3 direction{0, 0, 1};
    float tMin = 0.0f;
    float time = 0.0f;
    // 0 left (or the only) eye, 1 right eye.
    int eye = 0;
    // The anaglyph filter of the eye, white otherwise.
    Float3 filter{1, 1, 1};
    // False for film points that show nothing (outside a cube face layout).
    bool valid = true;
};

class CameraRays
{
public:
    // blockBytes holds the kernel camera image (at least CameraBlock::kernelImageSize bytes).
    explicit CameraRays(const unsigned char* blockBytes);

    CameraRay ray(const CameraSample& sample) const;
    // The rays of `together` samples at once, each the one ray() gives, to the bit: for a lens
    // camera at rest the rays are set up in SSE lanes, whose chains of square roots and divisions
    // then overlap rather than wait one after the other.
    static constexpr unsigned together = 4;
    void rays(const CameraSample samples[together], CameraRay out[together]) const;
    // The same rays written where each caller keeps its own: rays copied there from one array
    // would be read whole while their fields are still on their way to memory one by one.
    void rays(const CameraSample samples[together], CameraRay* const out[together]) const;

    uint32_t filmWidth() const { return camera.filmWidth; }
    uint32_t filmHeight() const { return camera.filmHeight; }
    // The camera frame of an eye at a shutter time (interpolated when the camera moves).
    CameraBlock::Frame frameAt(int eye, float time) const;
    // Camera-space depth of a world point seen from an eye at a time: its distance along the view axis.
    float depthOf(const Float3& point, int eye, float time) const;
    // The film point whose ray (through the lens centre) of an eye at a time meets a world
    // point; false for panoramic cameras and points behind a perspective camera.
    bool project(const Float3& point, int eye, float time, float& filmX, float& filmY) const;
    bool isPanoramic() const { return camera.isPanoramic(); }

private:
    struct EyePoint
    {
        int eye;
        float x, y;
        bool valid;
    };
    EyePoint eyePoint(const CameraSample& sample) const;
    CameraRay thinLensRay(const EyePoint& point, const CameraSample& sample) const;
    CameraRay panoramicRay(const EyePoint& point, const CameraSample& sample) const;
    bool panoramicDirection(float x, float y, Float3& local) const;
    CameraBlock::RaySetup setupAt(int eye, float time) const;
    // The unit view axis of an eye's frame; worked out once for a camera that does not move.
    Float3 viewAxis(const CameraBlock::Frame& frame, int eye) const;

    // What a thin lens ray of one eye at one time reads: its frame, unit view axis and ray set-up.
    struct LensView
    {
        Float3 position, b, c, axis;
        Float3 origin, xStep, yStep;
    };
    LensView lensViewAt(int eye, float time) const;
    CameraRay thinLensRay(const EyePoint& point, const CameraSample& sample, const LensView& view) const;
    // thinLensRay for `together` points of one eye of a perspective camera without distortion.
    void thinLensRays(const EyePoint points[together], const CameraSample samples[together], const LensView& view,
                      CameraRay* const out[together]) const;
    // What ray() adds to the ray of an eye point.
    void finish(const EyePoint& point, const CameraSample& sample, CameraRay& ray) const;

    CameraBlock camera;
    Float3 restingAxes[2] = {{0, 0, 1}, {0, 0, 1}};
    // The lens views of a camera that does not move, one an eye.
    LensView restingViews[2];
    // Maps the unit square's u onto the lens radius: the aperture edge's exponent.
    float lensExponent = 1.0f;
};

} // namespace cudaStandIn

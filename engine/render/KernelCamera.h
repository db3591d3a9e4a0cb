#pragma once
// A render thread's camera: the kernels' cu_cam (CameraBlock) and the host-only values that the
// resolution update needs.

#include <cstddef>
#include <cstdint>

#include "contract/CameraBlock.h"

class CameraSettingsData;

// The kernel image comes first, in its layout; the host-only values follow it.
class KernelCamera : public CameraBlock
{
public:
    KernelCamera();

    // Rebuilds everything but the ray set-ups; the next setResolution always runs.
    void setFromSettings(const CameraSettingsData& settings);
    // The ray set-ups (or panoramic fields) for the film size; nothing when the size is the last
    // one. A zero width or height leaves them zero.
    void setResolution(uint32_t width, uint32_t height);

    int32_t stereoOutputMode() const { return stereoOutput; }
    const uint8_t* kernelImage() const
    {
        return reinterpret_cast<const uint8_t*>(static_cast<const CameraBlock*>(this));
    }

    // Host-only values.
    uint32_t storedResolution[2];
    float halfFovY;
    float halfFovClose;
    float orthographicWidth;
    float lensShiftX;
    float lensShiftY;
    float eyeDistance;
    int32_t stereoMode;
    float offAxisShift;

    // Beyond the 552-byte record: degenerate inputs are reported once per camera.
    bool degenerateReported;
    bool emptyFilmReported;

private:
    void reset();
    void buildFrames(const CameraSettingsData& settings);
    void buildMotionMatrices();
    void setThinLensRays(float widthF, float heightF);
    void setPanoramicFields(float widthF, float heightF);
    bool frameInUse(int index) const;
};

#pragma once
// The camera settings record: a thin lens or panoramic camera as the render threads build the
// kernel camera block from it, with the camera frame sampled at shutter open and close.

#include <cstddef>
#include <cstdint>

#include "base/ApiRecords.h"
#include "render/SettingsRecord.h"

struct CameraSettingsFields
{
    using Vec3 = Zizuza::Vec3<float>;

    int32_t nodeType = 0;
    // Degrees; the horizontal field of view (P_FOVX) of a panoramic camera.
    float fov = 0;
    float fovy = 0;
    float pixelAspectRatio = 0;
    // Metres: the pin's value is in centimetres.
    float aperture = 0;
    float apertureAspectRatio = 0;
    float apertureEdge = 0;
    float focalDepth = 0;
    uint8_t autofocus = 0;
    uint8_t padding33[3] = {};
    Zizuza::Vec2<float> lensShift{0, 0};
    float nearClipDepth = 0;
    float distortion = 0;
    uint8_t orthographic = 0;
    uint8_t padding53[3] = {};
    float scale = 0;
    int32_t cameraMode = 0;
    Vec3 position{0, 0, 0};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 0, 0};
    uint8_t moving = 0;
    uint8_t padding101[3] = {};
    Vec3 positionClose{0, 0, 0};
    Vec3 targetClose{0, 0, 0};
    Vec3 upClose{0, 0, 0};
    float fovClose = 0;
    uint8_t perspectiveCorrection = 0;
    uint8_t padding145[3] = {};
    int32_t stereoMode = 0;
    int32_t stereoOutput = 0;
    float stereoDist = 0;
    float stereoDistFalloff = 0;
    float stereoCutoffLatitude = 0;
    Vec3 leftFilter{0, 0, 0};
    Vec3 rightFilter{0, 0, 0};
};

static_assert(offsetof(CameraSettingsFields, lensShift) == 36, "layout");
static_assert(offsetof(CameraSettingsFields, scale) == 56, "layout");
static_assert(offsetof(CameraSettingsFields, position) == 64, "layout");
static_assert(offsetof(CameraSettingsFields, moving) == 100, "layout");
static_assert(offsetof(CameraSettingsFields, positionClose) == 104, "layout");
static_assert(offsetof(CameraSettingsFields, fovClose) == 140, "layout");
static_assert(offsetof(CameraSettingsFields, stereoMode) == 148, "layout");
static_assert(offsetof(CameraSettingsFields, leftFilter) == 168, "layout");
static_assert(sizeof(CameraSettingsFields) == 192, "layout");

class CameraSettingsData : public SettingsRecord<CameraSettingsFields>
{
};

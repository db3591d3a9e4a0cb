#pragma once
// Navigation of a panoramic camera: pans in proportion to its fields of view, keeps a camera
// that is held upright from orbiting vertically, and frames the compiled scene from its centre.

#include "render/CameraNavigator.h"

class PanoramicCameraNavigator : public CameraNavigator
{
public:
    using CameraNavigator::CameraNavigator;

    void orbit(float horizontal, float vertical) override;
    void pan(float right, float up) override;
    void zoom(float amount) override;
    void applyViewPreset(int preset, const RenderTarget* target) override;
    // Looking straight down or up gives up keeping the camera upright.
    void applyLookPreset(int preset) override;
};

#pragma once
// Navigation of a thin lens camera: pans in proportion to the field of view, zooms the
// orthographic width along with the distance, and frames the compiled scene from outside.

#include "render/CameraNavigator.h"

class ThinLensCameraNavigator : public CameraNavigator
{
public:
    using CameraNavigator::CameraNavigator;

    void pan(float right, float up) override;
    void zoom(float amount) override;
    void applyViewPreset(int preset, const RenderTarget* target) override;
};

#pragma once
// Follows the camera node of a render target (thin lens or panoramic). An animated camera is
// sampled at shutter open and close, for motion blur, and re-read when the animation time or the
// render target's shutter changes.

#include "render/CameraSettingsData.h"
#include "render/RenderSettings.h"

class ShutterIntervalSource;

class CameraSettings : public RenderSettings<CameraSettingsData>, public TimeObserver
{
public:
    // The owner gives the shutter interval; without one the shutter is closed (no motion).
    explicit CameraSettings(const ShutterIntervalSource* owner);
    ~CameraSettings() override;

    void timeChanged(const TimeChange& change) override;
    bool isAnimated() const { return animated; }

protected:
    void readNode() override;
    void onDefaults() override;

private:
    const ShutterIntervalSource* renderTarget;
    bool animated = false;

    void readThinLens(CameraSettingsData& r);
    void readPanoramic(CameraSettingsData& r);
    void sampleMotion(CameraSettingsData& r);
};

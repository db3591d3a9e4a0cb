#pragma once
// Both settings objects that follow the render passes node of a render target, and their holder.

#include <memory>

#include "render/RenderPassSettingsData.h"
#include "render/RenderSettings.h"

class RenderPassWipeSettings : public RenderSettings<RenderPassWipeData>
{
public:
    RenderPassWipeSettings();
    ~RenderPassWipeSettings() override = default;

protected:
    void readNode() override;
};

class RenderPassNoWipeSettings : public RenderSettings<RenderPassNoWipeData>
{
public:
    RenderPassNoWipeSettings();
    ~RenderPassNoWipeSettings() override = default;

protected:
    void readNode() override;
};

// The render target's pair of render pass settings objects.
struct RenderPassSettings
{
    std::unique_ptr<RenderPassWipeSettings> wipe = std::make_unique<RenderPassWipeSettings>();
    std::unique_ptr<RenderPassNoWipeSettings> noWipe = std::make_unique<RenderPassNoWipeSettings>();
};

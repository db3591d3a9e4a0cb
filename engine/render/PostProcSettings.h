#pragma once
// Follows the post-processing node of a render target. Without one the record stays all zero:
// post-processing off.

#include "render/PostProcSettingsData.h"
#include "render/RenderSettings.h"

class PostProcSettings : public RenderSettings<PostProcSettingsData>
{
public:
    ~PostProcSettings() override = default;

protected:
    void readNode() override;
};

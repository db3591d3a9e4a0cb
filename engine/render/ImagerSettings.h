#pragma once
// Follows the camera imager node of a render target. Besides the node's values the record
// carries a random value that stays the same while the imager is edited and is drawn anew each
// time rendering restarts.

#include <memory>

#include "render/ImagerSettingsData.h"
#include "render/Lfsr113.h"
#include "render/RenderSettings.h"

class ImagerSettings : public RenderSettings<ImagerSettingsData>
{
public:
    ImagerSettings();
    ~ImagerSettings() override = default;

    // Draws the next random value into the record, stamped with the level.
    void renewRandomValue(uint64_t level);

protected:
    void readNode() override;
    // The defaults carry no random value of their own: the current one stays.
    void onDefaults() override;

private:
    int32_t randomValue = 0;
    std::unique_ptr<Lfsr113Wide> generator;
};

// 1 / c for each colour component c above 0.01, else 100, scaled so that the luminance of the
// result (weights 0.3086, 0.6094, 0.082) is 1: the multipliers that make the colour white.
void whiteBalanceMultipliers(const Zizuza::Vec3<float>& colour, float multipliers[3]);

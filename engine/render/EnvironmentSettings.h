#pragma once
// Follows the environment node of a render target (daylight or texture): the sun and sky
// values, whether the environment gives light, and the importance-sampling table it owns, kept
// pointed at the followed node. Without a node the environment is black.

#include "render/EnvironmentCdf.h"
#include "render/EnvironmentSettingsData.h"
#include "render/RenderSettings.h"

class EnvironmentSettings : public RenderSettings<EnvironmentSettingsData>
{
public:
    ~EnvironmentSettings() override = default;

    // The compiled environment's shader program index; a new index stamps the record.
    void setShaderIndex(int16_t index, uint64_t level);

    const EnvironmentCdf& samplingTable() const { return cdf; }

protected:
    void readNode() override;
    void onDefaults() override;

private:
    EnvironmentCdf cdf;

    void readDaylight(EnvironmentSettingsData& r);
    void readTexture(EnvironmentSettingsData& r);
};

// An environment without power, or whose texture reads 0 or less, gives no light.
bool givesNoLight(float power, float textureValue);

// The sun direction turned about the y axis by -pi times the north offset.
Zizuza::Vec3<float> turnedByNorthOffset(const Zizuza::Vec3<float>& direction, float northOffset);

#include "render/EnvironmentState.h"

#include "nodes/NodeTypes.h"
#include "render/EnvironmentSettingsData.h"

namespace environmentStateDetail
{
// The daylight model NEW is brighter per unit of power than OLD; both are scaled to match.
constexpr float newModelPowerScale = 0.6f;
constexpr float oldModelPowerScale = 0.8f;
} // namespace environmentStateDetail


EnvironmentState::EnvironmentState() : model(std::make_unique<SunSkyModel>()) {}

void EnvironmentState::update(const EnvironmentSettingsData& record)
{
    using namespace environmentStateDetail;
    const bool isDaylightType = record.nodeType == NT_ENV_DAYLIGHT;
    if (!isDaylightType && record.nodeType != NT_ENV_TEXTURE)
    {
        black = 1;
        shaderIndex = -1;
        daylight = 0;
        tableWidth = tableHeight = 0;
        return;
    }
    if (isDaylightType)
    {
        model->setSunDirection(record.sunDirection);
        model->setTurbidity(record.turbidity);
        model->setPower(record.power * (record.model != 0 ? newModelPowerScale : oldModelPowerScale));
        model->setModel(record.model);
        model->setSkyColour(record.skyColor);
        model->setSunsetColour(record.sunsetColor);
        model->setSunSize(record.sunSize);
    }
    black = record.black;
    samplingLevel = int32_t(uint32_t(record.samplingChangeLevel));
    shaderIndex = record.shaderIndex;
    daylight = isDaylightType ? 1 : 0;
    tableWidth = record.samplingSize[0];
    tableHeight = record.samplingSize[1];
}

EnvironmentBlock EnvironmentState::kernelEnvironment() const
{
    EnvironmentBlock block;
    block.shaderIndex = black ? blackEnvironmentIndex : uint16_t(shaderIndex);
    block.daylight = daylight;
    block.tableWidth = uint32_t(tableWidth);
    block.tableHeight = uint32_t(tableHeight);
    return block;
}

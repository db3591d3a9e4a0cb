#pragma once
// A render thread's view of the environment: what the kernels' cu_environment block says (which
// shader program, daylight or not, the sampling table size) and the daylight sky model.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "contract/EnvironmentBlock.h"
#include "render/SunSkyModel.h"

class EnvironmentSettingsData;

class EnvironmentState
{
public:
    EnvironmentState();

    void update(const EnvironmentSettingsData& record);
    EnvironmentBlock kernelEnvironment() const;

    bool isBlack() const { return black != 0; }
    bool isDaylight() const { return daylight != 0; }
    int32_t samplingChangeLevel() const { return samplingLevel; }
    SunSkyModel& sunSkyModel() { return *model; }

private:
    std::unique_ptr<SunSkyModel> model;
    uint8_t black = 1;
    // The low 32 bits of the record's table stamp.
    int32_t samplingLevel = 0;
    int16_t shaderIndex = 0;
    uint8_t daylight = 0;
    int32_t tableWidth = 0;
    int32_t tableHeight = 0;
};

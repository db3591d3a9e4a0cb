#include "render/EnvironmentSettings.h"

#include <cmath>

#include "base/Log.h"
#include "nodes/NodeTypes.h"

Zizuza::Vec3<float> turnedByNorthOffset(const Zizuza::Vec3<float>& d, float northOffset)
{
    if (northOffset == 0.0f)
        return d;
    const float angle = -3.1415927f * northOffset;
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * d.x + s * d.z, d.y, c * d.z - s * d.x};
}

bool givesNoLight(float power, float textureValue)
{
    return power <= 0.0f || textureValue <= 0.0f;
}

void EnvironmentSettings::setShaderIndex(int16_t index, uint64_t level)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    installBuiltInIfNone();
    if (index == data->shaderIndex)
        return;
    localStamp = level;
    makeWritable().shaderIndex = index;
}

void EnvironmentSettings::onDefaults()
{
    cdf.clear();
}

void EnvironmentSettings::readNode()
{
    // Fields the node type does not read keep their values: a texture environment keeps the sun
    // of the daylight before it.
    EnvironmentSettingsData& r = makeWritable();
    r.nodeType = int32_t(node->type());
    if (r.nodeType == NT_ENV_TEXTURE)
        readTexture(r);
    else if (r.nodeType == NT_ENV_DAYLIGHT)
        readDaylight(r);
    else
    {
        reportError("Invalid environment node type: %d", r.nodeType);
        r.assignFrom(defaults);
        cdf.clear();
        return;
    }
    cdf.setEnvironment(pin(P_IMPORTANCE_SAMPLING).readBool() ? node : nullptr, localStamp);
    r.samplingSize[0] = cdf.width();
    r.samplingSize[1] = cdf.height();
    r.samplingChangeLevel = cdf.stamp();
    r.shaderIndex = EnvironmentSettingsData::noShader;
    cdf.watch(this);
}

void EnvironmentSettings::readDaylight(EnvironmentSettingsData& r)
{
    r.sunDirection = pin(P_SUN_DIR).readFloat3();
    r.turbidity = pin(P_TURBIDITY).readFloat();
    r.power = pin(P_POWER).readFloat();
    r.model = pin(P_MODEL).readInt();
    r.skyColor = pin(P_SKY_COLOR).readFloat3();
    r.sunsetColor = pin(P_SUNSET_COLOR).readFloat3();
    r.sunSize = pin(P_SUN_SIZE).readFloat();
    r.sunDirection = turnedByNorthOffset(r.sunDirection, pin(P_NORTHOFFSET).readFloat());
    r.black = givesNoLight(r.power, 1.0f) ? 1 : 0;
}

void EnvironmentSettings::readTexture(EnvironmentSettingsData& r)
{
    r.power = pin(P_POWER).readFloat();
    r.black = givesNoLight(r.power, pin(P_TEXTURE).readFloat()) ? 1 : 0;
}

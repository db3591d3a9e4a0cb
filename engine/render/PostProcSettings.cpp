#include "render/PostProcSettings.h"

#include "base/Log.h"
#include "nodes/NodeTypes.h"

void PostProcSettings::readNode()
{
    PostProcSettingsData& r = makeWritable();
    r.nodeType = int32_t(node->type());
    if (r.nodeType != NT_POSTPROCESSING)
    {
        reportError("Invalid post-processing node type: %d", r.nodeType);
        r.assignFrom(defaults);
        return;
    }
    r.enabled = pin(P_ON_OFF).readBool();
    r.bloomPower = pin(P_BLOOM_POWER).readFloat();
    r.glarePower = pin(P_GLARE_POWER).readFloat();
    r.glareRayAmount = pin(P_GLARE_RAY_AMOUNT).readInt();
    r.glareAngle = pin(P_GLARE_ANGLE).readFloat();
    r.glareBlur = pin(P_GLARE_BLUR).readFloat();
    r.spectralIntensity = pin(P_SPECTRAL_INTENSITY).readFloat();
    r.spectralShift = pin(P_SPECTRAL_SHIFT).readFloat();
}

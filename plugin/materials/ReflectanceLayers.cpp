/*
 * Tells callers whether the host was built with reflectance layers and fetches the first layer's
 * data id, leaving the caller's variable untouched whenever the answer is false.
 */
#include "ReflectanceLayers.h"

bool hostHasReflectanceLayers()
{
#if HOST_RELEASE >= 16
    return true;
#else
    return false;
#endif
}

bool firstReflectanceLayerId(BaseMaterial* material, Int32& dataId)
{
#if HOST_RELEASE >= 16
    if (material == nullptr || material->GetType() != Mmaterial)
        return false;
    ReflectionLayer* layer = static_cast<Material*>(material)->GetReflectionLayerIndex(0);
    if (layer == nullptr)
        return false;
    dataId = layer->GetDataID();
    return true;
#else
    (void)material;
    (void)dataId;
    return false;
#endif
}

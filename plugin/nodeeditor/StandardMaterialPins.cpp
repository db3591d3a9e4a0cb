// The host standard material's box pins by host release: from R16 on the reflectance pin
// follows the material's first reflectance layer; earlier releases have fixed channel pins.
#include "NodeCatalogue.h"

namespace {

cPin input(const char* name, Int32 paramId)
{
    return cPin(String(name), PIN_INPUT, nullptr, paramId, CAT_GENERATOR | CAT_TEXTURE | CAT_MAP);
}

} // namespace

std::vector<cPin> standardMaterialPins(BaseMaterial* material)
{
#if HOST_RELEASE >= 16
    std::vector<cPin> pins = {input("Color", 8000), input("Diffusion", 8001), input("Luminance", 8002), input("Transparency", 8003)};
    Material* standard = material != nullptr && material->GetType() == 5703 ? static_cast<Material*>(material) : nullptr;
    if (ReflectionLayer* layer = standard != nullptr ? standard->GetReflectionLayerIndex(0) : nullptr)
        pins.push_back(input("Reflectance", layer->GetDataID() + 67));
    for (const cPin& p : {input("Environment", 8005), input("Bump", 8006), input("Normal", 8012), input("Alpha", 8007),
                          input("Displacement", 8009)})
        pins.push_back(p);
    return pins;
#else
    (void)material;
    return {input("Color", 8000), input("Diffusion", 8001), input("Luminance", 8002), input("Transparency", 8003),
            input("Reflection", 8004), input("Environment", 8005), input("Bump", 8006), input("Normal", 8012),
            input("Alpha", 8007), input("Specular", 8008), input("Displacement", 8009)};
#endif
}

#include "shaders/EmissionCompilers.h"

#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/Node.h"
#include "shaders/ShaderSystem.h"

namespace emissionCompilersDetail
{
// Writes nothing itself: an edit of the node holding it runs the bindings of the target's node.
UpdateBinding propagationTo(ShaderInfo& target)
{
    UpdateBinding binding;
    binding.target = &target;
    return binding;
}
} // namespace emissionCompilersDetail

void EmissionCompilers::compileEmission(ShaderSystem& system, ShaderInfo& entry, NodeType type)
{
    const UpdateBinding propagation = emissionCompilersDetail::propagationTo(entry);
    const ShaderDefaultIndices& d = system.defaults();
    Node& node = *entry.node;
    if (type == NT_EMIS_BLACKBODY)
    {
        system.setWord(entry.index, emissionWord::flags, emissionBit::blackBody);
        system.bindPinValue(entry, emissionWord::flags, P_NORMALIZE, emissionBit::normalize);
        system.setWord(entry.index, emissionWord::temperature,
                       system.compileFloatValue(heldItem(node, P_TEMPERATURE), d.temperature));
    }
    system.setWord(entry.index, emissionWord::power,
                   system.compileFloatValue(heldItem(node, P_POWER), d.power, &propagation));
    system.setWord(entry.index, emissionWord::colour, system.compileTexture(heldItem(node, P_TEX_OR_EFF), d.diffuse));
    system.setWord(entry.index, emissionWord::distribution,
                   system.compileTexture(heldItem(node, P_DISTRIBUTION), d.diffuse));
    system.bindPinValue(entry, emissionWord::flags, P_ILLUMINATION, emissionBit::illumination);
    system.bindPinValue(entry, emissionWord::lightPassId, P_LIGHT_PASS_ID, 0xFFFF);
    for (PinId pin : {P_SURFACE_BRIGHTNESS, P_SAMPLING_RATE, P_ILLUMINATION})
        system.bindPinNode(entry, pin, &propagation);
}

void EmissionCompilers::compileDisplacement(ShaderSystem& system, ShaderInfo& entry)
{
    const UpdateBinding propagation = emissionCompilersDetail::propagationTo(entry);
    system.setWord(entry.index, codeWord, shaderCode::displacement);
    ShaderInfo* texture = nullptr;
    for (PinId pin : {P_AMOUNT, P_SHIFT, P_LEVEL_OF_DETAIL, P_TEXTURE})
        texture = system.bindPinNode(entry, pin, &propagation);
    // The texture is bound, not compiled; its transform moves the record's image coordinates.
    if (texture && texture->node && texture->node->findPin(P_TRANSFORM))
        system.bindPinNode(*texture, P_TRANSFORM, &propagation);
}

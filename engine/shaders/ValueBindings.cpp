#include "shaders/ValueBindings.h"

#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "shaders/ShaderSystem.h"

namespace valueBindingsDetail
{
void writeField(ShaderSystem& system, const UpdateBinding& binding, uint16_t value)
{
    const uint16_t entry = uint16_t(binding.index);
    const uint16_t old = system.word(entry, binding.word);
    system.setWord(entry, binding.word,
                   uint16_t((uint16_t(value << binding.shift) & binding.mask) | (old & ~binding.mask)));
}

void writeFlag(ShaderSystem& system, const UpdateBinding& binding, bool differs)
{
    const uint16_t entry = binding.target->index;
    const uint16_t old = system.word(entry, binding.word);
    if (((old & binding.mask) != 0) == differs)
        return;
    system.setWord(entry, binding.word, uint16_t((old & ~binding.mask) | (differs ? binding.mask : 0)));
}

float valueOf(const UpdateBinding& binding)
{
    return binding.target->node->attributes().valueById(A_VALUE).getFloat();
}
} // namespace valueBindingsDetail

void ValueBindings::updateBoolField(ShaderSystem& system, const UpdateBinding& binding)
{
    valueBindingsDetail::writeField(system, binding, binding.pin->readBool() ? 1 : 0);
}

void ValueBindings::updateIntField(ShaderSystem& system, const UpdateBinding& binding)
{
    valueBindingsDetail::writeField(system, binding, uint16_t(uint32_t(binding.pin->readInt()) & 0xFFFFu));
}

void ValueBindings::updateFloatValue(ShaderSystem& system, const UpdateBinding& binding)
{
    system.setFloat(binding.index, valueBindingsDetail::valueOf(binding));
}

void ValueBindings::updateFloatTexture(ShaderSystem& system, const UpdateBinding& binding)
{
    system.setFloat(binding.index, valueBindingsDetail::valueOf(binding));
}

void ValueBindings::updateRgbTexture(ShaderSystem& system, const UpdateBinding& binding)
{
    system.setVec4(binding.index, binding.target->node->attributes().valueById(A_VALUE).getFloat4());
}

void ValueBindings::updateRgbFlag(ShaderSystem& system, const UpdateBinding& binding)
{
    const Zizuza::Vec4<float> colour = system.vec4At(binding.index);
    const float v = binding.value;
    // Exact comparison: a NaN component differs from every constant.
    valueBindingsDetail::writeFlag(system, binding, !(colour.x == v && colour.y == v && colour.z == v));
}

void ValueBindings::updateFloatFlag(ShaderSystem& system, const UpdateBinding& binding)
{
    valueBindingsDetail::writeFlag(system, binding, !(system.floatAt(binding.index) == binding.value));
}

#include "shaders/TextureCompilers.h"

#include <cstddef>

#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "shaders/ShaderSystem.h"
#include "shaders/ValueBindings.h"

namespace textureCompilersDetail
{
enum class Operand
{
    Texture,        // a texture entry, default defaultTextureIndex
    Value,          // a value entry (code 401), default none
    Field,          // a bool, int or enum pin written into the word under the mask
};

struct OperandRow
{
    int word;
    Operand kind;
    PinId pin;
    uint16_t mask;
};

using CompileFunction = void (*)(ShaderSystem&, ShaderInfo&);

// One texture type: its code and the operands in the order they are compiled (which fixes the
// order of the entries compiled for them), or a compiler of its own.
struct TextureType
{
    NodeType type;
    uint16_t code;
    CompileFunction compile;
    const OperandRow* rows;
    size_t rowCount;
};

const OperandRow gaussianSpectrumRows[] = {
    {1, Operand::Texture, P_WAVELENGTH, 0}, {2, Operand::Texture, P_WIDTH, 0}, {3, Operand::Texture, P_POWER, 0}};
const OperandRow mixRows[] = {
    {1, Operand::Texture, P_AMOUNT, 0}, {2, Operand::Texture, P_TEXTURE1, 0}, {3, Operand::Texture, P_TEXTURE2, 0}};
const OperandRow multiplyRows[] = {{2, Operand::Texture, P_TEXTURE1, 0}, {3, Operand::Texture, P_TEXTURE2, 0}};
const OperandRow clampRows[] = {
    {1, Operand::Texture, P_INPUT, 0}, {2, Operand::Texture, P_MIN, 0}, {3, Operand::Texture, P_MAX, 0}};
const OperandRow invertRows[] = {{2, Operand::Texture, P_TEXTURE, 0}};
// Brightness scale and black level are not part of the entry.
const OperandRow colourCorrectionRows[] = {
    {2, Operand::Texture, P_BRIGHTNESS, 0}, {3, Operand::Texture, P_TEXTURE, 0}, {1, Operand::Field, P_INVERT, 0xFFFF},
    {4, Operand::Value, P_SATURATION, 0},   {5, Operand::Value, P_HUE, 0},       {6, Operand::Value, P_GAMMA, 0},
    {7, Operand::Value, P_CONTRAST, 0}};

template <size_t n>
constexpr TextureType withRows(NodeType type, uint16_t code, const OperandRow (&rows)[n])
{
    return {type, code, nullptr, rows, n};
}

constexpr TextureType codeOnly(NodeType type, uint16_t code)
{
    return {type, code, nullptr, nullptr, 0};
}

const TextureType textureTypes[] = {
    {NT_TEX_FLOAT, 103, &TextureCompilers::compileFloatTexture, nullptr, 0},
    {NT_TEX_RGB, 102, &TextureCompilers::compileRgbTexture, nullptr, 0},
    withRows(NT_TEX_GAUSSIANSPECTRUM, 100, gaussianSpectrumRows),
    withRows(NT_TEX_MIX, 601, mixRows),
    withRows(NT_TEX_COSINEMIX, 603, mixRows),
    withRows(NT_TEX_MULTIPLY, 602, multiplyRows),
    withRows(NT_TEX_CLAMP, 604, clampRows),
    withRows(NT_TEX_INVERT, 155, invertRows),
    withRows(NT_TEX_COLORCORRECTION, 158, colourCorrectionRows),
    // Procedural, gradient and falloff textures: their codes; their operands come with the
    // compilers of those families.
    codeOnly(NT_TEX_TURBULENCE, 150),
    codeOnly(NT_TEX_SINEWAVE, 151),
    codeOnly(NT_TEX_TRIANGLEWAVE, 152),
    codeOnly(NT_TEX_SAWWAVE, 153),
    codeOnly(NT_TEX_CHECKS, 154),
    codeOnly(NT_TEX_MARBLE, 156),
    codeOnly(NT_TEX_RGFRACTAL, 157),
    codeOnly(NT_TEX_NOISE, 159),
    codeOnly(NT_TEX_SIDE, 160),
    codeOnly(NT_TEX_GRADIENT, 605),
    codeOnly(NT_TEX_FALLOFF, 606),
    codeOnly(NT_TEX_DIRT, 607),
    codeOnly(NT_TEX_RANDOMCOLOR, 608),
    // Image records come with the image compiler: until then no image can be made.
    codeOnly(NT_TEX_IMAGE, 201),
    codeOnly(NT_TEX_ALPHAIMAGE, 201),
    codeOnly(NT_TEX_FLOATIMAGE, 201),
};

const TextureType* textureType(NodeType type)
{
    for (const TextureType& candidate : textureTypes)
        if (candidate.type == type)
            return &candidate;
    return nullptr;
}

void compileRows(ShaderSystem& system, ShaderInfo& entry, const TextureType& type)
{
    system.setWord(entry.index, 0, type.code);
    for (size_t i = 0; i < type.rowCount; ++i)
    {
        const OperandRow& row = type.rows[i];
        Node* item = heldItem(*entry.node, row.pin);
        switch (row.kind)
        {
        case Operand::Texture:
            system.setWord(entry.index, row.word, system.compileTexture(item, system.defaults().texture));
            break;
        case Operand::Value:
            system.setWord(entry.index, row.word, system.compileFloatValue(item, noneOperand));
            break;
        case Operand::Field:
            system.bindPinValue(entry, row.word, row.pin, row.mask);
            break;
        }
    }
}

// A constant's entry names its value's position; the binding rewrites that value on edits.
void fillConstant(ShaderSystem& system, ShaderInfo& entry, uint16_t code, uint16_t position, BindingCallback refresh)
{
    system.setWord(entry.index, 0, code);
    system.setWord(entry.index, 1, position);
    UpdateBinding binding;
    binding.callback = refresh;
    binding.target = &entry;
    binding.index = position;
    entry.bindings.push_back(binding);
}
} // namespace textureCompilersDetail

bool TextureCompilers::compile(ShaderSystem& system, ShaderInfo& entry)
{
    const textureCompilersDetail::TextureType* type = textureCompilersDetail::textureType(entry.node->type());
    if (!type)
        return false;
    if (type->compile)
        type->compile(system, entry);
    else
        textureCompilersDetail::compileRows(system, entry, *type);
    return true;
}

void TextureCompilers::compileFloatTexture(ShaderSystem& system, ShaderInfo& entry)
{
    const uint16_t position = system.appendFloat(entry.node->attributes().valueById(A_VALUE).getFloat());
    textureCompilersDetail::fillConstant(system, entry, 103, position, &ValueBindings::updateFloatTexture);
}

void TextureCompilers::compileRgbTexture(ShaderSystem& system, ShaderInfo& entry)
{
    const uint16_t position = system.appendVec4(entry.node->attributes().valueById(A_VALUE).getFloat4());
    textureCompilersDetail::fillConstant(system, entry, 102, position, &ValueBindings::updateRgbTexture);
}

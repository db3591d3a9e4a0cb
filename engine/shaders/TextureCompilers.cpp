#include "shaders/TextureCompilers.h"

#include <cstddef>

#include "contract/ShaderCodes.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "shaders/GradientTables.h"
#include "shaders/ImageTextureCompilers.h"
#include "shaders/ProjectionCompilers.h"
#include "shaders/ShaderSystem.h"
#include "shaders/ValueBindings.h"

namespace textureCompilersDetail
{
enum class Operand
{
    Texture,         // a texture entry, default defaultTextureIndex
    OptionalTexture, // a texture entry, default none
    Value,           // a value entry (shaderCode::floatValue), default none
    Field,           // a bool, int or enum pin written into the word under the mask
    Projection,      // the texture's own projection entry, world space when the pin is empty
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

// Procedural textures. The fractal textures' offset is optional, the waves' is not; omega is a
// texture of turbulence and marble but a value of noise.
const OperandRow turbulenceRows[] = {
    {1, Operand::OptionalTexture, P_OFFSET, 0}, {2, Operand::Texture, P_POWER, 0},
    {3, Operand::Texture, P_OMEGA, 0},          {4, Operand::Projection, P_PROJECTION, 0},
    {5, Operand::Value, P_OCTAVES, 0},          {6, Operand::Field, P_TURBULENCE, 0x0001},
    {6, Operand::Field, P_INVERT, 0x0002},      {7, Operand::Value, P_GAMMA, 0}};
// The waves' circular switch is not part of the entry.
const OperandRow waveRows[] = {{1, Operand::Projection, P_PROJECTION, 0}, {2, Operand::Texture, P_OFFSET, 0}};
const OperandRow checksRows[] = {{1, Operand::Projection, P_PROJECTION, 0}};
const OperandRow marbleRows[] = {
    {1, Operand::OptionalTexture, P_OFFSET, 0}, {2, Operand::Texture, P_POWER, 0},
    {3, Operand::Texture, P_OMEGA, 0},          {4, Operand::Projection, P_PROJECTION, 0},
    {5, Operand::Value, P_OCTAVES, 0},          {6, Operand::Texture, P_VARIANCE, 0}};
const OperandRow ridgedFractalRows[] = {
    {1, Operand::OptionalTexture, P_OFFSET, 0}, {2, Operand::Texture, P_POWER, 0},
    {3, Operand::Texture, P_LACUNARITY, 0},     {4, Operand::Projection, P_PROJECTION, 0},
    {5, Operand::Value, P_OCTAVES, 0}};
const OperandRow dirtRows[] = {
    {1, Operand::Value, P_STRENGTH, 0}, {2, Operand::Value, P_DETAILS, 0}, {3, Operand::Value, P_RADIUS, 0},
    {4, Operand::Field, P_INVERT_NORMAL, 0xFFFF}, {5, Operand::Value, P_TOLERANCE, 0}};
const OperandRow randomColourRows[] = {{1, Operand::Value, P_RANDOM_SEED, 0}};
const OperandRow noiseRows[] = {
    {1, Operand::Field, P_NOISE_TYPE, 0xFFFF}, {2, Operand::Value, P_OMEGA, 0},
    {3, Operand::Projection, P_PROJECTION, 0}, {4, Operand::Value, P_OCTAVES, 0},
    {5, Operand::Field, P_INVERT, 0xFFFF},     {6, Operand::Value, P_GAMMA, 0},
    {7, Operand::Value, P_CONTRAST, 0}};
const OperandRow sideRows[] = {{1, Operand::Field, P_INVERT, 0xFFFF}};

template <size_t n>
constexpr TextureType withRows(NodeType type, uint16_t code, const OperandRow (&rows)[n])
{
    return {type, code, nullptr, rows, n};
}

const TextureType textureTypes[] = {
    {NT_TEX_FLOAT, shaderCode::floatTexture, &TextureCompilers::compileFloatTexture, nullptr, 0},
    {NT_TEX_RGB, shaderCode::rgbTexture, &TextureCompilers::compileRgbTexture, nullptr, 0},
    withRows(NT_TEX_GAUSSIANSPECTRUM, shaderCode::gaussianSpectrum, gaussianSpectrumRows),
    withRows(NT_TEX_MIX, shaderCode::mix, mixRows),
    withRows(NT_TEX_COSINEMIX, shaderCode::cosineMix, mixRows),
    withRows(NT_TEX_MULTIPLY, shaderCode::multiply, multiplyRows),
    withRows(NT_TEX_CLAMP, shaderCode::clamp, clampRows),
    withRows(NT_TEX_INVERT, shaderCode::invert, invertRows),
    withRows(NT_TEX_COLORCORRECTION, shaderCode::colourCorrection, colourCorrectionRows),
    withRows(NT_TEX_TURBULENCE, shaderCode::turbulence, turbulenceRows),
    withRows(NT_TEX_SINEWAVE, shaderCode::sineWave, waveRows),
    withRows(NT_TEX_TRIANGLEWAVE, shaderCode::triangleWave, waveRows),
    withRows(NT_TEX_SAWWAVE, shaderCode::sawWave, waveRows),
    withRows(NT_TEX_CHECKS, shaderCode::checks, checksRows),
    withRows(NT_TEX_MARBLE, shaderCode::marble, marbleRows),
    withRows(NT_TEX_RGFRACTAL, shaderCode::ridgedFractal, ridgedFractalRows),
    withRows(NT_TEX_NOISE, shaderCode::noise, noiseRows),
    withRows(NT_TEX_SIDE, shaderCode::side, sideRows),
    withRows(NT_TEX_DIRT, shaderCode::dirt, dirtRows),
    withRows(NT_TEX_RANDOMCOLOR, shaderCode::randomColour, randomColourRows),
    {NT_TEX_GRADIENT, shaderCode::gradient, &GradientTables::compileGradientTexture, nullptr, 0},
    {NT_TEX_FALLOFF, shaderCode::falloff, &GradientTables::compileFalloffTexture, nullptr, 0},
    // Image codes depend on the pixels (rgbImage to alphaImageHdr).
    {NT_TEX_IMAGE, shaderCode::rgbImageHdr, &ImageTextureCompilers::compileImageTexture, nullptr, 0},
    {NT_TEX_ALPHAIMAGE, shaderCode::rgbImageHdr, &ImageTextureCompilers::compileImageTexture, nullptr, 0},
    {NT_TEX_FLOATIMAGE, shaderCode::rgbImageHdr, &ImageTextureCompilers::compileImageTexture, nullptr, 0},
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
        // Fields and projections look their pin up themselves: a missing pin is reported once.
        const bool readsItem = row.kind != Operand::Field && row.kind != Operand::Projection;
        Node* item = readsItem ? heldItem(*entry.node, row.pin) : nullptr;
        switch (row.kind)
        {
        case Operand::Texture:
            system.setWord(entry.index, row.word, system.compileTexture(item, system.defaults().texture));
            break;
        case Operand::OptionalTexture:
            system.setWord(entry.index, row.word, system.compileTexture(item, noneOperand));
            break;
        case Operand::Projection:
            system.setWord(entry.index, row.word,
                           ProjectionCompilers::compileProjection(system, entry, row.pin, coordinateSource::world));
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
    textureCompilersDetail::fillConstant(system, entry, shaderCode::floatTexture, position, &ValueBindings::updateFloatTexture);
}

void TextureCompilers::compileRgbTexture(ShaderSystem& system, ShaderInfo& entry)
{
    const uint16_t position = system.appendVec4(entry.node->attributes().valueById(A_VALUE).getFloat4());
    textureCompilersDetail::fillConstant(system, entry, shaderCode::rgbTexture, position, &ValueBindings::updateRgbTexture);
}

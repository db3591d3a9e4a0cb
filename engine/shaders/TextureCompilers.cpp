#include "shaders/TextureCompilers.h"

#include <cstddef>

#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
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
    ShaderWord word;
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

// What the row compiles must be what its word holds.
constexpr bool fitsItsWord(const OperandRow& row)
{
    switch (row.kind)
    {
    case Operand::Texture:
    case Operand::OptionalTexture: return row.word.content == WordContent::TextureEntry;
    case Operand::Value: return row.word.content == WordContent::ValueEntry;
    case Operand::Field: return row.word.content == WordContent::Field;
    case Operand::Projection: return row.word.content == WordContent::ProjectionEntry;
    }
    return false;
}

template <size_t n>
constexpr bool rowsFitTheirWords(const OperandRow (&rows)[n])
{
    for (const OperandRow& row : rows)
        if (!fitsItsWord(row))
            return false;
    return true;
}

constexpr OperandRow gaussianSpectrumRows[] = {{gaussianSpectrumWord::wavelength, Operand::Texture, P_WAVELENGTH, 0},
                                               {gaussianSpectrumWord::width, Operand::Texture, P_WIDTH, 0},
                                               {gaussianSpectrumWord::power, Operand::Texture, P_POWER, 0}};
constexpr OperandRow mixRows[] = {{mixTextureWord::amount, Operand::Texture, P_AMOUNT, 0},
                                  {mixTextureWord::first, Operand::Texture, P_TEXTURE1, 0},
                                  {mixTextureWord::second, Operand::Texture, P_TEXTURE2, 0}};
constexpr OperandRow multiplyRows[] = {{multiplyWord::first, Operand::Texture, P_TEXTURE1, 0},
                                       {multiplyWord::second, Operand::Texture, P_TEXTURE2, 0}};
constexpr OperandRow clampRows[] = {{clampWord::input, Operand::Texture, P_INPUT, 0},
                                    {clampWord::low, Operand::Texture, P_MIN, 0},
                                    {clampWord::high, Operand::Texture, P_MAX, 0}};
constexpr OperandRow invertRows[] = {{invertWord::texture, Operand::Texture, P_TEXTURE, 0}};
// Brightness scale and black level are not part of the entry.
constexpr OperandRow colourCorrectionRows[] = {{colourCorrectionWord::brightness, Operand::Texture, P_BRIGHTNESS, 0},
                                               {colourCorrectionWord::texture, Operand::Texture, P_TEXTURE, 0},
                                               {colourCorrectionWord::invert, Operand::Field, P_INVERT, 0xFFFF},
                                               {colourCorrectionWord::saturation, Operand::Value, P_SATURATION, 0},
                                               {colourCorrectionWord::hue, Operand::Value, P_HUE, 0},
                                               {colourCorrectionWord::gamma, Operand::Value, P_GAMMA, 0},
                                               {colourCorrectionWord::contrast, Operand::Value, P_CONTRAST, 0}};

// Procedural textures. The fractal textures' offset is optional, the waves' is not; omega is a
// texture of turbulence and marble but a value of noise.
constexpr OperandRow turbulenceRows[] = {
    {turbulenceWord::offset, Operand::OptionalTexture, P_OFFSET, 0},
    {turbulenceWord::power, Operand::Texture, P_POWER, 0},
    {turbulenceWord::omega, Operand::Texture, P_OMEGA, 0},
    {turbulenceWord::projection, Operand::Projection, P_PROJECTION, 0},
    {turbulenceWord::octaves, Operand::Value, P_OCTAVES, 0},
    {turbulenceWord::flags, Operand::Field, P_TURBULENCE, turbulenceBit::turbulent},
    {turbulenceWord::flags, Operand::Field, P_INVERT, turbulenceBit::inverted},
    {turbulenceWord::gamma, Operand::Value, P_GAMMA, 0}};
// The waves' circular switch is not part of the entry.
constexpr OperandRow waveRows[] = {{waveWord::projection, Operand::Projection, P_PROJECTION, 0},
                                   {waveWord::offset, Operand::Texture, P_OFFSET, 0}};
constexpr OperandRow checksRows[] = {{checksWord::projection, Operand::Projection, P_PROJECTION, 0}};
constexpr OperandRow marbleRows[] = {{marbleWord::offset, Operand::OptionalTexture, P_OFFSET, 0},
                                     {marbleWord::power, Operand::Texture, P_POWER, 0},
                                     {marbleWord::omega, Operand::Texture, P_OMEGA, 0},
                                     {marbleWord::projection, Operand::Projection, P_PROJECTION, 0},
                                     {marbleWord::octaves, Operand::Value, P_OCTAVES, 0},
                                     {marbleWord::variance, Operand::Texture, P_VARIANCE, 0}};
constexpr OperandRow ridgedFractalRows[] = {{ridgedFractalWord::offset, Operand::OptionalTexture, P_OFFSET, 0},
                                            {ridgedFractalWord::power, Operand::Texture, P_POWER, 0},
                                            {ridgedFractalWord::lacunarity, Operand::Texture, P_LACUNARITY, 0},
                                            {ridgedFractalWord::projection, Operand::Projection, P_PROJECTION, 0},
                                            {ridgedFractalWord::octaves, Operand::Value, P_OCTAVES, 0}};
constexpr OperandRow dirtRows[] = {{dirtWord::strength, Operand::Value, P_STRENGTH, 0},
                                   {dirtWord::details, Operand::Value, P_DETAILS, 0},
                                   {dirtWord::radius, Operand::Value, P_RADIUS, 0},
                                   {dirtWord::invertNormal, Operand::Field, P_INVERT_NORMAL, 0xFFFF},
                                   {dirtWord::tolerance, Operand::Value, P_TOLERANCE, 0}};
constexpr OperandRow randomColourRows[] = {{randomColourWord::seed, Operand::Value, P_RANDOM_SEED, 0}};
constexpr OperandRow noiseRows[] = {{noiseWord::type, Operand::Field, P_NOISE_TYPE, 0xFFFF},
                                    {noiseWord::omega, Operand::Value, P_OMEGA, 0},
                                    {noiseWord::projection, Operand::Projection, P_PROJECTION, 0},
                                    {noiseWord::octaves, Operand::Value, P_OCTAVES, 0},
                                    {noiseWord::invert, Operand::Field, P_INVERT, 0xFFFF},
                                    {noiseWord::gamma, Operand::Value, P_GAMMA, 0},
                                    {noiseWord::contrast, Operand::Value, P_CONTRAST, 0}};
constexpr OperandRow sideRows[] = {{sideWord::invert, Operand::Field, P_INVERT, 0xFFFF}};

static_assert(rowsFitTheirWords(gaussianSpectrumRows) && rowsFitTheirWords(mixRows) &&
                  rowsFitTheirWords(multiplyRows) && rowsFitTheirWords(clampRows) && rowsFitTheirWords(invertRows) &&
                  rowsFitTheirWords(colourCorrectionRows) && rowsFitTheirWords(turbulenceRows) &&
                  rowsFitTheirWords(waveRows) && rowsFitTheirWords(checksRows) && rowsFitTheirWords(marbleRows) &&
                  rowsFitTheirWords(ridgedFractalRows) && rowsFitTheirWords(dirtRows) &&
                  rowsFitTheirWords(randomColourRows) && rowsFitTheirWords(noiseRows) && rowsFitTheirWords(sideRows),
              "a texture row compiles an operand its word does not hold");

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
    system.setWord(entry.index, codeWord, type.code);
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
void fillConstant(ShaderSystem& system, ShaderInfo& entry, uint16_t code, ShaderWord positionWord, uint16_t position,
                  BindingCallback refresh)
{
    system.setWord(entry.index, codeWord, code);
    system.setWord(entry.index, positionWord, position);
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
    textureCompilersDetail::fillConstant(system, entry, shaderCode::floatTexture, floatTextureWord::value, position,
                                         &ValueBindings::updateFloatTexture);
}

void TextureCompilers::compileRgbTexture(ShaderSystem& system, ShaderInfo& entry)
{
    const uint16_t position = system.appendVec4(entry.node->attributes().valueById(A_VALUE).getFloat4());
    textureCompilersDetail::fillConstant(system, entry, shaderCode::rgbTexture, rgbTextureWord::colour, position,
                                         &ValueBindings::updateRgbTexture);
}

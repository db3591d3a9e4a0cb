#pragma once
// The words of each kind of shader program entry, named once for the shader compilers that write
// them, the kernels that read them and the program checker that follows the operands. A word is
// its position in the entry (0 to 7) and what it holds; a code's layout lists its words, so that
// the checker's table of operand kinds comes from the same names and a layout that names one
// position twice does not compile.

#include <cstdint>
#include <initializer_list>

// What a word holds: a field the kernels read as it is (a code, flags, a count, a size) or a
// position in one of the program's arrays.
enum class WordContent : std::uint8_t
{
    Unused, // no word of the code's layout: the compilers leave it none
    Field,
    FloatPosition,
    Vec4Position,
    MatrixPosition,
    // A gradient's two blocks of tableData, a falloff map's one.
    TwoTableBlocks,
    OneTableBlock,
    MaterialEntry,
    // The extension entry of a material of any kind, as code common to them reads it.
    ExtensionEntry,
    DiffuseExtensionEntry,
    GlossyExtensionEntry,
    SpecularExtensionEntry,
    TextureEntry,
    ValueEntry,
    EmissionEntry,
    MediumEntry,
    ProjectionEntry,
};

struct ShaderWord
{
    std::uint8_t index;
    WordContent content;

    // The same position holding something more particular, as one code's word.
    constexpr ShaderWord holding(WordContent particular) const { return {index, particular}; }
};

// The words of one code, by position; the positions no word names are Unused.
struct ShaderLayout
{
    static constexpr int wordCount = 8;

    WordContent words[wordCount] = {};

    template <typename... Words>
    constexpr explicit ShaderLayout(Words... named)
    {
        for (const ShaderWord word : {named...})
        {
            // A throw in a constant expression does not compile: a position named twice or out
            // of the entry is a fault of the declaration below.
            if (word.index >= wordCount || words[word.index] != WordContent::Unused)
                throw "a shader layout names a position twice or past the entry";
            words[word.index] = word.content;
        }
    }
};

// A word of no entry: what names no word to write (no layout can hold it).
constexpr ShaderWord noWord{ShaderLayout::wordCount, WordContent::Unused};

// Word 0 of every entry with a code (ShaderCodes.h); emission and media hold flags there, an
// extension entry an operand, a projection its coordinate source.
constexpr ShaderWord codeWord{0, WordContent::Field};

// Words every material kind keeps in the same place (materialCode::diffuse, glossy, specular).
namespace materialEntryWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord extension{6, WordContent::ExtensionEntry};
// Read only while the code word has materialBit::opacity.
constexpr ShaderWord opacity{7, WordContent::TextureEntry};
} // namespace materialEntryWord

namespace diffuseWord {
constexpr ShaderWord code = materialEntryWord::code;
constexpr ShaderWord roughness{1, WordContent::TextureEntry};
constexpr ShaderWord colour{2, WordContent::TextureEntry};
constexpr ShaderWord transmission{3, WordContent::TextureEntry};
constexpr ShaderWord emission{4, WordContent::EmissionEntry};
constexpr ShaderWord extension = materialEntryWord::extension.holding(WordContent::DiffuseExtensionEntry);
constexpr ShaderWord opacity = materialEntryWord::opacity;
constexpr ShaderLayout layout{code, roughness, colour, transmission, emission, extension, opacity};
} // namespace diffuseWord

namespace glossyWord {
constexpr ShaderWord code = materialEntryWord::code;
constexpr ShaderWord roughness{1, WordContent::TextureEntry};
constexpr ShaderWord diffuse{2, WordContent::TextureEntry};
constexpr ShaderWord specular{3, WordContent::TextureEntry};
constexpr ShaderWord filmWidth{4, WordContent::TextureEntry};
constexpr ShaderWord filmIndex{5, WordContent::ValueEntry};
constexpr ShaderWord extension = materialEntryWord::extension.holding(WordContent::GlossyExtensionEntry);
constexpr ShaderWord opacity = materialEntryWord::opacity;
constexpr ShaderLayout layout{code, roughness, diffuse, specular, filmWidth, filmIndex, extension, opacity};
} // namespace glossyWord

namespace specularWord {
constexpr ShaderWord code = materialEntryWord::code;
constexpr ShaderWord index{1, WordContent::ValueEntry};
constexpr ShaderWord reflection{2, WordContent::TextureEntry};
constexpr ShaderWord transmission{3, WordContent::TextureEntry};
constexpr ShaderWord filmWidth{4, WordContent::TextureEntry};
constexpr ShaderWord filmIndex{5, WordContent::ValueEntry};
constexpr ShaderWord extension = materialEntryWord::extension.holding(WordContent::SpecularExtensionEntry);
constexpr ShaderWord opacity = materialEntryWord::opacity;
constexpr ShaderLayout layout{code, index, reflection, transmission, filmWidth, filmIndex, extension, opacity};
} // namespace specularWord

// materialCode::mix: the amount of the second material.
namespace mixMaterialWord {
constexpr ShaderWord code = materialEntryWord::code;
constexpr ShaderWord amount{2, WordContent::TextureEntry};
constexpr ShaderWord first{3, WordContent::MaterialEntry};
constexpr ShaderWord second{4, WordContent::MaterialEntry};
constexpr ShaderLayout layout{code, amount, first, second};
} // namespace mixMaterialWord

// materialCode::portal: the default value in the places of a diffuse material's colour,
// transmission and opacity, so that a reader of those finds a value.
namespace portalWord {
constexpr ShaderWord code = materialEntryWord::code;
constexpr ShaderWord colour = diffuseWord::colour.holding(WordContent::ValueEntry);
constexpr ShaderWord transmission = diffuseWord::transmission.holding(WordContent::ValueEntry);
constexpr ShaderWord opacity = materialEntryWord::opacity.holding(WordContent::ValueEntry);
constexpr ShaderLayout layout{code, colour, transmission, opacity};
} // namespace portalWord

// Words every extension entry keeps in the same place.
namespace extensionWord {
constexpr ShaderWord normal{3, WordContent::TextureEntry};
constexpr ShaderWord edgeRounding{5, WordContent::ValueEntry};
} // namespace extensionWord

namespace diffuseExtensionWord {
constexpr ShaderWord medium{0, WordContent::MediumEntry};
constexpr ShaderWord normal = extensionWord::normal;
constexpr ShaderWord edgeRounding = extensionWord::edgeRounding;
constexpr ShaderLayout layout{medium, normal, edgeRounding};
} // namespace diffuseExtensionWord

namespace glossyExtensionWord {
constexpr ShaderWord index{1, WordContent::ValueEntry};
constexpr ShaderWord normal = extensionWord::normal;
constexpr ShaderWord edgeRounding = extensionWord::edgeRounding;
constexpr ShaderLayout layout{index, normal, edgeRounding};
} // namespace glossyExtensionWord

namespace specularExtensionWord {
constexpr ShaderWord medium = diffuseExtensionWord::medium;
// Read only while the material's code word has materialBit::dispersion.
constexpr ShaderWord dispersion{1, WordContent::ValueEntry};
constexpr ShaderWord roughness{2, WordContent::TextureEntry};
constexpr ShaderWord normal = extensionWord::normal;
constexpr ShaderWord edgeRounding = extensionWord::edgeRounding;
constexpr ShaderLayout layout{medium, dispersion, roughness, normal, edgeRounding};
} // namespace specularExtensionWord

// shaderCode::floatValue.
namespace valueWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord position{1, WordContent::FloatPosition};
constexpr ShaderLayout layout{code, position};
} // namespace valueWord

// shaderCode::floatTexture: a value's word in the same place, so a reader of either reads both.
namespace floatTextureWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord value = valueWord::position;
constexpr ShaderLayout layout{code, value};
} // namespace floatTextureWord

// shaderCode::rgbTexture.
namespace rgbTextureWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord colour{1, WordContent::Vec4Position};
constexpr ShaderLayout layout{code, colour};
} // namespace rgbTextureWord

// shaderCode::gaussianSpectrum.
namespace gaussianSpectrumWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord wavelength{1, WordContent::TextureEntry};
constexpr ShaderWord width{2, WordContent::TextureEntry};
constexpr ShaderWord power{3, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, wavelength, width, power};
} // namespace gaussianSpectrumWord

// shaderCode::mix and cosineMix: the amount of the second texture.
namespace mixTextureWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord amount{1, WordContent::TextureEntry};
constexpr ShaderWord first{2, WordContent::TextureEntry};
constexpr ShaderWord second{3, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, amount, first, second};
} // namespace mixTextureWord

// shaderCode::multiply.
namespace multiplyWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord first = mixTextureWord::first;
constexpr ShaderWord second = mixTextureWord::second;
constexpr ShaderLayout layout{code, first, second};
} // namespace multiplyWord

// shaderCode::clamp: a bound left none does not bound.
namespace clampWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord input{1, WordContent::TextureEntry};
constexpr ShaderWord low{2, WordContent::TextureEntry};
constexpr ShaderWord high{3, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, input, low, high};
} // namespace clampWord

// shaderCode::invert.
namespace invertWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord texture{2, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, texture};
} // namespace invertWord

// shaderCode::colourCorrection; invert is 1 to invert.
namespace colourCorrectionWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord invert{1, WordContent::Field};
constexpr ShaderWord brightness{2, WordContent::TextureEntry};
constexpr ShaderWord texture{3, WordContent::TextureEntry};
constexpr ShaderWord saturation{4, WordContent::ValueEntry};
constexpr ShaderWord hue{5, WordContent::ValueEntry};
constexpr ShaderWord gamma{6, WordContent::ValueEntry};
constexpr ShaderWord contrast{7, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, invert, brightness, texture, saturation, hue, gamma, contrast};
} // namespace colourCorrectionWord

// Words the fractal textures (turbulence, marble, ridged fractal) keep in the same place; the
// offset may be none.
namespace fractalWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord offset{1, WordContent::TextureEntry};
constexpr ShaderWord power{2, WordContent::TextureEntry};
constexpr ShaderWord projection{4, WordContent::ProjectionEntry};
constexpr ShaderWord octaves{5, WordContent::ValueEntry};
} // namespace fractalWord

// shaderCode::turbulence.
namespace turbulenceWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord offset = fractalWord::offset;
constexpr ShaderWord power = fractalWord::power;
constexpr ShaderWord omega{3, WordContent::TextureEntry};
constexpr ShaderWord projection = fractalWord::projection;
constexpr ShaderWord octaves = fractalWord::octaves;
// turbulenceBit below.
constexpr ShaderWord flags{6, WordContent::Field};
constexpr ShaderWord gamma{7, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, offset, power, omega, projection, octaves, flags, gamma};
} // namespace turbulenceWord

namespace turbulenceBit {
constexpr std::uint16_t turbulent = 0x0001;
constexpr std::uint16_t inverted = 0x0002;
} // namespace turbulenceBit

// shaderCode::marble.
namespace marbleWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord offset = fractalWord::offset;
constexpr ShaderWord power = fractalWord::power;
constexpr ShaderWord omega = turbulenceWord::omega;
constexpr ShaderWord projection = fractalWord::projection;
constexpr ShaderWord octaves = fractalWord::octaves;
constexpr ShaderWord variance{6, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, offset, power, omega, projection, octaves, variance};
} // namespace marbleWord

// shaderCode::ridgedFractal.
namespace ridgedFractalWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord offset = fractalWord::offset;
constexpr ShaderWord power = fractalWord::power;
constexpr ShaderWord lacunarity{3, WordContent::TextureEntry};
constexpr ShaderWord projection = fractalWord::projection;
constexpr ShaderWord octaves = fractalWord::octaves;
constexpr ShaderLayout layout{code, offset, power, lacunarity, projection, octaves};
} // namespace ridgedFractalWord

// shaderCode::sineWave, triangleWave and sawWave.
namespace waveWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord projection{1, WordContent::ProjectionEntry};
constexpr ShaderWord offset{2, WordContent::TextureEntry};
constexpr ShaderLayout layout{code, projection, offset};
} // namespace waveWord

// shaderCode::checks.
namespace checksWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord projection = waveWord::projection;
constexpr ShaderLayout layout{code, projection};
} // namespace checksWord

// shaderCode::noise; invert is 1 to invert.
namespace noiseWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord type{1, WordContent::Field};
constexpr ShaderWord omega{2, WordContent::ValueEntry};
constexpr ShaderWord projection{3, WordContent::ProjectionEntry};
constexpr ShaderWord octaves{4, WordContent::ValueEntry};
constexpr ShaderWord invert{5, WordContent::Field};
constexpr ShaderWord gamma{6, WordContent::ValueEntry};
constexpr ShaderWord contrast{7, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, type, omega, projection, octaves, invert, gamma, contrast};
} // namespace noiseWord

// shaderCode::side; invert is 1 to invert.
namespace sideWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord invert{1, WordContent::Field};
constexpr ShaderLayout layout{code, invert};
} // namespace sideWord

// shaderCode::rgbImage to alphaImageHdr. The texture index (imagePointerBase, unplacedImage in
// ShaderCodes.h) is written when the images are placed; the border holds a borderMode in its low
// byte and borderInvert.
namespace imageWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord textureIndex{1, WordContent::Field};
constexpr ShaderWord power{2, WordContent::TextureEntry};
constexpr ShaderWord gamma{3, WordContent::ValueEntry};
constexpr ShaderWord projection{4, WordContent::ProjectionEntry};
constexpr ShaderWord border{5, WordContent::Field};
constexpr ShaderWord width{6, WordContent::Field};
constexpr ShaderWord height{7, WordContent::Field};
constexpr ShaderLayout layout{code, textureIndex, power, gamma, projection, border, width, height};
constexpr std::uint16_t borderModeBits = 0x00FF;
constexpr std::uint16_t borderInvert = 0x0100;
} // namespace imageWord

// shaderCode::gradient: the first of its two table blocks, the input that picks the place in
// them and smooth (1) or stepped interpolation.
namespace gradientWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord table{1, WordContent::TwoTableBlocks};
constexpr ShaderWord input{2, WordContent::TextureEntry};
constexpr ShaderWord smooth{3, WordContent::Field};
constexpr ShaderLayout layout{code, table, input, smooth};
} // namespace gradientWord

// shaderCode::falloff: its table block.
namespace falloffWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord table = gradientWord::table.holding(WordContent::OneTableBlock);
constexpr ShaderLayout layout{code, table};
} // namespace falloffWord

// shaderCode::dirt; invertNormal is 1 to look along the inverted normal.
namespace dirtWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord strength{1, WordContent::ValueEntry};
constexpr ShaderWord details{2, WordContent::ValueEntry};
constexpr ShaderWord radius{3, WordContent::ValueEntry};
constexpr ShaderWord invertNormal{4, WordContent::Field};
constexpr ShaderWord tolerance{5, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, strength, details, radius, invertNormal, tolerance};
} // namespace dirtWord

// shaderCode::randomColour.
namespace randomColourWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord seed{1, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, seed};
} // namespace randomColourWord

// An emission entry: emissionBit flags in word 0; the temperature is read for a black body, the
// light pass id is 0 when none.
namespace emissionWord {
constexpr ShaderWord flags = codeWord;
constexpr ShaderWord power{1, WordContent::ValueEntry};
constexpr ShaderWord colour{2, WordContent::TextureEntry};
constexpr ShaderWord distribution{3, WordContent::TextureEntry};
constexpr ShaderWord temperature{4, WordContent::ValueEntry};
constexpr ShaderWord lightPassId{5, WordContent::Field};
constexpr ShaderLayout layout{flags, power, colour, distribution, temperature, lightPassId};
} // namespace emissionWord

// A medium entry (shaderCode::medium): mediumBit flags in word 0; scattering, emission and the
// scattering direction are an absorption medium's none.
namespace mediumWord {
constexpr ShaderWord flags = codeWord;
constexpr ShaderWord absorption{1, WordContent::TextureEntry};
constexpr ShaderWord scale{2, WordContent::ValueEntry};
constexpr ShaderWord scattering{3, WordContent::TextureEntry};
constexpr ShaderWord emission{4, WordContent::EmissionEntry};
constexpr ShaderWord direction{5, WordContent::ValueEntry};
constexpr ShaderLayout layout{flags, absorption, scale, scattering, emission, direction};
} // namespace mediumWord

// shaderCode::objectLayer; camera and shadow are 0 or 1, the layer id a field.
namespace objectLayerWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord visibility{1, WordContent::ValueEntry};
constexpr ShaderWord camera{2, WordContent::Field};
constexpr ShaderWord shadow{3, WordContent::Field};
constexpr ShaderWord randomSeed{4, WordContent::ValueEntry};
constexpr ShaderWord layerId{5, WordContent::Field};
constexpr ShaderLayout layout{code, visibility, camera, shadow, randomSeed, layerId};
} // namespace objectLayerWord

// shaderCode::environment.
namespace environmentWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord texture{2, WordContent::TextureEntry};
constexpr ShaderWord power{3, WordContent::ValueEntry};
constexpr ShaderLayout layout{code, texture, power};
} // namespace environmentWord

// A projection entry: its coordinateSource in word 0, its projectionKind (none: the coordinates
// as they come), the matrixData positions of the projection's transform (applied first) and of
// the texture's.
namespace projectionWord {
constexpr ShaderWord source = codeWord;
constexpr ShaderWord kind{1, WordContent::Field};
constexpr ShaderWord projectionMatrix{2, WordContent::MatrixPosition};
constexpr ShaderWord textureMatrix{3, WordContent::MatrixPosition};
constexpr ShaderLayout layout{source, kind, projectionMatrix, textureMatrix};
} // namespace projectionWord

// shaderCode::transform: only the compilers read it, copying its matrix position into the
// entries that apply it.
namespace transformWord {
constexpr ShaderWord code = codeWord;
constexpr ShaderWord matrix{1, WordContent::MatrixPosition};
constexpr ShaderLayout layout{code, matrix};
} // namespace transformWord

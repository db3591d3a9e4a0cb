#pragma once
// The codes of a shader program's entries and the fields their words hold, as the shader
// compilers write them and the kernels read them. An entry is eight 16-bit words: word 0 the
// code (with flag bits for materials), words 1 to 7 operands that name other entries or
// positions in the program's value arrays; ShaderWords.h names each code's words.

#include <cstdint>

namespace shaderCode {
// An operand or a code word that names nothing.
constexpr std::uint16_t none = 0xFFFE;

// Textures.
constexpr std::uint16_t gaussianSpectrum = 100;
constexpr std::uint16_t rgbTexture = 102;
constexpr std::uint16_t floatTexture = 103;
constexpr std::uint16_t turbulence = 150;
constexpr std::uint16_t sineWave = 151;
constexpr std::uint16_t triangleWave = 152;
constexpr std::uint16_t sawWave = 153;
constexpr std::uint16_t checks = 154;
constexpr std::uint16_t invert = 155;
constexpr std::uint16_t marble = 156;
constexpr std::uint16_t ridgedFractal = 157;
constexpr std::uint16_t colourCorrection = 158;
constexpr std::uint16_t noise = 159;
constexpr std::uint16_t side = 160;
// Image textures by pixel type: 8-bit or float, colour, grey or alpha.
constexpr std::uint16_t rgbImage = 200;
constexpr std::uint16_t rgbImageHdr = 201;
constexpr std::uint16_t greyImage = 202;
constexpr std::uint16_t greyImageHdr = 203;
constexpr std::uint16_t alphaImage = 204;
constexpr std::uint16_t alphaImageHdr = 205;
constexpr std::uint16_t mix = 601;
constexpr std::uint16_t multiply = 602;
constexpr std::uint16_t cosineMix = 603;
constexpr std::uint16_t clamp = 604;
constexpr std::uint16_t gradient = 605;
constexpr std::uint16_t falloff = 606;
constexpr std::uint16_t dirt = 607;
constexpr std::uint16_t randomColour = 608;

// Other entries.
constexpr std::uint16_t environment = 301;
constexpr std::uint16_t floatValue = 401;
constexpr std::uint16_t objectLayer = 700;
constexpr std::uint16_t displacement = 800;
constexpr std::uint16_t transform = 900;
// Emission and media carry flags only in word 0.
constexpr std::uint16_t medium = 0;
} // namespace shaderCode

// The low four bits of a material's code word (a portal's is its own word, with bit 4 free);
// the bits above are the material's flags.
namespace materialCode {
constexpr std::uint16_t diffuse = 1;
constexpr std::uint16_t glossy = 2;
constexpr std::uint16_t specular = 4;
constexpr std::uint16_t mix = 8;
constexpr std::uint16_t portal = 64;
constexpr std::uint16_t kindBits = 0xF;
} // namespace materialCode

// Flag bits of a material's code word.
namespace materialBit {
constexpr std::uint16_t portalEnabled = 0x10;
constexpr std::uint16_t smooth = 0x20;
constexpr std::uint16_t opacity = 0x40;
constexpr std::uint16_t bump = 0x80;
constexpr std::uint16_t normalMap = 0x100;
constexpr std::uint16_t emission = 0x400;
constexpr std::uint16_t fakeShadows = 0x800;
constexpr std::uint16_t dispersion = 0x1000;
constexpr std::uint16_t refractionAlpha = 0x2000;
constexpr std::uint16_t matte = 0x4000;
// The flag bits, from smooth to matte (0x200 among them, which no material sets): what a mix
// takes from its sub-materials. Bits 0 to 4 and bit 15 are its own.
constexpr std::uint16_t allFlags = 0x7FE0;
} // namespace materialBit

// Flag bits of an emission entry's flags (emissionWord::flags).
namespace emissionBit {
constexpr std::uint16_t blackBody = 1;
constexpr std::uint16_t normalize = 2;
constexpr std::uint16_t illumination = 4;
} // namespace emissionBit

// Flag bits of a medium entry's flags (mediumWord::flags). A medium's emission pin is compiled as a material's is,
// so it sets the material emission bit.
namespace mediumBit {
constexpr std::uint16_t absorption = 1;
constexpr std::uint16_t scattering = 2;
constexpr std::uint16_t emission = materialBit::emission;
// Every bit a medium's flags may hold: media share code 0 (shaderCode::medium).
constexpr std::uint16_t all = absorption | scattering | emission;
} // namespace mediumBit

// Texture index values of an image texture entry (imageWord::textureIndex): a slot of its kind's
// table below imagePointerBase, entry k of the image pointer table at imagePointerBase + k.
constexpr std::uint16_t imagePointerBase = 4096;
// During placement, or skipped by it.
constexpr std::uint16_t unplacedImage = 0xFFFD;

// Coordinate sources of a projection entry (projectionWord::source).
namespace coordinateSource {
constexpr std::uint16_t world = 1;
constexpr std::uint16_t uvSet1 = 2;
constexpr std::uint16_t object = 3;
constexpr std::uint16_t normal = 4;
constexpr std::uint16_t uvSet2 = 256;
constexpr std::uint16_t uvSet3 = 257;
} // namespace coordinateSource

// Projection kinds of a projection entry (projectionWord::kind; none: the coordinates as they come).
namespace projectionKind {
constexpr std::uint16_t spherical = 1;
constexpr std::uint16_t cylindrical = 2;
constexpr std::uint16_t perspective = 3;
constexpr std::uint16_t box = 4;
} // namespace projectionKind

// Border modes in the low byte of an image texture entry's border (imageWord::border), whose
// imageWord::borderInvert inverts.
namespace borderMode {
constexpr unsigned wrap = 0;
constexpr unsigned black = 1;
constexpr unsigned white = 2;
constexpr unsigned clamp = 3;
constexpr unsigned mirror = 4;
} // namespace borderMode

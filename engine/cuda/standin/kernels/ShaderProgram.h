#pragma once
// The texture and operator entries of the shader program beyond constants and images: the
// gaussian spectrum, procedural patterns (turbulence, waves, checks, marble, ridged fractal,
// noise, polygon side, dirt, random colour), the combining textures (mix, multiply, cosine mix,
// clamp, invert, colour correction) and the table-driven gradient and falloff. Values come as
// RGB (Float4); `spectrum` keeps a gaussian spectrum exact per wavelength through the linear
// combining entries and converts every other colour through the reflectance curves.
//
// Operands that name no entry, data positions outside their arrays and table blocks beyond the
// bound gradient data all read as none: zero colours, the operand's neutral value.

#include <cstdint>

#include "cuda/standin/kernels/ImageTextures.h"
#include "cuda/standin/kernels/ShadingInterface.h"

namespace cudaStandIn {

class DeviceScene;

// Wavelength window of the gaussian spectrum's normalised mean, and its width's scale.
constexpr float gaussianShortestNm = 380.0f;
constexpr float gaussianLongestNm = 720.0f;
constexpr float gaussianWidthScaleNm = 800.0f;

// Improved gradient noise over the permutation in noiseperm_tex (entry 2k holds P[k]); without
// that texture, a fixed hash permutation.
// The table is read on first use: contexts made per sample pay nothing when no noise is asked.
class NoiseSource
{
public:
    explicit NoiseSource(const BlockContext& block) : block(block) {}
    // In [-1, 1], zero at integer lattice points.
    float noise(const Float3& p) const;
    // Sum of octaves; amplitude falls by omega per octave, frequency doubles (or by lacunarity).
    float fractal(const Float3& p, int octaves, float omega, bool absolute, float lacunarity = 2.0f) const;

private:
    void readPermutation() const;

    const BlockContext& block;
    mutable bool ready = false;
    mutable int permutation[512] = {};
};

class ShaderProgramEvaluator : public TextureEvaluator
{
public:
    // The scene, when given, lets dirt trace its occlusion rays.
    explicit ShaderProgramEvaluator(const BlockContext& block, const DeviceScene* scene = nullptr);

    // The texture as reflectance per wavelength.
    shading::Spectrum spectrum(std::uint16_t index, const TexturePoint& point, const shading::Wavelengths& wavelengths,
                               const shading::ColourSpectra& colours) const;
    // The texture as one number (the mean of its colour); fallback for none.
    float scalar(std::uint16_t index, const TexturePoint& point, float fallback) const;
    // A value operand (a value or float texture entry); fallback for none.
    float value(std::uint16_t index, float fallback) const { return scalarOperand(index, fallback); }
    const KernelShaderProgram& shaderProgram() const { return program; }

protected:
    Float4 evaluateOther(const ShaderNode& entry, const TexturePoint& point, int depth) const override;

private:
    shading::Spectrum spectrumAt(std::uint16_t index, const TexturePoint& point, const shading::Wavelengths& wavelengths,
                                 const shading::ColourSpectra& colours, int depth) const;
    float scalarAt(std::uint16_t index, const TexturePoint& point, float fallback, int depth) const;
    float gaussianAt(const ShaderNode& entry, const TexturePoint& point, float wavelengthNm, int depth) const;
    Float4 procedural(const ShaderNode& entry, const TexturePoint& point, int depth) const;
    Float4 combining(const ShaderNode& entry, const TexturePoint& point, int depth) const;
    Float4 colourCorrected(const ShaderNode& entry, const TexturePoint& point, int depth) const;
    Float4 gradientAt(const ShaderNode& entry, const TexturePoint& point, int depth) const;
    Float4 falloffAt(const ShaderNode& entry, const TexturePoint& point) const;
    Float4 dirtAt(const ShaderNode& entry, const TexturePoint& point) const;
    // Float i of the gradient data; false outside the bound array.
    bool tableFloat(std::size_t i, float& value) const;

    const TextureView& tables;
    const DeviceScene* scene;
    NoiseSource noiseSource;
};

} // namespace cudaStandIn

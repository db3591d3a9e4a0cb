#pragma once
// The light that comes from infinitely far: a texture environment (the environment entry of the
// shader program, importance-sampled through sky_cdf_tex when the host built a table) or the
// daylight sky and sun disc of cu_sunsky. Radiance is linear RGB (Rec. 709 primaries, equal
// energy white); directions are unit world-space vectors pointing away from the scene.
//
// Daylight: the sky is the Perez distribution of luminance and chromaticity around the zenith
// values of cu_sunsky (luminance already normalised and scaled by the power), black below the
// horizon; the sun is a disc of the block's angular radius whose radiance gives, at normal
// incidence, sunIlluminanceRatio times the illuminance an overcast sky of the zenith luminance
// would give, in the sky's colour at the sun. The new daylight model paints sky and sun in its
// own colours (DaylightColours.h).

#include <cstdint>

#include "contract/GeometryTypes.h"
#include "cuda/standin/KernelApi.h"
#include "cuda/standin/kernels/DaylightColours.h"
#include "cuda/standin/kernels/ImageTextures.h"

namespace cudaStandIn {

struct EnvironmentSample
{
    Float3 direction{0, 1, 0};
    Float3 radiance{0, 0, 0};
    float pdf = 0.0f;   // solid angle
    bool fromSun = false;
};

class EnvironmentLight
{
public:
    static constexpr float sunIlluminanceRatio = 8.0f;

    explicit EnvironmentLight(const BlockContext& block);

    bool isBlack() const { return kind == Kind::Black; }
    bool isDaylight() const { return kind == Kind::Daylight; }
    // Whether the texture environment is sampled through its table rather than uniformly.
    bool hasTable() const { return table != nullptr; }
    // Whether any direction meets a sun: elsewhere sunRadiance is black.
    bool hasSun() const { return kind == Kind::Daylight && sky.sunVisible; }

    // Sky and sun (or texture) radiance seen in a direction; sun and sky apart for the passes.
    Float3 radiance(const Float3& direction) const;
    Float3 skyRadiance(const Float3& direction) const;
    Float3 sunRadiance(const Float3& direction) const;

    EnvironmentSample sample(float u1, float u2, float u3) const;
    float pdf(const Float3& direction) const;

private:
    enum class Kind { Black, Texture, Daylight };

    struct SunSky
    {
        float perezY[5], perezX[5], perezV[5];
        float zenithY = 0, zenithX = 0, zenithV = 0;
        float sunZenith = 0;
        float cosSunRadius = 1;
        Float3 sun{0, 1, 0}, t1{1, 0, 0}, t2{0, 0, 1};
        float sunSolidAngle = 0;
        Float3 sunColour{0, 0, 0};
        bool sunVisible = false;
        DaylightColours colours;
    };

    void readSunSky(const SunSkyBlock& block);
    Float3 skyOf(float cosTheta, float gamma) const;
    float cellSolidAngleFactor(float v) const;

    Kind kind = Kind::Black;
    std::uint16_t shaderIndex = 0xFFFF;
    std::uint32_t width = 0, height = 0;
    const float* table = nullptr;
    TextureEvaluator textures;
    // The radiance of a texture environment that is the same in every direction, worked out
    // once instead of at every miss.
    bool uniformSky = false;
    Float3 uniformRadiance{0, 0, 0};
    SunSky sky;
};

} // namespace cudaStandIn

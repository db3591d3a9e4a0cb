#pragma once
// The render layer passes of one camera sample. Where the camera meets a surface off the active
// layer (which it sees through in the beauty pass), that surface is looked at twice: one light
// sample measures the shadows the active layer's objects cast there, black where they block the
// light and coloured where fake-shadow materials tint it; one bounce off the surface gathers the
// light that the active layer's objects send to the camera by way of it (what they emit and what
// they scatter on, followed by their own sampling). Everywhere else a sample records no shadow.
//
// The shared shadow slot holds the coloured shadows as a colour to multiply with (white where
// nothing shadows) and, in its alpha buffer, the coverage of a black shadow image: the black
// shadows, or black and coloured shadows together when both shadow passes are wanted. The
// reflection slot holds radiance, added like the beauty passes.

#include <cstdint>

#include "cuda/standin/kernels/PathTracer.h"
#include "cuda/standin/kernels/RenderLayers.h"

namespace cudaStandIn {

struct LayerSample
{
    bool met = false;          // the camera met a surface off the active layer
    float blackThrough = 1.0f; // the share of the light the active layer's opaque objects let pass
    shading::Spectrum colourThrough = shading::Spectrum::constant(1.0f); // what fake shadows let pass
    shading::Spectrum reflected; // radiance from the active layer, by way of the surface
};

class LayerPasses
{
public:
    explicit LayerPasses(const TransportScene& context) : context(context), layer(context.batch.screen, context.scene) {}

    // Whether the batch wants a render layer pass that the kernels can fill.
    bool wanted() const;
    // At a surface off the active layer that the camera sees at `time`.
    LayerSample at(const shading::SurfaceHit& surface, float time, PathSamples& samples) const;
    // Inline: every sample comes here, and most have nothing to record.
    void record(const LayerSample& sample, const shading::Wavelengths& wavelengths, FilmSample& film) const
    {
        if (sample.met || (context.batch.passMask & shadowBits) != 0)
            recordPasses(sample, wavelengths, film);
    }

private:
    static constexpr std::uint32_t shadowBits = passMaskBit::layerBlackShadows | passMaskBit::layerColourShadows;

    void recordPasses(const LayerSample& sample, const shading::Wavelengths& wavelengths, FilmSample& film) const;
    struct Light
    {
        Float3 direction{0, 0, 1};
        float reach = 0.0f; // 0: nothing to light the surface
    };
    Light sampleLight(const shading::SurfaceHit& surface, float time, PathSamples& samples) const;
    void shadowsAlong(const Float3& origin, const Light& light, float time, const shading::Wavelengths& wavelengths,
                      LayerSample& sample) const;
    shading::Spectrum reflectedFromLayer(const shading::SurfaceHit& surface, float time, PathSamples& samples) const;

    const TransportScene& context;
    RenderLayer layer;
};

} // namespace cudaStandIn

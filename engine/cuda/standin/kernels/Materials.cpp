// Materials of the shader program turned into closures at a surface point.
#include "cuda/standin/kernels/ShadingInterface.h"

#include <algorithm>

namespace cudaStandIn {
namespace shading {

namespace {

constexpr float builtInAlbedo = 0.8f;

namespace materialCode {
constexpr unsigned diffuse = 1;
} // namespace materialCode

} // namespace

struct ShadingContext::Program
{
    explicit Program(const BlockContext& block) : textures(block), program(block) {}
    TextureEvaluator textures;
    KernelShaderProgram program;
};

ShadingContext::ShadingContext(const BlockContext& block) : colours(block), program(std::make_unique<Program>(block))
{
}

ShadingContext::~ShadingContext() = default;

SurfaceClosure ShadingContext::evaluateSurface(const SurfaceHit& hit) const
{
    const ShaderEntry entry = program->program.entry(hit.materialEntry);
    if ((entry.word[0] & 0xFu) == materialCode::diffuse)
    {
        const Float4 colour = program->textures.evaluate(entry.word[2], hit.texturePoint());
        return SurfaceClosure::diffuse(hit, colours.of(colour, hit.wavelengths));
    }
    return SurfaceClosure::diffuse(hit, Spectrum::constant(builtInAlbedo));
}

Visibility ShadingContext::visibility(const SurfaceHit&) const
{
    return {};
}

MediumProperties ShadingContext::medium(std::uint16_t, const SurfaceHit&) const
{
    return {};
}

} // namespace shading
} // namespace cudaStandIn
